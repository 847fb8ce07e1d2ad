// Screens and HUD: delayed screen switches, tutorial hint, level text, coin
// reward, progress bar, restart.
#include <set>

#include "engine/core/Log.h"
#include "flow/FillBar.h"
#include "flow/FinishPlace.h"
#include "flow/LevelText.h"
#include "flow/Manetki.h"
#include "flow/RestartButton.h"
#include "tests/flow/FlowFixture.h"

using namespace engine;

namespace {

using ScreensTest = flowtest::FlowFixture;

// The string from Screens has one digit per screen, with play second, win third and lose fourth.
// The delay of 1.5 s is 90 frames, so 89 frames are just too few.
TEST_F(ScreensTest, WinScreenFollowsAfterItsDelayInGameTime) {
    auto l = MakeLevel(1.5f, 1.0f);
    int winListeners = 0;
    l.Screens->OnWinEnabled.AddListener([&] {
        ++winListeners;
        EXPECT_TRUE(l.WinUI->ActiveSelf()) << "listeners run after the win screen is shown";
    });
    l.Screens->PlayGame();
    Frame();
    l.Game->Win();
    Frames(89);  // 1.483 s
    EXPECT_EQ(Screens(l), "0100");
    // These 120 frames are 2 s of real time, more than the whole delay, so a timer on real time
    // would switch here.
    Time::SetTimeScale(0);  // the app-events service covers the game
    Frames(120);
    EXPECT_EQ(Screens(l), "0100") << "the delay waits while game time stands still";
    Time::SetTimeScale(1);
    // The 90th frame completes the delay. The second one leaves room for rounding in the summed
    // frame times.
    Frames(2);
    EXPECT_EQ(Screens(l), "0010");
    EXPECT_EQ(winListeners, 1);
}

TEST_F(ScreensTest, LoseScreenFollowsAfterItsDelay) {
    auto l = MakeLevel(1.5f, 1.0f);
    l.Screens->PlayGame();
    l.Game->Lose();
    // The lose delay of 1 s is 60 frames: nothing after 59, switched after 61.
    Frames(59);
    EXPECT_EQ(Screens(l), "0100");
    Frames(2);
    EXPECT_EQ(Screens(l), "0001");
}

TEST_F(ScreensTest, TutorialHintAndLevelTextFollowTheStoredLevel) {
    struct Case {
        int stored;
        bool hint;
        const char* text;
    };
    // The label shows the stored level plus one, except for the largest int. Adding one would
    // overflow there, so the number is shown as stored.
    for (Case c : {Case{0, true, "level 1"}, Case{1, false, "level 2"}, Case{41, false, "level 42"},
                   Case{2147483647, false, "level 2147483647"}}) {
        SCOPED_TRACE(c.stored);
        // Removes the level of the previous case, so its managers and labels do not run alongside
        // the new ones.
        scene->Clear();
        GamePrefs::SetCurrentLevel(c.stored);
        auto l = MakeLevel();
        auto* label = Make("LevelLabel", l.MainUI);
        auto* text = label->AddComponent<ui::Text>();
        label->AddComponent<LevelText>();  // takes the text of its own object
        l.Screens->PlayGame();
        Frame();
        EXPECT_EQ(l.Tutor->ActiveSelf(), c.hint);
        EXPECT_EQ(text->Value, c.text);
    }
}

TEST_F(ScreensTest, LevelTextWithoutAWidgetDoesNothing) {
    Spawn<LevelText>("Label");
    // Capturing starts before the first frame, so a warning logged when the component starts would
    // be caught.
    LogCapture log;
    Frame();
    EXPECT_TRUE(log.Entries().empty());
}

struct Reward {
    Manetki* Coins;
    ui::Text* Earned;
    ui::Text* Current;
};

Reward makeReward(engine::Scene& s, int min, int max, float animSpeed, float delay = 0) {
    // Awake is held back until the texts and numbers are assigned. Without this the component
    // could wake with null texts and default values. AwakeAll then wakes the finished object with
    // its children.
    s.HoldAwake(true);
    auto* o = s.CreateObject("Reward");
    Reward r;
    r.Earned = s.CreateObject("Earned", o)->AddComponent<ui::Text>();
    r.Current = s.CreateObject("Current", o)->AddComponent<ui::Text>();
    r.Coins = o->AddComponent<Manetki>();
    r.Coins->EarnedCoinsText = r.Earned;
    r.Coins->CurentCoinsText = r.Current;
    r.Coins->EarnedSizeMin = min;
    r.Coins->EarnedSizeMax = max;
    r.Coins->AnimSpeed = animSpeed;
    r.Coins->DelayPlay = delay;
    s.HoldAwake(false);
    s.AwakeAll(o);
    return r;
}

TEST_F(ScreensTest, RewardIsDrawnFromMinUpToButExcludingMax) {
    std::set<int> seen;
    // With ten possible values, 300 even draws miss one with a chance of about 2 in 10^13, so the
    // test can demand all ten.
    for (int i = 0; i < 300; ++i) {
        scene->Clear();
        auto r = makeReward(*scene, 10, 20, 0);
        Frame();
        // Skips the leading '+' before parsing.
        seen.insert(std::stoi(r.Earned->Value.substr(1)));
        EXPECT_EQ(r.Earned->Value[0], '+');
    }
    EXPECT_EQ(*seen.begin(), 10);
    EXPECT_EQ(*seen.rbegin(), 19);
    EXPECT_EQ(seen.size(), 10u);

    scene->Clear();
    // An empty range, where the minimum equals the maximum, yields that value although the maximum
    // is otherwise excluded.
    auto same = makeReward(*scene, 7, 7, 0);
    Frame();
    EXPECT_EQ(same.Earned->Value, "+7");
}

TEST_F(ScreensTest, CoinsCountUpAndArePaidOnlyAtTheEnd) {
    // Granted before the handler is added, so the announcements hold the payout alone.
    GamePrefs::IncreaseCoins(100);
    auto r = makeReward(*scene, 30, 30, 2, 0.25f);
    std::vector<int> announced;
    auto handle = GamePrefs::OnCoinsRefresgEvent.Add([&](int c) { announced.push_back(c); });
    Frame();
    EXPECT_EQ(r.Earned->Value, "+30");
    EXPECT_EQ(r.Current->Value, "100");
    // Together with the frame above this makes 15 frames, exactly the 0.25 s delay.
    Frames(14);  // the delay
    EXPECT_EQ(r.Current->Value, "100");
    std::vector<int> shown;
    int frames = 0;
    // The stored balance is the end signal, since it changes once at the payout. The limit of 200
    // frames stops a count that does not finish.
    while (GamePrefs::GetCoins() == 100 && frames < 200) {
        Frame();
        ++frames;
        shown.push_back(std::stoi(r.Current->Value));
    }
    GamePrefs::OnCoinsRefresgEvent.Remove(handle);
    EXPECT_NEAR(frames / 60.0f, 0.5f, 0.05f) << "about half a second at AnimSpeed 2";
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.back(), 130);
    // The loop ends in the frame that pays, so a single 130 proves that the text did not reach the
    // total in an earlier frame.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 130), 1) << "130 is reached when the coins are paid";
    EXPECT_EQ(GamePrefs::GetCoins(), 130);
    EXPECT_EQ(announced, std::vector<int>{130});
    EXPECT_EQ(r.Coins->RunningRoutineCount(), 0);
}

TEST_F(ScreensTest, AnimSpeedZeroNeverPays) {
    GamePrefs::IncreaseCoins(100);
    auto r = makeReward(*scene, 30, 30, 0);
    Frames(600);
    EXPECT_EQ(r.Current->Value, "100");
    EXPECT_EQ(GamePrefs::GetCoins(), 100);
    // After 10 s the routine is still waiting. Speed 0 stalls the count instead of ending it.
    EXPECT_EQ(r.Coins->RunningRoutineCount(), 1);
}

TEST_F(ScreensTest, RestartDuringTheCountUpPaysNothing) {
    auto r = makeReward(*scene, 30, 30, 1);
    // A third of a second into a count of about one second. Clearing the scene must end the
    // routine together with its object, before the payout at its end.
    Frames(20);
    EXPECT_EQ(r.Coins->RunningRoutineCount(), 1);
    scene->Clear();
    Frames(100);
    EXPECT_EQ(GamePrefs::GetCoins(), 0);
}

TEST_F(ScreensTest, CountedCoinsRoundHalvesToEven) {
    struct Case {
        int earned;
        float progress;
        int shown;
    };
    // Half of 5 gives 102.5 and rounds down to 102, while half of 7 gives 103.5 and rounds up to
    // 104. Progress is clamped to 0 to 1, so -0.2 shows 100 and 1.7 shows 130.
    const Case cases[] = {{30, 0.5f, 115},  {5, 0.5f, 102},  {7, 0.5f, 104},
                          {30, -0.2f, 100}, {30, 1.7f, 130}, {30, 0.01f, 100}};
    for (auto c : cases) EXPECT_EQ(Manetki::CountedCoins(100, c.earned, c.progress), c.shown) << c.earned;
}

struct Bar {
    FinishPlace* Place;
    GameObject* Target;
    ui::Image* Fill;
};

Bar makeBar(engine::Scene& s) {
    auto* barObject = s.CreateObject("Bar");
    Bar b;
    b.Fill = barObject->AddComponent<ui::Image>();
    // A value other than zero, so that the emptying by FillBar at its start can be seen.
    b.Fill->FillAmount = 0.7f;
    barObject->AddComponent<FillBar>()->img = b.Fill;
    b.Target = s.CreateObject("Finish");
    // The crowd stays at the origin, which makes the start distance 100 and lets fills be read as
    // percentages.
    b.Target->transform()->SetPosition({100, 0, 0});
    auto* mover = s.CreateObject("Crowd");
    b.Place = mover->AddComponent<FinishPlace>();
    b.Place->RefTransform = b.Target;
    return b;
}

// One physics step at a time: 0.02 s frames.
constexpr float kPhysics = 0.02f;

TEST_F(ScreensTest, ProgressBarFillsTowardsTheReference) {
    struct Case {
        float distance;  // left to the reference, of a start distance of 100
        float fill;
        bool full;
    };
    // The fill is the absolute value of 1 - distance / 100: 50 gives 0.5, and so does 150, behind
    // the start. Close to the end it snaps to full: 3.1 gives 0.969 and stays, but 2.9 would give
    // 0.971 and becomes 1. At 198 the value 0.98 snaps as well.
    const Case cases[] = {{50, 0.5f, false},  {3.1f, 0.969f, false}, {2.9f, 1.0f, true},
                          {150, 0.5f, false}, {198, 1.0f, true},     {100, 0.0f, false}};
    for (auto c : cases) {
        SCOPED_TRACE(c.distance);
        scene->Clear();
        auto b = makeBar(*scene);
        Frame(kPhysics);  // FillBar starts and empties the bar
        EXPECT_FLOAT_EQ(b.Fill->FillAmount, 0);
        Frame(kPhysics);  // the first physics step measures
        EXPECT_FLOAT_EQ(b.Place->StartDistance, 100);
        EXPECT_FLOAT_EQ(b.Fill->FillAmount, 0) << "the measuring step leaves the bar";
        // A distance of 150 puts the crowd at x = -50, on the far side of its start.
        b.Place->transform()->SetPosition({100 - c.distance, 0, 0});
        Frame(kPhysics);
        EXPECT_NEAR(b.Fill->FillAmount, c.fill, 1e-4f);
        b.Place->transform()->SetPosition({50, 0, 0});  // half way back
        Frame(kPhysics);
        EXPECT_NEAR(b.Fill->FillAmount, c.full ? 1.0f : 0.5f, 1e-4f) << "a full bar is left alone for good";
    }
}

TEST_F(ScreensTest, ProgressWithoutAStartedBarOrFromTheReferenceItself) {
    auto* target = Make("Finish");
    auto* place = Spawn<FinishPlace>("Crowd");
    place->RefTransform = target;
    Frames(3, kPhysics);  // no FillBar: nothing to write, nothing breaks

    scene->Clear();
    auto b = makeBar(*scene);
    // Moved before the first measuring step, so the start distance is 0. The bar must then read
    // full and not take a value from a division by zero.
    b.Place->transform()->SetPosition({100, 0, 0});  // on the reference from the start
    Frames(3, kPhysics);
    EXPECT_FLOAT_EQ(b.Fill->FillAmount, 1.0f);
}

TEST_F(ScreensTest, RestartButtonReloadsTheFirstScene) {
    std::vector<std::string> loads;
    // Replaces the loader with one that records the name and reports success, so no content is
    // needed.
    scene->SceneLoader = [&](Scene&, const std::string& name) {
        loads.push_back(name);
        return true;
    };
    auto* o = Make("Restart");
    auto* button = o->AddComponent<ui::Button>();
    o->AddComponent<RestartButton>();
    // Gives the components a frame to start before the click. The load is likewise checked one
    // frame after it.
    Frame();
    EXPECT_TRUE(button->Click());
    Frame();
    EXPECT_EQ(loads, std::vector<std::string>{"main"});
}

}  // namespace
