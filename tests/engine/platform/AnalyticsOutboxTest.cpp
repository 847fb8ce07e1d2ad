/*
 * Checks that analytics events are stored durably, in order and under a cap, and that the
 * command-line listing prints them. Events enter through the two services or directly through
 * Record, go into the player data file, and are read back with Events by the same outbox or by one
 * opened later. Several tests close the first outbox at the end of an inner block, so that the
 * next reader opens a free file and sees what was really saved. A fake clock and a fixed session
 * name make the stored records predictable.
 */
#include "engine/platform/AnalyticsOutbox.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/AnalyticsCommand.h"
#include "tests/engine/platform/TempDir.h"

using namespace engine;

namespace {

// Builds options with a clock that reads the test's own variable, so a test moves time by
// assigning to it. The options keep the pointer, so that variable must outlive the outbox.
AnalyticsOutboxOptions at(int64_t* clock, const char* session, int64_t cap = 10000) {
    AnalyticsOutboxOptions o;
    o.Clock = [clock] { return *clock; };
    o.Session = session;
    o.Cap = cap;
    return o;
}

// The keys are not in alphabetical order on purpose of comparison: a store that sorted them would
// fail the checks below.
const EventParams finish = {{"level", 1}, {"result", "win"}, {"time", 12}, {"progress", 100}};

TEST(AnalyticsOutbox, KeepsEveryEventInOrderAcrossRuns) {
    TempDir dir;
    int64_t now = 1'700'000'000'123;
    {
        // Both services write to one shared outbox, which is what gives their events a common
        // order.
        auto outbox = std::make_shared<AnalyticsOutbox>(PlayerDataFile::Open(dir.Path), at(&now, "run1"));
        OutboxStatisticsService statistics(outbox);
        OutboxAppEventsService appEvents(outbox);
        statistics.ReportEvent("level_start", {{"level", 2}});
        now += 5;
        appEvents.LogAppEvent("Level_Started", {{"index", 2}});
        now += 5;
        statistics.ReportEvent("level_finish", finish);
        // No commit call: each event is committed as it is reported.
    }
    int64_t later = now + 1000;
    // The second outbox has a later clock and another session name, which must not leak into the
    // stored events: they keep their first times and "run1".
    AnalyticsOutbox outbox(PlayerDataFile::Open(dir.Path), at(&later, "run2"));
    auto events = outbox.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].Event, (AnalyticsEvent{"statistics", "level_start", {{"level", 2}}, std::nullopt}));
    EXPECT_EQ(events[1].Event, (AnalyticsEvent{"app_events", "Level_Started", {{"index", 2}}, std::nullopt}));
    EXPECT_EQ(events[2].Event.Params, finish) << "names, order and types kept";
    EXPECT_EQ(events[0].TimeMs, 1'700'000'000'123);
    // The start time ends in 123 and the clock moved by 5 twice, which gives 133.
    EXPECT_EQ(events[2].TimeMs, 1'700'000'000'133);
    EXPECT_LT(events[0].Seq, events[1].Seq);
    EXPECT_LT(events[1].Seq, events[2].Seq);
    for (auto& e : events) {
        EXPECT_EQ(e.Session, "run1");
        EXPECT_FALSE(e.Sent);
    }
    // Events covers earlier runs too, while SessionEvents is limited to the current one, and
    // "run2" has recorded nothing.
    EXPECT_TRUE(outbox.SessionEvents().empty());
}

TEST(AnalyticsOutbox, CapDropsTheOldestWithOneWarning) {
    TempDir dir;
    int64_t now = 0;
    LogCapture log;
    AnalyticsOutbox outbox(PlayerDataFile::Open(dir.Path), at(&now, "s", 5));
    // Nine events against a cap of 5 push out e1 to e4. Four drops still give a single warning.
    for (int i = 1; i <= 9; ++i) outbox.Record({"statistics", "e" + std::to_string(i), {}, std::nullopt});
    auto events = outbox.Events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events.front().Event.Name, "e5");
    EXPECT_EQ(events.back().Event.Name, "e9");
    EXPECT_EQ(log.Count(LogLevel::Warning, "outbox is full"), 1);
}

TEST(AnalyticsOutbox, OptOutStopsRecordingAndIsKept) {
    TempDir dir;
    int64_t now = 0;
    {
        AnalyticsOutbox outbox(PlayerDataFile::Open(dir.Path), at(&now, "s"));
        outbox.Record({"statistics", "before", {}, std::nullopt});
        // Opting out stops new events but leaves those already stored.
        outbox.SetOptOut(true);
        outbox.Record({"statistics", "after", {}, std::nullopt});
    }
    AnalyticsOutbox outbox(PlayerDataFile::Open(dir.Path), at(&now, "t"));
    EXPECT_TRUE(outbox.IsOptedOut());
    outbox.Record({"statistics", "next run", {}, std::nullopt});
    auto events = outbox.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Event.Name, "before");
    // Opting in again lets events through from here on. The two recorded in between are not
    // recovered, so the total is "before" plus "back".
    outbox.SetOptOut(false);
    outbox.Record({"statistics", "back", {}, std::nullopt});
    EXPECT_EQ(outbox.Events().size(), 2u);
}

TEST(AnalyticsOutbox, MarksWhatWasSent) {
    TempDir dir;
    int64_t now = 0;
    AnalyticsOutbox outbox(PlayerDataFile::Open(dir.Path), at(&now, "s"));
    for (int i = 0; i < 3; ++i) outbox.Record({"statistics", "e", {}, std::nullopt});
    auto events = outbox.Events();
    // Marks by sequence number up to and including the given one: passing the second event's
    // number also marks the first.
    ASSERT_TRUE(outbox.MarkSent(events[1].Seq));
    events = outbox.Events();
    EXPECT_TRUE(events[0].Sent);
    EXPECT_TRUE(events[1].Sent);
    EXPECT_FALSE(events[2].Sent);
}

TEST(AnalyticsOutbox, WithoutAWritableFileEventsWaitInMemoryUnderTheCap) {
    TempDir dir;
    // A plain file stands where a folder would be needed, so the data folder below it cannot be
    // made and the outbox has no file to write to.
    WriteFile(dir / "blocker", "x");
    int64_t now = 0;
    AnalyticsOutbox outbox(PlayerDataFile::Open(dir / "blocker" / "data"), at(&now, "s", 3));
    // The cap holds in memory as well: four events under a cap of 3 leave e2, e3 and e4.
    for (int i = 1; i <= 4; ++i) outbox.Record({"statistics", "e" + std::to_string(i), {}, std::nullopt});
    auto events = outbox.SessionEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].Event.Name, "e2");
}

TEST(AnalyticsOutbox, AppEventsServiceCompletesInitAtOnceAndRecordsActivations) {
    TempDir dir;
    int64_t now = 0;
    auto outbox = std::make_shared<AnalyticsOutbox>(PlayerDataFile::Open(dir.Path), at(&now, "s"));
    OutboxAppEventsService service(outbox);
    EXPECT_FALSE(service.IsInitialized());
    bool initialisedInCallback = false;
    // The callback itself samples the flag, which proves that the service is already initialised
    // when it is called, and that the call comes before Init returns.
    service.Init([&] { initialisedInCallback = service.IsInitialized(); }, [](bool) {});
    EXPECT_TRUE(initialisedInCallback);
    service.ActivateApp();
    auto events = outbox->Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Event.Service, "app_events");
    EXPECT_EQ(events[0].Event.Name, "activate_app");
}

TEST(AnalyticsCommand, PrintsTheOutboxInOrderAsTextAndJson) {
    TempDir dir;
    int64_t now = 1'700'000'000'000;
    {
        // The block closes the outbox before the command opens the same folder.
        AnalyticsOutbox outbox(PlayerDataFile::Open(dir.Path), at(&now, "abc"));
        outbox.Record({"statistics", "level_finish", finish, std::nullopt});
        outbox.Record({"app_events", "Level_Completed", {{"index", 1}}, std::nullopt});
    }
    std::ostringstream text, json, err;
    ASSERT_EQ(RunAnalyticsCommand({"--data-dir", dir.Path.string()}, text, err), 0) << err.str();
    EXPECT_EQ(text.str(),
              "1  2023-11-14T22:13:20.000Z  abc  statistics  level_finish  level=1  result=\"win\"  time=12  "
              "progress=100  unsent\n"
              "2  2023-11-14T22:13:20.000Z  abc  app_events  Level_Completed  index=1  unsent\n");
    ASSERT_EQ(RunAnalyticsCommand({"--json", "--data-dir", dir.Path.string()}, json, err), 0);
    // An ordered parse keeps the keys as printed. The plain json type sorts them, which would hide
    // the order that the dump below compares.
    auto list = nlohmann::ordered_json::parse(json.str());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["params"].dump(), R"({"level":1,"result":"win","time":12,"progress":100})");
    EXPECT_EQ(list[0]["param_types"]["result"], "string");
    EXPECT_EQ(list[1]["name"], "Level_Completed");
}

// An invalid byte in an event's texts (from the game or an edited file) is
// printed as U+FFFD; the listing goes on.
TEST(AnalyticsCommand, BytesThatAreNotUtf8PrintAsReplacementCharacters) {
    TempDir dir;
    int64_t now = 1'700'000'000'000;
    // The literal is split because a hex escape takes in each hex digit that follows: "\xffel"
    // would read the "e" as part of the number.
    const std::string bad = std::string("lev\xff") + "el";
    {
        AnalyticsOutbox outbox(PlayerDataFile::Open(dir.Path), at(&now, "abc"));
        // The bad text is used as event name, parameter name and parameter value, so each of those
        // places has to be printed without failing.
        outbox.Record({"statistics", bad, {{bad, bad}}, std::nullopt});
        outbox.Record({"statistics", "level_start", {{"level", 2}}, std::nullopt});
    }
    std::ostringstream json, text, err;
    ASSERT_EQ(RunAnalyticsCommand({"--json", "--data-dir", dir.Path.string()}, json, err), 0) << err.str();
    auto list = nlohmann::json::parse(json.str());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["name"], "lev\uFFFDel");
    EXPECT_EQ(list[1]["name"], "level_start");
    ASSERT_EQ(RunAnalyticsCommand({"--data-dir", dir.Path.string()}, text, err), 0) << err.str();
    EXPECT_NE(text.str().find("level_start"), std::string::npos);
}

TEST(AnalyticsCommand, BadArgumentsAndMissingDataCreateNothing) {
    TempDir dir;
    std::ostringstream out, err;
    // Wrong usage returns 2, for an unknown option and for an option that lacks its value.
    EXPECT_EQ(RunAnalyticsCommand({"--frobnicate"}, out, err), 2);
    EXPECT_NE(err.str().find("--frobnicate"), std::string::npos);
    EXPECT_EQ(RunAnalyticsCommand({"--data-dir"}, out, err), 2);
    std::ostringstream json;
    // A folder that does not exist counts as having no events: the command succeeds with an empty
    // list and does not create the folder.
    EXPECT_EQ(RunAnalyticsCommand({"--data-dir", (dir / "none").string(), "--json"}, json, err), 0);
    EXPECT_EQ(json.str(), "[]\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "none"));
}

TEST(AnalyticsCommand, OptOutFlagIsKeptForTheGame) {
    TempDir dir;
    std::ostringstream out, err;
    // The folder starts out empty, so the command has to create the data file to keep the flag.
    ASSERT_EQ(RunAnalyticsCommand({"--data-dir", dir.Path.string(), "--opt-out"}, out, err), 0);
    AnalyticsOutbox outbox(PlayerDataFile::Open(dir.Path));
    EXPECT_TRUE(outbox.IsOptedOut());
}

}  // namespace
