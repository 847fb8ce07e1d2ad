// The bundled level templates as content, without playing them: each one is
// complete, its crowds stand in their own pre-cut pits, nothing the player must
// reach later is connected from the start, it can be won by taking things in a
// sensible order, and its camera shows the whole board below the HUD.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/TestCreateMultipleNodeRenderer.h"
#include "board/TestUpdateRuntime.h"
#include "crowds/BaseCellController.h"
#include "crowds/BossController.h"
#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "crowds/CounterCellOneCharacter.h"
#include "crowds/CounterHpBoss.h"
#include "crowds/CounterPersi.h"
#include "crowds/FightController.h"
#include "digging/BoardData.h"
#include "digging/BoardSaverSeter.h"
#include "digging/DrowPatchController.h"
#include "engine/anim/Animator.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Layers.h"
#include "engine/nav/NavSurface.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/SceneCamera.h"
#include "engine/ui/Badge.h"
#include "engine/ui/Widgets.h"
#include "flow/LevelGoal.h"
#include "flow/LevelManager.h"
#include "flow/SkinBadge.h"
#include "tests/flow/FlowFixture.h"

#include <nlohmann/json.hpp>

using namespace engine;

namespace {

constexpr int kBaseLevels = 10;  // the ten that teach the base rules
constexpr int kShipped = 100;    // at least: ten worlds of ten
// Cells along one side of a board. A record's position is x * kN + y, so the arrays and the
// decoding below hold only for boards of this size, which the first test checks for each level.
constexpr int kN = 64;

// The main scene's level list as written, without loading the scene: names
// like "levels/level07", in play order.
const std::vector<std::string>& ShippedLevels() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        std::ifstream in(ContentLoader::DefaultContentRoot() + "/scenes/main.json");
        nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
        std::vector<const nlohmann::json*> stack{&scene};
        while (!stack.empty()) {
            const nlohmann::json* j = stack.back();
            stack.pop_back();
            if (j->is_object() && j->value("type", "") == "LevelManager" && j->contains("Levels"))
                for (auto& ref : j->at("Levels")) out.push_back(ref.get<std::string>().substr(1));
            if (j->is_structured())
                for (auto& child : *j) stack.push_back(&child);
        }
        return out;
    }();
    return names;
}

std::string LevelName(int i) { return ShippedLevels().at(size_t(i)); }
int Levels() { return int(ShippedLevels().size()); }

// Searches from one level's root and not the whole scene, since the tests load all levels into the
// same scene and would otherwise mix their parts. The pointers are borrowed from the scene.
template <class T>
std::vector<T*> All(GameObject* root) {
    std::vector<T*> out;
    root->GetComponentsInChildren(out);
    return out;
}

class LevelContentTest : public flowtest::FlowFixture {
protected:
    GameObject* Load(int i) {
        ContentLoader loader(*scene);
        auto r = loader.LoadTemplate(LevelName(i));
        // A fatal assertion cannot be used in a function that returns a value, so a failed load is
        // reported here and returned as null. Callers must assert the result before using it.
        EXPECT_TRUE(r) << r.Error();
        return r ? r.Value() : nullptr;
    }

    // Board cell under a world point: cell (x, y) is centred on world (x, 0, y).
    static GridPoint CellOf(Vec3 p) { return {int(std::lround(p.x)), int(std::lround(p.z))}; }
};

// The cut-out state of one level's board, filled from its data records. Cell (x, y) is stored at x
// * kN + y, so (2, 5) is at 133.
struct Board {
    std::vector<uint8_t> Dug = std::vector<uint8_t>(kN * kN, 0);
    std::vector<uint8_t> Blocked = std::vector<uint8_t>(kN * kN, 0);
    // Points off the board count as not dug, so a crowd placed outside it fails the pit check
    // instead of reading past the array.
    bool IsDug(GridPoint p) const { return p.x >= 0 && p.y >= 0 && p.x < kN && p.y < kN && Dug[p.x * kN + p.y]; }

    // Connected dug areas (eight-neighbour, as the brush's channels join), by cell.
    std::vector<int> Areas() const {
        // A flood fill numbers the areas from 0. The value -1 means either not dug or not reached
        // yet, and undug cells keep it in the result.
        std::vector<int> area(kN * kN, -1);
        int next = 0;
        for (int start = 0; start < kN * kN; ++start) {
            if (!Dug[start] || area[start] >= 0) continue;
            std::vector<int> stack{start};
            // A cell is numbered when it is pushed, not when it is popped, so it enters the stack
            // only once however many neighbours reach it.
            area[start] = next;
            while (!stack.empty()) {
                int i = stack.back();
                stack.pop_back();
                int x = i / kN, y = i % kN;
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy) {
                        int qx = x + dx, qy = y + dy;
                        // Both coordinates are checked before they are joined into an index.
                        // Otherwise (0, 64), one step past the edge, would become 64, which is
                        // cell (1, 0) on the far side of the board.
                        if (qx < 0 || qy < 0 || qx >= kN || qy >= kN) continue;
                        int q = qx * kN + qy;
                        if (Dug[q] && area[q] < 0) area[q] = next, stack.push_back(q);
                    }
            }
            ++next;
        }
        return area;
    }
};

// What a crowd must exceed to win a fight: the boss's health for a boss cell, the number of
// characters otherwise. A boss cell in which no BossController is found falls back to the
// character count.
int Strength(CharacterCell* c) {
    if (c->BossCell)
        for (auto& ch : c->CurentCharacters)
            if (auto* boss = ch ? ch->GetComponent<BossController>() : nullptr) return boss->Health;
    return c->CharacterCount();
}

TEST_F(LevelContentTest, EveryLevelIsCompleteAndPlayable) {
    ASSERT_GE(Levels(), kBaseLevels);
    for (int level = 0; level < Levels(); ++level) {
        SCOPED_TRACE(LevelName(level));
        const bool baseRules = level < kBaseLevels;
        GameObject* root = Load(level);
        ASSERT_TRUE(root);

        // The pieces every level carries, wired to each other.
        auto boards = All<TestCreateMultipleNodeRenderer>(root);
        ASSERT_EQ(boards.size(), 1u);
        TestCreateMultipleNodeRenderer* board = boards[0];
        EXPECT_EQ(board->AmountOnRow, kN);
        EXPECT_TRUE(board->AutoInit) << "only AutoInit builds a board in play";
        EXPECT_TRUE(board->RefObject);
        EXPECT_GE(board->PartRenderer.size(), 1u);

        auto surfaces = All<NavSurface>(root);
        ASSERT_EQ(surfaces.size(), 1u);
        EXPECT_EQ(surfaces[0]->Sources.size(), board->PartRenderer.size()) << "the dug parts, not the ground tops";
        EXPECT_EQ(surfaces[0]->BuildSettings().Validate(), "");
        auto rebuilds = All<TestUpdateRuntime>(root);
        ASSERT_EQ(rebuilds.size(), 1u);
        EXPECT_EQ(rebuilds[0]->surface.Get(), surfaces[0]);

        auto brushes = All<DrowPatchController>(root);
        ASSERT_EQ(brushes.size(), 1u);
        EXPECT_EQ(brushes[0]->TestNode.Get(), board);
        EXPECT_EQ(brushes[0]->RenderTransform.Get(), board->gameObject());
        EXPECT_EQ(All<FightController>(root).size(), 1u);

        bool ground = false;
        for (auto* plane : All<PlaneCollider>(root))
            ground |= plane->gameObject()->Layer == Layers::NameToLayer("Ground");
        EXPECT_TRUE(ground) << "the brush's rays need ground on the Ground layer";

        auto loaders = All<BoardSaverSeter>(root);
        ASSERT_EQ(loaders.size(), 1u);
        EXPECT_EQ(loaders[0]->Nodes.Get(), board);
        auto data = BoardData::LoadNamed(loaders[0]->DataName);
        ASSERT_TRUE(data) << data.Error();
        Board b;
        for (auto& r : data.Value().DataList) {
            ASSERT_GE(r.Pos, 0);
            ASSERT_LT(r.Pos, kN * kN);
            b.Dug[r.Pos] |= r.Drowed;
            b.Blocked[r.Pos] |= r.Blocked;
        }

        // Crowds: the base cell and every other cell once, each in its own pit.
        auto controllers = All<BaseCellController>(root);
        ASSERT_EQ(controllers.size(), 1u);
        BaseCellController* routing = controllers[0];
        ASSERT_TRUE(routing->BaseCell);
        CharacterCell* base = routing->BaseCell.Get();
        EXPECT_EQ(base->CellType, CharacterType::Player);
        std::set<CharacterCell*> listed;
        for (auto& c : routing->AnotherCells) {
            ASSERT_TRUE(c);
            EXPECT_TRUE(listed.insert(c.Get()).second) << "a cell listed twice";
            EXPECT_NE(c->CellType, CharacterType::Player);
        }
        auto cells = All<CharacterCell>(root);
        EXPECT_EQ(listed.size() + 1, cells.size()) << "every cell but the base is in AnotherCells";

        std::vector<int> area = b.Areas();
        std::set<int> pitAreas;
        const GridPoint home = CellOf(base->PointPosition());
        for (auto* cell : cells) {
            GridPoint p = CellOf(cell->PointPosition());
            ASSERT_TRUE(b.IsDug(p)) << "cell point " << p.x << "," << p.y << " is not in a pit";
            // From level 11 on a pre-cut channel may join two crowds on purpose (a
            // hunter's way out, a trap); the player's own pit always stands alone.
            const bool apart = pitAreas.insert(area[p.x * kN + p.y]).second;
            if (baseRules) {
                EXPECT_TRUE(apart) << "the pit at " << p.x << "," << p.y << " is joined to another crowd's";
            }
            if (b.IsDug(home) && cell != base) {
                EXPECT_NE(area[p.x * kN + p.y], area[home.x * kN + home.y])
                    << "the pit at " << p.x << "," << p.y << " is joined to the player's from the start";
            }
            ASSERT_GE(cell->CharacterCount(), 1);
            for (auto& ch : cell->CurentCharacters) {
                ASSERT_TRUE(ch);
                EXPECT_TRUE(b.IsDug(CellOf(ch->Position()))) << "a character stands outside its pit";
                EXPECT_LT(Vec3::Distance(ch->Position(), cell->PointPosition()), CharacterCell::DistanceToCollect)
                    << "a character too far from its cell's point to count as arrived";
            }
            if (cell->BossCell) {
                EXPECT_EQ(cell->CellType, CharacterType::Enemy);
                EXPECT_GT(Strength(cell), 0);
            }
        }

        // Only a won fight that leaves no enemy wins a level.
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                                [](CharacterCell* c) { return c->CellType == CharacterType::Enemy; }))
            << "a level without an enemy can never be won";

        // Winnable in the bot's order: all collectables, then enemies weakest first, the boss
        // last. The levels that teach a mechanic are made so that this order does not win.
        if (baseRules) {
            int crowd = base->CharacterCount();
            std::vector<CharacterCell*> enemies;
            bool boss = false;
            for (CharacterCell* c : listed) {
                if (c->CellType == CharacterType::Collectable) crowd += c->CharacterCount();
                if (c->CellType == CharacterType::Enemy) enemies.push_back(c);
                boss |= c->BossCell;
            }
            ASSERT_FALSE(enemies.empty()) << "a level without an enemy can never be won";
            EXPECT_EQ(boss, (level + 1) % 5 == 0) << "a boss every fifth level";
            std::sort(enemies.begin(), enemies.end(), [](CharacterCell* a, CharacterCell* c) {
                return std::pair(a->BossCell, Strength(a)) < std::pair(c->BossCell, Strength(c));
            });
            for (CharacterCell* e : enemies) {
                EXPECT_GT(crowd, Strength(e)) << "a draw or worse loses";
                crowd -= e->BossCell ? 1 : Strength(e);  // the boss kills one character per fight
            }
        }

        // The camera shows the whole board, clear of the HUD's top band.
        auto cameras = All<SceneCamera>(root);
        ASSERT_EQ(cameras.size(), 1u);
        for (Vec3 corner :
             {Vec3{-0.5f, 0, -0.5f}, Vec3{63.5f, 0, -0.5f}, Vec3{-0.5f, 0, 63.5f}, Vec3{63.5f, 0, 63.5f}}) {
            Vec3 s = cameras[0]->WorldToScreenPoint(corner, 720, 1280);
            EXPECT_GT(s.z, 0);
            EXPECT_GE(s.x, 0);
            EXPECT_LE(s.x, 720);
            EXPECT_GE(s.y, 0);
            EXPECT_LE(s.y, 1280 - 200) << "the board reaches into the HUD";
        }
    }
}

// Every crowd and the boss carry a counter whose number is on its scaled,
// animated visual and drawn as a badge: the count shows, the label grows with
// the crowd (or the boss's health) and plays "add" when the crowd eats a cell.
TEST_F(LevelContentTest, EveryCounterIsWiredToItsNumberScaleAndBadge) {
    for (int level = 0; level < Levels(); ++level) {
        SCOPED_TRACE(LevelName(level));
        GameObject* root = Load(level);
        ASSERT_TRUE(root);
        std::map<const CharacterCell*, int> counted;
        std::map<const BossController*, int> bossCounted;

        // The parts every counter of either kind must have; returns the scaled visual.
        auto wired = [&](const engine::Component* counter, const Ref<ui::Text>& text, const Ref<Animator>& anim,
                         float min, float max, float per) -> GameObject* {
            EXPECT_TRUE(text) << "no text: the number never shows";
            EXPECT_TRUE(anim) << "no anim: the label never grows and \"add\" never plays";
            if (!text || !anim) return nullptr;
            EXPECT_EQ(text->gameObject(), anim->gameObject()) << "the scaled visual carries the number";
            EXPECT_EQ(anim->gameObject()->Parent(), counter->gameObject()) << "the number follows the counter";
            EXPECT_GE(min, 1.f);
            EXPECT_GT(max, min);
            EXPECT_GT(per, 0.f);
            auto* badge = counter->gameObject()->GetComponent<ui::Badge>();
            EXPECT_TRUE(badge) << "drawn as a badge";
            if (badge) {
                EXPECT_EQ(badge->Label.Get(), text.Get());
                EXPECT_EQ(badge->Anim.Get(), anim.Get());
                EXPECT_EQ(badge->Fill.a, 1.f);
            }
            return anim->gameObject();
        };

        for (auto* c : All<CounterCellOneCharacter>(root)) {
            ASSERT_TRUE(c->cell);
            counted[c->cell.Get()]++;
            EXPECT_GT(c->Padding.y, 0) << "stands over the crowd, not in it";
            EXPECT_EQ(c->gameObject()->GetComponent<SkinBadge>() != nullptr, c->cell->CellType == CharacterType::Player)
                << "the player's badge, and only it, wears the skin's colour";
            if (!wired(c, c->text, c->anim, c->MinScale, c->MaxScale, c->ScalePerCharacter)) continue;
            // The scale rule on a copy: 15 characters show at 1.5 with the defaults' slope.
            GameObject* copy = scene->Instantiate(c->gameObject());
            auto* live = copy->GetComponent<CounterCellOneCharacter>();
            live->UpdateScale(15);
            float want = std::clamp(c->ScalePerCharacter * 15, c->MinScale, c->MaxScale);
            EXPECT_FLOAT_EQ(live->anim->gameObject()->transform()->LocalScale().x, want);
            live->EatAnotherCell();
            EXPECT_TRUE(live->anim->GetBool("add"));
        }
        for (auto* c : All<CounterHpBoss>(root)) {
            ASSERT_TRUE(c->boss);
            bossCounted[c->boss.Get()]++;
            if (!wired(c, c->text, c->anim, c->MinScale, c->MaxScale, c->ScalePerCharacter)) continue;
            GameObject* copy = scene->Instantiate(c->gameObject());
            auto* live = copy->GetComponent<CounterHpBoss>();
            live->UpdateScale(float(c->boss->Health));
            float want = std::clamp(c->ScalePerCharacter * float(c->boss->Health), c->MinScale, c->MaxScale);
            EXPECT_FLOAT_EQ(live->anim->gameObject()->transform()->LocalScale().x, want);
        }
        EXPECT_TRUE(All<CounterPersi>(root).empty()) << "a 3D count that never scales beside the badges";

        // The progress bar's end shows the boss on a boss level, a flag elsewhere.
        auto goals = All<LevelGoal>(root);
        ASSERT_EQ(goals.size(), 1u);
        bool hasBoss = false;
        for (auto* cell : All<CharacterCell>(root)) hasBoss |= cell->BossCell;
        EXPECT_EQ(goals[0]->Boss, hasBoss);

        for (auto* cell : All<CharacterCell>(root)) {
            if (cell->BossCell) {
                for (auto& ch : cell->CurentCharacters) {
                    if (auto* boss = ch ? ch->GetComponent<BossController>() : nullptr) {
                        EXPECT_EQ(bossCounted[boss], 1) << "the boss's health needs one counter";
                    }
                }
                continue;
            }
            EXPECT_EQ(counted[cell], 1) << cell->gameObject()->Name << " needs one counter";
        }
    }
}

TEST_F(LevelContentTest, TheFirstSceneListsTheLevelsInPlayOrder) {
    ContentLoader::InstallSceneLoader(*scene);
    ContentLoader loader(*scene);
    auto r = loader.LoadScene("main");
    ASSERT_TRUE(r) << r.Error();
    auto managers = scene->FindObjectsOfType<LevelManager>();
    ASSERT_EQ(managers.size(), 1u);
    ASSERT_EQ(managers[0]->Levels.size(), size_t(Levels()));
    std::vector<int> numbers;
    for (int i = 0; i < Levels(); ++i) {
        ASSERT_TRUE(managers[0]->Levels[i]);
        EXPECT_EQ(managers[0]->Levels[i]->Name, LevelName(i));
        int n = 0;
        ASSERT_EQ(std::sscanf(LevelName(i).c_str(), "levels/level%d", &n), 1) << LevelName(i);
        numbers.push_back(n);
    }
    // The files are named by level number, so the list runs 1, 2, 3, ...
    EXPECT_GE(Levels(), kShipped);
    for (int i = 0; i < Levels(); ++i) EXPECT_EQ(numbers[size_t(i)], i + 1);
}

// The scene lists every level but parses only the one played: the last one
// loads without reading the other templates (each would cost every load).
TEST_F(LevelContentTest, LoadingTheLastLevelParsesOnlyItsTemplate) {
    const int last = Levels() - 1;
    GamePrefs::SetCurrentLevel(last);
    ContentLoader::InstallSceneLoader(*scene);
    ContentLoader loader(*scene);
    const size_t before = ContentLoader::TemplatesRead();
    auto r = loader.LoadScene("main");
    ASSERT_TRUE(r) << r.Error();
    std::vector<std::string> parsed;
    for (int i = 0; i < Levels(); ++i)
        if (scene->FindTemplate(LevelName(i))) parsed.push_back(LevelName(i));
    EXPECT_EQ(parsed, std::vector<std::string>{LevelName(last)});
    // Its own template and the few it is built from (characters, counters,
    // effects), not a hundred levels.
    EXPECT_LT(ContentLoader::TemplatesRead() - before, size_t(Levels()));
}

}  // namespace
