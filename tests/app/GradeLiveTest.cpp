// The editor's Grade: the level as it stands in the running game is graded,
// each run in a forked copy, so an edit that was never saved counts.
#include <gtest/gtest.h>

#include <string>

#include "app/Game.h"
#include "app/LevelsCommand.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "engine/core/Time.h"
#include "tests/engine/platform/TempDir.h"

using namespace burrow;

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (auto& l : lines) s += l + "\n";
    return s;
}

TEST(GradeLiveTest, GradesTheLevelAsItStandsNothingSaved) {
    SetGradeBinary(BURROW_GAME_BINARY);  // the other levels are described by the game
    for (bool walled : {false, true}) {
        TempDir dir;
        Options o;
        o.Headless = true;
        o.Effects = false;
        o.Level = 0;
        o.DataDir = dir.Path.string();
        auto game = HeadlessGame::Start(o);
        ASSERT_TRUE(game.Ok());
        while (engine::Time::GameTime() < 2.0f) ASSERT_TRUE(game.Value()->Step());
        if (walled) {
            // Rock across the board between the crowd and the enemy, not saved anywhere.
            auto* board = TestCreateMultipleNodeRenderer::Instance.Get();
            ASSERT_TRUE(board);
            for (int x = 0; x < board->AmountOnRow; ++x) board->SetBlocked(board->GetNormalIndex(x, 30), true);
        }
        std::string text = joined(GradeLiveLevel(game.Value()->GetScene(), 4));
        SCOPED_TRACE(text);
        EXPECT_NE(text.find("(as edited)"), std::string::npos);
        if (walled) {
            EXPECT_NE(text.find("planner 0/5"), std::string::npos);
            EXPECT_NE(text.find("planner: wins 0 of 5"), std::string::npos);
        } else {
            EXPECT_NE(text.find("planner 5/5"), std::string::npos);
            EXPECT_NE(text.find("casual 20/20"), std::string::npos);
        }
        // The copies played; the game here did not move on.
        EXPECT_LT(engine::Time::GameTime(), 2.1f);
    }
}

}  // namespace
