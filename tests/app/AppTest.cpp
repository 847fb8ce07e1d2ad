// The app shell without a window: command line, lifecycle, pointer scripts, report.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/AppLifecycle.h"
#include "app/Cli.h"
#include "app/Game.h"
#include "app/InputScript.h"
#include "app/Report.h"
#include "engine/core/Time.h"
#include "engine/platform/WallClock.h"

using namespace burrow;

// Good flags, refused ones, the power a run gets and its clock share this one test, with err
// reused by the calls that should succeed. That is why those assertions print it: it says which
// flag was turned down.
TEST(CliTest, FlagsParseAndBadOnesAreRefused) {
    std::string err;
    auto o = ParseOptions({"--headless", "--level", "3", "--frames", "120", "--size", "360x640", "--seed", "9",
                           "--autoplay", "--report", "r.json", "--audio-out", "a.wav"},
                          err);
    ASSERT_TRUE(o) << err;
    EXPECT_TRUE(o->Headless);
    EXPECT_EQ(*o->Level, 3);
    EXPECT_EQ(o->Frames, 120);
    EXPECT_TRUE(o->FramesGiven);
    EXPECT_EQ(o->AudioOut, "a.wav");
    // With no arguments the frame count is still filled in, 36000, so the number alone cannot tell
    // a default from a request. FramesGiven carries that difference.
    auto plain = ParseOptions({}, err);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Frames, 36000);
    EXPECT_FALSE(plain->FramesGiven) << "a window plays on until it is closed";
    EXPECT_EQ(o->Width, 360);
    EXPECT_EQ(o->Seed, 9u);
    struct {
        std::vector<std::string> args;
        const char* message;
    } bad[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--level"}, "--level needs a value"},
        {{"--level", "-1"}, "--level wants a level index"},
        {{"--frames", "ten"}, "--frames wants a positive number"},
        {{"--size", "720"}, "--size wants WxH"},
        {{"--size", "10x10"}, "--size wants WxH"},
        {{"--report", ""}, "--report needs a non-empty value"},
        {{"--timing"}, "--timing needs a value"},
        {{"--audio-out", "a.wav"}, "--audio-out needs --headless"},
        {{"--headless", "--audio-out"}, "--audio-out needs a value"},
        {{"--size", "8192x8192"}, "--size wants WxH with each side 64..4096, not '8192x8192'"},
        {{"--headless", "--audio-out", "a.wav", "--frames", "2684355"},
         "--audio-out holds at most 2684354 frames of sound (a WAV file stops at 4 GiB)"},
        {{"--headless", "--editor"}, "--editor needs a window"},
        {{"--editor", "--level", "2", "--headless"}, "--editor needs a window"},
        {{"--power", "11"}, "--power wants a Power level 0..10, not '11'"},
        {{"--power", "-1"}, "--power wants a Power level 0..10, not '-1'"},
        {{"--power", "2x"}, "--power wants a Power level 0..10"},
        {{"--power"}, "--power needs a value"},
        {{"--now", "yesterday"}, "--now: 'yesterday' is not an ISO time"},
        {{"--now", "2027-02-30T10:00Z"}, "no such date"},
    };
    // Each row gets a fresh error string, so a message left by an earlier row cannot satisfy a
    // later one. The expected text is searched for as a fragment, which lets a row give only the
    // part that matters.
    for (auto& b : bad) {
        std::string e;
        EXPECT_FALSE(ParseOptions(b.args, e)) << b.message;
        EXPECT_NE(e.find(b.message), std::string::npos) << e;
    }
    // The last accepted count, one below the refused 2684355. It agrees with 1600 bytes of sound a
    // frame (800 mono 16-bit samples): 2684354 * 1600 = 4294966400, which with a 44-byte header is
    // still under 2^32 = 4294967296, while one more frame goes over.
    EXPECT_TRUE(ParseOptions({"--headless", "--audio-out", "a.wav", "--frames", "2684354"}, err)) << err;
    // The upper bound of a side is inclusive.
    EXPECT_TRUE(ParseOptions({"--size", "4096x4096"}, err)) << err;
    // Power: as given; else none only for play in a window, where the player's own counts.
    struct {
        std::vector<std::string> args;
        // nullopt and 0 are different answers: nullopt leaves the player's own level in force, 0
        // forces none.
        std::optional<int> power;
    } powers[] = {
        {{"--headless", "--power", "10"}, 10}, {{"--power", "0"}, 0},   {{}, std::nullopt},
        {{"--headless"}, 0},                   {{"--autoplay"}, 0},     {{"--report", "r.json"}, 0},
        {{"--input", "i.json"}, 0},            {{"--editor"}, 0},
    };
    for (auto& p : powers) {
        auto parsed = ParseOptions(p.args, err);
        ASSERT_TRUE(parsed) << err;
        // The label is guarded because one row has no arguments, and args[0] on an empty vector is
        // undefined.
        EXPECT_EQ(RunPower(*parsed), p.power) << (p.args.empty() ? "" : p.args[0]);
    }
    // The calendar: --now's, moving with the run's real time; the device's for play by hand; else none.
    auto now = ParseOptions({"--headless", "--now", "2027-01-05T09:30:00+01:00"}, err);
    ASSERT_TRUE(now) << err;
    // The run's clock adds the real time elapsed to the --now moment, so that time has to be zero
    // before the first reading.
    engine::Time::Reset();
    auto clock = RunClock(*now);
    ASSERT_TRUE(clock);
    // 09:30 at +01:00 is 08:30 UTC, hence 8 * 3600 + 1800 seconds into the day.
    EXPECT_EQ(clock->UtcSeconds(), engine::DaysFromCivil(2027, 1, 5) * 86400 + 8 * 3600 + 1800);
    engine::Time::SetRealTime(90.5);
    // 90.5 seconds have passed and 90 are counted: the clock gives whole seconds and drops the
    // fraction.
    EXPECT_EQ(clock->UtcSeconds(), engine::DaysFromCivil(2027, 1, 5) * 86400 + 8 * 3600 + 1800 + 90);
    EXPECT_EQ(clock->LocalDay(clock->UtcSeconds()), engine::DaysFromCivil(2027, 1, 5));
    engine::Time::Reset();
    EXPECT_FALSE(RunClock(*ParseOptions({"--headless"}, err)));
    EXPECT_FALSE(RunClock(*ParseOptions({"--autoplay"}, err)));
    EXPECT_TRUE(RunClock(*ParseOptions({}, err)));
    // The subcommand keeps its own name as the first word, so "prefs get coins" makes three.
    auto sub = ParseOptions({"prefs", "get", "coins"}, err);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->Subcommand.size(), 3u);
}

TEST(AppLifecycleTest, FocusLossPausesCommitsAndResumes) {
    engine::Time::Reset();
    int commits = 0, stops = 0, resumes = 0;
    std::vector<bool> sound;  // what the speakers were told, in order
    AppLifecycle app({[&] { ++stops; }, [&] { ++commits; }, [&](bool paused) { sound.push_back(paused); },
                      [&] { ++resumes; }});
    // A scale other than 1 shows that resuming puts back the scale found at the pause, not simply
    // normal speed.
    engine::Time::SetTimeScale(0.5f);
    app.Handle(engine::AppEvent::FocusLost);
    // Were this second event to start another pause, it would save the scale already set to 0, and
    // resuming would leave the game frozen.
    app.Handle(engine::AppEvent::Minimized);  // one pause for both
    EXPECT_TRUE(app.Paused());
    EXPECT_EQ(engine::Time::TimeScale(), 0.f);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(stops, 1);
    // Restored ends the pause by itself, even though focus was lost first and has not been
    // reported back yet.
    app.Handle(engine::AppEvent::Restored);
    EXPECT_FALSE(app.Paused());
    EXPECT_EQ(engine::Time::TimeScale(), 0.5f);
    app.Handle(engine::AppEvent::FocusGained);  // already running: nothing
    EXPECT_EQ(engine::Time::TimeScale(), 0.5f);
    EXPECT_EQ(resumes, 1) << "one coming back for one pause";
    app.Handle(engine::AppEvent::WillEnterBackground);
    EXPECT_EQ(commits, 2);
    app.Handle(engine::AppEvent::DidEnterForeground);
    app.Handle(engine::AppEvent::Quit);
    EXPECT_TRUE(app.QuitRequested());
    EXPECT_EQ(commits, 3);
    // Two pauses and two returns make four entries. Quit commits once more but tells the speakers
    // nothing.
    EXPECT_EQ(sound, (std::vector<bool>{true, false, true, false}));
    engine::Time::Reset();
}

// Out of sight is a pause too, but only the window's leaving the screen stops
// the frames: a window behind another one (focus lost) still shows its game.
TEST(AppLifecycleTest, OutOfSightIsPausedAndKnownAsSuch) {
    engine::Time::Reset();
    AppLifecycle app({});
    using engine::AppEvent;
    // One lifecycle object goes through all the steps, so each row depends on those before it:
    // Minimized arrives when the app is already paused and only adds being out of sight.
    struct Step {
        AppEvent Event;
        bool Paused, OutOfSight;
    } steps[] = {
        {AppEvent::FocusLost, true, false},
        {AppEvent::Minimized, true, true},
        {AppEvent::Restored, false, false},
        {AppEvent::Hidden, true, true},
        {AppEvent::Shown, false, false},
        {AppEvent::WillEnterBackground, true, true},
        {AppEvent::DidEnterForeground, false, false},
        {AppEvent::FocusGained, false, false},
    };
    for (const Step& s : steps) {
        app.Handle(s.Event);
        EXPECT_EQ(app.Paused(), s.Paused) << int(s.Event);
        EXPECT_EQ(app.OutOfSight(), s.OutOfSight) << int(s.Event);
        // Game time follows Paused, not OutOfSight: after FocusLost the scale is 0 although the
        // window can still be seen.
        EXPECT_EQ(engine::Time::TimeScale(), s.Paused ? 0.f : 1.f) << int(s.Event);
    }
    engine::Time::Reset();
}

TEST(InputScriptTest, SamplesHoldUntilTheNext) {
    auto s = InputScript::Parse(R"([{"t":0.5,"x":10,"y":20,"down":true},{"t":1.0,"x":30,"y":40,"down":false}])", "in.json");
    ASSERT_TRUE(s) << s.Error();
    EXPECT_FALSE(s->At(0.1).Down);
    EXPECT_TRUE(s->At(0.5).Down);
    // Samples are held, not blended: a straight line between the two would give about 29.6 here.
    EXPECT_EQ(s->At(0.99).X, 10.f);
    // The last sample holds for good, so a script that ends with the pointer down would keep it
    // down.
    EXPECT_FALSE(s->At(5).Down);
    EXPECT_EQ(s->At(5).Y, 40.f);
    struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"{}", "expected a list"},
        {R"([{"t":1,"x":0,"y":0}])", "sample 0: \"down\" must be true or false"},
        {R"([{"t":1,"x":0,"y":0,"down":true},{"t":0.5,"x":0,"y":0,"down":true}])", "sample 1: \"t\" goes back in time"},
        {R"([{"t":"soon","x":0,"y":0,"down":true}])", "\"t\" must be a number"},
        {"[", "not valid JSON"},
    };
    for (auto& b : bad) {
        auto r = InputScript::Parse(b.text, "in.json");
        EXPECT_FALSE(r);
        EXPECT_NE(r.Error().find(b.message), std::string::npos) << r.Error();
    }
}

// The JSON is parsed back, so the checks do not depend on its layout. A parameter keeps the type
// it was given: the string "3" must not turn into a number, nor the integer 2 into a string.
TEST(ReportTest, EventsKeepOrderAndTypes) {
    RunReport r;
    r.Outcome = "won";
    r.Level = 5;
    r.Analytics.push_back({"statistics", "level_start", {{"level", 2}}, std::nullopt});
    r.Analytics.push_back({"app_events", "Level_Completed", {{"Level", std::string("3")}, {"time", 12}}, std::nullopt});
    auto doc = nlohmann::json::parse(ReportJson(r));
    EXPECT_EQ(doc["outcome"], "won");
    EXPECT_EQ(doc["level"], 5);
    EXPECT_EQ(doc["analytics"][0]["service"], "statistics");
    EXPECT_TRUE(doc["analytics"][0]["params"]["level"].is_number_integer());
    EXPECT_TRUE(doc["analytics"][1]["params"]["Level"].is_string());
    EXPECT_EQ(doc["board"]["dug"], 0);
}
