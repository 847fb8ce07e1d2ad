#pragma once
/// @file Draws a character as the low-poly humanoid figure, posed from its
/// animation state: standing or walking ("Move"), fighting ("Fight"), winning
/// (the "Win" trigger) and dead (the state machine switched off), with
/// inverse-kinematics goals for feet and hands. States blend over a few frames.
///
/// With an Animator on the same object the state comes from it each frame:
/// bool "Move", bool "Fight", trigger "Win" (read without consuming it), the
/// animator switched off as dead, and its IK goals.
///
/// Skins set the look fields (SecondaryColor, Accessory, AccessoryColor);
/// fights call Hit() for feedback that never changes the game.

#include <array>

#include "engine/core/Component.h"
#include "engine/render/HumanoidFigure.h"

namespace engine {

class FigureRenderer : public Component {
    BURROW_COMPONENT(FigureRenderer)
public:
    /// Material colour (a collected character takes the player's).
    ::engine::Color Color{1, 1, 1, 1};
    /// World height of the figure, feet at the object's origin, facing its +z.
    float Height = 1;  ///< [Limit: > 0]
    /// Steps per second at full walking speed.
    float StepRate = 1.8f;  ///< [Limit: >= 0]
    /// Trousers and shoes; alpha 0 takes a darker shade of Color.
    ::engine::Color SecondaryColor{0, 0, 0, 0};
    /// Head wear, a FigureAccessory (skins choose it); 0 is none.
    int Accessory = 0;  ///< [Limit: 0 .. FigureAccessory::Count - 1]
    ::engine::Color AccessoryColor{0.96f, 0.78f, 0.22f, 1};
    /// Body shape, a FigureBuild: the regular figure or the boss's brute.
    int Build = 0;  ///< [Limit: 0 .. FigureBuild::Count - 1]

    /// Animation state. The animation layer (or a test) sets these each step.
    bool Move = false;
    bool Fight = false;
    /// The state machine is off: the figure falls over and stays down.
    bool Dead = false;
    /// Starts the win jump; it lasts until the figure moves or fights again.
    void TriggerWin() { winning = true; }
    bool Winning() const { return winning; }
    /// Inverse-kinematics goals in world space: 0 left foot, 1 right foot,
    /// 2 left hand, 3 right hand; weight 0 leaves the limb to the animation.
    std::array<IkGoal, 4> Goals{};

    /// A blow landed: a short white flash and a flinch. Only the drawing
    /// changes; the state and the game never see it.
    void Hit();
    /// 0..1: how far the last hit's flash and flinch still show.
    float HitAmount() const;
    /// The look for drawing: colours, head wear, build and the hit's flash.
    FigureLook Look() const;

    /// The pose for the current blend of states.
    HumanoidPose CurrentPose() const;
    /// Advances the state blend and the cycles by dt seconds (called each frame
    /// with the game's frame time).
    void Advance(float dt);

protected:
    void Update() override;

private:
    void readAnimator();
    bool winning = false;
    int seenWins = 0;
    float walkWeight = 0, fightWeight = 0, winWeight = 0, deadWeight = 0;
    float walkPhase = 0, fightPhase = 0, winPhase = 0, idleTime = 0;
    float hitTime = 1e9f;  // seconds since the last hit
};

}  // namespace engine
