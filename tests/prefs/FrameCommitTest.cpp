// The game's commits: everything a frame writes (preferences and analytics
// events) goes to the player's file in one transaction at the end of the
// frame, and a pause or quit makes it durable in the file itself.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "engine/platform/PlayerServices.h"
#include "prefs/GamePrefs.h"
#include "prefs/xPrefs.h"
#include "tests/engine/platform/TempDir.h"

using namespace engine;

namespace {

PlayerServicesOptions servicesIn(const TempDir& dir) {
    PlayerServicesOptions o;
    o.DataDir = dir.Path;
    o.SdlVibration = false;
    return o;
}

// A won level's frame: coins paid (which asks the store to save at once), the
// level advanced, the finish reported to both services.
void winFrame(int level) {
    GamePrefs::IncreaseCoins(25);
    GamePrefs::SetCurrentLevel(level);
    StatisticsService::Current()->ReportEvent("level_finish", {{"level", level}});
    AppEventsService::Current()->LogAppEvent("Level_Completed", {{"index", level}});
}

TEST(FrameCommit, AFrameOfWritesAndEventsIsOneTransaction) {
    TempDir dir;
    {
        PlayerServices services(servicesIn(dir));
        int64_t before = services.File().Commits();
        winFrame(1);
        EXPECT_EQ(services.File().Commits(), before) << "nothing is committed inside the frame";
        EXPECT_TRUE(services.HasPending());
        EXPECT_EQ(GamePrefs::GetCoins(), 25) << "reads see the frame's writes at once";
        EXPECT_TRUE(services.Commit());
        EXPECT_EQ(services.File().Commits(), before + 1);
        EXPECT_FALSE(services.HasPending());
        EXPECT_TRUE(services.Commit());
        EXPECT_EQ(services.File().Commits(), before + 1) << "a frame without writes commits nothing";
        EXPECT_EQ(services.Outbox().Events().size(), 2u);
    }
    PlayerServices again(servicesIn(dir));
    EXPECT_EQ(GamePrefs::GetCoins(), 25);
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 1);
    auto events = again.Outbox().Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Event.Name, "level_finish");
    EXPECT_EQ(events[1].Event.Name, "Level_Completed");
    EXPECT_GT(events[0].Seq, 0) << "kept in the file, not only in memory";
}

// After a pause or quit the values are in the database file itself, not only
// in its log: a copy of the file alone holds them.
TEST(FrameCommit, CommitAndSyncLeavesEverythingInTheFileItself) {
    TempDir dir;
    TempDir copy;
    PlayerServices services(servicesIn(dir));
    winFrame(3);
    ASSERT_TRUE(services.CommitAndSync());
    std::filesystem::copy_file(dir / PlayerDataFile::FileName, copy / PlayerDataFile::FileName);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((copy / PlayerDataFile::FileName).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'current_level'", -1, &s, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 3);
    sqlite3_finalize(s);
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM analytics_outbox", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 2);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// Without a writable file the frame's events wait in memory and are still
// listed; nothing is written.
TEST(FrameCommit, AnUnwritablePlaceKeepsTheFrameInMemory) {
    TempDir dir;
    WriteFile(dir / "file", "in the way");
    PlayerServicesOptions o = servicesIn(dir);
    o.DataDir = dir / "file";
    PlayerServices services(o);
    winFrame(2);
    EXPECT_FALSE(services.Commit());
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 2);
    EXPECT_EQ(services.Outbox().Events().size(), 2u);
}

}  // namespace
