// The gradient blend: key times collected in order, each channel blended, the factor clamped.
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "flow/Gradient.h"

using namespace engine;

namespace {

// Builds a gradient from pairs of value and time. Colours and alphas are separate lists, so their
// key times can differ, which the flags under test depend on.
ui::Gradient gradient(std::vector<std::pair<Color, float>> colors, std::vector<std::pair<float, float>> alphas) {
    std::vector<ui::GradientColorKey> c;
    std::vector<ui::GradientAlphaKey> a;
    for (auto [col, t] : colors) c.push_back({col, t});
    for (auto [al, t] : alphas) a.push_back({al, t});
    return ui::Gradient(c, a);
}

TEST(GradientBlend, CollectsKeyTimesInOrderAndBlendsEachChannel) {
    auto a = gradient({{Color::Red(), 0}, {Color(0, 0, 1), 1}}, {{1, 0}, {0.5f, 1}});
    auto b = gradient({{Color::Black(), 0}, {Color::Green(), 0.5f}, {Color::White(), 1}}, {{0, 0}, {1, 1}});
    struct Case {
        bool noAlpha, noColor;
        std::vector<float> times;
    };
    // Times stand in the order they are first met, without repeats and unsorted: a brings 0 and 1,
    // then b adds 0.5 at the end. That 0.5 is a colour key only, so leaving out the colours loses
    // it; leaving out both leaves no keys.
    const Case cases[] = {
        {false, false, {0, 1, 0.5f}}, {true, false, {0, 1, 0.5f}}, {false, true, {0, 1}}, {true, true, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.noAlpha << c.noColor);
        ui::Gradient g = Util::Gradient::Lerp(a, b, 0.5f, c.noAlpha, c.noColor);
        ASSERT_EQ(g.ColorKeys().size(), c.times.size());
        ASSERT_EQ(g.AlphaKeys().size(), c.times.size());
        for (size_t i = 0; i < c.times.size(); ++i) {
            float s = c.times[i];
            EXPECT_EQ(g.ColorKeys()[i].Time, s);
            EXPECT_EQ(g.AlphaKeys()[i].Time, s);
            // The flags choose which key times are collected, not which channels are blended, so
            // colour and alpha are both checked in every case.
            Color want = Color::Lerp(a.Evaluate(s), b.Evaluate(s), 0.5f);
            Color got = g.ColorKeys()[i].Value;
            EXPECT_NEAR(got.r, want.r, 1e-6f);
            EXPECT_NEAR(got.g, want.g, 1e-6f);
            EXPECT_NEAR(got.b, want.b, 1e-6f);
            EXPECT_NEAR(g.AlphaKeys()[i].Alpha, want.a, 1e-6f);
        }
    }
    // At 0.5: a is purple-ish (0.5, 0, 0.5, 0.75), b is green (0, 1, 0, 0.5).
    auto mid = Util::Gradient::Lerp(a, b, 0.5f).ColorKeys()[2].Value;
    // Index 2 is the key at 0.5, collected last. Red is halfway from 0.5 to 0, green from 0 to 1.
    EXPECT_NEAR(mid.r, 0.25f, 1e-6f);
    EXPECT_NEAR(mid.g, 0.5f, 1e-6f);
    EXPECT_NEAR(mid.b, 0.25f, 1e-6f);
    // Halfway between the alphas 0.75 and 0.5.
    EXPECT_NEAR(Util::Gradient::Lerp(a, b, 0.5f).AlphaKeys()[2].Alpha, 0.625f, 1e-6f);
}

TEST(GradientBlend, FactorIsClampedAndTheShortFormsPickTheirFlags) {
    auto a = gradient({{Color::Red(), 0}}, {{1, 0}});
    auto b = gradient({{Color::Green(), 0.25f}}, {{0, 0.75f}});
    // One key makes a gradient constant, so a factor of 7 held to 1 gives exactly b's colour, and
    // -3 held to 0 exactly a's.
    EXPECT_EQ(Util::Gradient::Lerp(a, b, 7).ColorKeys()[0].Value, Color::Green());
    EXPECT_EQ(Util::Gradient::Lerp(a, b, -3).ColorKeys()[0].Value, Color::Red());
    auto times = [](const ui::Gradient& g) {
        std::vector<float> t;
        for (auto& k : g.ColorKeys()) t.push_back(k.Time);
        return t;
    };
    // The four keys of a and b sit at 0, 0, 0.25 and 0.75. Without alpha b's 0.75 goes, without
    // colour its 0.25, and 0 stays both times because a has both kinds of key there.
    EXPECT_EQ(times(Util::Gradient::Lerp(a, b, 0.5f)), (std::vector<float>{0, 0.25f, 0.75f}));
    EXPECT_EQ(times(Util::Gradient::LerpNoAlpha(a, b, 0.5f)), (std::vector<float>{0, 0.25f}));
    EXPECT_EQ(times(Util::Gradient::LerpNoColor(a, b, 0.5f)), (std::vector<float>{0, 0.75f}));
}

}  // namespace
