// What a run decides before it starts: its random seed, whether its output
// files can be written, whether it can open what it was asked to.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/FrameTimes.h"
#include "app/Game.h"
#include "engine/content/ContentLoader.h"
#include "engine/platform/WallClock.h"
#include "flow/ScreenHold.h"
#include "prefs/PrefsCommand.h"
#include "engine/core/Random.h"
#include "engine/platform/PlayerDataFile.h"
#include "engine/platform/PrefStore.h"
#include "engine/platform/SqlitePrefStore.h"
#include "tests/engine/platform/TempDir.h"

using namespace burrow;

namespace {

TEST(RunSeedTest, HeadlessRepeatsAndPlayDrawsAnew) {
    Options headless;
    headless.Headless = true;
    EXPECT_EQ(RunSeed(headless), 1u) << "headless runs repeat exactly";
    Options window;
    std::set<uint64_t> seeds;
    for (int i = 0; i < 4; ++i) seeds.insert(RunSeed(window));
    EXPECT_EQ(seeds.size(), 4u) << "a new seed on every launch";
    window.Seed = 42;
    headless.Seed = 0;
    EXPECT_EQ(RunSeed(window), 42u);
    EXPECT_EQ(RunSeed(headless), 0u);
}

// Each launch of `burrow prefs set` starts the random numbers afresh, as a new
// process does; the key index of the check entry must still vary.
TEST(RunSeedTest, PrefsSetChoosesItsKeyIndexAtRandom) {
    TempDir dir;
    std::set<int> indices;
    for (int i = 0; i < 12; ++i) {
        engine::Random::Seed(1);  // what a fresh process starts with
        Options o;
        o.Subcommand = {"prefs", "--data-dir", dir.Path.string(), "set", "coins", std::to_string(i)};
        ASSERT_EQ(RunSubcommand(o), 0);
        engine::SqlitePrefStore store(engine::PlayerDataFile::Open(dir.Path));
        indices.insert(store.GetInt("coins_used_key", -1));
    }
    EXPECT_GT(indices.size(), 1u) << "the same key index on every launch";
}

TEST(RunOutputsTest, UnwritableTargetsAreFoundBeforeTheRun) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string screenshot, report;
        const char* message;  // empty: fine
        std::string timing = "";
    };
    const Case cases[] = {
        {"writable targets", (dir / "s.png").string(), (dir / "r.json").string(), ""},
        {"a report in a folder that is not there", "", (dir / "none" / "r.json").string(), "cannot be written"},
        {"a screenshot onto a folder", dir.Path.string(), "", "is a directory"},
        {"a frame-time record in a folder that is not there", "", "", "--timing", (dir / "none" / "t.json").string()},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Options o;
        o.Headless = true;
        o.Screenshot = c.screenshot;
        o.Report = c.report;
        o.Timing = c.timing;
        o.DataDir = (dir / "data").string();
        auto st = CheckOutputs(o);
        if (!*c.message) {
            EXPECT_TRUE(st.Ok()) << st.Error();
            continue;
        }
        ASSERT_FALSE(st.Ok());
        EXPECT_NE(st.Error().find(c.message), std::string::npos) << st.Error();
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunGame(o), 2);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("nothing was run"), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(dir / "data")) << "stopped before opening the player's data";
    }
    int files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.Path)) ++files;
    EXPECT_EQ(files, 0) << "the checks leave nothing behind";
}

TEST(RunOutputsTest, TheEditorWithoutADisplaySaysSoAndStops) {
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "there is a display here";
    TempDir dir;
    Options o;
    o.Editor = true;
    o.DataDir = (dir / "data").string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunGame(o), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("the level editor needs a display"), std::string::npos) << err;
    EXPECT_EQ(err.find("headless demo"), std::string::npos) << err;
}

// Without a display the game plays its demo instead, in a data folder of its
// own: the player's saved game is not moved on.
TEST(RunOutputsTest, TheDemoWithoutADisplayLeavesThePlayersDataAlone) {
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "there is a display here";
    TempDir home;
    std::string xdg = (home / "xdg").string();
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    Options o;
    o.Frames = 30;
    o.FramesGiven = true;
    testing::internal::CaptureStderr();
    int rc = RunGame(o);
    std::string err = testing::internal::GetCapturedStderr();
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(rc, 0) << err;
    EXPECT_NE(err.find("running the headless demo instead"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(xdg)) << "the demo wrote into the player's data";
}

// Two outputs on one file, or an output over the input it replays, would
// silently replace one another: refused before the run.
TEST(RunOutputsTest, OutputsOnOneFileAreRefused) {
    TempDir dir;
    WriteFile(dir / "input.json", "[]");
    std::filesystem::create_symlink("shot.png", dir / "alias.png");
    struct Case {
        const char* name;
        std::string screenshot, report, audio, input;
        const char* message;
        std::string timing = "";
    };
    const std::string shot = (dir / "shot.png").string(), input = (dir / "input.json").string();
    const Case cases[] = {
        {"screenshot and report", shot, shot, "", "", "--screenshot and --report name the same file"},
        {"report over the input", "", input, "", input, "--report and --input name the same file"},
        {"through a link", shot, (dir / "alias.png").string(), "", "", "--screenshot and --report name the same file"},
        {"by another spelling", shot, "", (dir / "." / "shot.png").string(), "",
         "--screenshot and --audio-out name the same file"},
        {"report and frame times", "", shot, "", "", "--report and --timing name the same file", shot},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Options o;
        o.Headless = true;
        o.Screenshot = c.screenshot;
        o.Report = c.report;
        o.AudioOut = c.audio;
        o.InputFile = c.input;
        o.Timing = c.timing;
        o.DataDir = (dir / "data").string();
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunGame(o), 2);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(dir / "data"));
        EXPECT_EQ(ReadFile(dir / "input.json"), "[]");
    }
}

// --timing writes a file of its own, one time per frame counted, and leaves
// the report exactly as it is without it.
TEST(RunOutputsTest, FrameTimesAreAFileOfTheirOwn) {
    TempDir dir;
    auto run = [&](const std::string& name, bool timing) {
        Options o;
        o.Headless = true;
        o.Autoplay = true;
        o.Frames = 150;
        o.FramesGiven = true;
        o.DataDir = (dir / name).string();
        o.Report = (dir / (name + ".json")).string();
        if (timing) o.Timing = (dir / (name + "-timing.json")).string();
        EXPECT_EQ(RunGame(o), 0);
        return ReadFile(o.Report);
    };
    const std::string plain = run("plain", false), timed = run("timed", true);
    EXPECT_EQ(plain, timed) << "--report is the same with --timing";
    auto t = nlohmann::json::parse(ReadFile(dir / "timed-timing.json"));
    EXPECT_EQ(t["frames"], 150);
    ASSERT_EQ(t["frameMs"].size(), 150u);
    const double median = t["medianFrameMs"];
    for (auto key : {"medianFrameMs", "p99FrameMs", "maxFrameMs"}) EXPECT_TRUE(t[key].is_number()) << key;
    EXPECT_LE(median, double(t["p99FrameMs"]));
    EXPECT_LE(double(t["p99FrameMs"]), double(t["maxFrameMs"]));
    size_t over = 0;
    for (auto& ms : t["frameMs"]) over += double(ms) > 2 * median;
    ASSERT_EQ(t["slowFrames"].size(), over);
    for (auto& f : t["slowFrames"]) {
        int n = f["frame"];
        ASSERT_TRUE(n >= 1 && n <= 150) << n;
        EXPECT_EQ(double(f["ms"]), double(t["frameMs"][size_t(n - 1)]));
    }
}

// The figures from known times: a hitch is named by its frame number.
TEST(RunOutputsTest, FrameTimesNameTheFramesOverTwiceTheMedian) {
    FrameTimes times;
    for (double ms : {16.0, 17.0, 16.5, 40.0, 16.0, 33.5, 16.2}) times.Add(ms);
    auto t = nlohmann::json::parse(times.Json());
    EXPECT_EQ(t["frames"], 7);
    EXPECT_DOUBLE_EQ(double(t["medianFrameMs"]), 16.5);
    EXPECT_DOUBLE_EQ(double(t["p99FrameMs"]), 40.0);
    EXPECT_DOUBLE_EQ(double(t["maxFrameMs"]), 40.0);
    ASSERT_EQ(t["slowFrames"].size(), 2u);
    EXPECT_EQ(t["slowFrames"][0]["frame"], 4);
    EXPECT_EQ(t["slowFrames"][1]["frame"], 6);
    EXPECT_DOUBLE_EQ(double(t["slowFrames"][1]["ms"]), 33.5);
    // A frame a hair over twice the median, written as exactly twice it, is not
    // slow: the file's figures agree with its own frame times.
    FrameTimes edge;
    for (double ms : {1.0, 1.0, 2.0004}) edge.Add(ms);
    auto e = nlohmann::json::parse(edge.Json());
    EXPECT_DOUBLE_EQ(double(e["frameMs"][2]), 2.0);
    EXPECT_TRUE(e["slowFrames"].empty());
    auto none = nlohmann::json::parse(FrameTimes().Json());
    EXPECT_EQ(none["frames"], 0);
    EXPECT_TRUE(none["slowFrames"].empty());
}

// A -wal beside the player's data that is not a log at all once aborted or
// hung the game before its first frame: now the game says so, keeps it aside
// as it is and plays.
TEST(RunOutputsTest, TheGamePlaysPastALogThatIsNotALog) {
    for (const char* kind : {"folder", "FIFO", "link to /dev/zero"}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        std::filesystem::path data = dir / "data";
        {
            engine::SqlitePrefStore store(engine::PlayerDataFile::Open(data));
            store.SetInt("kept", 1);
            ASSERT_TRUE(store.Save());
        }
        std::filesystem::path wal = data / (std::string(engine::PlayerDataFile::FileName) + "-wal");
        if (std::string(kind) == "folder") std::filesystem::create_directory(wal);
        if (std::string(kind) == "FIFO") {
            ASSERT_EQ(mkfifo(wal.c_str(), 0600), 0);
        }
        if (std::string(kind) == "link to /dev/zero") std::filesystem::create_symlink("/dev/zero", wal);
        Options o;
        o.Headless = true;
        o.Frames = 2;
        o.DataDir = data.string();
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunGame(o), 0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("not a log"), std::string::npos) << err;
        EXPECT_NE(err.find("the game goes on with the last readable save"), std::string::npos) << err;
        int kept = 0;
        for (auto& e : std::filesystem::directory_iterator(data))
            if (e.path().filename().string().find(".corrupt-") != std::string::npos) ++kept;
        EXPECT_EQ(kept, 2) << "the file and the odd log beside it";
        engine::SqlitePrefStore store(engine::PlayerDataFile::Open(data));
        EXPECT_EQ(store.GetInt("kept"), 1);
    }
}

TEST(RunOutputsTest, AnInputThatIsNotAFileIsRefusedAtOnce) {
    TempDir dir;
    for (const char* input : {"/dev/zero", "/dev/stdin"}) {
        SCOPED_TRACE(input);
        Options o;
        o.Headless = true;
        o.Frames = 1;
        o.InputFile = input;
        o.DataDir = (dir / "data").string();
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunGame(o), 2);
        std::string err = testing::internal::GetCapturedStderr();
        if (std::string(input) == "/dev/zero") {
            EXPECT_NE(err.find("burrow: /dev/zero: is a device, not a file that can be read"), std::string::npos)
                << err;
        }
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
    }
}

// The run's outputs where the target is a link, a FIFO or a device that is
// full: written through, written into, or failed with exit 1, and each stays
// what it was.
TEST(RunOutputsTest, OutputsGoThroughLinksIntoFifosAndFailOnAFullDevice) {
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    std::filesystem::create_symlink("real/report.json", dir / "report.json");
    std::filesystem::create_symlink("real/sound.wav", dir / "sound.wav");
    ASSERT_EQ(mkfifo((dir / "report.fifo").c_str(), 0600), 0);
    auto fromFifo = std::async(std::launch::async, [&] { return ReadFile(dir / "report.fifo"); });
    Options o;
    o.Headless = true;
    o.Frames = 3;
    o.DataDir = (dir / "data").string();
    o.Report = (dir / "report.json").string();
    o.AudioOut = (dir / "sound.wav").string();
    EXPECT_EQ(RunGame(o), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(dir / "report.json")));
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(dir / "sound.wav")));
    auto report = nlohmann::json::parse(ReadFile(dir / "real" / "report.json"));
    EXPECT_EQ(report["frames"], 3);
    EXPECT_EQ(ReadFile(dir / "real" / "sound.wav").size(), 44u + 3u * 800u * 2u);

    o.Report = (dir / "report.fifo").string();
    o.AudioOut.clear();
    EXPECT_EQ(RunGame(o), 0);
    EXPECT_EQ(nlohmann::json::parse(fromFifo.get())["frames"], 3);
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(dir / "report.fifo")));

    if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    // Through a link of ours, so that nothing but writing can reach the device.
    std::filesystem::create_symlink("/dev/full", dir / "full");
    for (const char* flag : {"--report", "--audio-out", "--screenshot"}) {
        SCOPED_TRACE(flag);
        Options f = o;
        f.Report = f.AudioOut = f.Screenshot = "";
        (std::string(flag) == "--report"      ? f.Report
         : std::string(flag) == "--audio-out" ? f.AudioOut
                                              : f.Screenshot) = (dir / "full").string();
        testing::internal::CaptureStderr();
        int rc = RunGame(f);
        std::string err = testing::internal::GetCapturedStderr();
        if (std::string(flag) == "--screenshot" && err.find("GPU") != std::string::npos) continue;  // no offscreen GPU
        EXPECT_EQ(rc, 1) << err;
        EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    for (auto& e : std::filesystem::directory_iterator(dir.Path))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

}  // namespace

namespace {

// `burrow prefs ARGS` on a data folder; what it printed.
std::string prefsCommand(const std::filesystem::path& data, std::vector<std::string> args) {
    args.insert(args.begin(), {"--data-dir", data.string()});
    std::ostringstream out, err;
    EXPECT_EQ(RunPrefsCommand(args, out, err), 0) << err.str();
    std::string s = out.str();
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// Coins an hour at Offline earnings 1, as the main scene's economy says.
int firstOfflineRate() {
    std::ifstream in(engine::ContentLoader::DefaultContentRoot() + "/scenes/main.json");
    const nlohmann::json scene = nlohmann::json::parse(in);
    for (const auto& object : scene["objects"])
        for (const auto& c : object.value("components", nlohmann::json::array()))
            if (c.value("type", "") == "EconomyTable") return c["OfflineCoinsPerHour"][0].get<int>();
    ADD_FAILURE() << "no EconomyTable in the main scene";
    return 0;
}

// A run with --now comes back: it pays the time away, shows the panel over the
// level (holding the screen) and writes when it was seen at the end. Without
// --now the same store is neither read for it nor written.
TEST(RunCalendarTest, OnlyARunWithNowComesBack) {
    for (bool withNow : {true, false}) {
        SCOPED_TRACE(withNow);
        TempDir dir;
        std::filesystem::path data = dir / "data";
        const int64_t now = engine::DaysFromCivil(2027, 1, 5) * 86400 + 9 * 3600;
        prefsCommand(data, {"set", "PlayerOfflineEarnings", "1"});
        prefsCommand(data, {"set", "LastSeenUtc", std::to_string(now - 4 * 3600)});
        Options o;
        o.Headless = true;
        o.Frames = 60;
        o.DataDir = data.string();
        if (withNow) o.Now = engine::ParseIsoInstant("2027-01-05T09:00:00Z").Value();
        auto game = HeadlessGame::Start(o);
        ASSERT_TRUE(game) << game.Error();
        while (game.Value()->Step()) {
        }
        EXPECT_EQ(ScreenHold::Any(), withNow) << "the welcome back holds the screen";
        EXPECT_EQ(game.Value()->Finish(), 0);
        game.Value().reset();
        EXPECT_FALSE(ScreenHold::Any()) << "and lets go when the scene goes";
        EXPECT_EQ(prefsCommand(data, {"get", "coins"}), std::to_string(withNow ? 4 * firstOfflineRate() : 0))
            << "4 hours at the first level's rate";
        EXPECT_EQ(prefsCommand(data, {"get", "LastSeenUtc"}), std::to_string(withNow ? now + 1 : now - 4 * 3600))
            << "written at the end: the run's second of real time later";
    }
}

}  // namespace
