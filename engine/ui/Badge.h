#pragma once
/// @file A world label drawn as a badge: a rounded pill in the crowd's colour
/// carrying the number of a Text that stands outside any canvas (a crowd
/// counter's label), in white with a dark outline.
///
/// The label's object gives only the anchor: the badge is drawn in screen
/// space just above where that point projects, and LabelLayout moves where it
/// is drawn so that no two badges overlap. Nothing here moves an object, so a
/// badge never changes the game.
///
/// Timing: Update (each frame, game time) eases the drawn size toward the
/// label object's world scale and plays the punch; both read back through
/// DrawScale().

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Animator;
}

namespace engine::ui {

class Text;

class Badge : public Component {
    BURROW_COMPONENT(Badge)
public:
    /// The number shown; its object is the anchor and its world scale the size.
    Ref<Text> Label;
    Color Fill{0.16f, 0.45f, 0.85f, 1};
    Color NumberColor = Color::White();
    Color NumberOutline{0.07f, 0.07f, 0.1f, 1};
    /// Badges with a lower priority keep their place; higher ones make way.
    int Priority = 1;
    /// When its bool "add" turns true the badge punches and clears it again, so
    /// the next "add" plays too.
    Ref<Animator> Anim;
    float PunchScale = 1.4f;  ///< peak size of a punch [Limit: >= 1]
    float PunchTime = 0.35f;  ///< seconds [Limit: > 0]
    /// Peak of the smaller bump when the number changes otherwise (a hit, a
    /// loss in a fight); 1 for none. [Limit: >= 1]
    float ChangeScale = 1.15f;
    /// Draws a small shield at the pill's left end (a guard's crowd).
    bool Shield = false;
    /// The figures the number counts (a crowd, the boss), FigureHeight world
    /// units tall from their object's position and FigureWidth wide: other
    /// badges keep clear of them. The game refreshes the list as the crowd changes.
    std::vector<Ref<GameObject>> Crowd;
    float FigureHeight = 1, FigureWidth = 0.45f;

    /// Plays the punch from its start (a crowd was collected); peak defaults to PunchScale.
    void Punch();
    void Punch(float peak);
    /// Size now, relative to the authored one: the eased world scale times the punch.
    float DrawScale() const;
    bool Punching() const { return punchLeft > 0; }

    /// Badges whose objects are alive, in the order they were woken.
    static const std::vector<Ref<Badge>>& Live();

    /// A badge that outlives its object: the winner's number stays over its
    /// crowd after play has stopped, until the crowd moves on (its anchor
    /// goes, or walks off more than two figure heights).
    struct Lingering {
        std::string Text;
        float FontSize = 0;  ///< reference pixels, the last drawn size included
        Color Fill, NumberColor, NumberOutline;
        Ref<GameObject> Anchor;
        Vec3 AnchorStart, Offset;  ///< where the anchor stood, and from it to the label
        float FigureHeight = 1;
    };
    /// Leaves this badge drawn, as it shows now, over anchor after its object is gone.
    void Linger(GameObject& anchor);
    /// The lingering badges whose crowd has not moved on.
    static const std::vector<Lingering>& Lingered();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    float targetScale() const;
    float punchLeft = 0;
    float punchPeak = 1;
    float shownScale = -1;  // < 0: not drawn yet, take the target at once
    std::string shownText;
};

}  // namespace engine::ui
