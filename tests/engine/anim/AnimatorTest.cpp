#include "engine/anim/Animator.h"

#include "tests/support/SceneFixture.h"

using namespace engine;
using AnimatorTest = testsupport::SceneFixture;

namespace {
// Sets a goal in every pass and records the passes it saw.
class GoalSetter : public Component, public AnimatorIkListener {
    BURROW_COMPONENT(GoalSetter)
public:
    int Passes = 0;
    bool SetGoal = true;
    void OnAnimatorIK(int layer) override {
        EXPECT_EQ(layer, 0);
        ++Passes;
        if (!SetGoal) return;
        auto* a = GetComponent<Animator>();
        a->SetIKPositionWeight(AvatarIKGoal::RightHand, 0.5f);
        a->SetIKPosition(AvatarIKGoal::RightHand, {1, 2, 3});
    }
};
}  // namespace
BURROW_REGISTER(GoalSetter) {}

TEST_F(AnimatorTest, BoolsAndTriggers) {
    auto* a = Spawn<Animator>();
    EXPECT_FALSE(a->GetBool("Move"));  // unknown reads false
    a->SetBool("Move", true);
    a->SetBool("Fight", true);
    a->SetBool("Fight", false);
    EXPECT_TRUE(a->GetBool("Move"));
    EXPECT_FALSE(a->GetBool("Fight"));
    ASSERT_EQ(a->Parameters.size(), 2u);
    EXPECT_EQ(a->Parameters[0].Name, "Move");

    a->SetTrigger("Win");
    a->SetTrigger("Win");
    EXPECT_TRUE(a->IsTriggerSet("Win"));
    EXPECT_FALSE(a->GetBool("Win"));  // a trigger is not a bool
    EXPECT_EQ(a->TriggerFireCount("Win"), 2);
    EXPECT_TRUE(a->ConsumeTrigger("Win"));
    EXPECT_FALSE(a->ConsumeTrigger("Win"));
    a->SetTrigger("Win");
    a->ResetTrigger("Win");
    EXPECT_FALSE(a->IsTriggerSet("Win"));
    EXPECT_EQ(a->TriggerFireCount("Win"), 3);
}

TEST_F(AnimatorTest, IkPassClearsGoalsAndAsksListenersOncePerFrame) {
    GameObject* o = Make("figure");
    auto* a = Add<Animator>(o);
    auto* s = Add<GoalSetter>(o);
    a->SetIKPositionWeight(AvatarIKGoal::LeftFoot, 1);  // stale: cleared by the pass
    Frame();
    EXPECT_EQ(s->Passes, 1);
    EXPECT_EQ(a->Goal(AvatarIKGoal::LeftFoot).PositionWeight, 0);
    EXPECT_EQ(a->Goal(AvatarIKGoal::RightHand).PositionWeight, 0.5f);
    EXPECT_EQ(a->Goal(AvatarIKGoal::RightHand).Position, (Vec3{1, 2, 3}));

    s->SetGoal = false;  // a goal nobody sets loses its weight in the next pass
    Frame();
    EXPECT_EQ(s->Passes, 2);
    EXPECT_EQ(a->Goal(AvatarIKGoal::RightHand).PositionWeight, 0);

    // Switched off: no pass, parameters kept.
    a->SetBool("Move", true);
    a->Enabled = false;
    Frames(3);
    EXPECT_EQ(s->Passes, 2);
    EXPECT_TRUE(a->GetBool("Move"));

    // A disabled listener is not asked.
    a->Enabled = true;
    s->Enabled = false;
    Frame();
    EXPECT_EQ(s->Passes, 2);
    EXPECT_EQ(a->IkPassCount, 3);
}
