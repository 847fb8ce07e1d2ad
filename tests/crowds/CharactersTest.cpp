// Characters without navigation: fighters placed within reach of each other.
#include "engine/core/Time.h"
#include "tests/crowds/CrowdFixture.h"

using namespace engine;
using crowdtest::CrowdFixture;

namespace {

using CharactersTest = CrowdFixture;

// Checks how single characters and bosses fight and die, calling their controllers directly so
// that no cell walk or pairing decides the outcome. A real fight runs for the given time and ends
// with both sides dead, while a fake fight lasts as long as its partner lives and leaves the
// fighter free. Impacts are counted through the recorded vibration requests, and a frame has to
// pass after making a character before it counts as alive.
TEST_F(CharactersTest, DiesOnceAndGoesAfterOneAndAHalfSeconds) {
    auto a = MakeCharacter({0, 0, 0});
    auto* cell = MakeCell(CharacterType::Enemy, {0, 0, 0}, {a});
    Frame();
    // Links the character to its cell; the removal on death checked below relies on that link.
    cell->SetCharacters();
    EXPECT_TRUE(a.Controller->IsAlive);
    // A Ref turns false once the object is destroyed, where the raw pointer would dangle.
    Ref<GameObject> object(a.Object);

    a.Controller->Dead();
    EXPECT_FALSE(a.Controller->IsAlive);
    EXPECT_EQ(cell->CharacterCount(), 0) << "leaves its cell at once";
    EXPECT_FALSE(a.Anim->Enabled) << "animation switched off";
    EXPECT_EQ(LightImpacts(), 1);
    // Put back on purpose: a second removal would bring the count down to 0 again.
    cell->AddCharacter(a.Controller);
    a.Controller->Dead();
    EXPECT_EQ(LightImpacts(), 1) << "no second impact";
    EXPECT_EQ(cell->CharacterCount(), 1) << "no second removal";

    // 1.4 s is still short of the 1.5 s delay, and the further 0.2 s makes 1.6 s, just past it.
    RunFor(1.4f);
    EXPECT_TRUE(object);
    RunFor(0.2f);
    EXPECT_FALSE(object);
}

TEST_F(CharactersTest, BossTakesOneHitPerRealFightAndDiesOnTheLast) {
    auto boss = MakeCharacter({0, 0, 0}, 13);
    // The cast holds because a health above 0 makes MakeCharacter add a BossController.
    auto* b = static_cast<BossController*>(boss.Controller);
    Frame();
    for (int hit = 1; hit <= 12; ++hit) b->DealDamage();
    EXPECT_EQ(b->Health, 1);
    EXPECT_TRUE(b->IsAlive);
    b->DealDamage();
    EXPECT_EQ(b->Health, 0);
    EXPECT_FALSE(b->IsAlive);
}

TEST_F(CharactersTest, RealFightLastsItsTimeInRealTimeAndKillsBoth) {
    // Exactly FightDistance apart: close enough, the fight starts in the call.
    auto me = MakeCharacter({0, 0, 0});
    auto foe = MakeCharacter({1.5f, 0, 0});
    Frame();
    me.Controller->GoFight(foe.Controller, 2.0f);
    EXPECT_TRUE(me.Controller->IsFight);
    EXPECT_TRUE(me.Anim->GetBool("Fight"));
    EXPECT_TRUE(foe.Anim->GetBool("Fight")) << "both sides play the fight";
    EXPECT_EQ(LightImpacts(), 1);

    // Game time stands still; the fight runs on real time.
    Time::SetTimeScale(0);
    // The loop below also stops after 5 s of real time, so a fight that never ends fails the
    // checks instead of hanging the test.
    float start = Time::RealTimeSinceStartup();
    while (me.Controller->IsAlive && Time::RealTimeSinceStartup() - start < 5) Frame();
    float took = Time::RealTimeSinceStartup() - start;
    EXPECT_GE(took, 2.0f - 1e-4f);
    EXPECT_LT(took, 2.0f + kStep + 1e-4f) << "the first frame at or after the fight time";
    EXPECT_FALSE(foe.Controller->IsAlive);
    EXPECT_FALSE(me.Controller->IsAlive) << "a real fight costs the fighter its life";
}

TEST_F(CharactersTest, TheDamageStepKillsTheFighterAlsoWhenItsEnemyIsAlreadyDead) {
    auto me = MakeCharacter({0, 0, 0});
    auto foe = MakeCharacter({1, 0, 0});
    Frame();
    foe.Controller->Dead();
    // The foe's own death gave the first impact. This step adds one for the fighter and none for
    // the foe, which makes 2.
    me.Controller->KillEnemy(foe.Controller);
    EXPECT_FALSE(me.Controller->IsAlive);
    EXPECT_EQ(LightImpacts(), 2) << "one death each";
}

TEST_F(CharactersTest, FakeFightFollowsItsPartnerUntilItDies) {
    for (float deadTime : {0.f, 2.f, 100.f}) {
        SCOPED_TRACE(deadTime);
        scene->Clear();
        Vibration.Requests.clear();
        auto me = MakeCharacter({0, 0, 0});
        auto partner = MakeCharacter({1, 0, 0});
        Frame();
        me.Controller->GoFackeFight(partner.Controller, deadTime);
        EXPECT_TRUE(me.Anim->GetBool("Fight"));
        EXPECT_FALSE(partner.Anim->GetBool("Fight")) << "the partner's animation is left alone";
        // Three seconds lie beyond the dead times 0 and 2 but well short of 100, and the fight
        // goes on in all three cases.
        RunFor(3);
        EXPECT_TRUE(me.Controller->IsFight) << "DeadTime plays no part";
        partner.Controller->Dead();
        RunFor(0.2f);
        EXPECT_FALSE(me.Controller->IsFight);
        EXPECT_TRUE(me.Controller->IsFree);
        EXPECT_FALSE(me.Anim->GetBool("Fight"));
        EXPECT_TRUE(me.Controller->IsAlive);
    }
}

TEST_F(CharactersTest, FakeFightWithADeadPartnerIsFreedInTheSameStep) {
    auto me = MakeCharacter({0, 0, 0});
    auto partner = MakeCharacter({1, 0, 0});
    Frame();
    partner.Controller->Dead();
    int before = LightImpacts();
    // No frame runs between this call and the checks, so the fighter starts, sends its impact and
    // is freed inside the call.
    me.Controller->GoFackeFight(partner.Controller, 2);
    EXPECT_EQ(LightImpacts(), before + 1);
    EXPECT_TRUE(me.Controller->IsFree);
    EXPECT_FALSE(me.Controller->IsFight);
    EXPECT_FALSE(me.Anim->GetBool("Fight"));
}

TEST_F(CharactersTest, ApproachToAnAbsentEnemyGoesStraightToTheFight) {
    auto me = MakeCharacter({0, 0, 0});
    Frame();
    me.Controller->GoFight(nullptr, 0.5f);
    EXPECT_TRUE(me.Anim->GetBool("Fight"));
    // The null enemy needs no approach, so the 0.5 s count from the call and are over within 0.6
    // s.
    RunFor(0.6f);
    EXPECT_FALSE(me.Controller->IsAlive);
}

}  // namespace
