// The first scene from content: it starts on the stored level, switches
// screens on a tap, reports start and finish, advances on a win and restarts.
#include "analytics/FacebookInit.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/SceneCamera.h"
#include "engine/ui/Widgets.h"
#include "flow/CoinFlight.h"
#include "flow/LevelGoal.h"
#include "flow/LevelManager.h"
#include "flow/Manetki.h"
#include "tests/flow/FlowFixture.h"

using namespace engine;

namespace {

class MainSceneTest : public flowtest::FlowFixture {
protected:
    // Installing the loader on the scene lets scene->LoadScene("main") work by name, which the
    // second pass of the HUD test relies on. LoadMain uses a loader of its own, so that a failed
    // load can show its error text.
    MainSceneTest() { ContentLoader::InstallSceneLoader(*scene); }

    void LoadMain() {
        ContentLoader loader(*scene);
        auto r = loader.LoadScene("main");
        ASSERT_TRUE(r) << r.Error();
        Frame();
    }
    // The expectation prints the id before a caller dereferences the result, so a null here is
    // named in the log.
    GameObject* Find(const char* id) {
        GameObject* o = scene->FindById(id);
        EXPECT_TRUE(o) << id;
        return o;
    }
    bool Shown(const char* id) { return Find(id)->ActiveInHierarchy(); }
    std::string TextOf(const char* id) { return Find(id)->GetComponent<ui::Text>()->Value; }
    // Runs frames until the level's board reports itself loaded.
    void UntilLoaded() {
        // The first statistics event serves as the sign that the level is loaded, so Stats.Events
        // must be empty on entry. Leftover events would end the wait without running a frame. The
        // limit of 600 frames is 10 s at 60 frames per second.
        for (int i = 0; i < 600 && Stats.Events.empty(); ++i) Frame();
        ASSERT_FALSE(Stats.Events.empty()) << "the level never reported loaded";
    }
    // Press and release get a frame each, so that input code polled once per frame sees both
    // states. Coordinates are screen pixels with y growing upwards: 1280 - 200 lies near the top.
    void Tap(Vec2 p) {
        Input::SetPointer(true, p);
        Frame();
        Input::SetPointer(false, p);
        Frame();
    }
};

TEST_F(MainSceneTest, PlaysTheStoredLevelFromTapToWinAndRestart) {
    // The stored level counts from zero. A stored 2 reads "level 3" on screen, while the start
    // event below carries 4.
    GamePrefs::SetCurrentLevel(2);
    LoadMain();
    EXPECT_EQ(scene->FindObjectsOfType<LevelManager>().size(), 1u);
    ASSERT_TRUE(scene->FindById("level")) << "the level template was instantiated";
    EXPECT_TRUE(Shown("start"));
    EXPECT_FALSE(Shown("play"));
    EXPECT_EQ(TextOf("start_level"), "level 3");
    EXPECT_EQ(AppEvents.InitCount, 1);
    EXPECT_EQ(AppEvents.ActivateCount, 1);

    UntilLoaded();
    // The comparison is ordered: the statistics record has to come before the app event.
    ASSERT_EQ(EventNames(), (std::vector<std::string>{"statistics:level_start", "app_events:Level_Started"}));
    EXPECT_EQ(IntParam(Stats.Events[0], "level"), 4);

    Tap({360, 1280 - 200});  // in the top band: nothing
    EXPECT_TRUE(Shown("start"));
    Tap({360, 500});
    EXPECT_FALSE(Shown("start"));
    EXPECT_TRUE(Shown("play"));
    EXPECT_FALSE(Shown("tutor")) << "the hint is for the first level only";
    EXPECT_EQ(TextOf("play_level"), "level 3");

    // Win is called directly instead of playing the level. The stored level moves from 2 to 3 at
    // once, before the win screen has had its delay.
    GameManager::Instance->Win();
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 3);
    RunFor(1.6f);
    EXPECT_TRUE(Shown("win"));
    EXPECT_FALSE(Shown("play"));
    RunFor(1.5f);  // the reward counts up and pays
    int coins = GamePrefs::GetCoins();
    // No coins were held before, so the balance equals the reward, and the total and the "+N" text
    // can both be checked against it.
    EXPECT_GE(coins, 10);
    EXPECT_LT(coins, 30);
    EXPECT_EQ(TextOf("reward_total"), std::to_string(coins));
    EXPECT_EQ(TextOf("reward_earned"), "+" + std::to_string(coins));

    // Next, through the finger: the button sits in the middle of the win screen.
    Tap({360, 640 - 200});
    // Tap ends with the release frame. A further frame gives the scene load it asked for time to
    // happen.
    Frame();
    Ref<GameObject> level = scene->FindById("level");
    ASSERT_TRUE(level) << "the first scene is loaded again";
    EXPECT_TRUE(Shown("start"));
    EXPECT_EQ(TextOf("start_level"), "level 4");
    EXPECT_EQ(AppEvents.InitCount, 1) << "the app-events service starts once per run";
    // The reload activates the service a second time without initialising it again, and a single
    // FacebookInit object remains.
    EXPECT_EQ(AppEvents.ActivateCount, 2);
    EXPECT_EQ(scene->FindObjectsOfType<FacebookInit>().size(), 1u);
    EXPECT_EQ(scene->FindObjectsOfType<GameManager>().size(), 1u);
    // The records of the first level must go before waiting again. Otherwise UntilLoaded would
    // return at once and Events[0] would still hold 4 instead of 5.
    Journal.clear();
    Stats.Events.clear();
    UntilLoaded();
    EXPECT_EQ(IntParam(Stats.Events[0], "level"), 5);
}

// No level is stored here, so play starts at 0, which is also the level that shows the tutorial
// hint.
TEST_F(MainSceneTest, LossShowsRetryAndKeepsTheLevel) {
    LoadMain();
    UntilLoaded();
    EXPECT_EQ(TextOf("start_level"), "level 1");
    Tap({360, 500});
    EXPECT_TRUE(Shown("tutor"));
    GameManager::Instance->Lose();
    RunFor(1.1f);
    EXPECT_TRUE(Shown("lose"));
    // Loading wrote two records, one per service, and the loss adds two more. Index 2 is therefore
    // the first record of the finish, and its second parameter holds the result.
    EXPECT_EQ(Journal.size(), 4u);
    EXPECT_EQ(std::get<std::string>(Journal[2].Params[1].Value), "lose");
    Tap({360, 640 - 120});  // Retry
    Frame();
    // A loss leaves the stored level at 0, so Retry loads the same level again.
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 0);
    EXPECT_TRUE(Shown("start"));
    EXPECT_FALSE(Shown("lose"));
}

TEST_F(MainSceneTest, HudButtonsWorkByFinger) {
    LoadMain();
    Tap({360, 500});
    ASSERT_TRUE(Shown("play"));
    auto* vibration = Find("vibration")->GetComponent<ui::Image>();
    EXPECT_EQ(vibration->Sprite, "ui/vibration_on");
    // The tap position comes from the rectangle as laid out, so moving the button in the content
    // does not break the test.
    ui::ScreenRect r = ui::RectTransform::RectOf(Find("vibration"));
    Tap(r.Center());
    EXPECT_FALSE(GamePrefs::GetVibrate());
    EXPECT_EQ(vibration->Sprite, "ui/vibration_off");

    // A Ref turns false once its object is destroyed, which is how the reload is detected below. A
    // raw pointer could not show that.
    Ref<GameObject> oldLevel = scene->FindById("level");
    Tap(ui::RectTransform::RectOf(Find("restart")).Center());
    Frame();
    EXPECT_FALSE(oldLevel) << "restart reloads the first scene";
    EXPECT_TRUE(scene->FindById("level"));
    EXPECT_FALSE(GamePrefs::GetVibrate()) << "the setting is kept";
}

// The progress bar ends at the level's goal: a flag, or the boss on a boss
// level. The finger of the start prompt moves. On the win screen the coins fly
// from the "+N" to the count while it counts up, never in the way of Next.
TEST_F(MainSceneTest, TheHudShowsTheGoalThePromptMovesAndCoinsFlyToTheCount) {
    struct Case {
        int level;
        bool boss;
    };
    // The order matters. Level 0 loads into an empty scene and level 4 replaces it while it is
    // being played. The boss level is then still running after the loop, and it is the one that is
    // won.
    for (Case c : {Case{0, false}, Case{4, true}}) {
        SCOPED_TRACE(c.level);
        GamePrefs::SetCurrentLevel(c.level);
        if (c.level == 0) {
            LoadMain();
        } else {
            scene->LoadScene("main");
            Frame();
            Frame();
        }
        // Looked up again on each pass, because the reload destroys the previous finger.
        GameObject* finger = Find("start_drag_finger");
        Vec2 before = finger->GetComponent<ui::RectTransform>()->Offset;
        RunFor(1.0f);
        EXPECT_NE(finger->GetComponent<ui::RectTransform>()->Offset, before) << "the finger drags";
        EXPECT_GT(finger->GetComponent<ui::Image>()->ImageColor.a, 0.9f);
        // It drags just above the player's crowd, never over it, nor over the prompt's text.
        ASSERT_TRUE(LevelGoal::Instance && LevelGoal::Instance->Player);
        ui::ScreenRect screen = ui::RectTransform::Screen();
        // The player's world position is projected to the same pixel space as RectOf, so both can
        // be compared directly over the 150 frames, about 2.5 s.
        Vec3 crowd = SceneCamera::Main()->WorldToViewPoint(LevelGoal::Instance->Player->transform()->Position(),
                                                           screen.Width, screen.Height);
        ui::ScreenRect hint = ui::RectTransform::RectOf(Find("start_hint"));
        for (int i = 0; i < 150; ++i) {
            Frame();
            ui::ScreenRect r = ui::RectTransform::RectOf(finger);
            EXPECT_GT(r.Y, crowd.y) << "frame " << i;
            EXPECT_LT(std::fabs(r.Center().x - crowd.x), 260) << "frame " << i;
            // Y is a rectangle's lower edge, so this asks for the finger's bottom to be above the
            // top of the hint.
            EXPECT_GT(r.Y, hint.Y + hint.Height) << "frame " << i;
        }
        UntilLoaded();
        Tap({360, 500});
        ASSERT_TRUE(Shown("play"));
        EXPECT_EQ(Shown("progress_goal_boss"), c.boss);
        EXPECT_EQ(Shown("progress_goal_flag"), !c.boss);
        // The runner rides the fill's front.
        Find("progress_fill")->GetComponent<ui::Image>()->FillAmount = 0.4f;
        Frame();
        // Compared with the fill as it stands after the frame, not with 0.4, since the level's own
        // progress may rewrite it meanwhile.
        EXPECT_NEAR(Find("progress_runner")->GetComponent<ui::RectTransform>()->AnchorMin.x,
                    Find("progress_fill")->GetComponent<ui::Image>()->FillAmount, 1e-6f);
        // Emptied for the next pass, whose UntilLoaded would otherwise stop at this level's
        // events.
        Stats.Events.clear();
        Journal.clear();
    }

    GameManager::Instance->Win();
    RunFor(1.5f);
    ASSERT_TRUE(Shown("win"));
    auto* flight = Find("reward_flight")->GetComponent<CoinFlight>();
    ASSERT_TRUE(flight);
    ui::Canvas* canvas = scene->FindObjectOfType<ui::Canvas>();
    int framesWithCoins = 0, coinsWhileCounting = 0;
    std::string finalText;
    for (int i = 0; i < 90; ++i) {
        Frame();
        int flying = 0;
        // The coin objects stay in the list after landing and are merely deactivated, so active
        // ones are those in flight.
        for (auto& coin : flight->Coins) flying += coin->gameObject()->ActiveInHierarchy() ? 1 : 0;
        framesWithCoins += flying > 0;
        // The card slides in at first: the button is wherever it is drawn now.
        GameObject* hit = canvas->HitTest(ui::RectTransform::RectOf(Find("next")).Center());
        // The topmost hit must be the button or a direct child such as its label. A coin that
        // caught the pointer would be returned instead and fail here.
        EXPECT_TRUE(hit == Find("next") || (hit && hit->Parent() == Find("next"))) << "frame " << i;
        // A total other than "0" with a stored balance of 0 means that the count has begun but the
        // reward is not yet paid.
        if (flying > 0 && TextOf("reward_total") != "0" && GamePrefs::GetCoins() == 0) ++coinsWhileCounting;
    }
    EXPECT_GT(framesWithCoins, 10);
    EXPECT_GT(coinsWhileCounting, 0) << "coins land while the count rises";
    EXPECT_EQ(flight->Landed(), int(flight->Coins.size()));
    for (auto& coin : flight->Coins) EXPECT_FALSE(coin->gameObject()->ActiveInHierarchy()) << "all landed";
    EXPECT_GT(GamePrefs::GetCoins(), 0);
}

}  // namespace
