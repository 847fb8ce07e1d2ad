// Replaying a won level from the map: the play and its reports are the
// replayed level's, and its outcome, won or lost, puts the stored level back
// at the furthest one. Plays that are not replays keep the level flow's rules.
#include "flow/LevelReplay.h"
#include "tests/flow/FlowFixture.h"

using namespace engine;

namespace {

class LevelReplayTest : public flowtest::FlowFixture {
protected:
    // A player who has won levels 0..7 and stands before level 8.
    void WonUpTo(int furthest) {
        GamePrefs::SetFurthestLevel(furthest);
        GamePrefs::SetCurrentLevel(furthest);
    }
};

TEST_F(LevelReplayTest, AReplaySetsTheLevelForItsPlayAndItsOutcomeRestoresTheFurthest) {
    struct Case {
        const char* name;
        bool win;
    };
    for (Case c : {Case{"won replay", true}, Case{"lost replay", false}}) {
        SCOPED_TRACE(c.name);
        scene->Clear();
        Store.DeleteAll();
        Journal.clear();
        Stats.Events.clear();
        AppEvents.Events.clear();
        WonUpTo(8);
        GamePrefs::SetStars(3, 1);

        ASSERT_TRUE(LevelReplay::Start(3));
        EXPECT_EQ(GamePrefs::GetCurrentLevel(), 3) << "the level scene plays the replayed level";
        EXPECT_TRUE(LevelReplay::IsReplay());
        auto l = MakeLevel();
        Frame();
        l.Screens->PlayGame();
        if (c.win)
            l.Game->Win(10, 1);
        else
            l.Game->Lose();
        Frames(3);

        ASSERT_FALSE(Stats.Events.empty());
        for (const AnalyticsEvent& e : Stats.Events)
            EXPECT_EQ(IntParam(e, "level"), 4) << e.Name << ": index 3 as 3 + 1";
        EXPECT_EQ(GamePrefs::GetCurrentLevel(), 8) << "back to the furthest level";
        EXPECT_EQ(GamePrefs::GetFurthestLevel(), 8);
        EXPECT_FALSE(LevelReplay::IsReplay());
        EXPECT_EQ(GamePrefs::GetReplayLevel(), -1);
        EXPECT_GE(GamePrefs::GetStars(3), 1) << "the best stars are kept";
    }
}

TEST_F(LevelReplayTest, OnlyAWonLevelCanBeReplayed) {
    WonUpTo(8);
    for (int level : {8, 9, 40, -1}) {
        SCOPED_TRACE(level);
        EXPECT_FALSE(LevelReplay::Start(level));
        EXPECT_EQ(GamePrefs::GetCurrentLevel(), 8);
        EXPECT_EQ(GamePrefs::GetReplayLevel(), -1);
    }
    EXPECT_TRUE(LevelReplay::Start(0));
    EXPECT_TRUE(LevelReplay::Start(7)) << "a second pick before playing replaces the first";
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 7);
    EXPECT_EQ(GamePrefs::GetReplayLevel(), 7);
}

// The replay is in the store: the game killed during it and started again
// still takes the replay's outcome back to the furthest level.
TEST_F(LevelReplayTest, AReplayCutOffByAKillIsStillOneWhenTheGameComesBack) {
    WonUpTo(12);
    ASSERT_TRUE(LevelReplay::Start(5));
    MakeLevel();
    Frame();
    scene->Clear();  // the game goes away mid-level
    auto again = MakeLevel();
    Frame();
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 5);
    again.Game->Win();
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 12);
}

// Stores from before the furthest level's key know only the stored level:
// a replay from one of them still returns to where the player was.
TEST_F(LevelReplayTest, AStoreOlderThanTheFurthestLevelStillComesBackToItsLevel) {
    GamePrefs::SetCurrentLevel(12);
    EXPECT_EQ(LevelReplay::Reached(), 12);
    ASSERT_TRUE(LevelReplay::Start(4));
    EXPECT_EQ(GamePrefs::GetFurthestLevel(), 12);
    auto l = MakeLevel();
    Frame();
    l.Game->Lose();
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 12);
}

// Not a replay: a stored level set another way (the editor, --level) keeps the
// level flow's rules, even before the furthest level, and a stale mark left
// for another level changes nothing.
TEST_F(LevelReplayTest, APlayThatIsNotAReplayKeepsTheLevelFlowsRules) {
    struct Case {
        const char* name;
        int replayMark;
        bool win;
        int want;
    };
    for (Case c :
         {Case{"lost, no mark", -1, false, 4}, Case{"won, no mark", -1, true, 5},
          Case{"lost, mark for another level", 2, false, 4}, Case{"won, mark for another level", 2, true, 5}}) {
        SCOPED_TRACE(c.name);
        scene->Clear();
        Store.DeleteAll();
        GamePrefs::SetFurthestLevel(9);
        GamePrefs::SetCurrentLevel(4);
        if (c.replayMark >= 0) GamePrefs::SetReplayLevel(c.replayMark);
        auto l = MakeLevel();
        Frame();
        if (c.win)
            l.Game->Win();
        else
            l.Game->Lose();
        EXPECT_EQ(GamePrefs::GetCurrentLevel(), c.want);
        EXPECT_EQ(GamePrefs::GetFurthestLevel(), 9);
    }
}

}  // namespace
