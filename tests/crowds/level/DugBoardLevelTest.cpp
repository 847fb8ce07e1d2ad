// Whole levels on a dug board, built from content: the board and its loader,
// the navigation surface rebuilt every frame, crowds placed from the character
// templates, counters, the level flow. Channels are dug through the board as
// the brush digs them. One board cell is one world unit.
#include <functional>
#include <sstream>

#include "board/TestCreateMultipleNodeRenderer.h"
#include "crowds/BaseCellController.h"
#include "crowds/BossController.h"
#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "digging/BoardSaverSeter.h"
#include "engine/content/ContentLoader.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSurface.h"
#include "engine/render/FigureRenderer.h"
#include "prefs/GamePrefs.h"
#include "tests/flow/FlowFixture.h"

using namespace engine;
using CellStatus = CharacterCell::CurentStatus;

namespace {

// One pit of a level and who stands in it. Count is read two ways: for a crowd it is the number of
// clones, while a boss pit always gets a single clone and Count becomes its Health, so {"boss",
// "Enemy", 3, 22, 5, true} is one boss with 5 Health. The player's pit must have the id "base",
// because the level text and LoadLevel look it up by that name.
struct Pit {
    std::string Id;    // cell id; its crowd is "<Id>_crowd"
    std::string Type;  // "Player", "Collectable", "Enemy"
    int X0, Y0;        // 7 x 7 cells from here
    int Count;         // characters, or the boss's Health
    bool Boss = false;
};

// A test lists its pits, LoadLevel turns them into content text, loads it and cuts the pits into
// the board, and then Dig opens channels while the frames run. Outcomes are read from the cells,
// the saved level number and the journal of reported events. A test that loads several levels must
// clear the scene, Journal and Cells between them.
class DugBoardLevelTest : public flowtest::FlowFixture {
protected:
    // Cells along one side of the board. It must equal AmountOnRow in LevelText, since LoadLevel
    // computes cell indices as x * N + y.
    static constexpr int N = 32;

    // Boss is tested before Type, so a boss pit gets the boss template although its cell is still
    // of type Enemy. A type that matches none of the names falls through to the plain enemy
    // character.
    static std::string Template(const Pit& p) {
        if (p.Boss) return "boss";
        if (p.Type == "Player") return "character_player";
        if (p.Type == "Collectable") return "character_collectable";
        return "character";
    }
    // Half of the 7 cells is 3.5, so a pit from 3 covers 3 to 10 in world units and has its centre
    // at 6.5. The cell's point and its crowd both use this position.
    static std::string Centre(const Pit& p) {
        std::ostringstream s;
        s << "[" << p.X0 + 3.5 << ",0," << p.Y0 + 3.5 << "]";
        return s.str();
    }

    // The level as content text: flow objects, board, loader, surface, cells, crowds, counters.
    static std::string LevelText(const std::vector<Pit>& pits) {
        std::ostringstream s;
        s << R"({"objects":[
 {"id":"game","components":[{"type":"TimerManager"},{"type":"GameManager"}]},
 {"id":"ui","components":[{"type":"UIManager","StartUI":"start","MainUI":"main","WinUI":"win","LoseUI":"lose"}],
  "children":[{"id":"start"},{"id":"main","active":false},{"id":"win","active":false},{"id":"lose","active":false}]},
 {"id":"board","template":"board_64","rotation":[90,0,0],"scale":[1,1,-0.4],"components":[
   {"type":"TestCreateMultipleNodeRenderer","AmountOnRow":32}]},
 {"id":"loader","components":[{"type":"BoardSaverSeter","Nodes":"board"}]},
 {"id":"nav","components":[{"type":"NavSurface","Sources":["board"],"IncludeChildren":true,
   "CellSize":0.256,"CellHeight":0.128,"AgentRadius":0.32,"AgentHeight":1.024,"AgentMaxClimb":0.256,
   "PlacementRadius":1.92}]},
 {"id":"runtime","components":[{"type":"TestUpdateRuntime","surface":"nav"}]},
 {"id":"controllers","components":[{"type":"FightController"},
   {"type":"BaseCellController","BaseCell":"base","AnotherCells":[)";
        bool first = true;
        // Lists the cells other than the player's, in the order of pits. The comma operator keeps
        // both actions under the if, so a skipped player pit does not use up the "no comma yet"
        // state.
        for (auto& p : pits)
            if (p.Type != "Player") s << (first ? "" : ",") << '"' << p.Id << '"', first = false;
        s << "]}]}";
        for (auto& p : pits) {
            s << ",\n {\"id\":\"" << p.Id << "\",\"components\":[{\"type\":\"CharacterCell\",\"CellType\":\"" << p.Type
              << "\",\"BossCell\":" << (p.Boss ? "true" : "false") << ",\"CellPosition\":\"" << p.Id
              << "_point\",\"CurentCharacters\":[\"" << p.Id << "_crowd/*\"]}],\"children\":[{\"id\":\"" << p.Id
              << "_point\",\"position\":" << Centre(p) << "}]}";
            s << ",\n {\"id\":\"" << p.Id << "_crowd\",\"template\":\"" << Template(p)
              << "\",\"count\":" << (p.Boss ? 1 : p.Count)
              << ",\"arrange\":{\"disc\":{\"spacing\":0.9}},\"position\":" << Centre(p)
              << ",\"components\":[{\"type\":\"NavAgent\",\"Radius\":0.15,\"Height\":1,\"Speed\":4,\"Acceleration\":30,"
                 "\"StoppingDistance\":0.5}"
              << ",{\"type\":\"FigureRenderer\",\"Height\":1}";
            if (p.Boss) s << ",{\"type\":\"BossController\",\"Health\":" << p.Count << "}";
            s << "]}";
            s << ",\n {\"id\":\"" << p.Id << "_counter\",\"template\":\""
              << (p.Boss ? "counter_boss" : "counter_character") << "\",\"components\":[{\"type\":\""
              << (p.Boss ? "CounterHpBoss\",\"boss\":\"" + p.Id + "_crowd/0\""
                         : "CounterCellOneCharacter\",\"cell\":\"" + p.Id + "\"")
              << "}]}";
        }
        s << "]}";
        return s.str();
    }

    TestCreateMultipleNodeRenderer* Board = nullptr;
    BoardSaverSeter* Loader = nullptr;
    // Cells of the loaded level by pit id. The pointers are raw, so they are of no use after
    // scene->Clear(), and looking up an unknown id with [] adds a null entry.
    std::map<std::string, CharacterCell*> Cells;

    // Loads the level with its pits pre-cut (as the level's board data would) and lets it load.
    void LoadLevel(const std::vector<Pit>& pits) {
        ContentLoader content(*scene);
        auto r = content.LoadSceneText(LevelText(pits), "level.json");
        ASSERT_TRUE(r) << r.Error();
        Board = scene->FindById("board")->GetComponent<TestCreateMultipleNodeRenderer>();
        Loader = scene->FindById("loader")->GetComponent<BoardSaverSeter>();
        auto data = std::make_shared<BoardData>();
        for (auto& p : pits) {
            Cells[p.Id] = scene->FindById(p.Id)->GetComponent<CharacterCell>();
            // Cell (3, 3) becomes index 3 * 32 + 3 = 99, and the last cell of that pit, (9, 9),
            // becomes 297.
            for (int x = p.X0; x < p.X0 + 7; ++x)
                for (int y = p.Y0; y < p.Y0 + 7; ++y) data->DataList.emplace_back(x * N + y, true, false);
        }
        Loader->Data = data;
        // Agents come switched off from their templates, so an enabled agent on the first base
        // character shows that the level has finished loading. The base crowd therefore needs at
        // least one character. A failed ASSERT here leaves only this helper, which is why callers
        // check HasFatalFailure().
        ASSERT_TRUE(RunUntil(
            [&] {
                auto* first = Cells["base"]->CurentCharacters[0].Get();
                return first && first->Agent && first->Agent->Enabled;
            },
            5))
            << "the level never reported loaded";
    }
    // Digs the cells of a rectangle (inclusive) through the board, as the brush does.
    void Dig(int x0, int y0, int x1, int y1) {
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y) Board->SetDrowed(x, y);
    }
    template <class F>
    bool RunUntil(F&& done, float seconds) {
        // Counts frames at 60 a second, so 20 seconds is at most 1200 frames. The condition is
        // tested once more after the loop, so one met by the very last frame still counts, and it
        // must be harmless to evaluate repeatedly.
        for (int i = 0; i < int(seconds * 60) && !done(); ++i) Frame();
        return done();
    }
    // True after a loss as well as a win; Result() tells them apart.
    bool Over() const { return !GameManager::Instance->GamIsPlaing; }
    // The result of the statistics service's finish report.
    std::string Result() const {
        // Takes the first string parameter of the earliest finish report that has one, or an empty
        // string when nothing was reported.
        for (auto& e : Journal)
            if (e.Name == "level_finish")
                for (auto& p : e.Params)
                    if (auto* v = std::get_if<std::string>(&p.Value)) return *v;
        return "";
    }
    int FinishReports() const {
        int n = 0;
        for (auto& e : Journal) n += e.Name == "level_finish";
        return n;
    }
};

// Characters cancel out one for one, and against a boss each costs one Health: 20 against 13
// leaves 7. A draw is a loss, as 4 vs 4 and 13 vs boss 13 show. For a boss, enemyLeft means
// remaining Health.
TEST_F(DugBoardLevelTest, FightsAcrossADugChannel) {
    struct Case {
        const char* name;
        int base, enemy;
        bool boss;
        const char* result;
        int baseLeft, enemyLeft;
    };
    const Case cases[] = {
        {"5 vs 3", 5, 3, false, "win", 2, 0},          {"3 vs 5", 3, 5, false, "lose", 0, 2},
        {"4 vs 4", 4, 4, false, "lose", 0, 0},         {"20 vs boss 13", 20, 13, true, "win", 7, 0},
        {"13 vs boss 13", 13, 13, true, "lose", 0, 0}, {"12 vs boss 13", 12, 13, true, "lose", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->Clear();
        Journal.clear();
        Cells.clear();
        GamePrefs::SetCurrentLevel(0);
        LoadLevel({{"base", "Player", 3, 3, c.base}, {"enemy", "Enemy", 22, 3, c.enemy, c.boss}});
        if (HasFatalFailure()) return;
        CharacterCell* base = Cells["base"];
        CharacterCell* enemy = Cells["enemy"];
        Frames(30);
        EXPECT_EQ(base->curentStatus, CellStatus::Free) << "no channel yet";
        // The pits cover columns 3 to 9 and 22 to 28, so columns 10 to 21 close the gap exactly.
        Dig(10, 5, 21, 7);
        ASSERT_TRUE(RunUntil([&] { return Over(); }, 30));
        // The extra half second lets a repeated finish report show up in the count below.
        RunFor(0.5f);
        EXPECT_EQ(Result(), c.result);
        EXPECT_EQ(FinishReports(), 1);
        EXPECT_EQ(base->CharacterCount(), c.baseLeft);
        if (c.boss) {
            // A beaten boss may no longer be in the scene, so a missing object counts as 0 Health.
            Ref<GameObject> bossObject(scene->FindById("enemy_crowd/0"));
            auto* boss = bossObject ? bossObject->GetComponent<BossController>() : nullptr;
            EXPECT_EQ(boss ? boss->Health : 0, c.enemyLeft);
        } else {
            EXPECT_EQ(enemy->CharacterCount(), c.enemyLeft);
        }
        EXPECT_EQ(GamePrefs::GetCurrentLevel(), std::string(c.result) == "win" ? 1 : 0);
        EXPECT_EQ(scene->FindById(std::string(c.result) == "win" ? "win" : "lose")->ActiveSelf(), true);
        EXPECT_EQ(scene->FindById("base_counter"), nullptr) << "counters go when play stops";
        EXPECT_FALSE(BaseCellController::Instance->IsAlive);
    }
}

// The same four pits are played in two orders. Collecting first gives 6 + 8 = 14, then 14 - 7 = 7
// after the enemy and 7 - 5 = 2 after the boss. Going straight to the enemy pits 6 against 7 and
// loses.
TEST_F(DugBoardLevelTest, WonInTheRightOrderLostByFightingTheBiggerEnemyFirst) {
    const std::vector<Pit> pits = {{"base", "Player", 3, 3, 6},
                                   {"food", "Collectable", 22, 3, 8},
                                   {"enemy", "Enemy", 22, 22, 7},
                                   {"boss", "Enemy", 3, 22, 5, true}};
    for (bool rightOrder : {true, false}) {
        SCOPED_TRACE(rightOrder ? "collect, enemy, boss" : "enemy first");
        scene->Clear();
        Journal.clear();
        Cells.clear();
        GamePrefs::SetCurrentLevel(0);
        LoadLevel(pits);
        if (HasFatalFailure()) return;
        CharacterCell* base = Cells["base"];
        if (rightOrder) {
            Dig(10, 5, 21, 7);  // to the collectable crowd
            ASSERT_TRUE(RunUntil([&] { return base->CharacterCount() == 14; }, 20));
            EXPECT_EQ(Cells["food"]->curentStatus, CellStatus::Empty);
            // Each channel is dug only after the previous cell is emptied, so the digging alone
            // fixes the order of the fights.
            Dig(24, 10, 26, 21);  // on to the enemy
            ASSERT_TRUE(RunUntil([&] { return Cells["enemy"]->curentStatus == CellStatus::Empty; }, 30));
            EXPECT_EQ(base->CharacterCount(), 7);
            EXPECT_FALSE(Over()) << "the boss is still there";
            Dig(10, 24, 21, 26);  // and to the boss
            ASSERT_TRUE(RunUntil([&] { return Over(); }, 30));
            EXPECT_EQ(Result(), "win");
            EXPECT_EQ(base->CharacterCount(), 2);
            EXPECT_EQ(GamePrefs::GetCurrentLevel(), 1);
        } else {
            // Sixteen overlapping 3 x 3 squares, each one step further along the diagonal. The
            // first covers 7 to 9, inside the base pit, and the last 22 to 24, inside the enemy
            // pit. Neither the food nor the boss pit is touched, so the food cell must stay Free.
            for (int k = -3; k <= 12; ++k) Dig(10 + k, 10 + k, 12 + k, 12 + k);  // a diagonal to the enemy
            ASSERT_TRUE(RunUntil([&] { return Over(); }, 30));
            EXPECT_EQ(Result(), "lose");
            EXPECT_EQ(base->curentStatus, CellStatus::Empty);
            EXPECT_EQ(Cells["food"]->curentStatus, CellStatus::Free);
            EXPECT_EQ(GamePrefs::GetCurrentLevel(), 0);
        }
        EXPECT_EQ(FinishReports(), 1);
    }
}

}  // namespace
