// Whole autoplayed levels, headless and without a screenshot: in no frame do
// two drawn badges overlap, although the crowds' labels meet in every fight
// (so the layout is really at work), and the report's view figures are the
// ones measured.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Game.h"
#include "app/Report.h"
#include "crowds/BossController.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Badge.h"
#include "engine/ui/LabelLayout.h"
#include "tests/app/HeadlessRun.h"
#include "tests/engine/platform/TempDir.h"

using namespace burrow;
using namespace engine;

namespace {

struct Seen {
    long frames = 0, crowdedFrames = 0, movedFrames = 0, overlapFrames = 0;
    // The boss badge's number each time it changed, and the boss's authored health.
    std::vector<std::string> bossNumbers;
    int bossHealth = -1;
};

Seen Play(int level, int width, int height, const TempDir& dir) {
    Options o = apptest::HeadlessRun(level, dir.Path);
    o.Autoplay = true;
    o.Width = width;
    o.Height = height;
    o.Report = (dir / "report.json").string();
    auto game = HeadlessGame::Start(o);
    EXPECT_TRUE(game) << game.Error();
    Seen seen;
    if (!game) return seen;
    while (game.Value()->Step()) {
        auto placed = ui::LabelLayout::Compute(float(width), float(height));
        std::vector<ui::ScreenRect> rects;
        bool moved = false;
        for (auto& p : placed) {
            rects.push_back(p.Rect);
            float dx = p.Rect.X + p.Rect.Width / 2 - p.Anchor.x;
            moved |= std::abs(dx) > 1 || p.Rect.Y - p.Anchor.y > p.Rect.Height;
            if (p.Source && p.Source->Priority == 1 && (seen.bossNumbers.empty() || seen.bossNumbers.back() != p.Text))
                seen.bossNumbers.push_back(p.Text);
        }
        if (seen.bossHealth < 0)
            for (auto* boss : game.Value()->GetScene().FindObjectsOfType<BossController>())
                seen.bossHealth = boss->Health;
        // Two badges within a badge's height of each other would have met without the layout.
        bool crowded = false;
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j)
                crowded |= std::abs(placed[i].Anchor.x - placed[j].Anchor.x) < placed[i].Rect.Width &&
                           std::abs(placed[i].Anchor.y - placed[j].Anchor.y) < placed[i].Rect.Height;
        ++seen.frames;
        seen.crowdedFrames += crowded;
        seen.movedFrames += moved;
        if (ui::LabelLayout::CountOverlaps(rects) > 0) {
            ++seen.overlapFrames;
            ADD_FAILURE() << "badges overlap in frame " << seen.frames;
        }
    }
    EXPECT_EQ(game.Value()->Finish(), 0);
    return seen;
}

TEST(LabelsInPlay, NoTwoBadgesOverlapThroughWholeLevels) {
    Log::SetConsoleMinLevel(LogLevel::Error);
    struct Case {
        int level;
        int width, height;
        bool boss;
        bool meet;  // crowd badges meet in a fight; the boss's rides high over its head
    };
    for (Case c : {Case{1, 720, 1280, false, true}, Case{4, 720, 1280, true, false},
                   Case{4, 1080, 2340, true, false}}) {
        SCOPED_TRACE("level index " + std::to_string(c.level) + " at " + std::to_string(c.width));
        TempDir dir;
        Seen seen = Play(c.level, c.width, c.height, dir);
        EXPECT_GT(seen.frames, 600);
        EXPECT_EQ(seen.overlapFrames, 0);
        if (c.meet) {
            EXPECT_GT(seen.crowdedFrames, 0) << "the fights bring labels together";
            EXPECT_GT(seen.movedFrames, 0) << "and the layout moved them apart";
        }
        if (c.boss) {
            // The boss's number starts at its health and falls with every hit (two
            // hits in one frame skip a number), never rising or standing one too
            // high, down to 1: the badge goes with the boss at 0.
            ASSERT_GT(seen.bossHealth, 2);
            ASSERT_GE(seen.bossNumbers.size(), 3u) << "the boss is hit in the run";
            std::vector<int> shown;
            for (const std::string& t : seen.bossNumbers) shown.push_back(std::stoi(t));
            EXPECT_EQ(shown.front(), seen.bossHealth) << "the full health before the first hit";
            for (size_t i = 1; i < shown.size(); ++i)
                EXPECT_LT(shown[i], shown[i - 1]) << "shown " << testing::PrintToString(shown);
            EXPECT_EQ(shown.back(), 1) << "the last hit before the boss fell";
        }

        std::ifstream in(dir / "report.json");
        auto report = nlohmann::json::parse(in);
        EXPECT_EQ(report["outcome"], "won");
        const auto& view = report["view"];
        EXPECT_EQ(view["labelOverlapFrames"], 0);
        EXPECT_EQ(view["labelOverFigureFrames"], 0) << "no badge covers another crowd or the boss";
        ASSERT_TRUE(view["minBadgePx"].is_number()) << "the crowd fought";
        EXPECT_GE(view["minBadgePx"].get<double>(), 24.0 * c.height / 1280);
        EXPECT_GT(view["characterPx"].get<double>(), 0);
        EXPECT_GT(view["boardWidthFraction"].get<double>(), 0.5);
        EXPECT_EQ(view["bossPx"].is_null(), !c.boss);
        if (c.boss) {
            EXPECT_GT(view["bossPx"].get<double>(), view["characterPx"].get<double>());
        }
    }
}

}  // namespace
