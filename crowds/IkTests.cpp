/*
 * On each IK callback, steers up to four limbs towards their targets, each weighted by the smaller
 * of its own weight and one shared global weight. The global weight starts at 0, so the targets
 * have no pull until StartBlend has begun raising it. StopBlend lowers it again, and its
 * definitive form then disables the component. Both blends run as routines that write the global
 * weight over time, and the IK callback picks up whatever value it has reached.
 */
#include "crowds/IkTests.h"

#include <algorithm>

using namespace engine;

BURROW_REGISTER(IkTests) {
    type.Field("leftFootPositionWeights", &IkTests::leftFootPositionWeights, {0, 1});
    type.Field("rightFootPositionWeights", &IkTests::rightFootPositionWeights, {0, 1});
    type.Field("leftHandPositionWeights", &IkTests::leftHandPositionWeights, {0, 1});
    type.Field("rightHandPositionWeights", &IkTests::rightHandPositionWeights, {0, 1});
    type.Field("leftFootObj", &IkTests::leftFootObj);
    type.Field("RightFootObj", &IkTests::RightFootObj);
    type.Field("leftHandObj", &IkTests::leftHandObj);
    type.Field("RightHandObj", &IkTests::RightHandObj);
    type.Field("LeftFootUseRotation", &IkTests::LeftFootUseRotation);
    type.Field("RightFootUseRotation", &IkTests::RightFootUseRotation);
    type.Field("LeftHandUseRotation", &IkTests::LeftHandUseRotation);
    type.Field("RightHandUseRotation", &IkTests::RightHandUseRotation);
    type.Command("StartBlend", &IkTests::StartBlend);
    type.Command("StopBlend", &IkTests::StopBlendNotDefinitive);
    type.Command("StopBlendDefinitive", &IkTests::StopBlendDefinitive);
}

void IkTests::Start() { animator = GetComponent<Animator>(); }

void IkTests::OnAnimatorIK(int) {
    if (!animator) return;
    auto limb = [&](GameObject* target, float weight, bool useRotation, AvatarIKGoal goal, bool worldRotation) {
        // A limb without a target is skipped, so its goal and weights are not touched here.
        if (!target) return;
        // The limb's own weight is a ceiling: at 0.6 it follows the global weight up to 0.6 and
        // stays there while the blend goes on to 1.
        float w = std::min(weight, GlobalWeight);
        animator->SetIKPositionWeight(goal, w);
        animator->SetIKPosition(goal, target->transform()->Position());
        if (useRotation) {
            animator->SetIKRotationWeight(goal, w);
            animator->SetIKRotation(
                goal, worldRotation ? target->transform()->Rotation() : target->transform()->LocalRotation());
        }
    };
    // The feet take their targets' local rotations, the hands their world rotations.
    limb(leftFootObj.Get(), leftFootPositionWeights, LeftFootUseRotation, AvatarIKGoal::LeftFoot, false);
    limb(RightFootObj.Get(), rightFootPositionWeights, RightFootUseRotation, AvatarIKGoal::RightFoot, false);
    limb(leftHandObj.Get(), leftHandPositionWeights, LeftHandUseRotation, AvatarIKGoal::LeftHand, true);
    limb(RightHandObj.Get(), rightHandPositionWeights, RightHandUseRotation, AvatarIKGoal::RightHand, true);
}

void IkTests::StartBlend() { StartRoutine(StartBlends()); }

void IkTests::StopBlend(bool definitive) { StartRoutine(StopBlends(definitive)); }

Routine IkTests::StartBlends() {
    // 32-bit sums on purpose: 0.05f added twenty times first exceeds 1 at 1.0000001f.
    float value = 0;
    const float step = 0.05f;
    do {
        value += step;
        co_await WaitSeconds{0.01f};
        GlobalWeight = value;
    } while (!(value > 1.f));
    co_await NextFrame{};
}

Routine IkTests::StopBlends(bool definitive) {
    // Starts from the current weight, so stopping halfway through a fade-in does not jump to full
    // first. From full weight the fade takes roughly 0.4 s.
    float value = GlobalWeight;
    const float step = 0.05f;
    while (value >= 0) {
        value -= step;
        co_await WaitSeconds{0.02f};
        GlobalWeight = value;
    }
    // Comes after the loop, so the component stays enabled through the whole fade.
    if (definitive) Enabled = false;
    co_await NextFrame{};
}
