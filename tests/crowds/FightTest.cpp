// Fight resolution with crowds standing within reach (no navigation): pairing,
// outcomes, boss fights and the end of the level through the level flow.
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "prefs/GamePrefs.h"
#include "tests/crowds/CrowdFixture.h"

using namespace engine;
using crowdtest::CrowdFixture;
using Status = CharacterCell::CurentStatus;

namespace {

// Plays whole fights between a base crowd and an enemy crowd or boss that already stand within
// reach, and checks who dies, what is left and how the level ends. A test builds both crowds and
// cells, then the controllers, links the characters to their cells and starts the fight through
// GoToCell or directly through Fight. Frames then run until the drawn fight times have passed. The
// deaths shrink the cells' lists, and the side left with characters decides the statuses and the
// win or loss.
class FightTest : public CrowdFixture {
protected:
    // Every character of both crowds within FightDistance of every other.
    std::vector<Character> Line(float x, int n) {
        std::vector<Character> out;
        // Small steps in z keep two lines that are 1 apart within the reach of 1.5. At 20
        // characters the far ends are 0.95 apart in z, a distance of about 1.38; at 24 it would be
        // about 1.52, and only nearby indexes would still reach each other.
        for (int i = 0; i < n; ++i) out.push_back(MakeCharacter({x, 0, 0.05f * float(i)}));
        return out;
    }
};

TEST_F(FightTest, OutcomesByCrowdSizes) {
    struct Case {
        const char* name;
        int base, enemy, bossHealth;  // bossHealth 0: an ordinary enemy crowd
        bool baseWins;
        int baseLeft, enemyLeft, bossHealthLeft;
    };
    // Each real pair costs both sides one character, and a boss loses one health for each
    // character it takes. 5 against 3 leaves 2, and 20 against a boss of 13 leaves 7. A draw
    // counts as a loss: 4 against 4 and 13 against 13 leave nobody on either side.
    const Case cases[] = {
        {"5 vs 3", 5, 3, 0, true, 2, 0, 0},           {"3 vs 5", 3, 5, 0, false, 0, 2, 0},
        {"4 vs 4", 4, 4, 0, false, 0, 0, 0},          {"20 vs boss 13", 20, 1, 13, true, 7, 0, 0},
        {"13 vs boss 13", 13, 1, 13, false, 0, 0, 0}, {"12 vs boss 13", 12, 1, 13, false, 0, 1, 1},
    };
    // The authored range, and a fight time of 0: then a pair within reach dies
    // inside Fight(), while the pairing still walks the lists.
    struct Timing {
        const char* name;
        float min, max;
    };
    const Timing timings[] = {{"fight time 2 to 3 s", 2, 3}, {"fight time 0", 0, 0}};
    for (const Timing& tm : timings)
        for (const Case& c : cases) {
            SCOPED_TRACE(tm.name);
            SCOPED_TRACE(c.name);
            scene->Clear();
            // The journal and the stored level outlive scene->Clear(). The checks read the first
            // journal entry and expect level 1 after a win from level 0, so both have to start
            // fresh in each case.
            Journal.clear();
            GamePrefs::SetCurrentLevel(0);
            auto mine = Line(0, c.base);
            std::vector<Character> theirs;
            if (c.bossHealth > 0)
                theirs.push_back(MakeCharacter({1, 0, 0}, c.bossHealth));
            else
                theirs = Line(1, c.enemy);
            // The boss's object is destroyed some time after its death, before the frames below
            // are over. The Ref lets the health check notice that.
            Ref<BossController> boss;
            if (c.bossHealth > 0) boss = static_cast<BossController*>(theirs[0].Controller);
            auto* base = MakeCell(CharacterType::Player, {0, 0, 0}, mine);
            auto* enemy = MakeCell(CharacterType::Enemy, {1, 0, 0}, theirs, c.bossHealth > 0);
            MakeControllers(base, {enemy});
            // Set after MakeControllers, which creates Fights, and before GoToCell, which may
            // start and settle the fight inside its call.
            Fights->FightTimeMin = tm.min;
            Fights->FightTimeMax = tm.max;
            base->SetCharacters();
            enemy->SetCharacters();

            base->GoToCell(enemy);  // arrives at once: the fight starts in this call
            // With no fight time the fight is settled within that call.
            if (tm.max > 0) {
                ASSERT_EQ(base->curentStatus, Status::Waithing);
            }
            // Deaths per character, in frames after the start, to check the pairing.
            std::vector<int> diedB(mine.size(), -1), diedE(theirs.size(), -1);
            // 240 frames are 4 s, one second more than the longest fight time. A character that
            // died inside the starting call is noted as frame 1.
            for (int frame = 1; frame <= 4 * 60; ++frame) {
                Frame();
                // The test for a noted death has to come first. The object is destroyed later on,
                // and its raw pointer must not be read again after that.
                for (size_t i = 0; i < mine.size(); ++i)
                    if (diedB[i] < 0 && !mine[i].Controller->IsAlive) diedB[i] = frame;
                for (size_t i = 0; i < theirs.size(); ++i)
                    if (diedE[i] < 0 && !theirs[i].Controller->IsAlive) diedE[i] = frame;
            }
            EXPECT_EQ(base->CharacterCount(), c.baseLeft);
            if (c.baseWins) {
                EXPECT_EQ(base->curentStatus, Status::Free);
                EXPECT_EQ(enemy->curentStatus, Status::Empty);
                EXPECT_EQ(enemy->CellType, CharacterType::None);
                EXPECT_EQ(enemy->CharacterCount(), 0);
                EXPECT_EQ(GamePrefs::GetCurrentLevel(), 1) << "won: the stored level advances";
                // The front of the list does the real fighting, so the survivors are its tail:
                // with 5 against 3 they are indexes 3 and 4, with 20 against 13 indexes 13 to 19.
                for (int i = 0; i < c.baseLeft; ++i)
                    EXPECT_EQ(mine[c.base - c.baseLeft + i].Anim->TriggerFireCount("Win"), 1) << "survivor " << i;
            } else {
                EXPECT_EQ(base->curentStatus, Status::Empty);
                EXPECT_EQ(base->CellType, CharacterType::None);
                EXPECT_EQ(enemy->CharacterCount(), c.enemyLeft);
                EXPECT_EQ(GamePrefs::GetCurrentLevel(), 0);
                // The enemy survivors are reached through the cell's own list, which holds just
                // them by now.
                for (int i = 0; i < c.enemyLeft; ++i)
                    EXPECT_EQ(
                        enemy->CurentCharacters[i]->gameObject()->GetComponent<Animator>()->TriggerFireCount("Win"), 1)
                        << "the enemy crowd plays its win";
            }
            EXPECT_FALSE(Flow.Game->GamIsPlaing);
            ASSERT_FALSE(Journal.empty());
            EXPECT_EQ(std::get<std::string>(Journal[0].Params[1].Value), c.baseWins ? "win" : "lose");

            // For a boss the whole base crowd has one opponent, so deaths are checked against its
            // health and not pair by pair: with 20 against 13, indexes 0 to 12 die and 13 to 19 do
            // not.
            if (c.bossHealth > 0) {
                // A boss that died early may already be gone: then it has no health left.
                EXPECT_EQ(boss ? boss->Health : 0, c.bossHealthLeft);
                // The first Health characters fight for real, the rest only play it.
                for (int i = 0; i < c.base; ++i) EXPECT_EQ(diedB[i] > 0, i < c.bossHealth) << "base " << i;
            } else {
                // Paired by list position: each real pair dies in the same frame,
                // within the fight time after the start.
                int small = std::min(c.base, c.enemy);
                // The frame window allows one frame of rounding on each side: 2 to 3 s means
                // frames 119 to 181, and a fight time of 0 means frame 1 at the latest.
                for (int i = 0; i < small; ++i) {
                    EXPECT_EQ(diedB[i], diedE[i]) << "pair " << i;
                    EXPECT_GE(diedB[i], int(tm.min * 60) - 1) << "pair " << i;
                    EXPECT_LE(diedB[i], int(tm.max * 60) + 1) << "pair " << i;
                }
                // A value still at -1 means no death was seen, which is required of everyone
                // without a real partner.
                for (int i = small; i < c.base; ++i) EXPECT_LT(diedB[i], 0) << "surplus base " << i;
                for (int i = small; i < c.enemy; ++i) EXPECT_LT(diedE[i], 0) << "surplus enemy " << i;
            }
        }
}

TEST_F(FightTest, SurplusCharactersFakeFightMembersOfTheSmallerCrowd) {
    auto mine = Line(0, 8);
    auto theirs = Line(1, 2);
    auto* base = MakeCell(CharacterType::Player, {0, 0, 0}, mine);
    auto* enemy = MakeCell(CharacterType::Enemy, {1, 0, 0}, theirs);
    MakeControllers(base, {enemy});
    base->SetCharacters();
    enemy->SetCharacters();
    // Called directly, so neither walking nor arrival has a part in the result.
    Fights->Fight(base, enemy);
    // Indexes 0 and 1 have real partners, 2 to 7 only play along, yet all eight must be fighting
    // as soon as the call returns.
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(mine[i].Controller->IsFight) << i;
        EXPECT_TRUE(mine[i].Anim->GetBool("Fight")) << i;
    }
    // The survivors free themselves when their partners die.
    RunFor(3.2f);
    // Starts at 2 because the two real fighters die. The 3.2 s cover the longest fight of 3 s and
    // leave 0.2 s for the others to notice that their partners are gone.
    for (int i = 2; i < 8; ++i) {
        EXPECT_TRUE(mine[i].Controller->IsAlive) << i;
        EXPECT_FALSE(mine[i].Controller->IsFight) << i;
        EXPECT_TRUE(mine[i].Controller->IsFree) << i;
    }
    EXPECT_EQ(base->curentStatus, Status::Free);
}

TEST_F(FightTest, FightTimesStayWithinTheirBounds) {
    auto mine = Line(0, 30);
    // Equal crowds leave no surplus. Partners with the same index stand exactly 1 apart, so all 30
    // fights can start at once although the far ends of the lines are out of reach.
    auto theirs = Line(1, 30);
    auto* base = MakeCell(CharacterType::Player, {0, 0, 0}, mine);
    auto* enemy = MakeCell(CharacterType::Enemy, {1, 0, 0}, theirs);
    MakeControllers(base, {enemy});
    Fights->FightTimeMin = 0.5f;
    Fights->FightTimeMax = 1.0f;
    float start = Time::RealTimeSinceStartup();
    Fights->Fight(base, enemy);
    std::vector<float> died(30, -1);
    while (Time::RealTimeSinceStartup() - start < 1.5f) {
        Frame();
        for (int i = 0; i < 30; ++i)
            if (died[i] < 0 && !mine[i].Controller->IsAlive) died[i] = Time::RealTimeSinceStartup() - start;
    }
    float lo = 10, hi = 0;
    for (float d : died) {
        // The -1 of a fighter that never died is caught here, before it can spoil the smallest
        // time.
        ASSERT_GE(d, 0.f);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    EXPECT_GE(lo, 0.5f - 1e-4f);
    EXPECT_LE(hi, 1.0f + kStep + 1e-4f);
    // With a single shared time all deaths would fall into the same frame and the spread would be
    // about 0.
    EXPECT_GT(hi - lo, 0.1f) << "each fighter draws its own time";
}

TEST_F(FightTest, BossCellWithoutBossStartsNoFight) {
    LogCapture log;
    auto mine = Line(0, 3);
    auto theirs = Line(1, 1);  // an ordinary character in a boss cell
    auto* base = MakeCell(CharacterType::Player, {0, 0, 0}, mine);
    // The cell is marked as a boss cell, but its character was made without health and so has no
    // BossController.
    auto* enemy = MakeCell(CharacterType::Enemy, {1, 0, 0}, theirs, true);
    MakeControllers(base, {enemy});
    base->GoToCell(enemy);
    EXPECT_EQ(log.Count(LogLevel::Error, "NotBoss"), 1);
    // Longer than the longest fight, so a fight started in spite of the error would show as lost
    // characters.
    RunFor(4);
    EXPECT_EQ(base->curentStatus, Status::Waithing);
    EXPECT_EQ(base->CharacterCount(), 3);
    EXPECT_FALSE(mine[0].Controller->IsFight);
    EXPECT_TRUE(Flow.Game->GamIsPlaing);
}

TEST_F(FightTest, AWonFightRunsTheWinCheckOnlyWhenNoEnemyIsLeft) {
    auto mine = Line(0, 4);
    auto first = Line(1, 1);
    auto second = MakeCharacter({30, 0, 0});
    auto* base = MakeCell(CharacterType::Player, {0, 0, 0}, mine);
    auto* enemy = MakeCell(CharacterType::Enemy, {1, 0, 0}, first);
    auto* other = MakeCell(CharacterType::Enemy, {30, 0, 0}, {second});
    MakeControllers(base, {enemy, other});
    // Takes the place of the SetCharacters calls in the other tests; the base count can fall to 2
    // only if the dying characters leave their cell.
    Routing->InitCells();
    base->GoToCell(enemy);
    RunFor(3.5f);
    EXPECT_EQ(base->curentStatus, Status::Free);
    EXPECT_TRUE(Flow.Game->GamIsPlaing) << "an enemy cell is left";
    EXPECT_TRUE(Routing->IsAlive);

    // The second enemy beaten: the level is won and the base crowd cheers.
    for (auto& c : mine)
        if (c.Controller->IsAlive) c.Object->transform()->SetPosition({29, 0, 0.05f});
    // Without navigation nobody walks, so the survivors were put 1 away from the second enemy, and
    // this call arrives at once.
    base->GoToCell(other);
    RunFor(3.5f);
    EXPECT_FALSE(Flow.Game->GamIsPlaing);
    EXPECT_FALSE(Routing->IsAlive);
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 1);
    // Each of the two enemies cost one of the four: 4 to 3 in the first fight, 3 to 2 in the
    // second.
    EXPECT_EQ(base->CharacterCount(), 2);
    for (auto& r : base->CurentCharacters)
        EXPECT_EQ(r->gameObject()->GetComponent<Animator>()->TriggerFireCount("Win"), 1);
}

}  // namespace
