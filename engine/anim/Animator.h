#pragma once
/// @file The animation state machine stand-in: named bool and trigger
/// parameters, an on/off switch (Component::Enabled) and inverse-kinematics
/// goals for the feet and hands. It computes no pose itself; the renderer reads
/// this state each frame and turns it into one, so everything here is plain data.
///
/// Timing: parameters change at once when set. Once per frame, in LateUpdate
/// (after the frame steps and routines, before rendering), an enabled animator
/// runs its inverse-kinematics pass: it clears the four goals and asks every
/// AnimatorIkListener on its object to set them (layer 0), so a goal nobody
/// sets in a pass has no weight. A switched-off animator keeps its parameters
/// and runs no pass (the renderer shows it as a figure that has collapsed).

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

/// The four IK goals, numbered as the animation system numbers them.
enum class AvatarIKGoal : int { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };

/// One IK goal in world space. Weights are 0..1 (read clamped); 0 leaves the
/// limb to the animation.
struct AnimatorIkGoal {
    Vec3 Position{};
    Quat Rotation{};
    float PositionWeight = 0;
    float RotationWeight = 0;
};

enum class AnimatorParameterType : int { Bool, Trigger };

/// A named parameter. A trigger's Value is true from SetTrigger until the
/// state machine consumes it (ConsumeTrigger) or ResetTrigger clears it.
struct AnimatorParameter {
    std::string Name;
    AnimatorParameterType Type = AnimatorParameterType::Bool;
    bool Value = false;
    /// Times a trigger was fired (never reset); lets a reader notice firings
    /// without consuming them.
    int FireCount = 0;
};

/// Implemented by components that place IK goals in the animator's pass
/// (the same object as the Animator).
class AnimatorIkListener {
public:
    virtual ~AnimatorIkListener() = default;
    virtual void OnAnimatorIK(int layerIndex) = 0;
};

class Animator : public Component {
    BURROW_COMPONENT(Animator)
public:
    /// Parameters in the order they were first set (or authored).
    std::vector<AnimatorParameter> Parameters;
    /// Goals as set in the last IK pass, indexed by AvatarIKGoal.
    std::array<AnimatorIkGoal, 4> Goals{};
    /// Inverse-kinematics passes run so far (for readers that want to know whether goals are fresh).
    int IkPassCount = 0;

    /// Sets a bool parameter, creating it if needed.
    void SetBool(std::string_view name, bool value);
    /// False for an unknown parameter.
    bool GetBool(std::string_view name) const;
    /// Fires a trigger, creating it if needed.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    /// Whether the trigger is pending; clears it (the state machine took the transition).
    bool ConsumeTrigger(std::string_view name);
    /// Whether the trigger is pending, without clearing it.
    bool IsTriggerSet(std::string_view name) const;
    /// How often the trigger was fired so far (0 for unknown names).
    int TriggerFireCount(std::string_view name) const;
    /// The parameter of this name, or null.
    const AnimatorParameter* FindParameter(std::string_view name) const;

    /// IK goal setters; meant for AnimatorIkListener::OnAnimatorIK.
    void SetIKPositionWeight(AvatarIKGoal goal, float weight) { at(goal).PositionWeight = weight; }
    void SetIKPosition(AvatarIKGoal goal, Vec3 position) { at(goal).Position = position; }
    void SetIKRotationWeight(AvatarIKGoal goal, float weight) { at(goal).RotationWeight = weight; }
    void SetIKRotation(AvatarIKGoal goal, Quat rotation) { at(goal).Rotation = rotation; }
    const AnimatorIkGoal& Goal(AvatarIKGoal goal) const { return Goals[size_t(goal)]; }

    /// Runs one IK pass now (LateUpdate calls it once per frame while enabled).
    void RunIkPass();

protected:
    void LateUpdate() override;

private:
    AnimatorIkGoal& at(AvatarIKGoal goal) { return Goals[size_t(int(goal)) & 3]; }
    AnimatorParameter& findOrAdd(std::string_view name, AnimatorParameterType type);
    std::vector<AnimatorIkListener*> listenerScratch;
};

}  // namespace engine
