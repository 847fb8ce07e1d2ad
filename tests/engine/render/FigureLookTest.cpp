/*
 * Draws figures offscreen against a flat ground colour and judges them by counting the pixels that
 * differ from it. Row builds the draw list, and both tests then move its camera before drawing.
 * One test compares the masks of neighbouring columns in a single picture; the other draws one
 * figure at a time and measures its widest pixel row and palest pixel.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/render/RenderFixture.h"

using namespace engine;
using rendertest::Difference;

namespace {

// Figures side by side facing the camera, big enough to see their parts.
class FigureLookTest : public rendertest::RenderTest {
protected:
    void SetUp() override { Open(640, 360); }

    // Serves as both the camera background and the reference for telling figure from ground, so
    // the two must stay the same colour.
    static constexpr Color kGround{0.55f, 0.62f, 0.45f, 1};

    DrawList Row(const std::vector<FigureLook>& looks) {
        DrawList list;
        list.MainCamera.Position = {0, 1.1f, -7.5f};
        list.MainCamera.Rotation = Quat::Euler({8, 0, 0});
        list.MainCamera.FieldOfView = 40;
        list.MainCamera.Background = kGround;
        // Anything drawn beside the figure itself could count as figure pixels, so shadows stay
        // off.
        list.CharacterShadows = false;
        list.CharacterOutlinePixels = 1.5f;
        // Centres the row on x = 0: three figures stand at -1, 0 and 1, a single one at 0.
        float spacing = 1.0f, x0 = -spacing * float(looks.size() - 1) / 2;
        for (size_t i = 0; i < looks.size(); ++i)
            list.Characters.push_back({Mat4::TRS({x0 + spacing * float(i), 0, 0}, Quat::Euler({0, 180, 0}),
                                                 Vec3::One() * (looks[i].Build == 1 ? 1.6f : 1.f)),
                                       HumanoidPose::Idle(), looks[i].Body, looks[i]});
        return list;
    }

    // Pixels of the picture's column band [x0, x1) that are not ground.
    static std::vector<bool> Mask(const Image& img, int x0, int x1) {
        // Filled row by row, so for bands of equal width the same index means the same place
        // within each band.
        std::vector<bool> m;
        for (int y = 0; y < img.Height; ++y)
            for (int x = x0; x < x1; ++x) m.push_back(Difference(img.At(x, y), kGround) > 0.08f);
        return m;
    }
};

}  // namespace

// Every head wear a skin can choose changes the figure's outline, and no two
// look the same; the picture is kept for eyeballing.
TEST_F(FigureLookTest, EveryAccessoryHasItsOwnSilhouette) {
    const int n = int(FigureAccessory::Count);
    std::vector<FigureLook> looks;
    for (int a = 0; a < n; ++a) {
        FigureLook look;
        look.Body = {0.25f, 0.5f, 0.95f, 1};
        look.Accessory = a;
        looks.push_back(look);
    }
    // Reopens the target with a 96-pixel column for each figure; the masks below are cut at that
    // same step.
    Open(96 * n, 220);
    DrawList list = Row(looks);
    list.MainCamera.Position = {0, 0.62f, -float(n) * 0.535f};
    list.MainCamera.Rotation = Quat::Euler({4, 0, 0});
    list.MainCamera.FieldOfView = 22;
    Image img = Draw(list);
    ASSERT_TRUE(img.WritePng(rendertest::OutPath("figure_accessories.png")));
    std::vector<std::vector<bool>> masks;
    for (int a = 0; a < n; ++a) masks.push_back(Mask(img, 96 * a, 96 * (a + 1)));
    // Counts the pixels where just one of the two figures covers the ground; colour differences
    // inside both outlines don't count.
    auto differing = [&](int a, int b) {
        int d = 0;
        for (size_t i = 0; i < masks[size_t(a)].size(); ++i) d += masks[size_t(a)][i] != masks[size_t(b)][i];
        return d;
    };
    for (int a = 1; a < n; ++a) {
        EXPECT_GT(differing(a, 0), 40) << "accessory " << a << " barely shows";
        // Starting b at 1 and stopping below a visits each pair once and leaves out figure 0,
        // which the line above compares.
        for (int b = 1; b < a; ++b) EXPECT_GT(differing(a, b), 25) << "accessories " << a << " and " << b;
    }
}

// The brute is broader than the regular figure at the same height, and a hit
// flashes the figure towards white.
TEST_F(FigureLookTest, BruteIsBroadAndHitsFlash) {
    FigureLook regular, brute, flashed;
    regular.Body = brute.Body = flashed.Body = {0.75f, 0.15f, 0.15f, 1};
    brute.Build = int(FigureBuild::Brute);
    flashed.Flash = 1;
    // Returns the largest count of figure pixels in one row. The brightness is the highest value
    // of a pixel's weakest channel: the body colour 0.75, 0.15, 0.15 rates 0.15, while pure white
    // rates 1, so a strong red alone can't pass for a flash.
    auto widest = [&](const FigureLook& look, float& brightness) {
        DrawList list = Row({look});
        // Replaces the root made by Row, whose 1.6 scale for Build 1 would otherwise widen the
        // brute by size alone. Here every figure is scaled by 3.
        list.Characters[0].Root = Mat4::TRS({0, 0, 0}, Quat::Euler({0, 180, 0}), Vec3::One() * 3);
        list.MainCamera.Position = {0, 1.6f, -9};
        Image img = Draw(list);
        int best = 0;
        brightness = 0;
        for (int y = 0; y < img.Height; ++y) {
            int row = 0;
            for (int x = 0; x < img.Width; ++x) {
                Color c = img.At(x, y);
                if (Difference(c, kGround) > 0.08f) {
                    ++row;
                    brightness = std::max(brightness, std::min({c.r, c.g, c.b}));
                }
            }
            best = std::max(best, row);
        }
        return best;
    };
    float plain = 0, wide = 0, white = 0;
    int regularWidth = widest(regular, plain), bruteWidth = widest(brute, wide);
    widest(flashed, white);
    EXPECT_GT(float(bruteWidth), 1.3f * float(regularWidth));
    EXPECT_GT(white, plain + 0.3f) << "the flash lightens every channel";
}
