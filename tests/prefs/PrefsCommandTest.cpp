/*
 * Runs the preferences command in-process on temporary data folders and checks its exit code,
 * standard output and standard error. Each test makes its own TempDir, and that folder carries
 * values from one prefs() call to the next. States the command cannot produce are set up behind
 * its back through the engine's stores, raw SQLite or plain bytes, and that handle is let go
 * before the next command, except where a store in use is the point. The tests expect 0 for
 * success, 1 when the store's state or a missing --yes stops the work, and 2 for bad arguments.
 */
#include "prefs/PrefsCommand.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/AnalyticsOutbox.h"
#include "engine/platform/ScopedCurrent.h"
#include "engine/platform/SqlitePrefStore.h"
#include "prefs/xPrefs.h"
#include "tests/engine/platform/TempDir.h"

namespace {

struct CommandRun {
    int Code;
    std::string Out, Err;
};

CommandRun prefs(const TempDir& dir, std::vector<std::string> args) {
    // The folder goes in front, so {"get", "coins"} runs as --data-dir <folder> get coins. The
    // vector is taken by value, which leaves the caller's list as it was; the table tests rely on
    // that.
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
    EXPECT_EQ(prefs(dir, {"get", "Music"}).Out, "true\n") << "never set: its default";
    // A bool may be set as 0, yet it is printed as a word, so the next line expects false and not
    // 0.
    EXPECT_EQ(prefs(dir, {"set", "Music", "0"}).Code, 0);
    EXPECT_EQ(prefs(dir, {"get", "Music"}).Out, "false\n");
    EXPECT_EQ(prefs(dir, {"get", "BayedSkin4"}).Out, "true\n");
    EXPECT_EQ(prefs(dir, {"get", "BayedSkin5"}).Out, "false\n");
    EXPECT_EQ(prefs(dir, {"set", "current_level", "2147483647"}).Code, 0) << "the last level there is";
    EXPECT_EQ(prefs(dir, {"get", "current_level"}).Out, "2147483647\n");
    EXPECT_EQ(prefs(dir, {"set", "Stars7", "2"}).Code, 0);
    EXPECT_EQ(prefs(dir, {"get", "Stars7"}).Out, "2\n");
    EXPECT_EQ(prefs(dir, {"get", "Stars8"}).Out, "0\n") << "a level never won";
    // 4102444800 is above 2147483647, the signed 32-bit limit, but below 4294967296, so this
    // catches a value squeezed into a signed int.
    EXPECT_EQ(prefs(dir, {"set", "LastSeenUtc", "4102444800"}).Code, 0) << "past the 32-bit seconds";
    EXPECT_EQ(prefs(dir, {"get", "LastSeenUtc"}).Out, "4102444800\n");
    std::string list = prefs(dir, {"list"}).Out;
    EXPECT_NE(list.find("Stars7"), std::string::npos) << list;
    EXPECT_NE(list.find("FurthestLevel"), std::string::npos) << list;
}

TEST(PrefsCommand, ATamperedValuePrintsItsDefaultAndListShowsTheFailedCheck) {
    TempDir dir;
    prefs(dir, {"set", "coins", "250"});
    prefs(dir, {"set", "current_level", "4"});
    {
        // Writing straight to the store changes the number without making its check match, which
        // is what a hand-edited file looks like. The inner block closes the store before the
        // command opens the same folder.
        engine::SqlitePrefStore store(engine::PlayerDataFile::Open(dir.Path));
        store.SetInt("coins", 99999);
    }
    EXPECT_EQ(prefs(dir, {"get", "coins"}).Out, "0\n");
    CommandRun list = prefs(dir, {"list"});
    EXPECT_EQ(list.Code, 0);
    // The match includes the padding between columns, so a change of column width breaks these
    // three lines. The value column holds what a reader gets, here the default 0, while the
    // rejected 99999 appears only in the check column.
    EXPECT_NE(list.Out.find("coins                   int   0           FAILED (stored 99999)\n"), std::string::npos)
        << list.Out;
    EXPECT_NE(list.Out.find("current_level           int   4           ok\n"), std::string::npos) << list.Out;
    EXPECT_NE(list.Out.find("Sound                   bool  true        unset\n"), std::string::npos) << list.Out;
}

TEST(PrefsCommand, ListingCreatesNothing) {
    TempDir dir;
    TempDir empty;
    // The folder itself is removed and only its path kept, so the last check can tell whether
    // listing made it again.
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
    // Each message is a piece of the expected error text, not the whole of it. 99999999999 is all
    // digits but does not fit a 32-bit int, so it gets the same refusal as 12abc. Numbered names
    // must match exactly: Stars3 is known and fails on its value 4, while Stars03 is already
    // refused as a name.
    const Case cases[] = {
        {{}, "missing command"},
        {{"frob"}, "unknown command 'frob'"},
        {{"get"}, "wrong number of arguments"},
        {{"get", "gold"}, "unknown preference 'gold'"},
        {{"set", "coins", "12abc"}, "'12abc' is not a whole number"},
        {{"set", "coins", "99999999999"}, "is not a whole number"},
        {{"set", "Sound", "maybe"}, "is not true or false"},
        {{"set", "current_level", "-5"}, "the level index must be 0 or more, not '-5'"},
        {{"set", "coins", "-100"}, "coins counts up from 0, so '-100' is refused"},
        {{"set", "PlayerPower", "-1"}, "PlayerPower counts up from 0"},
        {{"set", "BayedSkin03", "1"}, "unknown preference 'BayedSkin03'"},
        {{"set", "BayedSkin+3", "1"}, "unknown preference 'BayedSkin+3'"},
        {{"set", "BayedSkin-1", "1"}, "unknown preference 'BayedSkin-1'"},
        {{"set", "BayedSkin", "1"}, "unknown preference 'BayedSkin'"},
        {{"set", "bayedskin3", "1"}, "unknown preference 'bayedskin3'"},
        {{"set", "Stars3", "4"}, "a level's stars are 0 to 3, not '4'"},
        {{"set", "Stars03", "1"}, "unknown preference 'Stars03'"},
        {{"set", "LastSeenUtc", "-1"}, "LastSeenUtc counts up from 0"},
        {{"set", "LastSeenUtc", "1e9"}, "is not a whole number in the 64-bit range"},
        {{"list", "--verbose"}, "unknown flag '--verbose'"},
    };
    for (auto& c : cases) {
        CommandRun r = prefs(dir, c.args);
        EXPECT_EQ(r.Code, 2) << c.message;
        EXPECT_NE(r.Err.find(c.message), std::string::npos) << r.Err;
    }
    // All cases share one folder that starts without a data file, so a single refused set that
    // still opened the store for writing would show here.
    EXPECT_FALSE(std::filesystem::exists(dir / engine::PlayerDataFile::FileName)) << "nothing written";
}

TEST(PrefsCommand, ResetAsksForYesKeepsABackupAndClearsOnlyPreferences) {
    TempDir dir;
    prefs(dir, {"set", "coins", "250"});
    {
        // An analytics event is put in the same data file, to show that reset tells preferences
        // from the rest. The block closes the outbox before reset runs.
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

    // The backup's full name is not fixed here, only the .backup- part, so the folder is searched
    // for it.
    std::filesystem::path backup;
    for (auto& e : std::filesystem::directory_iterator(dir.Path))
        if (e.path().filename().string().find(".backup-") != std::string::npos) backup = e.path();
    ASSERT_FALSE(backup.empty()) << done.Out;
    TempDir restored;
    // Only this one file is copied, under the normal store name, so the backup must hold the 250
    // by itself, without a log file beside it.
    std::filesystem::copy_file(backup, restored / engine::PlayerDataFile::FileName);
    std::ostringstream out, err;
    RunPrefsCommand({"--data-dir", restored.Path.string(), "get", "coins"}, out, err);
    EXPECT_EQ(out.str(), "250\n");
}

// Every file of the folder with its bytes.
std::map<std::string, std::string> folder(const TempDir& dir) {
    // A map is ordered by file name, so two snapshots compare equal whatever order the directory
    // is walked in.
    std::map<std::string, std::string> files;
    for (auto& e : std::filesystem::directory_iterator(dir.Path))
        files[e.path().filename().string()] = ReadFile(e.path());
    return files;
}

// The reading commands print only the value on standard output; what they
// found about the file goes to standard error, and they move nothing.
TEST(PrefsCommand, ReadingCommandsTellTheTruthAboutTheFileOnStandardError) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        // Returns void because the ASSERT macros used inside leave the function with a plain
        // return.
        std::function<void(const TempDir&)> prepare;
        const char* coins;   // what `get coins` prints
        const char* notice;  // in standard error
    };
    auto store = [](const TempDir& d) { return d / engine::PlayerDataFile::FileName; };
    // SQLite keeps its write-ahead log beside the database, under the same name with -wal added.
    auto log = [&](const TempDir& d) { return fs::path(store(d).string() + "-wal"); };
    const Case cases[] = {
        {"a damaged log with a later save",
         [&](const TempDir& d) {
             // 250 in the file, then 300 and 400 only in the log of a killed run.
             prefs(d, {"set", "coins", "250"});
             // A clean close of the last connection would fold the log into the database and
             // delete it. The child ends through _exit with the store open, so no destructor runs
             // and both saves stay in the log.
             pid_t pid = fork();
             ASSERT_GE(pid, 0);
             if (pid == 0) {
                 engine::Log::SetConsole(false);
                 auto* s = new engine::SqlitePrefStore(engine::PlayerDataFile::Open(d.Path));  // never closed
                 engine::ScopedCurrent<engine::PrefStore> scope(s);
                 for (int coins : {300, 400}) {
                     // Goes through xPrefs and not the store's own SetInt, which in the tampering
                     // test leaves a value that fails its check.
                     xPrefs::SetInt("coins", coins);
                     if (!s->Save()) _exit(1);
                 }
                 _exit(0);
             }
             int status = 0;
             ASSERT_EQ(waitpid(pid, &status, 0), pid);
             // A raw status of 0 means a normal exit with code 0; a failed Save, which exits with
             // 1, or a signal gives another value.
             ASSERT_EQ(status, 0);
             // The first save's page damaged: SQLite alone would read 250 and
             // say nothing, and the game's next commit would lose the 400.
             std::string wal = ReadFile(log(d));
             // A log is a 32-byte header followed by frames of 24 bytes plus one page, so two
             // frames need 32 + 2 * 4120 = 8272 bytes.
             ASSERT_GE(wal.size(), 32u + 2 * (24 + 4096)) << "two saves, one frame each";
             // Offset 356 is byte 300 of the first frame's page. XOR with a nonzero value is sure
             // to change the byte, and since frame checksums build on the ones before, the intact
             // second frame cannot be accepted either.
             wal[32 + 24 + 300] ^= 0x5a;
             WriteFile(log(d), wal);
         },
         "250",
         "is damaged (frame 1 fails its checksum before any complete save): this shows the last readable save and "
         "changes nothing; the game keeps a copy of the file and its log when it next starts"},
        {"a file that is not a database", [&](const TempDir& d) { WriteFile(store(d), std::string(5000, 'z')); }, "0",
         "it is left as it is and nothing of it is read (defaults instead); the game moves it aside"},
        {"a file from a newer build",
         [&](const TempDir& d) {
             prefs(d, {"set", "coins", "250"});
             sqlite3* db = nullptr;
             sqlite3_open(store(d).c_str(), &db);
             sqlite3_exec(db, "PRAGMA user_version = 7", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "250", "written by a newer version of the game"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.prepare(dir);
        std::string bytes = ReadFile(store(dir));
        // Taken after prepare and before any command, and it covers the log as well as the
        // database, so a checkpoint by a reading command would show up as a change.
        auto before = folder(dir);
        CommandRun get = prefs(dir, {"get", "coins"});
        EXPECT_EQ(get.Code, 0) << get.Err;
        EXPECT_EQ(get.Out, std::string(c.coins) + "\n") << "only the value";
        EXPECT_NE(get.Err.find(c.notice), std::string::npos) << get.Err;
        CommandRun list = prefs(dir, {"list"});
        EXPECT_EQ(list.Code, 0) << list.Err;
        EXPECT_NE(list.Out.find("coins"), std::string::npos);
        EXPECT_EQ(list.Out.find("Player data"), std::string::npos) << "notices are not in the listing";
        EXPECT_EQ(folder(dir), before) << "nothing moved aside, created or changed";
        EXPECT_EQ(ReadFile(store(dir)), bytes);
        // Comes last because set may write, which would spoil the comparisons above. Its exit code
        // is checked only for the newer build's file.
        CommandRun set = prefs(dir, {"set", "coins", "5"});
        if (std::string(c.name) == "a file from a newer build") {
            EXPECT_EQ(set.Code, 1) << "a newer build's file is not written";
        }
    }
    {
        TempDir dir;
        WriteFile(store(dir), std::string(5000, 'z'));
        auto file = engine::PlayerDataFile::Open(dir.Path);
        EXPECT_EQ(file->State(), engine::PlayerDataState::Recovered) << "the game itself moves it aside";
    }
}

TEST(PrefsCommand, AStoreInUseIsNotTouched) {
    TempDir dir;
    prefs(dir, {"set", "coins", "250"});
    // Holding this handle stands in for a running game. It is released before the final get, which
    // shows that the refused set left 250 in place.
    auto running = engine::PlayerDataFile::Open(dir.Path);
    CommandRun r = prefs(dir, {"set", "coins", "1"});
    EXPECT_EQ(r.Code, 1);
    running.reset();
    EXPECT_EQ(prefs(dir, {"get", "coins"}).Out, "250\n");
}

}  // namespace
