// The screens of the first scene that take over the pointer besides the skins:
// the shop's upgrade tab and the panels of coming back (welcome back, the
// daily reward, a milestone skin), driven by the finger. While one shows, a
// press or a drag over it digs nothing and starts nothing, and game time
// stands still; once it is gone a tap starts the level as before.
#include "board/MeshCreator.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "engine/content/ContentLoader.h"
#include "engine/input/Input.h"
#include "engine/platform/ScopedCurrent.h"
#include "engine/platform/WallClock.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "flow/ComeBack.h"
#include "flow/ComeBackPanels.h"
#include "flow/EconomyTable.h"
#include "flow/PlayerSkins.h"
#include "flow/SkinShop.h"
#include "flow/UpgradeShop.h"
#include "tests/flow/FlowFixture.h"

using namespace engine;
using Kind = Upgrades::Kind;

namespace {

constexpr int64_t kHour = 3600;
const int64_t kMorning = DaysFromCivil(2027, 1, 5) * 86400 + 9 * kHour;

class ComeBackSceneTest : public flowtest::FlowFixture {
protected:
    ComeBackSceneTest() {
        ContentLoader::InstallSceneLoader(*scene);
        ComeBack::Reset();
    }
    ~ComeBackSceneTest() override { ComeBack::Reset(); }

    void LoadMain() {
        ContentLoader loader(*scene);
        auto r = loader.LoadScene("main");
        ASSERT_TRUE(r) << r.Error();
        Frame();
        shop = scene->FindById("shop")->GetComponent<SkinShop>();
        upgrades = scene->FindById("shop_upgrades")->GetComponent<UpgradeShop>();
        panels = scene->FindById("comeback")->GetComponent<ComeBackPanels>();
    }
    GameObject* Find(const char* id) { return scene->FindById(id); }
    bool Shown(const char* id) { return Find(id)->ActiveInHierarchy(); }
    Vec2 CenterOf(const GameObject* o) { return ui::RectTransform::RectOf(o).Center(); }
    void Tap(Vec2 p) {
        Input::SetPointer(true, p);
        Frame();
        Input::SetPointer(false, p);
        Frame();
    }
    void TapButton(ui::Button* b) {
        ASSERT_TRUE(b);
        Tap(CenterOf(b->gameObject()));
    }
    int Dug() {
        int dug = 0;
        if (auto* board = TestCreateMultipleNodeRenderer::Instance.Get())
            for (auto& cell : board->Meshes) dug += cell && cell->Drowed ? 1 : 0;
        return dug;
    }
    // Presses, drags and taps all over the screen, the board too; then checks
    // that nothing was dug, the level did not start and game time stood still.
    void ScribbleChangesNothing() {
        const int dug = Dug();
        const float gameTime = Time::GameTime();
        Input::SetPointer(true, {360, 300});
        for (int i = 0; i < 10; ++i) Frame();
        for (float x = 120; x <= 600; x += 40) {
            Input::SetPointer(true, {x, 420});
            Frame();
        }
        Input::SetPointer(false, {600, 420});
        Frame();
        Tap({360, 520});
        Tap({60, 80});
        EXPECT_TRUE(Shown("start")) << "no tap started the level";
        EXPECT_FALSE(Shown("play"));
        EXPECT_EQ(Dug(), dug) << "nothing was dug";
        EXPECT_EQ(Time::GameTime(), gameTime) << "game time stood still";
        EXPECT_TRUE(Input::PointerOwnedByUi());
    }
    void TapStartsTheLevel() {
        EXPECT_FALSE(Input::PointerOwnedByUi());
        EXPECT_EQ(Time::TimeScale(), 1.f);
        Tap({360, 500});
        EXPECT_FALSE(Shown("start"));
        EXPECT_TRUE(Shown("play"));
    }

    SkinShop* shop = nullptr;
    UpgradeShop* upgrades = nullptr;
    ComeBackPanels* panels = nullptr;
    FixedWallClock Clock{kMorning, 0};
    ScopedCurrent<WallClock> ClockScope{&Clock};
};

TEST_F(ComeBackSceneTest, TheUpgradeTabBuysWithinTheCapsAndOwnsThePointer) {
    GamePrefs::SetFurthestLevel(24);  // Power up to 2, before the milestone skin of level 25
    LoadMain();
    const EconomyNumbers& e = EconomyTable::Current();
    const int p1 = e.NextPowerPrice(0), p2 = e.NextPowerPrice(1), o1 = e.NextOfflinePrice(0),
              o2 = e.NextOfflinePrice(1);
    // Enough for two Power levels and one of Offline earnings, one coin short of the second.
    const int coins = p1 + p2 + o1 + o2 - 1;
    EXPECT_FALSE(upgrades->DotShown()) << "nothing to buy without coins";
    GamePrefs::IncreaseCoins(coins);
    EXPECT_TRUE(upgrades->DotShown()) << "the shop's button says something can be bought";
    Tap(CenterOf(Find("shop_button")));
    ASSERT_TRUE(shop->IsOpen());
    GameObject* tab = Find("shop_upgrades")->FindChild("Tabs");
    ASSERT_TRUE(tab && tab->ActiveInHierarchy());
    Tap(CenterOf(tab->FindChild("UpgradesTab")));
    ASSERT_TRUE(upgrades->UpgradesShown());
    EXPECT_FALSE(Shown("shop_pages")) << "the skins give way to the upgrades";
    ScribbleChangesNothing();

    struct Step {
        Kind kind;
        int power, offline, coins;
        const char* button;  // what the button reads after the tap
    };
    for (const Step& s : {Step{Kind::Power, 1, 0, coins - p1, nullptr},
                          Step{Kind::Power, 2, 0, coins - p1 - p2, "Level 30"},  // the cap: one per ten won
                          Step{Kind::Power, 2, 0, coins - p1 - p2, "Level 30"},  // refused: nothing taken
                          Step{Kind::Offline, 2, 1, coins - p1 - p2 - o1, nullptr}}) {
        TapButton(upgrades->BuyButton(s.kind));
        EXPECT_EQ(GamePrefs::GetCurentPowerUpgrade(), s.power);
        EXPECT_EQ(GamePrefs::GetOfflineEarnings(), s.offline);
        EXPECT_EQ(GamePrefs::GetCoins(), s.coins);
        if (s.button) {
            EXPECT_EQ(upgrades->CardTexts(s.kind)[3], s.button);
        }
    }
    EXPECT_EQ(upgrades->CardTexts(Kind::Power)[0], "Level 2 / 10");
    EXPECT_EQ(upgrades->CardTexts(Kind::Power)[2], "Win level 30 to unlock the next one");
    // Too few coins: refused, and the card says how many are missing.
    const int left = GamePrefs::GetCoins(), price = o2;
    ASSERT_EQ(left, price - 1);
    TapButton(upgrades->BuyButton(Kind::Offline));
    EXPECT_EQ(GamePrefs::GetOfflineEarnings(), 1);
    EXPECT_EQ(GamePrefs::GetCoins(), left);
    EXPECT_EQ(upgrades->CardTexts(Kind::Offline)[2], "Need " + std::to_string(price - left) + " more coins");

    Tap(CenterOf(Find("shop_close")));
    EXPECT_FALSE(shop->IsOpen());
    EXPECT_FALSE(upgrades->UpgradesShown());
    EXPECT_FALSE(Find("shop_upgrades")->FindChild("Tabs")->ActiveInHierarchy());
    TapStartsTheLevel();
    EXPECT_EQ(Upgrades::PowerInPlay(), 0) << "tests play at Power 0 whatever was bought";
}

// Five hours away at Offline earnings 2, a level won before and yesterday's
// daily reward claimed: the welcome back, then the daily reward on day 2.
TEST_F(ComeBackSceneTest, WelcomeBackThenTheDailyRewardOwnThePointerUntilClosed) {
    GamePrefs::IncreseOfflineEarnings();
    GamePrefs::IncreseOfflineEarnings();
    GamePrefs::SetFurthestLevel(3);
    GamePrefs::SetLastSeenUtc(kMorning - 5 * kHour);
    GamePrefs::SetDailyDay(int(DaysFromCivil(2027, 1, 4)));
    GamePrefs::SetDailyStreak(1);
    LoadMain();
    const EconomyNumbers& e = EconomyTable::Current();
    ComeBack::Arrive();
    Frame();
    ASSERT_EQ(panels->Showing(), ComeBackPanels::Panel::Welcome);
    const int earned = 5 * e.OfflineRate(2);
    EXPECT_EQ(GamePrefs::GetCoins(), earned) << "paid on arrival";
    const auto texts = panels->Texts();
    ASSERT_GE(texts.size(), 5u);
    EXPECT_EQ(texts[0], "Welcome back!");
    EXPECT_EQ(texts[1], "You were away 5 h");
    EXPECT_EQ(texts[3], "+" + std::to_string(earned));
    ScribbleChangesNothing();
    EXPECT_EQ(panels->Showing(), ComeBackPanels::Panel::Welcome) << "a tap beside the button leaves it up";

    TapButton(panels->MainButton());
    Frame();
    ASSERT_EQ(panels->Showing(), ComeBackPanels::Panel::Daily);
    EXPECT_EQ(panels->Texts()[1], "Day 2 of 7");
    ScribbleChangesNothing();
    TapButton(panels->MainButton());
    EXPECT_EQ(GamePrefs::GetCoins(), earned + e.DailyReward(2));
    EXPECT_EQ(GamePrefs::GetDailyStreak(), 2);
    EXPECT_EQ(GamePrefs::GetDailyDay(), int(DaysFromCivil(2027, 1, 5)));
    Frame();
    EXPECT_EQ(panels->Showing(), ComeBackPanels::Panel::None);
    TapStartsTheLevel();
}

TEST_F(ComeBackSceneTest, AMilestoneSkinIsShownGivenAndWornAndTheShopSaysWhichLevelGivesTheOthers) {
    LoadMain();
    EconomyTable* table = EconomyTable::Instance.Get();
    ASSERT_TRUE(table);
    table->MilestoneLevels = {5, 40};
    table->MilestoneSkins = {3, 4};
    GamePrefs::SetFurthestLevel(7);
    ComeBack::GrantMilestones();
    Frame();
    ASSERT_EQ(panels->Showing(), ComeBackPanels::Panel::Gift);
    const auto texts = panels->Texts();
    EXPECT_EQ(texts[0], "New skin!");
    EXPECT_EQ(texts[1], std::string(PlayerSkins::All()[3].Name));
    EXPECT_EQ(texts[2], "Yours for reaching level 5");
    ScribbleChangesNothing();
    TapButton(panels->MainButton());
    EXPECT_TRUE(GamePrefs::IsSkinBayed(3));
    EXPECT_EQ(PlayerSkins::Worn(), 3);
    EXPECT_EQ(GamePrefs::GetLvlGetedSkin(), 5);
    Frame();
    EXPECT_EQ(panels->Showing(), ComeBackPanels::Panel::None);

    Tap(CenterOf(Find("shop_button")));
    ASSERT_TRUE(shop->IsOpen());
    GameObject* card = shop->Card(4);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->FindChild("Missing")->GetComponent<ui::Text>()->Value, "reach level 40");
    EXPECT_EQ(PlayerSkins::Select(4), PlayerSkins::Outcome::NotSold);
}

}  // namespace
