// The skin shop of the first scene, driven by the finger: it opens from the
// start screen's top band, owns the pointer and stops the clock while open,
// buys and chooses skins, and pages its cards with the page scroller.
#include <cmath>

#include "board/MeshCreator.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "crowds/CharacterVisual.h"
#include "crowds/CharactersController.h"
#include "engine/audio/Audio.h"
#include "engine/content/ContentLoader.h"
#include "engine/input/Input.h"
#include "engine/render/FigureRenderer.h"
#include "engine/render/Image.h"
#include "engine/render/SceneRenderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "flow/EconomyTable.h"
#include "flow/PlayerSkins.h"
#include "flow/ScroolHelper.h"
#include "flow/SkinShop.h"
#include "tests/flow/FlowFixture.h"
#include "tests/support/GpuRequired.h"

using namespace engine;

namespace {

class ShopSceneTest : public flowtest::FlowFixture {
protected:
    ShopSceneTest() { ContentLoader::InstallSceneLoader(*scene); }

    void LoadMain() {
        ContentLoader loader(*scene);
        auto r = loader.LoadScene("main");
        ASSERT_TRUE(r) << r.Error();
        Frame();
        shop = scene->FindById("shop")->GetComponent<SkinShop>();
        pager = scene->FindById("shop_pages")->GetComponent<UI::ScroolHelper>();
        pageHandle = pager->PageChanged.Add([this](int p) { PageEvents.push_back(p); });
    }
    ~ShopSceneTest() override {
        if (pager) pager->PageChanged.Remove(pageHandle);
    }
    GameObject* Find(const char* id) { return scene->FindById(id); }
    bool Shown(const char* id) { return Find(id)->ActiveInHierarchy(); }
    Vec2 CenterOf(GameObject* o) { return ui::RectTransform::RectOf(o).Center(); }
    Vec2 CenterOf(const char* id) { return CenterOf(Find(id)); }
    void Tap(Vec2 p) {
        Input::SetPointer(true, p);
        Frame();
        Input::SetPointer(false, p);
        Frame();
    }
    // Taps the price button of a skin's card (its page must be showing).
    void TapCard(int skin) { Tap(CenterOf(shop->Card(skin)->FindChild("Price"))); }
    void OpenShop() {
        Tap(CenterOf("shop_button"));
        ASSERT_TRUE(shop->IsOpen());
    }
    // A drag from x0 to x1 at the height of the pages in `steps` frames, released
    // where the last movement ended unless `release` says otherwise.
    void Drag(float x0, float x1, int steps, float release = NAN) {
        float y = 640;
        Input::SetPointer(true, {x0, y});
        Frame();
        for (int i = 1; i <= steps; ++i) {
            Input::SetPointer(true, {x0 + (x1 - x0) * float(i) / float(steps), y});
            Frame();
        }
        Input::SetPointer(false, {std::isnan(release) ? x1 : release, y});
        Frame();
    }
    void Settle() {
        for (int i = 0; i < 120; ++i) Frame();
    }
    float BarValue() { return Find("shop_bar")->GetComponent<ui::Scrollbar>()->Value; }
    bool Interactable(const char* id) { return Find(id)->GetComponent<ui::Button>()->Interactable; }
    int Dug() {
        int dug = 0;
        if (auto* board = TestCreateMultipleNodeRenderer::Instance.Get())
            for (auto& cell : board->Meshes) dug += cell && cell->Drowed ? 1 : 0;
        return dug;
    }

    SkinShop* shop = nullptr;
    UI::ScroolHelper* pager = nullptr;
    std::vector<int> PageEvents;
    EventList<int>::Handle pageHandle = 0;
};

TEST_F(ShopSceneTest, OpensFromTheTopBandOwnsThePointerAndStopsTheClock) {
    LoadMain();
    for (int i = 0; i < 30; ++i) Frame();
    ui::ScreenRect button = ui::RectTransform::RectOf(Find("shop_button"));
    EXPECT_LT(float(Input::ScreenHeight()) - button.Y, 300.f) << "the whole button lies in the top band";
    OpenShop();
    EXPECT_TRUE(Shown("shop"));
    EXPECT_TRUE(Shown("start")) << "opening the shop is not the tap that starts play";
    EXPECT_TRUE(Input::PointerOwnedByUi());
    EXPECT_EQ(Time::TimeScale(), 0.f);
    float gameTime = Time::GameTime();
    int dug = Dug();

    // Presses and drags over the shop, far below the band: neither play nor digging.
    Input::SetPointer(true, {360, 300});
    for (int i = 0; i < 10; ++i) Frame();
    Input::SetPointer(true, {200, 420});
    Frame();
    Input::SetPointer(false, {200, 420});
    Frame();
    EXPECT_TRUE(Shown("start"));
    EXPECT_FALSE(Shown("play"));
    EXPECT_EQ(Dug(), dug);
    EXPECT_EQ(Time::GameTime(), gameTime) << "game time stands still";
    Time::SetTimeScale(1);  // the app-events service shows the game again
    Frame();
    EXPECT_EQ(Time::TimeScale(), 0.f) << "still standing while the shop is open";

    Tap(CenterOf("shop_close"));
    EXPECT_FALSE(shop->IsOpen());
    EXPECT_FALSE(Shown("shop"));
    EXPECT_FALSE(Input::PointerOwnedByUi());
    EXPECT_EQ(Time::TimeScale(), 1.f);
    EXPECT_TRUE(Shown("start")) << "the level still waits for its first tap";
    Frame();
    EXPECT_GT(Time::GameTime(), gameTime);
    Tap({360, 500});
    EXPECT_FALSE(Shown("start"));
    EXPECT_TRUE(Shown("play"));
}

TEST_F(ShopSceneTest, ASceneGoneWithTheShopOpenGivesThePointerAndTheClockBack) {
    LoadMain();
    OpenShop();
    pager->PageChanged.Remove(pageHandle);
    pager = nullptr;
    scene->Clear();  // as a reload of the first scene does
    EXPECT_FALSE(Input::PointerOwnedByUi());
    EXPECT_EQ(Time::TimeScale(), 1.f);
}

TEST_F(ShopSceneTest, TapsBuyWhatTheCoinsAllowAndChooseWhatIsOwned) {
    GamePrefs::IncreaseCoins(120);
    LoadMain();
    OpenShop();
    auto label = [&](int skin) { return shop->Card(skin)->FindChild("Price")->FindChild("Label")->GetComponent<ui::Text>()->Value; };
    auto missing = [&](int skin) { return shop->Card(skin)->FindChild("Missing")->GetComponent<ui::Text>()->Value; };
    auto* coins = Find("shop_coins_text")->GetComponent<ui::Text>();
    EXPECT_EQ(coins->Value, "120");
    EXPECT_EQ(label(0), "IN USE");
    // The prices are the main scene's economy table.
    const int price1 = PlayerSkins::Price(1), price3 = PlayerSkins::Price(3);
    ASSERT_LE(price1, 120);
    ASSERT_GT(price3, 120);
    EXPECT_EQ(label(1), std::to_string(price1));
    EXPECT_EQ(missing(1), "");
    EXPECT_EQ(missing(3), "need " + std::to_string(price3 - 120) + " more") << price3 << " for 120 coins";
    // A skin a milestone gives is not for sale: its card names the level.
    const EconomyNumbers& economy = EconomyTable::Current();
    ASSERT_FALSE(economy.MilestoneSkins.empty());
    const int gift = economy.MilestoneSkins[0], giftLevel = economy.MilestoneLevels[0];
    EXPECT_EQ(label(gift), "LV " + std::to_string(giftLevel));
    EXPECT_EQ(missing(gift), "reach level " + std::to_string(giftLevel));

    // Hears every sound while it lives (also when an assertion ends the test early).
    struct Sounds : std::vector<std::string> {
        Sounds() {
            audio::SetObserver([this](std::string_view name, float) { emplace_back(name); });
        }
        ~Sounds() { audio::SetObserver(nullptr); }
    } sounds;
    auto sparks = [&](int skin) {
        int n = 0;
        for (auto& ch : shop->Card(skin)->Children()) n += ch->Name == "Spark";
        return n;
    };
    TapCard(1);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "buy"), 1);
    EXPECT_GT(sparks(1), 0) << "a pop over the card";
    for (int i = 0; i < 70; ++i) Frame();  // the pop runs on real time: the clock stands still
    EXPECT_EQ(sparks(1), 0);
    EXPECT_EQ(GamePrefs::GetCoins(), 120 - price1);
    EXPECT_TRUE(GamePrefs::IsSkinBayed(1));
    EXPECT_EQ(GamePrefs::GetCurentSkin(), 1);
    EXPECT_EQ(coins->Value, std::to_string(120 - price1)) << "the count follows the coin event";
    EXPECT_EQ(label(1), "IN USE");
    EXPECT_EQ(label(0), "USE");
    const int left = 120 - price1, price2 = PlayerSkins::Price(2);
    ASSERT_GT(price2, left);
    ASSERT_LE(price2, left + 100);
    EXPECT_EQ(missing(2), "need " + std::to_string(price2 - left) + " more");

    TapCard(2);  // too few coins: nothing changes
    EXPECT_EQ(GamePrefs::GetCoins(), left);
    EXPECT_FALSE(GamePrefs::IsSkinBayed(2));
    EXPECT_EQ(GamePrefs::GetCurentSkin(), 1);

    TapCard(0);  // owned: chosen with one tap, for nothing
    EXPECT_EQ(GamePrefs::GetCurentSkin(), 0);
    EXPECT_EQ(GamePrefs::GetCoins(), left);
    GamePrefs::IncreaseCoins(100);  // coins earned elsewhere show at once
    EXPECT_EQ(coins->Value, std::to_string(left + 100));
    EXPECT_EQ(Find("start_coins_text")->GetComponent<ui::Text>()->Value, std::to_string(left + 100))
        << "and on the start screen";
    EXPECT_EQ(missing(2), "");
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "buy"), 1) << "choosing and refusals sound no purchase";
}

TEST_F(ShopSceneTest, PagesMoveWithSlowDragsFlicksAndButtons) {
    LoadMain();
    OpenShop();
    ASSERT_EQ(shop->PageCount(), 3);
    EXPECT_FALSE(Interactable("shop_back"));
    EXPECT_TRUE(Interactable("shop_next"));

    // Slow drags: the last movement is small, so the release snaps to the nearest page.
    Drag(600, 300, 60);  // less than half a page (360 px): back to page 0
    Settle();
    EXPECT_EQ(pager->curentPage, 0);
    EXPECT_FLOAT_EQ(BarValue(), 0);
    EXPECT_TRUE(PageEvents.empty());
    Drag(620, 200, 80);  // past half a page: snaps to page 1
    Settle();
    EXPECT_EQ(pager->curentPage, 1);
    EXPECT_FLOAT_EQ(BarValue(), 0.5f);
    EXPECT_EQ(PageEvents, std::vector<int>{1});
    EXPECT_EQ(shop->ShownPage(), 1);
    EXPECT_TRUE(Interactable("shop_back")) << "a snap off the first page wakes the back arrow";
    EXPECT_TRUE(Interactable("shop_next"));

    // A flick: the finger is still moving fast when it lets go.
    PageEvents.clear();
    Drag(500, 440, 3, 380);
    Settle();
    EXPECT_EQ(pager->curentPage, 2);
    EXPECT_FLOAT_EQ(BarValue(), 1);
    EXPECT_EQ(PageEvents, std::vector<int>{2});
    EXPECT_FALSE(Interactable("shop_next")) << "the last page";
    EXPECT_TRUE(Interactable("shop_back"));

    // Buttons: not interactable at the ends, one page per tap otherwise.
    PageEvents.clear();
    Tap(CenterOf("shop_next"));
    Settle();
    EXPECT_EQ(pager->curentPage, 2);
    Tap(CenterOf("shop_back"));
    Settle();
    Tap(CenterOf("shop_back"));
    Settle();
    EXPECT_EQ(pager->curentPage, 0);
    EXPECT_FALSE(Interactable("shop_back"));
    EXPECT_TRUE(Interactable("shop_next"));
    Tap(CenterOf("shop_back"));
    Settle();
    EXPECT_EQ(pager->curentPage, 0);
    Tap(CenterOf("shop_next"));
    Settle();
    EXPECT_EQ(pager->curentPage, 1);
    EXPECT_EQ(PageEvents, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(shop->ShownPage(), 1);

    // A flick to the right goes back; on the first page it only updates the buttons.
    PageEvents.clear();
    Drag(300, 360, 3, 420);
    Settle();
    EXPECT_EQ(pager->curentPage, 0);
    Drag(300, 360, 3, 420);
    Settle();
    EXPECT_EQ(pager->curentPage, 0);
    EXPECT_FALSE(Interactable("shop_back"));
    EXPECT_EQ(PageEvents, std::vector<int>{0});
}

// The arrows and the dots always show the page the cards are on or moving to:
// after snaps (which the scroller leaves the arrows alone for), as soon as an
// arrow is tapped (not when the cards settle), and when the shop opens again.
TEST_F(ShopSceneTest, ArrowsAndDotsFollowEveryWayOfPaging) {
    LoadMain();
    OpenShop();
    ASSERT_EQ(shop->PageCount(), 3);
    auto expectPage = [&](int page, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(shop->ShownPage(), page);
        EXPECT_EQ(Interactable("shop_back"), page > 0);
        EXPECT_EQ(Interactable("shop_next"), page < 2);
    };
    expectPage(0, "opened");
    // Slow drags snap: to page 1, then to the last page, then back to the first.
    struct Snap {
        float From, To;
        int Page;
        const char* When;
    } snaps[] = {{620, 200, 1, "a snap to page 1"}, {620, 200, 2, "a snap to the last page"},
                 {100, 560, 1, "a snap back to page 1"}, {100, 560, 0, "a snap back to the first page"}};
    for (const Snap& s : snaps) {
        Drag(s.From, s.To, 80);
        Settle();
        ASSERT_EQ(pager->curentPage, s.Page) << s.When;
        expectPage(s.Page, s.When);
    }
    // An arrow tap moves the dots with the cards' first step.
    Input::SetPointer(true, CenterOf("shop_next"));
    Frame();
    Input::SetPointer(false, CenterOf("shop_next"));
    Frame();
    EXPECT_EQ(pager->curentPage, 0) << "the cards are still sliding";
    EXPECT_GT(BarValue(), 0.f);
    EXPECT_LT(BarValue(), 0.5f);
    expectPage(1, "next tapped, before the cards settle");
    Settle();
    expectPage(1, "next tapped, settled");
    Tap(CenterOf("shop_next"));
    expectPage(2, "next tapped to the last page");
    Settle();
    Tap(CenterOf("shop_back"));
    EXPECT_EQ(pager->curentPage, 2);
    expectPage(1, "back tapped, before the cards settle");
    Settle();
    // A flick to the last page; back by an arrow, a snap to the last page again,
    // and the shop closed and opened again there.
    Drag(500, 440, 3, 380);
    Settle();
    ASSERT_EQ(pager->curentPage, 2);
    expectPage(2, "a flick to the last page");
    Tap(CenterOf("shop_back"));
    Settle();
    Drag(620, 200, 80);
    Settle();
    ASSERT_EQ(pager->curentPage, 2);
    Tap(CenterOf("shop_close"));
    ASSERT_FALSE(shop->IsOpen());
    OpenShop();
    expectPage(2, "reopened on the last page");
    Tap(CenterOf("shop_next"));
    Settle();
    EXPECT_EQ(pager->curentPage, 2) << "next is dead on the last page";
}

TEST_F(ShopSceneTest, ASkinBoughtOnTheSecondPageIsWornAtOnceAndInTheNextLevel) {
    GamePrefs::IncreaseCoins(500);
    LoadMain();
    OpenShop();
    Drag(500, 440, 3, 380);  // flick to page 2
    Settle();
    ASSERT_EQ(pager->curentPage, 1);
    TapCard(5);
    EXPECT_EQ(GamePrefs::GetCurentSkin(), 5);
    EXPECT_EQ(GamePrefs::GetCoins(), 500 - PlayerSkins::Price(5));
    Tap(CenterOf("shop_close"));

    const PlayerSkin& skin = PlayerSkins::All()[5];
    auto check = [&] {
        int players = 0, others = 0;
        for (CharacterVisual* v : scene->FindObjectsOfType<CharacterVisual>()) {
            FigureRenderer* f = v->renderer.Get();
            ASSERT_TRUE(f);
            if (v->WearsPlayerSkin) {
                ++players;
                EXPECT_EQ(f->Color, skin.Body);
                EXPECT_EQ(f->Accessory, skin.Accessory);
            } else {
                ++others;
                EXPECT_NE(f->Color, skin.Body);
                EXPECT_EQ(f->Accessory, 0) << "enemies and neutral crowds never wear a skin";
            }
        }
        EXPECT_GT(players, 0);
        EXPECT_GT(others, 0);
    };
    {
        SCOPED_TRACE("the crowd waiting on the board");
        check();
    }
    // The next level, loaded as the game does after a restart.
    scene->Clear();
    LoadMain();
    for (int i = 0; i < 5; ++i) Frame();
    SCOPED_TRACE("the next level");
    check();
}

TEST_F(ShopSceneTest, TheSecondPageShowsItsSkinsAndTheIndicator) {
    LoadMain();
    OpenShop();
    Tap(CenterOf("shop_next"));  // the first touch of the pages: the clock stood still since opening
    Settle();
    ASSERT_EQ(pager->curentPage, 1);
    EXPECT_TRUE(Interactable("shop_next")) << "the middle page";
    EXPECT_TRUE(Interactable("shop_back"));
    std::string path = testing::TempDir() + "shop_page2.png";
    auto shot = SceneRenderer::Screenshot(*scene, 720, 1280, path);
    if (!shot) BURROW_NO_GPU(shot.Error());
    auto img = Image::Load(path);
    ASSERT_TRUE(img) << img.Error();
    auto at = [&](Vec2 p) { return img.Value().At(int(p.x), 1280 - 1 - int(p.y)); };
    auto near = [](Color a, Color b, float tolerance) {
        return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < tolerance;
    };
    // One dot per page, the second one filled: white at its centre, the others hollow.
    auto& dots = Find("shop_dots")->Children();
    ASSERT_EQ(dots.size(), 3u);
    for (int d = 0; d < 3; ++d) {
        Color c = at(CenterOf(dots[size_t(d)].get()));
        EXPECT_EQ(near(c, Color::White(), 0.1f), d == 1) << "dot " << d;
    }
    // The cards of skins 4..7 stand on screen, each with its figure in its colours.
    for (int skin = 4; skin < 8; ++skin) {
        GameObject* card = shop->Card(skin);
        ui::ScreenRect r = ui::RectTransform::RectOf(card);
        EXPECT_GE(r.X, 0) << skin;
        EXPECT_LE(r.X + r.Width, 720) << skin;
        ui::ScreenRect fig = ui::RectTransform::RectOf(card->FindChild("Figure"));
        Color body = PlayerSkins::All()[size_t(skin)].Body;
        int close = 0;
        for (int y = int(fig.Y); y < int(fig.Y + fig.Height); y += 2)
            for (int x = int(fig.X); x < int(fig.X + fig.Width); x += 2) close += near(at({float(x), float(y)}), body, 0.3f);
        EXPECT_GT(close, 40) << "skin " << skin << " shows its body colour";
    }
}

}  // namespace
