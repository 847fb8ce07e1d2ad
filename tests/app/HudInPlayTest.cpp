// What the HUD and the board's markers tell the player, through whole runs:
// the progress bar counts the enemy strength beaten (never falling back, full
// exactly when the last fight is won), a lost run's panel names the fight, and
// the target marker stands on the cell the routing chose in every frame.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "app/Game.h"
#include "engine/core/Log.h"
#include "crowds/BaseCellController.h"
#include "crowds/CharacterCell.h"
#include "crowds/TargetMarker.h"
#include "crowds/TrenchLinkTint.h"
#include "board/MeshCreator.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "digging/DrowPatchController.h"
#include "flow/FillBar.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widgets.h"
#include "flow/GameManager.h"
#include "tests/app/HeadlessRun.h"
#include "tests/engine/platform/TempDir.h"

using namespace burrow;
using namespace engine;

namespace {

TEST(HudInPlay, TheBarIsFullOnlyOnceTheLastFightIsWon) {
    Log::SetConsoleMinLevel(LogLevel::Error);
    struct Case {
        const char* name;
        int level;
        const char* input;  // empty: the autoplay bot
        bool won;
    };
    const std::string levels = std::string(BURROW_CONTENT_DIR) + "/../tests/levels/";
    for (Case c : {Case{"won by the bot", 0, "", true}, Case{"won against a boss", 4, "", true},
                   Case{"lost: the bigger enemy first", 1, "fight_first_level2.json", false}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Options o = apptest::HeadlessRun(c.level, dir.Path);
        o.Autoplay = *c.input == 0;
        if (*c.input) o.InputFile = levels + c.input;
        o.Frames = 3000;
        auto game = HeadlessGame::Start(o);
        ASSERT_TRUE(game) << game.Error();
        float last = 0, highest = 0;
        bool ended = false, fullAtEnd = false;
        long frames = 0;
        while (game.Value()->Step()) {
            ++frames;
            if (!FillBar::Instance || !FillBar::Instance->img || !GameManager::Instance) continue;
            float fill = FillBar::Instance->img->FillAmount;
            EXPECT_GE(fill, last - 1e-6f) << "frame " << frames << ": the bar never falls back";
            last = fill;
            highest = std::max(highest, fill);
            bool over = !GameManager::Instance->GamIsPlaing;
            if (over && !ended) {
                ended = true;
                fullAtEnd = fill >= 1;
            }
            if (!over) {
                EXPECT_LT(fill, 1) << "frame " << frames << ": full while an enemy is left";
            }
        }
        EXPECT_TRUE(ended);
        EXPECT_GT(highest, 0) << "fights won or lost move the bar";
        EXPECT_EQ(fullAtEnd, c.won);
        if (!c.won) {
            EXPECT_LT(highest, 1);
            // The lose panel names the fight that decided: the player's 5 against the enemy's 8.
            GameObject* tip = game.Value()->GetScene().FindById("lose_tip");
            ASSERT_TRUE(tip);
            EXPECT_EQ(tip->GetComponent<ui::Text>()->Value, "Your 5 met their 8\nCollect first, then fight");
        }
        EXPECT_GT(frames, 600);
    }
}

TEST(HudInPlay, TheMarkerStandsOnTheCellTheRoutingChose) {
    Log::SetConsoleMinLevel(LogLevel::Error);
    for (int level : {0, 4}) {
        SCOPED_TRACE(level);
        TempDir dir;
        Options o = apptest::HeadlessRun(level, dir.Path);
        o.Autoplay = true;
        auto game = HeadlessGame::Start(o);
        ASSERT_TRUE(game) << game.Error();
        std::set<const CharacterCell*> marked;
        long walking = 0, frames = 0;
        // The routing may send or stop the crowd after the marker's late step
        // (in an end-of-frame routine): that frame shows the choice one frame
        // on, so only frames that end as the previous one did are compared.
        bool wasMoving = false;
        const CharacterCell* wasHeading = nullptr;
        while (game.Value()->Step()) {
            ++frames;
            auto markers = game.Value()->GetScene().FindObjectsOfType<TargetMarker>();
            ASSERT_EQ(markers.size(), 1u);
            BaseCellController* routing = BaseCellController::Instance.Get();
            CharacterCell* base = routing ? routing->BaseCell.Get() : nullptr;
            bool moving = base && base->curentStatus == CharacterCell::CurentStatus::Move &&
                          !base->CurentCharacters.empty() && base->HeadingTo;
            const CharacterCell* heading = moving ? base->HeadingTo.Get() : nullptr;
            bool settled = moving == wasMoving && heading == wasHeading;
            wasMoving = moving;
            wasHeading = heading;
            if (!settled) continue;
            EXPECT_EQ(markers[0]->Marked(), heading) << "frame " << frames;
            if (moving) {
                ++walking;
                marked.insert(heading);
            }
        }
        EXPECT_GT(walking, 60);
        EXPECT_GE(marked.size(), level == 0 ? 1u : 3u) << "each cell the crowd walks to is marked in turn";
    }
}

// On the first level the hint stays until the player digs, then fades within
// a little more than a second; its object stays shown, as the screens left it.
TEST(HudInPlay, TheHintFadesOnceThePlayerHasDug) {
    Log::SetConsoleMinLevel(LogLevel::Error);
    TempDir dir;
    Options o = apptest::HeadlessRun(0, dir.Path);
    o.Autoplay = true;
    o.Frames = 900;
    auto game = HeadlessGame::Start(o);
    ASSERT_TRUE(game) << game.Error();
    long frames = 0, dugAt = -1;
    float alphaAtDig = -1, alphaLater = -1;
    while (game.Value()->Step()) {
        ++frames;
        GameObject* tutor = game.Value()->GetScene().FindById("tutor");
        ASSERT_TRUE(tutor);
        float alpha = tutor->GetComponent<ui::Text>()->TextColor.a;
        DrowPatchController* brush = DrowPatchController::Instance.Get();
        if (dugAt < 0 && brush && brush->CellsDug > 0) {
            dugAt = frames;
            alphaAtDig = alpha;
        }
        if (dugAt < 0) {
            EXPECT_EQ(alpha, 1) << "frame " << frames;
        }
        if (dugAt > 0 && frames == dugAt + 90) {
            alphaLater = alpha;
            EXPECT_TRUE(tutor->ActiveInHierarchy()) << "shown as the screens left it";
        }
    }
    ASSERT_GT(dugAt, 0) << "the bot digs";
    EXPECT_EQ(alphaAtDig, 1);
    EXPECT_EQ(alphaLater, 0);
}

// Dug cells the wash lightens in the frame just stepped.
int washedDugCells(const TrenchLinkTint& tint) {
    const TestCreateMultipleNodeRenderer* board = TestCreateMultipleNodeRenderer::Instance.Get();
    if (!board) return 0;
    int n = 0, side = board->AmountOnRow;
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y) {
            const MeshCreator* c = board->Meshes[size_t(x) * size_t(side) + size_t(y)].Get();
            if (c && c->Drowed && tint.Washed(x, y)) ++n;
        }
    return n;
}

TEST(HudInPlay, ATrenchApartFromTheCrowdIsLighterUntilItJoins) {
    Log::SetConsoleMinLevel(LogLevel::Error);
    TempDir dir;
    // On level 1 at 720 x 1280: a diagonal stroke out on the left, well apart from
    // the crowd's pit (about 365, 375 from the bottom), then one from the pit to
    // the first stroke's lower end.
    std::string input = (dir / "strokes.json").string();
    {
        std::ofstream f(input);
        f << "[";
        double t = 0.3;
        auto stroke = [&](int x0, int y0, int x1, int y1) {
            for (int i = 0; i <= 25; ++i, t += 0.03)
                f << "{\"t\":" << t << ",\"x\":" << x0 + (x1 - x0) * i / 25 << ",\"y\":" << y0 + (y1 - y0) * i / 25
                  << ",\"down\":true},";
            f << "{\"t\":" << t << ",\"x\":" << x1 << ",\"y\":" << y1 << ",\"down\":false}";
        };
        stroke(130, 480, 304, 712);
        f << ",";
        t = 2.0;
        stroke(340, 380, 135, 490);
        f << "]";
    }
    Options o = apptest::HeadlessRun(0, dir.Path);
    o.InputFile = input;
    o.Frames = 200;
    auto game = HeadlessGame::Start(o);
    ASSERT_TRUE(game) << game.Error();
    long frames = 0;
    int atStart = -1, apart = -1, joined = -1;
    while (game.Value()->Step()) {
        ++frames;
        auto tints = game.Value()->GetScene().FindObjectsOfType<TrenchLinkTint>();
        ASSERT_EQ(tints.size(), 1u);
        int washed = washedDugCells(*tints[0]);
        if (frames == 10) atStart = washed;  // the enemy's pit, not yet joined
        if (frames == 110) apart = washed;   // the first stroke is dug
        if (frames == 190) joined = washed;  // the second joined it
    }
    ASSERT_GE(frames, 190);
    EXPECT_GT(atStart, 0) << "the enemy's pit is apart from the crowd";
    EXPECT_GT(apart, atStart + 40) << "the stroke apart from the crowd is washed";
    EXPECT_LE(joined, atStart) << "once joined, the stroke is drawn as the crowd's trenches";
}

}  // namespace
