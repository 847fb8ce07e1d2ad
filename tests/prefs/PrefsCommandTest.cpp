#include "prefs/PrefsCommand.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/platform/AnalyticsOutbox.h"
#include "engine/platform/SqlitePrefStore.h"
#include "tests/engine/platform/TempDir.h"

namespace {

struct CommandRun {
    int Code;
    std::string Out, Err;
};

CommandRun prefs(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"--data-dir", dir.Path.string()});
    std::ostringstream out, err;
    int code = RunPrefsCommand(args, out, err);
    return {code, out.str(), err.str()};
}

TEST(PrefsCommand, SetThenGetReadsAsTheGameDoes) {
    TempDir dir;
    EXPECT_EQ(prefs(dir, {"set", "coins", "250"}).Code, 0);
    EXPECT_EQ(prefs(dir, {"set", "Vibrate", "false"}).Code, 0);
    EXPECT_EQ(prefs(dir, {"set", "BayedSkin4", "true"}).Code, 0);
    EXPECT_EQ(prefs(dir, {"get", "coins"}).Out, "250\n");
    EXPECT_EQ(prefs(dir, {"get", "Vibrate"}).Out, "false\n");
    EXPECT_EQ(prefs(dir, {"get", "Sound"}).Out, "true\n") << "never set: its default";
    EXPECT_EQ(prefs(dir, {"get", "BayedSkin4"}).Out, "true\n");
    EXPECT_EQ(prefs(dir, {"get", "BayedSkin5"}).Out, "false\n");
    EXPECT_EQ(prefs(dir, {"set", "current_level", "2147483647"}).Code, 0) << "the last level there is";
    EXPECT_EQ(prefs(dir, {"get", "current_level"}).Out, "2147483647\n");
}

TEST(PrefsCommand, ATamperedValuePrintsItsDefaultAndListShowsTheFailedCheck) {
    TempDir dir;
    prefs(dir, {"set", "coins", "250"});
    prefs(dir, {"set", "current_level", "4"});
    {
        engine::SqlitePrefStore store(engine::PlayerDataFile::Open(dir.Path));
        store.SetInt("coins", 99999);
    }
    EXPECT_EQ(prefs(dir, {"get", "coins"}).Out, "0\n");
    CommandRun list = prefs(dir, {"list"});
    EXPECT_EQ(list.Code, 0);
    EXPECT_NE(list.Out.find("coins                   int   0           FAILED (stored 99999)\n"), std::string::npos)
        << list.Out;
    EXPECT_NE(list.Out.find("current_level           int   4           ok\n"), std::string::npos) << list.Out;
    EXPECT_NE(list.Out.find("Sound                   bool  true        unset\n"), std::string::npos) << list.Out;
}

TEST(PrefsCommand, ListingCreatesNothing) {
    TempDir dir;
    TempDir empty;
    std::filesystem::remove_all(empty.Path);
    std::ostringstream out, err;
    EXPECT_EQ(RunPrefsCommand({"--data-dir", empty.Path.string(), "list"}, out, err), 0);
    EXPECT_NE(out.str().find("coins"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(empty.Path));
}

TEST(PrefsCommand, BadArgumentsAreRefusedWithExitCode2) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{}, "missing command"},
        {{"frob"}, "unknown command 'frob'"},
        {{"get"}, "wrong number of arguments"},
        {{"get", "gold"}, "unknown preference 'gold'"},
        {{"set", "coins", "12abc"}, "'12abc' is not a whole number"},
        {{"set", "coins", "99999999999"}, "is not a whole number"},
        {{"set", "Sound", "maybe"}, "is not true or false"},
        {{"set", "current_level", "-5"}, "the level index must be 0 or more, not '-5'"},
        {{"list", "--verbose"}, "unknown flag '--verbose'"},
    };
    for (auto& c : cases) {
        CommandRun r = prefs(dir, c.args);
        EXPECT_EQ(r.Code, 2) << c.message;
        EXPECT_NE(r.Err.find(c.message), std::string::npos) << r.Err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / engine::PlayerDataFile::FileName)) << "nothing written";
}

TEST(PrefsCommand, ResetAsksForYesKeepsABackupAndClearsOnlyPreferences) {
    TempDir dir;
    prefs(dir, {"set", "coins", "250"});
    {
        engine::AnalyticsOutbox outbox(engine::PlayerDataFile::Open(dir.Path));
        outbox.Record({"statistics", "level_start", {{"level", 2}}, std::nullopt});
    }
    CommandRun refused = prefs(dir, {"reset"});
    EXPECT_EQ(refused.Code, 1);
    EXPECT_NE(refused.Err.find("--yes"), std::string::npos);
    EXPECT_EQ(prefs(dir, {"get", "coins"}).Out, "250\n");

    CommandRun done = prefs(dir, {"reset", "--yes"});
    ASSERT_EQ(done.Code, 0) << done.Err;
    EXPECT_EQ(prefs(dir, {"get", "coins"}).Out, "0\n");
    auto file = engine::PlayerDataFile::Open(dir.Path);
    EXPECT_TRUE(file->LoadedPrefs().empty());
    EXPECT_EQ(file->ReadOutbox().size(), 1u) << "the outbox stays";
    file.reset();

    std::filesystem::path backup;
    for (auto& e : std::filesystem::directory_iterator(dir.Path))
        if (e.path().filename().string().find(".backup-") != std::string::npos) backup = e.path();
    ASSERT_FALSE(backup.empty()) << done.Out;
    TempDir restored;
    std::filesystem::copy_file(backup, restored / engine::PlayerDataFile::FileName);
    std::ostringstream out, err;
    RunPrefsCommand({"--data-dir", restored.Path.string(), "get", "coins"}, out, err);
    EXPECT_EQ(out.str(), "250\n");
}

TEST(PrefsCommand, AStoreInUseIsNotTouched) {
    TempDir dir;
    prefs(dir, {"set", "coins", "250"});
    auto running = engine::PlayerDataFile::Open(dir.Path);
    CommandRun r = prefs(dir, {"set", "coins", "1"});
    EXPECT_EQ(r.Code, 1);
    running.reset();
    EXPECT_EQ(prefs(dir, {"get", "coins"}).Out, "250\n");
}

}  // namespace
