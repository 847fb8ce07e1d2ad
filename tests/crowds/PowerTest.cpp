// The Power upgrade on a small floor dug by hand: the player's crowd starts
// with exactly its Power in extra characters, copies of a follower that walk
// and eat with the crowd, and the stored level plays within both of its caps.
#include "engine/core/Time.h"
#include "flow/FinishPlace.h"
#include "flow/Upgrades.h"
#include "tests/crowds/CrowdFixture.h"

using namespace engine;
using crowdtest::CrowdFixture;
using CellStatus = CharacterCell::CurentStatus;

namespace {

class PowerTest : public CrowdFixture {
protected:
    void SetUp() override { MakeSurface(); }
    ~PowerTest() override { Upgrades::RunPower = 0; }
};

TEST_F(PowerTest, TheCrowdStartsWithExactlyItsPowerWithinBothCaps) {
    struct Case {
        std::optional<int> RunPower;  // none: the stored one
        int Stored, Furthest;
        int Extra;
    };
    for (const Case& c : {
             Case{0, 5, 99, 0},               // tests and headless runs: none, whatever is stored
             Case{4, 0, 0, 4},                // --power plays as given
             Case{std::nullopt, 3, 50, 3},    // the player's own
             Case{std::nullopt, 7, 45, 4},    // one level per ten levels won
             Case{std::nullopt, 2, 9, 0},     // nothing before the tenth win
             Case{std::nullopt, 15, 300, 10}  // never past ten
         }) {
        SCOPED_TRACE(testing::Message() << c.Stored << " stored, furthest " << c.Furthest);
        Upgrades::RunPower = c.RunPower;
        GamePrefs::SetCurentPowerUpgrade(c.Stored);
        GamePrefs::SetFurthestLevel(c.Furthest);
        EXPECT_EQ(Upgrades::PowerInPlay(), c.Extra);

        Dig(0, 0, 10, 10);
        Dig(10, 3, 30, 7);
        Dig(30, 0, 38, 10);
        auto mine = MakeCrowd({5, 0, 5}, 5);
        mine[0].Object->AddComponent<FinishPlace>();  // the lead's progress runner
        auto food = MakeCrowd({34, 0, 5}, 2);
        auto* base = MakeCell(CharacterType::Player, {5, 0, 5}, mine);
        auto* pit = MakeCell(CharacterType::Collectable, {34, 0, 5}, food);
        MakeControllers(base, {pit});
        Flow.Game->GameIsLoaded();
        ASSERT_EQ(base->CharacterCount(), 5 + c.Extra);
        int runners = 0;
        for (auto& r : base->CurentCharacters) {
            ASSERT_TRUE(r);
            EXPECT_EQ(r->Cells.Get(), base);
            EXPECT_TRUE(r->IsAlive);
            EXPECT_TRUE(r->Agent && r->Agent->Enabled);
            EXPECT_LT(Vec3::Distance(r->Position(), {5, 0, 5}), 4.5f) << "in the crowd's own pit";
            runners += r->GetComponent<FinishPlace>() ? 1 : 0;
        }
        EXPECT_EQ(runners, 1) << "only the lead carries the progress runner";
        ASSERT_TRUE(RunUntil([&] { return pit->curentStatus == CellStatus::Empty; }, 20))
            << "the newcomers walk and eat with the crowd";
        EXPECT_EQ(base->CharacterCount(), 7 + c.Extra);
        scene->Clear();
        Rects.clear();
        MakeSurface();
    }
}

TEST_F(PowerTest, ATamperedPowerReadsAsNone) {
    Upgrades::RunPower = std::nullopt;
    GamePrefs::SetFurthestLevel(100);
    GamePrefs::SetCurentPowerUpgrade(2);
    ASSERT_EQ(Upgrades::PowerInPlay(), 2);
    Store.SetInt("PlayerPower", 9);  // the value alone, without its check
    EXPECT_EQ(GamePrefs::GetCurentPowerUpgrade(), 0);
    EXPECT_EQ(Upgrades::PowerInPlay(), 0);
    GamePrefs::SetCurentPowerUpgrade(3);
    Store.SetInt("FurthestLevel", 900);
    EXPECT_EQ(Upgrades::PowerInPlay(), 0) << "a tampered furthest level caps Power at none";
}

TEST(PowerCaps, OneLevelPerTenLevelsWonUpToTen) {
    for (auto [furthest, cap] :
         {std::pair{0, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 2}, {99, 9}, {100, 10}, {5000, 10}, {-3, 0}})
        EXPECT_EQ(Upgrades::PowerCap(furthest), cap) << furthest;
}

}  // namespace
