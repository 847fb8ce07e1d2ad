#pragma once
// The start screen's prompt: a finger that presses, drags along a short path
// leaving a dotted trail, lifts and fades, again and again until play starts.
// A level whose goal carries a stroke (LevelGoal.HintStroke, its own first
// good trench) has the finger draw that stroke over the board, each cell
// projected through the camera, so it fits any screen. Otherwise the
// authored path stands just above the player's crowd, where the first trench
// goes, without hiding the crowd. Only the drawing moves; the hint never
// touches the pointer.

#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

class DragHint : public engine::Component {
    BURROW_COMPONENT(DragHint)

public:
    /// The finger picture; its pivot is the fingertip, its Offset follows the path.
    engine::Ref<engine::ui::Image> Finger;
    /// The trail, spread evenly along the path; each shows once the finger has passed it.
    std::vector<engine::Ref<engine::ui::Image>> Dots;
    /// The path in reference pixels from the anchor point shared by the finger
    /// and the dots (x, y; z unused), a polyline of at least two points.
    std::vector<engine::Vec3> Path;
    float Duration = 2.4f;  // one press, drag and lift, seconds [Limit: > 0]
    /// Reference pixels from the player's crowd on screen up to the path; the
    /// finger hangs below its tip, so this keeps it off the crowd.
    float AboveCrowd = 240;

    /// Where along the loop (0..1) a time falls, and the finger's path fraction,
    /// its opacity and its size there.
    struct Pose {
        float Along = 0, Opacity = 0, Size = 1;
    };
    static Pose PoseAt(float loop);
    /// The point at a fraction of the path's length (the level's stroke when
    /// it has one), in reference pixels from the anchor point.
    engine::Vec2 PointAt(float along) const;
    /// Whether the finger draws the level's own stroke.
    bool DrawsLevelStroke() const { return !stroke.empty(); }

protected:
    void Start() override;
    void Update() override;

private:
    void apply();
    void followCrowd();
    bool followStroke();
    float time = 0;
    std::vector<engine::Vec2> stroke;  // the level's stroke in reference pixels from the anchor
    engine::Vec2 fingerSize;
};
