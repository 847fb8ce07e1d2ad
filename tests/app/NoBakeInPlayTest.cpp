// Text of every size is drawn from the fonts' atlases baked at start-up: a
// level autoplayed and drawn frame by frame, through its win panel with its
// growing badges and large titles, bakes nothing once it has loaded.
#include <gtest/gtest.h>

#include "app/Game.h"
#include "app/GameProbe.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Font.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"
#include "tests/app/HeadlessRun.h"
#include "tests/engine/platform/TempDir.h"

using namespace burrow;
using namespace engine;

TEST(NoBakeInPlay, AWholeLevelThroughItsWinPanelBakesNoFont) {
    Log::SetConsoleMinLevel(LogLevel::Error);
    const int w = 360, h = 640;
    auto target = OffscreenContext::Create({w, h, 0});
    ASSERT_TRUE(target) << target.Error();
    auto renderer = Renderer::Create(*target.Value());
    ASSERT_TRUE(renderer) << renderer.Error();
    TempDir dir;
    Options o = apptest::HeadlessRun(0, dir.Path);
    o.Autoplay = true;
    o.Width = w;
    o.Height = h;
    o.Frames = 4000;
    auto game = HeadlessGame::Start(o);
    ASSERT_TRUE(game) << game.Error();
    Input::SetScreenSize(w, h);
    SceneRenderer view(*renderer.Value());
    view.Draw(game.Value()->GetScene());
    const int bakedAtLoad = Font::BakeCount();
    EXPECT_GE(bakedAtLoad, 2) << "the body and the display face";
    long framesAfterWin = 0;
    while (game.Value()->Step()) {
        view.Draw(game.Value()->GetScene());
        if (ProbeOutcome() == "won") ++framesAfterWin;
        ASSERT_EQ(Font::BakeCount(), bakedAtLoad) << "frame " << game.Value()->Frames();
    }
    EXPECT_EQ(ProbeOutcome(), "won");
    EXPECT_GT(framesAfterWin, 60) << "the win panel was drawn";
}
