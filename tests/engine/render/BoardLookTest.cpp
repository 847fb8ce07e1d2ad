#include <gtest/gtest.h>

#include "tests/engine/render/RenderFixture.h"
#include "tests/engine/render/SampleBoard.h"

#include <algorithm>
#include <cmath>

#include "engine/render/SurfaceStyle.h"

using namespace engine;
using rendertest::Average;
using rendertest::Difference;

namespace {

class BoardLookTest : public rendertest::RenderTest {
protected:
    void SetUp() override { Open(720, 1280); }

    // Image row/column of a world point (image rows count from the top).
    std::pair<int, int> Pixel(const DrawList& list, Vec3 world) {
        Vec3 s = list.MainCamera.WorldToScreenPoint(world, 720, 1280);
        return {int(s.x), 1280 - 1 - int(s.y)};
    }
};

}  // namespace

TEST_F(BoardLookTest, DugChannelsReadAsTrenchesAndTheScreenTextShows) {
    rendertest::SampleBoard board;
    board.DigPattern();
    ASSERT_TRUE(board.IsDug(32, 32));
    ASSERT_FALSE(board.IsDug(40, 22));
    board.Build(*renderer);
    DrawList list;
    board.Fill(list);
    Image img = Draw(list);
    ASSERT_TRUE(img.WritePng(rendertest::OutPath("board.png")));

    auto [fx, fy] = Pixel(list, board.CellCentre(32, 32, -board.Depth));
    auto [gx, gy] = Pixel(list, board.CellCentre(40, 22, 0));
    Color floor = Average(img, fx - 2, fy - 2, 4, 4);
    Color sand = Average(img, gx - 2, gy - 2, 4, 4);
    EXPECT_GT(Difference(floor, sand), 0.3f) << "floor " << floor.r << "," << floor.g << "," << floor.b;
    EXPECT_LT(floor.r + floor.g + floor.b, sand.r + sand.g + sand.b) << "the channel is darker than the ground";
    // Sand reads as sand: warm, red over green over blue.
    EXPECT_GT(sand.r, sand.g);
    EXPECT_GT(sand.g, sand.b + 0.15f);

    // The far wall of the start pit faces the camera: between floor and ground
    // level it is neither sand nor floor colour.
    auto [wx, wy] = Pixel(list, {board.CellCentre(32, 10).x, -board.Depth / 2, 10 * board.CellSize});
    Color wall = Average(img, wx - 1, wy - 1, 3, 2);
    EXPECT_GT(Difference(wall, sand), 0.15f);

    // The player's crowd stands in its pit: blue pixels around it.
    auto [cx, cy] = Pixel(list, board.CellCentre(32, 6, 0));
    int blue = 0;
    for (int y = cy - 60; y < cy + 60; ++y)
        for (int x = cx - 60; x < cx + 60; ++x) blue += img.At(x, y).b > img.At(x, y).r + 0.3f;
    EXPECT_GT(blue, 200);

    // UI: the level label at the top centre has white text pixels in its rectangle
    // (rows 40..120) and the progress bar fills 40% from its left edge.
    int lit = 0;
    for (int y = 40; y < 120; ++y)
        for (int x = 60; x < 660; ++x) lit += img.At(x, y).r > 0.95f && img.At(x, y).b > 0.95f;
    EXPECT_GT(lit, 1500) << "label pixels";
    EXPECT_LT(lit, 600 * 80 / 2);
    Color barFilled = Average(img, 110, 150, 100, 20);
    Color barEmpty = Average(img, 500, 150, 100, 20);
    EXPECT_GT(barFilled.r, 0.95f);
    EXPECT_LT(barEmpty.r, 0.9f);
    EXPECT_LT(lastStats.DrawCalls, 140);
}

// The sand's pattern gives the ground a visible texture where a plain colour
// is flat, without changing its overall tone.
TEST_F(BoardLookTest, ThePatternTexturesTheGround) {
    rendertest::SampleBoard board;
    board.DigPattern();
    board.Build(*renderer);
    auto spread = [&](const Image& img, int x0, int y0, int size, Color& mean) {
        mean = Average(img, x0, y0, size, size);
        float var = 0;
        for (int y = y0; y < y0 + size; ++y)
            for (int x = x0; x < x0 + size; ++x) {
                Color c = img.At(x, y);
                float d = (c.r - mean.r) + (c.g - mean.g) + (c.b - mean.b);
                var += d * d;
            }
        return std::sqrt(var / float(size * size));
    };
    DrawList list;
    board.Fill(list);
    // A window of undug ground a few world units across: the sand's grain is laid
    // out in world units, and these stand-in cells are a quarter unit.
    auto [gx, gy] = Pixel(list, board.CellCentre(22, 12, 0));
    Color plainMean, texturedMean;
    Image flat = Draw(list);
    float plain = spread(flat, gx - 80, gy - 80, 160, plainMean);

    board.Sand.Pattern = int(SurfacePattern::Sand);
    board.Channel.Pattern = int(SurfacePattern::Trench);
    list = DrawList{};
    board.Fill(list);
    Image img = Draw(list);
    ASSERT_TRUE(img.WritePng(rendertest::OutPath("board_patterned.png")));
    float textured = spread(img, gx - 80, gy - 80, 160, texturedMean);
    EXPECT_LT(plain, 0.01f);
    EXPECT_GT(textured, std::max(3 * plain, 0.015f)) << "the sand shows a grain";
    EXPECT_LT(Difference(plainMean, texturedMean), 0.12f) << "and keeps its tone";
}
