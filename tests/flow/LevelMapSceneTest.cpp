// The level map of the first scene, driven by the finger: it lists what the
// store says (won levels with their stars, the next level, locked ones), owns
// the pointer and stops the clock while open, scrolls by drag and flick, and
// replays a won level on a tap.
#include <cmath>

#include "board/MeshCreator.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "engine/content/ContentLoader.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "flow/LevelMap.h"
#include "flow/LevelReplay.h"
#include "flow/ScreenHold.h"
#include "tests/flow/FlowFixture.h"

using namespace engine;

namespace {

class LevelMapSceneTest : public flowtest::FlowFixture {
protected:
    LevelMapSceneTest() { ContentLoader::InstallSceneLoader(*scene); }

    // The fixture store: levels 0..13 won, some with stars, level 14 next.
    void FixtureStore() {
        GamePrefs::SetFurthestLevel(14);
        GamePrefs::SetCurrentLevel(14);
        for (auto [level, stars] : {std::pair{0, 3}, {1, 1}, {2, 2}, {9, 3}, {10, 1}, {13, 2}})
            GamePrefs::SetStars(level, stars);
    }
    void LoadMain() {
        ContentLoader loader(*scene);
        auto r = loader.LoadScene("main");
        ASSERT_TRUE(r) << r.Error();
        Frame();
        map = scene->FindById("map")->GetComponent<LevelMap>();
        ASSERT_NE(map, nullptr);
    }
    GameObject* Find(const char* id) { return scene->FindById(id); }
    bool Shown(const char* id) { return Find(id)->ActiveInHierarchy(); }
    Vec2 CenterOf(GameObject* o) { return ui::RectTransform::RectOf(o).Center(); }
    void Tap(Vec2 p) {
        Input::SetPointer(true, p);
        Frame();
        Input::SetPointer(false, p);
        Frame();
    }
    void OpenMap() {
        Tap(CenterOf(Find("map_button")));
        ASSERT_TRUE(map->IsOpen());
    }
    // A steady drag over the map: the finger moves dy pixels up the screen in
    // `steps` frames, then rests `rest` frames before it lets go.
    void Drag(float dy, int steps, int rest) {
        Vec2 p{360, 400};
        Input::SetPointer(true, p);
        Frame();
        for (int i = 1; i <= steps; ++i) {
            Input::SetPointer(true, p + Vec2{0, dy * float(i) / float(steps)});
            Frame();
        }
        for (int i = 0; i < rest; ++i) Frame();
        Input::SetPointer(false, p + Vec2{0, dy});
        Frame();
    }
    bool OnScreen(GameObject* o) {
        Vec2 c = CenterOf(o);
        return o->ActiveInHierarchy() && c.y > 0 && c.y < float(Input::ScreenHeight()) - 150;
    }
    int Dug() {
        int dug = 0;
        if (auto* board = TestCreateMultipleNodeRenderer::Instance.Get())
            for (auto& cell : board->Meshes) dug += cell && cell->Drowed ? 1 : 0;
        return dug;
    }
    static int EarnedStars(GameObject* node) {
        int n = 0;
        for (const auto& star : node->Children())
            if (auto* img = star->GetComponent<ui::Image>(); img && star->Name == "Star" && star->ActiveSelf())
                n += img->Sprite == "ui/star" ? 1 : 0;
        return n;
    }

    LevelMap* map = nullptr;
};

TEST_F(LevelMapSceneTest, ListsWhatTheStoreSays) {
    FixtureStore();
    LoadMain();
    OpenMap();
    EXPECT_EQ(map->LevelCount(), 100) << "ten worlds at least";
    auto nodes = LevelMap::Nodes(map->LevelCount());
    ASSERT_EQ(nodes.size(), 100u);
    struct Case {
        int level;
        LevelMap::NodeState state;
        int stars;
    };
    using S = LevelMap::NodeState;
    for (Case c : {Case{0, S::Won, 3}, Case{1, S::Won, 1}, Case{2, S::Won, 2}, Case{3, S::Won, 0}, Case{9, S::Won, 3},
                   Case{13, S::Won, 2}, Case{14, S::Next, 0}, Case{15, S::Locked, 0}, Case{20, S::Locked, 0},
                   Case{99, S::Locked, 0}}) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(nodes[size_t(c.level)].State, c.state);
        EXPECT_EQ(nodes[size_t(c.level)].Stars, c.stars);
        GameObject* node = map->NodeObject(c.level);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(EarnedStars(node), c.stars) << "the stars drawn under the node";
        EXPECT_EQ(node->FindChild("Lock")->ActiveSelf(), c.state == S::Locked);
        EXPECT_EQ(node->FindChild("Number")->ActiveSelf(), c.state != S::Locked);
    }
    EXPECT_TRUE(OnScreen(map->NodeObject(14))) << "opens on the next level";
    EXPECT_EQ(Find("map_stars_text")->GetComponent<ui::Text>()->Value, "12") << "every level's best stars";
    EXPECT_EQ(map->WorldName(0), "Green Meadow");
    EXPECT_EQ(map->WorldName(1), "Autumn Hills");
    for (int w = 2; w < 10; ++w) EXPECT_FALSE(map->WorldName(w).empty()) << "world " << w + 1 << " has a name";
    EXPECT_NE(map->WorldName(2), map->WorldName(3));
    EXPECT_NE(map->BannerObject(9), nullptr);
}

TEST_F(LevelMapSceneTest, ThePlayerFurtherOnSeesWholeWorldsPastTheNextLevel) {
    for (auto [furthest, count] : {std::pair{0, 100}, {98, 110}, {100, 120}, {254, 270}}) {
        SCOPED_TRACE(furthest);
        GamePrefs::SetFurthestLevel(furthest);
        GamePrefs::SetCurrentLevel(furthest);
        LevelMap m;
        EXPECT_EQ(m.LevelCount(), count);
    }
}

TEST_F(LevelMapSceneTest, OwnsThePointerAndStopsTheClock) {
    FixtureStore();
    LoadMain();
    OpenMap();
    EXPECT_TRUE(Shown("map"));
    EXPECT_TRUE(Input::PointerOwnedByUi());
    EXPECT_TRUE(ScreenHold::Holds(map));
    EXPECT_EQ(Time::TimeScale(), 0.f);
    float gameTime = Time::GameTime();
    int dug = Dug();

    // Taps on the ground, on a locked level and on the next one's neighbours,
    // and a drag: none of them starts play or digs.
    Tap({100, 500});
    Tap(CenterOf(map->NodeObject(16)));
    Drag(300, 10, 5);
    Drag(-300, 10, 5);
    EXPECT_TRUE(map->IsOpen()) << "a locked level only shakes";
    EXPECT_TRUE(Shown("start"));
    EXPECT_FALSE(Shown("play"));
    EXPECT_EQ(Dug(), dug);
    EXPECT_EQ(Time::GameTime(), gameTime);
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 14);
    Time::SetTimeScale(1);  // the app-events service shows the game again
    Frame();
    EXPECT_EQ(Time::TimeScale(), 0.f) << "still standing while the map is open";

    Tap(CenterOf(Find("map_close")));
    EXPECT_FALSE(map->IsOpen());
    EXPECT_FALSE(Shown("map"));
    EXPECT_FALSE(Input::PointerOwnedByUi());
    EXPECT_EQ(Time::TimeScale(), 1.f);
    EXPECT_TRUE(Shown("start")) << "closing returns to the start screen";
    Tap({360, 500});
    EXPECT_TRUE(Shown("play")) << "the next tap plays";
}

TEST_F(LevelMapSceneTest, TheNextLevelGoesBackToItsStartScreen) {
    FixtureStore();
    LoadMain();
    OpenMap();
    Tap(CenterOf(map->NodeObject(14)));
    EXPECT_FALSE(map->IsOpen());
    EXPECT_TRUE(Shown("start"));
    EXPECT_FALSE(Shown("play"));
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 14);
}

TEST_F(LevelMapSceneTest, DragsAndFlicksScrollWithinTheMap) {
    FixtureStore();
    LoadMain();
    OpenMap();
    float start = map->Scroll();
    ASSERT_GT(start, 300.f);
    float scale = ui::RectTransform::ScaleOf(map->gameObject());

    Drag(200, 20, 10);  // slowly up, resting before letting go: no flick
    EXPECT_NEAR(map->Scroll(), start - 200 / scale, 1.f) << "the map follows the finger";
    float rested = map->Scroll();
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(map->Scroll(), rested);

    Drag(-240, 6, 0);  // a quick push down the screen, let go moving
    float released = map->Scroll();
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_GT(map->Scroll(), released + 100) << "a flick carries on";
    float coasted = map->Scroll();
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_NEAR(map->Scroll(), coasted, 40.f) << "and comes to rest";

    for (int i = 0; i < 12; ++i) Drag(900, 3, 0);
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_EQ(map->Scroll(), 0.f) << "no further than the first level";
    EXPECT_TRUE(OnScreen(map->NodeObject(0)));
    for (int i = 0; i < 30; ++i) Drag(-1100, 3, 0);
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_EQ(map->Scroll(), map->MaxScroll()) << "no further than the last";
    EXPECT_TRUE(OnScreen(map->NodeObject(99)));
    EXPECT_FALSE(map->NodeObject(0)->ActiveInHierarchy()) << "worlds far out of view are off";
}

TEST_F(LevelMapSceneTest, TappingAWonLevelReplaysIt) {
    FixtureStore();
    LoadMain();
    OpenMap();
    Drag(2 * 150, 10, 12);  // a few levels down the path
    GameObject* node = map->NodeObject(11);
    ASSERT_TRUE(OnScreen(node));
    Tap(CenterOf(node));
    Frame();  // the first scene loads again, with the replayed level
    EXPECT_FALSE(Input::PointerOwnedByUi());
    EXPECT_EQ(Time::TimeScale(), 1.f);
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 11);
    EXPECT_TRUE(LevelReplay::IsReplay());
    EXPECT_EQ(GamePrefs::GetFurthestLevel(), 14);
    GameObject* title = Find("start_level");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetComponent<ui::Text>()->Value, "level 12");
    EXPECT_FALSE(Find("map")->ActiveSelf());
    auto* game = GameManager::Instance.Get();
    ASSERT_NE(game, nullptr);
    game->Lose();
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 14);
}

}  // namespace
