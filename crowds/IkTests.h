#pragma once
// Pins a model's feet and hands to target objects through the animator's IK
// goals, under a global weight that blends in and out over time.

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class IkTests : public engine::Component, public engine::AnimatorIkListener {
    BURROW_COMPONENT(IkTests)
public:
    float leftFootPositionWeights = 0;
    float rightFootPositionWeights = 0;
    float leftHandPositionWeights = 0;
    float rightHandPositionWeights = 0;
    engine::Ref<engine::GameObject> leftFootObj;
    engine::Ref<engine::GameObject> RightFootObj;
    engine::Ref<engine::GameObject> leftHandObj;
    engine::Ref<engine::GameObject> RightHandObj;
    bool LeftFootUseRotation = false;
    bool RightFootUseRotation = false;
    bool LeftHandUseRotation = false;
    bool RightHandUseRotation = false;

    void StartBlend();
    void StopBlend(bool definitive);
    // Parameterless forms for authored bindings.
    void StopBlendNotDefinitive() { StopBlend(false); }
    void StopBlendDefinitive() { StopBlend(true); }

    void OnAnimatorIK(int layerIndex) override;
    float CurrentGlobalWeight() const { return GlobalWeight; }

protected:
    void Start() override;

private:
    engine::Routine StartBlends();
    engine::Routine StopBlends(bool definitive);

    engine::Ref<engine::Animator> animator;
    float GlobalWeight = 0;
};
