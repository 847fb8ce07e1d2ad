// Every shipped level as the player sees it: the camera frames the board on
// phones and tablets, and the figures drawn are big enough to read: a standing
// character at least 28 px tall at 720 x 1280, the boss two and a half times that.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/Game.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/SceneCamera.h"
#include "engine/render/FigureRenderer.h"
#include "engine/render/OffscreenContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneRenderer.h"
#include "tests/engine/platform/TempDir.h"

using namespace burrow;
using namespace engine;

namespace {

constexpr int kLevels = 14;  // the ten that teach the base rules and one per mechanic

std::unique_ptr<HeadlessGame> StartLevel(int level, int width, int height, const TempDir& dir) {
    Options o;
    o.Headless = true;
    o.Level = level;
    o.Width = width;
    o.Height = height;
    o.DataDir = dir.Path.string();
    o.Frames = 100000;
    auto game = HeadlessGame::Start(o);
    EXPECT_TRUE(game) << game.Error();
    if (!game) return nullptr;
    Input::SetScreenSize(width, height);
    return std::move(game.Value());
}

// Screen height in pixels of a figure's posed parts, each part's box projected.
float DrawnHeight(const FigureRenderer& fig, const Camera& camera, float w, float h) {
    const Transform* t = fig.transform();
    Mat4 root = Mat4::TRS(t->Position(), t->Rotation(), Vec3::One() * fig.Height);
    std::vector<FigurePart> parts;
    HumanoidFigure::AppendParts(root, fig.CurrentPose(), fig.Look(), parts);
    float lo = 1e9f, hi = -1e9f;
    for (const FigurePart& p : parts)
        for (int i = 0; i < 8; ++i) {
            Vec3 corner{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
            Vec3 s = camera.WorldToScreenPoint(p.World.MultiplyPoint(corner), w, h);
            lo = std::min(lo, s.y);
            hi = std::max(hi, s.y);
        }
    return hi - lo;
}

}  // namespace

TEST(WorldView, EveryStandingFigureReadsOnEveryLevel) {
    Log::SetConsoleMinLevel(LogLevel::Error);
    const int w = 720, h = 1280;
    auto target = OffscreenContext::Create({w, h, 0});
    ASSERT_TRUE(target) << target.Error();
    auto renderer = Renderer::Create(*target.Value());
    ASSERT_TRUE(renderer) << renderer.Error();
    for (int level = 0; level < kLevels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level + 1));
        TempDir dir;
        auto game = StartLevel(level, w, h, dir);
        ASSERT_TRUE(game);
        // The crowds are out and standing in their pits.
        for (int i = 0; i < 90; ++i) game->Step();
        SceneRenderer view(*renderer.Value());
        view.Draw(game->GetScene());
        const Camera& camera = view.LastList().MainCamera;
        std::vector<float> crowd, boss;
        for (FigureRenderer* fig : game->GetScene().FindObjectsOfType<FigureRenderer>()) {
            if (fig->Dead || !fig->gameObject()->ActiveInHierarchy()) continue;
            float px = DrawnHeight(*fig, camera, float(w), float(h));
            (fig->Build == int(FigureBuild::Brute) ? boss : crowd).push_back(px);
        }
        ASSERT_FALSE(crowd.empty());
        for (float px : crowd) EXPECT_GE(px, 28.f);
        std::sort(crowd.begin(), crowd.end());
        float median = crowd[crowd.size() / 2];
        for (float px : boss) EXPECT_GE(px, 2.5f * median) << "the boss towers over the crowds";
        EXPECT_EQ(!boss.empty(), (level + 1) % 5 == 0);
    }
}

// On a tall phone, the reference phone and a tablet the whole board shows,
// spans at least 92 % of the width and keeps clear of the HUD's top band,
// tallest heads included.
TEST(WorldView, TheBoardIsFramedForEveryScreen) {
    Log::SetConsoleMinLevel(LogLevel::Error);
    struct Screen {
        int W, H;
    };
    for (int level : {0, 4, 9}) {
        TempDir dir;
        auto game = StartLevel(level, 720, 1280, dir);
        ASSERT_TRUE(game);
        game->Step();
        SceneCamera* cam = SceneCamera::Main();
        auto* board = TestCreateMultipleNodeRenderer::Instance.Get();
        ASSERT_TRUE(cam && board);
        ASSERT_TRUE(cam->FrameArea);
        for (Screen s : {Screen{720, 1280}, Screen{1080, 2340}, Screen{1080, 2520}, Screen{768, 1024}}) {
            SCOPED_TRACE("level " + std::to_string(level + 1) + " at " + std::to_string(s.W) + "x" +
                         std::to_string(s.H));
            float w = float(s.W), h = float(s.H), hud = h * (1 - cam->TopInset);
            float n = float(board->AmountOnRow), lo = 1e9f, hi = -1e9f;
            for (Vec3 corner : {Vec3{0, 0, 0}, Vec3{n, 0, 0}, Vec3{0, 0, n}, Vec3{n, 0, n}}) {
                Vec3 p = cam->WorldToScreenPoint(board->transform()->TransformPoint(corner), w, h);
                EXPECT_GT(p.z, 0);
                EXPECT_GE(p.y, 0);
                EXPECT_LE(p.y, hud);
                lo = std::min(lo, p.x);
                hi = std::max(hi, p.x);
            }
            EXPECT_GE(lo, 0);
            EXPECT_LE(hi, w);
            EXPECT_GE((hi - lo) / w, 0.92f);
            // Heads of the figures on the far side stay below the HUD.
            for (FigureRenderer* fig : game->GetScene().FindObjectsOfType<FigureRenderer>()) {
                Vec3 head = cam->WorldToScreenPoint(fig->transform()->Position() + Vec3{0, fig->Height, 0}, w, h);
                EXPECT_LE(head.y, hud) << fig->gameObject()->Name;
            }
        }
    }
}
