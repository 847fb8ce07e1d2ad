// The level controller: tap band, outcome latch, level counter, level choice, timer.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/content/ContentLoader.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "flow/EndlessLevels.h"
#include "flow/LevelManager.h"
#include "tests/flow/FlowFixture.h"

using namespace engine;

namespace {

using LevelFlowTest = flowtest::FlowFixture;

// Each case makes two outcome calls in a row, before any frame can run between them, and the
// second must leave no trace in screens, reports or stored level.
TEST_F(LevelFlowTest, OnlyTheFirstOutcomeCounts) {
    struct Case {
        const char* name;
        std::vector<bool> wins;  // the calls in order: true Win, false Lose
        const char* screens;     // start main win lose, after the delays
        const char* result;
        int storedLevel;
    };
    // A win moves the stored level from 0 to 1 once, even when Win is called twice; a loss leaves
    // it at 0.
    const Case cases[] = {
        {"win then lose", {true, false}, "0010", "win", 1},
        {"lose then win", {false, true}, "0001", "lose", 0},
        {"win twice", {true, true}, "0010", "win", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives for the whole test, so scene, journal and stored level are reset by
        // hand for each case.
        scene->Clear();
        Journal.clear();
        GamePrefs::SetCurrentLevel(0);
        auto l = MakeLevel();
        Input::SetPointer(true, {360, 200});
        Frame();  // the tap shows the play screen
        for (bool w : c.wins) w ? l.Game->Win() : l.Game->Lose();
        // With delays of 0 a few frames are enough for the outcome's screen to replace the play
        // screen.
        Frames(3);
        EXPECT_EQ(Screens(l), c.screens);
        EXPECT_FALSE(l.Game->GamIsPlaing);
        EXPECT_EQ(GamePrefs::GetCurrentLevel(), c.storedLevel);
        ASSERT_EQ(Journal.size(), 2u) << "one finish report to each service";
        EXPECT_EQ(Journal[0].Name, "level_finish");
        // The result is the second parameter of the report, so this line also fixes the
        // parameters' order.
        EXPECT_EQ(std::get<std::string>(Journal[0].Params[1].Value), c.result);
        EXPECT_EQ(Journal[1].Name, "Level_Completed");
        // The pointer is static and would stay held into the next test.
        Input::SetPointer(false, {});
    }
}

// Both numbers are 5 for different reasons: the report gives index 4 plus 1, and the store then
// holds the next index. Advancing first would report 6.
TEST_F(LevelFlowTest, WinReportsTheLevelBeforeAdvancingIt) {
    GamePrefs::SetCurrentLevel(4);
    auto l = MakeLevel();
    l.Game->Win();
    ASSERT_EQ(Stats.Events.size(), 1u);
    EXPECT_EQ(IntParam(Stats.Events[0], "level"), 5) << "index 4 reported as 4 + 1";
    EXPECT_EQ(IntParam(AppEvents.Events[0], "index"), 5);
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 5);

    scene->Clear();
    GamePrefs::SetCurrentLevel(4);
    auto lost = MakeLevel();
    lost.Game->Lose();
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 4);
}

// The last level number there is: the win and its reports stay at the int
// limit instead of wrapping to negative levels.
TEST_F(LevelFlowTest, TheLastLevelNumberStaysPlayable) {
    // The largest int. Adding 1 to it is undefined behaviour in C++, so both the report and the
    // stored index must be held before the addition.
    GamePrefs::SetCurrentLevel(2147483647);
    auto l = MakeLevel();
    l.Game->GameIsLoaded();
    l.Game->Win();
    // Two reports for the start and two for the finish, one for each service, which gives the
    // fixed indexes used below.
    ASSERT_EQ(Journal.size(), 4u);
    EXPECT_EQ(IntParam(Journal[0], "level"), 2147483647) << "level_start";
    EXPECT_EQ(IntParam(Journal[1], "index"), 2147483647) << "Level_Started";
    EXPECT_EQ(IntParam(Journal[2], "level"), 2147483647) << "level_finish";
    EXPECT_EQ(IntParam(Journal[3], "index"), 2147483647) << "Level_Completed";
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 2147483647);
    EXPECT_TRUE(l.Game->HasWon());

    scene->Clear();
    Journal.clear();
    GamePrefs::SetCurrentLevel(2147483646);
    auto next = MakeLevel();
    next.Game->GameIsLoaded();
    EXPECT_EQ(IntParam(Journal[0], "level"), 2147483647) << "2147483646 + 2 held at the limit";
    next.Game->Lose();
    EXPECT_FALSE(next.Game->HasWon());
    // The finish report adds 1 to the index, so 2147483646 lands on the limit by plain addition
    // and needs no holding.
    EXPECT_EQ(IntParam(Journal[2], "level"), 2147483647);
}

TEST_F(LevelFlowTest, TapBandAtTheTopOfTheScreen) {
    struct Case {
        bool held;
        float y;
        bool starts;
    };
    // The top 300 px of the screen do not start play. On a 1920 px screen that leaves y up to
    // 1619; at 1620 the distance to the top is exactly 300 and does not count.
    const Case cases[] = {
        {true, 1620, false},  // 1920 - 1620 = 300: not below the band
        {true, 1619, true},
        {true, 10, true},
        {false, 500, false},  // hovering is not a tap
    };
    Input::SetScreenSize(1080, 1920);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        scene->Clear();
        auto l = MakeLevel();
        Input::SetPointer(c.held, {540, c.y});
        // A tap would have started play within these frames, so the cases that expect no start are
        // meaningful.
        Frames(2);
        EXPECT_EQ(l.MainUI->ActiveSelf(), c.starts);
        EXPECT_EQ(l.StartUI->ActiveSelf(), !c.starts);
    }
    Input::SetScreenSize(720, 1280);
}

TEST_F(LevelFlowTest, AScreenOwningThePointerKeepsItsTapsFromStartingPlay) {
    auto l = MakeLevel();
    // Just its address is used, as the identity of the owner.
    int shop = 0;
    Input::ClaimPointer(&shop);
    // Claiming twice must not need two releases; the single release further down has to free the
    // pointer.
    Input::ClaimPointer(&shop);  // counted once
    Input::SetPointer(true, {360, 400});
    Frames(3);
    EXPECT_EQ(Screens(l), "1000") << "held below the band while the screen owns the pointer";
    Input::SetPointer(false, {360, 400});
    // The finger is lifted and a frame passes before the claim ends, so the old press cannot be
    // taken for a tap.
    Frame();
    Input::ReleasePointer(&shop);
    EXPECT_FALSE(Input::PointerOwnedByUi());
    Frames(2);
    EXPECT_EQ(Screens(l), "1000") << "still waiting for its first tap";
    Input::SetPointer(true, {360, 400});
    Frame();
    EXPECT_EQ(Screens(l), "0100");
    Input::SetPointer(false, {});
}

TEST_F(LevelFlowTest, FingerAlreadyDownStartsAtTheFirstCheck) {
    Input::SetPointer(true, {360, 400});
    // The press happens before the level exists, so play has to start from a finger that is held,
    // not from the moment it goes down.
    Frame();  // latched before the scene's components start
    auto l = MakeLevel();
    EXPECT_FALSE(l.MainUI->ActiveSelf());
    Frame();  // GameManager starts here and its routine's first step sees the finger
    EXPECT_TRUE(l.MainUI->ActiveSelf());
    EXPECT_EQ(Screens(l), "0100");
}

// The level is lost without a tap and without GameIsLoaded. The single statistics event shows that
// no start was reported, and the late tap shows that the wait for it is still running.
TEST_F(LevelFlowTest, TapWaitOutlivesTheOutcomeAndLevelStartsOnlyWithTheLoadedNotice) {
    auto l = MakeLevel();
    Frames(3);
    l.Game->Lose();
    Frames(2);
    EXPECT_TRUE(Stats.Events.size() == 1 && Stats.Events[0].Name == "level_finish");
    Input::SetPointer(true, {360, 400});
    Frame();
    EXPECT_FALSE(l.StartUI->ActiveSelf()) << "a later tap still calls PlayGame";
    EXPECT_TRUE(l.MainUI->ActiveSelf()) << "PlayGame shows the play screen even after the loss";
}

TEST_F(LevelFlowTest, LoadedNoticeReachesListenersBeforeTheStartReport) {
    auto l = MakeLevel();
    std::vector<std::string> order;
    // The listener records how many reports exist when it is called, so "listener:0" proves that
    // it ran before either service was told.
    l.Game->GameWasLoaded.AddListener([&] { order.push_back("listener:" + std::to_string(Journal.size())); });
    l.Game->GameIsLoaded();
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0], "listener:0");
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"statistics:level_start", "app_events:Level_Started"}));
    EXPECT_TRUE(l.Game->GamIsPlaing);
}

// A game manager alone in the scene: the win must still store the level and end play, with one
// error logged for the missing screens. The new store starts at level 0, hence 1 afterwards.
TEST_F(LevelFlowTest, NoScreensManagerIsLoggedNotFatal) {
    auto* g = Spawn<GameManager>("Game");
    LogCapture log;
    g->Win();
    EXPECT_EQ(log.Count(LogLevel::Error, "UIManager"), 1);
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 1);
    EXPECT_FALSE(g->GamIsPlaing);
}

// Level templates named "level<k>" in play order.
std::vector<GameObject*> makeTemplates(Scene& s, int n) {
    std::vector<GameObject*> out;
    for (int i = 0; i < n; ++i) out.push_back(s.CreateTemplate("level" + std::to_string(i)));
    return out;
}

// Fields are set while waking is held back, since AutoInit is acted on as the component wakes. On
// return the level has already been created, and callers check it without running a frame.
LevelManager* makeLevelManager(Scene& s, const std::vector<GameObject*>& templates, bool needed, int neededLevel) {
    s.HoldAwake(true);
    auto* o = s.CreateObject("Levels");
    auto* m = o->AddComponent<LevelManager>();
    m->AutoInit = true;
    m->InitNeededLevel = needed;
    m->neededLevel = neededLevel;
    for (auto* t : templates) m->Levels.emplace_back(t);
    s.HoldAwake(false);
    s.AwakeAll(o);
    return m;
}

std::vector<std::string> playedLevels(Scene& s) {
    std::vector<std::string> out;
    for (auto& r : s.Roots())
        if (r->IsAlive() && (r->Name.rfind("level", 0) == 0 || r->Name.rfind("endless", 0) == 0)) out.push_back(r->Name);
    return out;
}

TEST_F(LevelFlowTest, TemplateOfTheStoredLevelModuloTheList) {
    struct Case {
        int stored;
        const char* played;
    };
    // Index 12 of 10 templates gives 2. For -1 the C++ remainder is -1, so it has to be wrapped to
    // reach the last template, 9.
    const Case cases[] = {{0, "level0"}, {9, "level9"}, {10, "level0"}, {12, "level2"}, {-1, "level9"}};
    // Made once, outside the loop: clearing the scene removes the played levels but leaves the
    // templates usable.
    auto templates = makeTemplates(*scene, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        scene->Clear();
        GamePrefs::SetCurrentLevel(c.stored);
        makeLevelManager(*scene, templates, false, 0);
        EXPECT_EQ(playedLevels(*scene), std::vector<std::string>{c.played});
        // The wrapped index chooses the template but is not written back, so level numbers can
        // grow past the list.
        EXPECT_EQ(GamePrefs::GetCurrentLevel(), c.stored);
    }
}

// An endless source that records what it was asked and makes a template named
// "endless<level>" (or nothing, when it is told to fail).
struct FakeEndless : EndlessLevels {
    std::vector<int> Prepared, Made;
    bool Fail = false;
    void Prepare(int level) override { Prepared.push_back(level); }
    GameObject* Make(Scene& scene, int level) override {
        Made.push_back(level);
        return Fail ? nullptr : scene.CreateTemplate("endless" + std::to_string(level));
    }
};

struct Installed {
    explicit Installed(EndlessLevels* s) { EndlessLevels::Install(s); }
    ~Installed() { EndlessLevels::Install(nullptr); }
};

// Inside the list the stored level plays its template; at or past its end the
// endless source builds the level from the stored level, up to the last level
// number there is, and the stored level is left as it was.
TEST_F(LevelFlowTest, PastTheListTheEndlessSourceBuildsTheLevel) {
    FakeEndless source;
    Installed wired(&source);
    struct Case {
        int stored;
        const char* played;
    };
    const Case cases[] = {{0, "level0"}, {9, "level9"}, {10, "endless10"}, {12, "endless12"},
                          {2147483647, "endless2147483647"}};
    auto templates = makeTemplates(*scene, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        scene->Clear();
        source.Made.clear();
        GamePrefs::SetCurrentLevel(c.stored);
        makeLevelManager(*scene, templates, false, 0);
        EXPECT_EQ(playedLevels(*scene), std::vector<std::string>{c.played});
        EXPECT_EQ(source.Made.size(), c.stored >= 10 ? 1u : 0u);
        EXPECT_EQ(GamePrefs::GetCurrentLevel(), c.stored);
    }
    EXPECT_TRUE(source.Prepared.empty()) << "a load builds, it does not ask ahead";

    // A source that cannot make the level: the list's own template stands in, and it is said.
    scene->Clear();
    source.Fail = true;
    GamePrefs::SetCurrentLevel(12);
    LogCapture log;
    makeLevelManager(*scene, templates, false, 0);
    EXPECT_EQ(playedLevels(*scene), std::vector<std::string>{"level2"});
    EXPECT_EQ(log.Count(LogLevel::Error, "LevelManager: level 12 past the list could not be made"), 1);
}

// Winning the list's last level (or any level past it) asks the source for the
// next one at once, while the win panel shows; a win inside the list does not.
TEST_F(LevelFlowTest, AWinAsksForTheNextEndlessLevelAhead) {
    FakeEndless source;
    Installed wired(&source);
    auto templates = makeTemplates(*scene, 10);
    struct Case {
        int stored;
        std::vector<int> prepared;
    };
    const Case cases[] = {{4, {}}, {8, {}}, {9, {10}}, {41, {42}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        scene->Clear();
        source.Prepared.clear();
        GamePrefs::SetCurrentLevel(c.stored);
        makeLevelManager(*scene, templates, false, 0);
        auto l = MakeLevel();
        l.Game->Win();
        EXPECT_EQ(source.Prepared, c.prepared);
        l.Game->Win();
        EXPECT_EQ(source.Prepared, c.prepared) << "one outcome, one request";
    }
}

TEST_F(LevelFlowTest, InitNeededLevelOverwritesTheStoredLevel) {
    GamePrefs::SetCurrentLevel(7);
    auto templates = makeTemplates(*scene, 10);
    LogCapture log;
    makeLevelManager(*scene, templates, true, 3);
    EXPECT_EQ(log.Count(LogLevel::Info, "setedLevel3"), 1);
    EXPECT_EQ(playedLevels(*scene), std::vector<std::string>{"level3"});
    // The second manager has the override off and so plays what the first one stored.
    scene->Clear();
    makeLevelManager(*scene, templates, false, 0);
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 3) << "overwritten for good";
    EXPECT_EQ(playedLevels(*scene), std::vector<std::string>{"level3"});
}

TEST_F(LevelFlowTest, WithoutAutoInitOrTemplatesNothingIsPlayed) {
    auto templates = makeTemplates(*scene, 3);
    auto* o = Make("Levels");
    auto* m = o->AddComponent<LevelManager>();  // AutoInit false by default
    EXPECT_TRUE(playedLevels(*scene).empty());
    // With an empty list there is no length to take a remainder by, so Init has to stop before
    // choosing a level.
    m->Levels.clear();
    LogCapture log;
    m->Init();
    EXPECT_EQ(log.Count(LogLevel::Error, "LevelManager"), 1);
    EXPECT_TRUE(playedLevels(*scene).empty());
}

TEST_F(LevelFlowTest, TimerCountsRealTimeAlsoAtTimeScaleZero) {
    // Gives real time a head start, so a timer that measured from the app's start would show 0.5
    // here instead of 0.
    Frames(30);  // the app has run half a second before the level scene
    Spawn<TimerManager>("Timer");
    EXPECT_FLOAT_EQ(TimerManager::GetTimeLength(), 0);
    Time::SetTimeScale(0);
    // 120 frames of 1/60 s make 2 s of real time, while the scale of 0 holds game time at the half
    // second from before.
    Frames(120);
    EXPECT_NEAR(TimerManager::GetTimeLength(), 2.0f, 1e-3f);
    EXPECT_NEAR(Time::GameTime(), 0.5f, 1e-3f) << "game time stood still";
}

// The level timer after hours of play: a 60 s level is 60 s, whether real time
// is the sum of fixed steps (headless) or a monotonic clock (the window, where
// a stalled frame's game time is capped but its real time is not).
TEST_F(LevelFlowTest, TheLevelTimerStaysTrueAfterHoursOfPlay) {
    for (double hours : {1.0, 10.0}) {
        SCOPED_TRACE(hours);
        Time::Reset();
        // 60 frames a second make 216000 frames an hour, so ten hours are 2160000 steps.
        const long frames = long(hours * 3600 * 60);
        for (long i = 0; i < frames; ++i) Time::BeginFrame(1.f / 60.f);
        // The start is taken late on purpose. Near 36000 s a float steps by about 0.0039 s, so a
        // float sum would add 0.0156 instead of 0.0167 for each frame and turn 60 s into about 56.
        TimerManager::StartTime = Time::RealTimeSinceStartup();
        for (int i = 0; i < 3600; ++i) Time::BeginFrame(1.f / 60.f);
        EXPECT_NEAR(TimerManager::GetTimeLength(), 60.0f, 0.01f);
    }
    double clock = 36000;  // ten hours in
    Time::Reset();
    // The lambda refers to the local variable, so moving clock moves real time, and the function
    // must not be called once this test has returned.
    Time::SetRealClock([&clock] { return clock; });
    Time::BeginFrame(1.f / 60.f);
    TimerManager::StartTime = Time::RealTimeSinceStartup();
    float gameBefore = Time::GameTime();
    clock += 5.0;               // a five-second stall
    Time::BeginFrame(0.1f);     // the window caps the frame's game time
    // Together with the stall this makes 60 s of real time in two frames, while game time gains
    // just 0.1 + 1/60, about 0.117 s.
    clock += 55.0;
    Time::BeginFrame(1.f / 60.f);
    EXPECT_NEAR(TimerManager::GetTimeLength(), 60.0f, 0.01f) << "the stall counts in full";
    EXPECT_NEAR(Time::GameTime() - gameBefore, 0.1f + 1.f / 60.f, 1e-4f) << "game time as before";
    Time::Reset();
}

}  // namespace

// A level list of a hundred templates reads only the one played: a broken
// template nobody plays costs nothing, the played one still stops the load with
// one line naming file, object, component and field, and a missing file is
// reported at the start whichever level is played.
TEST_F(LevelFlowTest, ALongLevelListReadsOnlyThePlayedTemplate) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("burrow-levellist-" + std::to_string(::getpid()));
    fs::create_directories(root / "templates/levels");
    auto write = [&](const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; };
    std::string list;
    for (int i = 0; i < 100; ++i) {
        std::string n = (i < 10 ? "t0" : "t") + std::to_string(i);
        write("templates/levels/" + n + ".json", i == 5 ? R"({"objects":[{"id":"lv","components":[
            {"type":"LevelManager","neededLevel":"many"}]}]})"
                                                        : R"({"objects":[{"id":"lv"}]})");
        list += (i ? ",\"@levels/" : "\"@levels/") + n + "\"";
    }
    auto sceneText = [&](const std::string& extra) {
        return R"({"objects":[{"id":"levels","components":[{"type":"LevelManager","AutoInit":true,"Levels":[)" + list +
               extra + "]}]}]}";
    };
    struct Case {
        const char* name;
        int stored;
        std::string extra;      // more entries in the list
        const char* error;      // "" if the load succeeds
        const char* played;     // the instance in the scene, if it loads
        size_t read;            // template files read
    };
    const Case cases[] = {
        {"a sound level among broken ones", 42, "", "", "levels/t42", 1},
        {"the same modulo the list", 107, "", "", "levels/t07", 1},
        {"the broken one played", 5, "",
         "level.json: object 'levels': component 'LevelManager': field 'Levels': templates/levels/t05.json: object 'lv': "
         "component 'LevelManager': field 'neededLevel': expected an integer",
         nullptr, 1},
        {"a missing file is found at the start", 42, ",\"@levels/gone\"", "templates/levels/gone.json", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene->Clear();
        scene = std::make_unique<Scene>();  // no templates kept from the case before
        GamePrefs::SetCurrentLevel(c.stored);
        LogCapture log;
        const size_t before = ContentLoader::TemplatesRead();
        ContentLoader loader(*scene, root.string());
        auto r = loader.LoadSceneText(sceneText(c.extra), "level.json");
        EXPECT_EQ(ContentLoader::TemplatesRead() - before, c.read);
        int errors = 0;
        for (auto& e : log.Entries()) errors += e.Level == LogLevel::Error;
        if (!*c.error) {
            ASSERT_TRUE(r) << r.Error();
            EXPECT_EQ(errors, 0);
            std::vector<std::string> played;
            for (auto& o : scene->Roots())
                if (o->IsAlive() && !o->IsTemplate() && o->Name.rfind("levels/", 0) == 0) played.push_back(o->Name);
            EXPECT_EQ(played, std::vector<std::string>{c.played});
            continue;
        }
        ASSERT_FALSE(r);
        EXPECT_NE(r.Error().find(c.error), std::string::npos) << r.Error();
        EXPECT_EQ(errors, 1) << "one line says what is wrong";
        EXPECT_TRUE(scene->FindObjectsOfType<LevelManager>().empty()) << "nothing of the file stays";
    }
    fs::remove_all(root);
}
