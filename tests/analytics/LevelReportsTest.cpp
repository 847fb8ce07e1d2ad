// The level reports to the statistics and app-events services, and the
// app-events service's start-up.
#include "analytics/FacebookInit.h"
#include "analytics/LevelReports.h"
#include "engine/core/Log.h"
#include "tests/flow/FlowFixture.h"

using namespace engine;

namespace {

using LevelReportsTest = flowtest::FlowFixture;

// Drives the level flow and the FacebookInit component against the fixture's fake services, then
// checks what those services recorded. Journal holds the events of both services in the order they
// were sent, so comparing it with a whole list pins order, names and parameters at once. Stats and
// AppEvents also count their own events and can be told to fail, to finish starting late or to be
// absent. Those switches have to be set before the object under test is spawned or the level
// reports, because both act at once.
EventParams params(std::initializer_list<EventParam> p) { return EventParams(p); }

// The start reports carry 2 and the finish reports 1 for the same level, the one played with a
// stored level of 0; the win then moves the stored level to 1.
TEST_F(LevelReportsTest, FirstLevelStartsAsTwoAndFinishesAsOne) {
    auto l = MakeLevel();
    l.Game->GameIsLoaded();
    // Counting from StartTime makes the level last exactly 3.5 s, which is reported as 4.
    // Truncation would give 3, so this case rules it out, and the 12.5 s of the lost level,
    // reported as 12, rules out rounding halves up.
    Time::SetRealTime(TimerManager::StartTime + 3.5f);
    l.Game->Win();
    const std::vector<AnalyticsEvent> want = {
        {"statistics", "level_start", params({{"level", 2}}), {}},
        {"app_events", "Level_Started", params({{"index", 2}}), {}},
        {"statistics",
         "level_finish",
         params({{"level", 1}, {"result", std::string("win")}, {"time", 4}, {"progress", 100}}),
         {}},
        {"app_events", "Level_Completed", params({{"index", 1}}), {}},
    };
    EXPECT_EQ(Journal, want);
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 1);
}

TEST_F(LevelReportsTest, LostLevelAfterTwelveAndAHalfSeconds) {
    // GameIsLoaded is not called here, so the journal holds the finish reports alone. A loss
    // reports progress 0 and leaves the stored level where it was.
    auto l = MakeLevel();
    Time::SetRealTime(Time::RealTimeSinceStartup() + 12.5f);
    l.Game->Lose();
    const std::vector<AnalyticsEvent> want = {
        {"statistics",
         "level_finish",
         params({{"level", 1}, {"result", std::string("lose")}, {"time", 12}, {"progress", 0}}),
         {}},
        {"app_events", "Level_Completed", params({{"index", 1}}), {}},
    };
    EXPECT_EQ(Journal, want);
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 0);
}

TEST(LevelTime, RoundsHalvesToEven) {
    struct Case {
        float seconds;
        int reported;
    };
    // Ties go to the even neighbour: 2.5 gives 2 but 3.5 gives 4. Just past a tie the nearest
    // number wins, so 12.51 gives 13.
    for (Case c : {Case{2.5f, 2}, Case{3.5f, 4}, Case{12.5f, 12}, Case{12.51f, 13}, Case{0.49f, 0}, Case{0, 0}})
        EXPECT_EQ(LevelReports::RoundLevelTime(c.seconds), c.reported) << c.seconds;
}

TEST_F(LevelReportsTest, FailingServiceLogsAndSkipsTheRestOfTheReport) {
    struct Case {
        const char* name;
        bool noReporter;
        bool statsFail;
        bool appFail;
        // The statistics count is per report and is doubled below for the start and the finish;
        // the app-events count is the total for the case.
        size_t stats, app;
        const char* message;
    };
    // Statistics go out first, so a failure there also drops the app event of the same report,
    // while an app-events failure comes after the statistics event was recorded.
    const Case cases[] = {
        {"missing reporter", true, false, false, 0, 0, "statistics reporter is not available"},
        {"reporter fails", false, true, false, 0, 0, "network down"},
        {"app events fail", false, false, true, 1, 0, "no app events today"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene->Clear();
        // Back to 0, so that the 1 expected below comes from this case's win and not from the case
        // before.
        GamePrefs::SetCurrentLevel(0);
        Stats.Events.clear();
        AppEvents.Events.clear();
        Stats.FailWith.reset();
        AppEvents.FailWith.reset();
        if (c.statsFail) Stats.FailWith = "network down";
        if (c.appFail) AppEvents.FailWith = "no app events today";
        // Lives for one pass of the loop, so the next case has its statistics reporter back.
        std::optional<ScopedCurrent<StatisticsService>> none;
        if (c.noReporter) none.emplace(nullptr);

        auto l = MakeLevel();
        int loaded = 0;
        l.Game->GameWasLoaded.AddListener([&] { ++loaded; });
        LogCapture log;
        l.Game->GameIsLoaded();
        l.Game->Win();
        EXPECT_EQ(loaded, 1);
        EXPECT_EQ(log.Count(LogLevel::Error, c.message), 2) << "once for the start, once for the finish";
        EXPECT_EQ(Stats.Events.size(), c.stats * 2);
        EXPECT_EQ(AppEvents.Events.size(), c.app);
        EXPECT_EQ(GamePrefs::GetCurrentLevel(), 1) << "the level flow goes on";
        Frames(2);
        EXPECT_TRUE(l.WinUI->ActiveSelf());
    }
    // The loop clears failures at the start of a pass, so the last case would otherwise leave its
    // own set.
    Stats.FailWith.reset();
    AppEvents.FailWith.reset();
}

TEST_F(LevelReportsTest, AppEventsServiceStartsOnceAndActivatesOnEveryLoad) {
    auto* first = Spawn<FacebookInit>("Facebook");
    EXPECT_EQ(AppEvents.InitCount, 1);
    EXPECT_EQ(AppEvents.ActivateCount, 1) << "activated when the first initialisation completes";
    EXPECT_TRUE(first->gameObject()->DontDestroyOnLoad);
    EXPECT_TRUE(FacebookInit::Instance == first);

    // Held as a Ref because the newcomer is destroyed while spawning: a Ref then tests false,
    // where a plain pointer would dangle.
    Ref<FacebookInit> second = Spawn<FacebookInit>("Facebook");  // the scene loaded again
    EXPECT_EQ(AppEvents.InitCount, 1);
    EXPECT_EQ(AppEvents.ActivateCount, 2);
    EXPECT_FALSE(second) << "the newcomer is destroyed";
    Frame();
    EXPECT_TRUE(FacebookInit::Instance == first);

    // Restarts keep one surviving component and activate each time.
    std::vector<std::string> loads;
    scene->SceneLoader = [&](Scene& s, const std::string& name) {
        loads.push_back(name);
        s.CreateObject("Facebook")->AddComponent<FacebookInit>();
        return true;
    };
    for (int i = 0; i < 3; ++i) {
        scene->LoadScene("main");
        Frames(2);
    }
    EXPECT_EQ(loads.size(), 3u);
    EXPECT_EQ(AppEvents.InitCount, 1);
    // Two activations from the spawns above and one for each of the three reloads.
    EXPECT_EQ(AppEvents.ActivateCount, 5);
    EXPECT_EQ(scene->FindObjectsOfType<FacebookInit>().size(), 1u);
    // Only the newcomer's component goes, not its object, so one component is found but two roots
    // remain.
    EXPECT_EQ(scene->Roots().size(), 2u) << "the survivor and the latest scene's object";
    EXPECT_TRUE(FacebookInit::Instance == first);
}

TEST_F(LevelReportsTest, FailedInitialisationIsLoggedAndEventsStillGoOut) {
    // Set before the spawn, which starts the initialisation.
    AppEvents.InitSucceeds = false;
    LogCapture log;
    auto* fb = Spawn<FacebookInit>("Facebook");
    EXPECT_EQ(log.Count(LogLevel::Info, "Failed to Initialize the Facebook SDK"), 1);
    EXPECT_EQ(AppEvents.ActivateCount, 0);
    fb->LogLevelFiledEvent(3);
    ASSERT_EQ(AppEvents.Events.size(), 1u);
    EXPECT_EQ(AppEvents.Events[0].Name, "LevelFiled");
}

TEST_F(LevelReportsTest, LateInitialisationActivatesWhenItCompletes) {
    AppEvents.CompleteAtOnce = false;
    Spawn<FacebookInit>("Facebook");
    EXPECT_EQ(AppEvents.ActivateCount, 0);
    AppEvents.CompleteInit();
    EXPECT_EQ(AppEvents.ActivateCount, 1);
}

TEST_F(LevelReportsTest, HideCallbackStopsAndRestartsGameTime) {
    Spawn<FacebookInit>("Facebook");
    auto l = MakeLevel(1.0f);
    l.Screens->PlayGame();
    l.Game->Win();
    // The argument is true when the game is visible again, so false stops game time.
    AppEvents.Hide(false);
    EXPECT_EQ(Time::TimeScale(), 0);
    float real = TimerManager::GetTimeLength();
    Frames(120);
    EXPECT_EQ(Screens(l), "0100") << "the screen change waits on game time";
    EXPECT_NEAR(TimerManager::GetTimeLength() - real, 2.0f, 1e-3f) << "the level time goes on";
    AppEvents.Hide(true);
    EXPECT_EQ(Time::TimeScale(), 1);
    // 120 frames made 2 s above, so 61 frames run just past the 1.0 s given to MakeLevel.
    Frames(61);
    EXPECT_EQ(Screens(l), "0010");
}

TEST_F(LevelReportsTest, SingleAppEventsCarryTheirLevel) {
    auto* fb = Spawn<FacebookInit>("Facebook");
    fb->LogLevelStartedEvent(4);
    fb->LogLevelCompletedEvent(5);
    fb->LogLevelFiledEvent(6);
    const std::vector<AnalyticsEvent> want = {
        {"app_events", "LevelStarted", params({{"Level", 4}}), {}},
        {"app_events", "LevelCompleted", params({{"Level", 5}}), {}},
        {"app_events", "LevelFiled", params({{"Level", 6}}), {}},
    };
    // These single events use their own names and a "Level" parameter, unlike the "Level_Started"
    // and "index" of the level flow. Spawning the component adds nothing to the journal.
    EXPECT_EQ(Journal, want);
}

TEST_F(LevelReportsTest, NoAppEventsServiceIsLoggedNotFatal) {
    ScopedCurrent<AppEventsService> none(nullptr);
    LogCapture log;
    auto* fb = Spawn<FacebookInit>("Facebook");
    fb->LogLevelStartedEvent(1);
    // One error comes from the start-up and one from the event.
    EXPECT_EQ(log.Count(LogLevel::Error, "app-events service"), 2);
}

}  // namespace
