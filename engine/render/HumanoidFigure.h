#pragma once
/// @file The characters' low-poly figure: twelve boxes on a small joint tree,
/// posed by joint rotations (walk, fight, win, dead) and optional IK goals for
/// hands and feet. The figure is one unit tall, feet at the origin, facing +z;
/// the caller's root matrix places and scales it (a board cell tall).

#include <array>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

/// A target for a hand or a foot in world space, blended in by Weight (0..1).
struct IkGoal {
    Vec3 Position;
    float Weight = 0;
};

/// Joint rotations relative to the rest pose (standing, arms down). Index 0 is
/// the left limb, 1 the right.
struct HumanoidPose {
    Vec3 RootOffset;  ///< In figure units (a jump lifts y).
    Quat RootRotation;
    Quat Spine, Neck;
    std::array<Quat, 2> Shoulder, Elbow, Hip, Knee;
    std::array<IkGoal, 2> Hands, Feet;

    static HumanoidPose Idle(float time = 0);
    /// One step cycle per unit of phase; stride grows with speed (0..1).
    static HumanoidPose Walk(float phase, float speed = 1);
    /// Punching in turns, one punch per half unit of phase.
    static HumanoidPose Fight(float phase);
    /// Jumping with the arms up.
    static HumanoidPose Win(float phase);
    /// Lying on the back; blend 0..1 falls over.
    static HumanoidPose Dead(float blend = 1);
    /// Component-wise blend (rotations slerped); IK goals come from b when its weight is set.
    static HumanoidPose Blend(const HumanoidPose& a, const HumanoidPose& b, float t);
};

/// One box of the figure: its world matrix (the unit cube scaled and placed) and its colour.
struct FigurePart {
    Mat4 World;
    Color Tint;
};

class HumanoidFigure {
public:
    static constexpr int PartCount = 12;
    /// Figure proportions in figure units (one unit tall).
    static constexpr float LegLength = 0.24f;  ///< upper and lower leg each
    static constexpr float ArmLength = 0.17f;  ///< upper and lower arm each
    static constexpr float HipHeight = 2 * LegLength + 0.02f;

    /// Appends the figure's boxes posed at root: torso, hips, head, nose, two upper
    /// and lower arms, two upper and lower legs. The head is a lighter tint of colour.
    static void AppendParts(const Mat4& root, const HumanoidPose& pose, Color colour, std::vector<FigurePart>& out);

    /// Joint positions of a limb chain after IK: start, middle (knee/elbow), end.
    /// Exposed for tests: the end reaches the goal when it is within reach.
    static std::array<Vec3, 3> SolveTwoBone(Vec3 start, Vec3 fkMiddle, Vec3 fkEnd, float upper, float lower,
                                            const IkGoal& goal, Vec3 pole);
};

}  // namespace engine
