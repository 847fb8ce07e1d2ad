// The run-up to a fight on real agents: it closes in to the fight distance, and
// it still ends when crowd avoidance keeps the fighter from getting there.
#include "engine/core/Time.h"
#include "tests/crowds/CrowdFixture.h"

using namespace engine;
using crowdtest::CrowdFixture;
using Status = CharacterCell::CurentStatus;

namespace {

class ApproachTest : public CrowdFixture {
protected:
    void SetUp() override { MakeSurface(); }

    static float Between(const Character& a, const Character& b) {
        return Vec3::Distance(a.Controller->Position(), b.Controller->Position());
    }
    // Characters standing idle where they are, as fighters freed after a fight do.
    static void StandIdle(std::vector<Character>& chars) {
        for (auto& c : chars) {
            c.Controller->Init();
            c.Controller->SetFree();
        }
    }
};

TEST_F(ApproachTest, AFightAgainstAnEnemyBoxedInByFriendsStillSettles) {
    // A pit and a dead-end passage one character wide: the enemy stands at its
    // end, the player's idle characters fill the way to it.
    Dig(0, 0, 6, 6);
    Dig(6, 2.5f, 16, 3.5f);
    auto foe = MakeCharacter({15.5f, 0, 3});
    std::vector<Character> friends;
    for (int i = 0; i < 5; ++i) friends.push_back(MakeCharacter({14.9f - 0.6f * float(i), 0, 3}));
    auto mine = std::vector<Character>{MakeCharacter({3, 0, 3}), MakeCharacter({2, 0, 4})};
    auto* base = MakeCell(CharacterType::Player, {3, 0, 3}, mine);
    auto* enemy = MakeCell(CharacterType::Enemy, {15.5f, 0, 3}, {foe});
    MakeControllers(base, {enemy});
    Fights->FightTimeMin = Fights->FightTimeMax = 0.5f;
    base->SetCharacters();
    enemy->SetCharacters();
    StandIdle(friends);
    Frames(30);

    Fights->Fight(base, enemy);
    float start = Time::GameTime(), nearest = Between(mine[0], foe), startedAt = -1;
    for (int i = 0; i < 60 * 60 && Flow.Game->GamIsPlaing; ++i) {
        Frame();
        if (foe.Controller->IsAlive) nearest = std::min(nearest, Between(mine[0], foe));
        if (startedAt < 0 && foe.Anim->GetBool("Fight")) startedAt = Time::GameTime() - start;
    }
    EXPECT_GT(nearest, CharactersController::FightDistance) << "the fixture must keep the fighter off";
    EXPECT_GE(startedAt, CharactersController::ApproachPatience) << "it tried for a while first";
    EXPECT_FALSE(Flow.Game->GamIsPlaing) << "the level ends";
    EXPECT_FALSE(foe.Controller->IsAlive);
    EXPECT_FALSE(mine[0].Controller->IsAlive) << "the real fight took place";
    EXPECT_TRUE(mine[1].Controller->IsFree) << "the surplus fighter is freed";
    EXPECT_EQ(base->curentStatus, Status::Free);
    EXPECT_EQ(enemy->curentStatus, Status::Empty);
}

TEST_F(ApproachTest, AnOpenApproachClosesInToTheFightDistance) {
    struct Case {
        const char* name;
        std::vector<std::array<float, 4>> floor;
        Vec3 me, foe;
        bool detour;  // the straight line grows for longer than the patience
    };
    const Case cases[] = {
        {"open ground", {{0, 0, 14, 6}}, {1, 0, 3}, {12, 0, 3}, false},
        // Two pits with rock between, joined only by a long channel round it.
        {"round a wall",
         {{0, 0, 4, 4}, {0, 6, 4, 10}, {4, 1, 16, 3}, {14, 3, 16, 7}, {4, 7, 16, 9}},
         {2, 0, 2},
         {2, 0, 8},
         true},
    };
    // A patience shorter than the detour's walk away from the enemy: only
    // progress along the path keeps that approach going.
    struct Patience {
        float saved = CharactersController::ApproachPatience;
        Patience() { CharactersController::ApproachPatience = 1.0f; }
        ~Patience() { CharactersController::ApproachPatience = saved; }
    } patience;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->Clear();
        Rects.clear();
        MakeSurface();
        for (auto& r : c.floor) Dig(r[0], r[1], r[2], r[3]);
        auto me = MakeCharacter(c.me);
        auto foe = MakeCharacter(c.foe);
        Frame();
        me.Controller->Init();
        foe.Controller->Init();
        me.Controller->GoFight(foe.Controller, 0.5f);

        // The straight-line stall an approach that only looked at it would have
        // given up on.
        float nearest = Between(me, foe), since = Time::GameTime(), stall = 0, at = -1;
        for (int i = 0; i < 20 * 60 && at < 0; ++i) {
            Frame();
            float d = Between(me, foe);
            if (me.Anim->GetBool("Fight")) at = d;
            if (d < nearest - CharactersController::ApproachProgress) nearest = d, since = Time::GameTime();
            stall = std::max(stall, Time::GameTime() - since);
        }
        ASSERT_GE(at, 0.f) << "the fight starts";
        EXPECT_LE(at, CharactersController::FightDistance) << "only once within reach";
        if (c.detour) {
            EXPECT_GT(stall, CharactersController::ApproachPatience);
        }
    }
}

}  // namespace
