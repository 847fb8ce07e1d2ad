#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/Font.h"
#include "tests/engine/render/RenderFixture.h"

using namespace engine;

namespace {
std::shared_ptr<Font> DefaultFont() {
    auto f = Font::LoadDefault();
    EXPECT_TRUE(f) << f.Error();
    return f ? f.Value() : nullptr;
}
}  // namespace

TEST(FontTest, LayoutBreaksLinesAndMeasures) {
    auto font = DefaultFont();
    ASSERT_TRUE(font);
    TextLayout one = font->Layout("Tap to dig", 32);
    EXPECT_EQ(one.Lines, 1);
    EXPECT_EQ(one.Quads.size(), 8u) << "spaces make no quads";
    EXPECT_GT(one.Width, 100);
    EXPECT_NEAR(one.LineHeight, 32, 0.5f) << "the font size is the line height";

    TextLayout two = font->Layout("Tap\nto dig", 32);
    EXPECT_EQ(two.Lines, 2);
    EXPECT_LT(two.Width, one.Width);

    // Wrapping at spaces keeps every line within the width, unless one word is wider.
    TextLayout wrapped = font->Layout("Swipe to dig a path to the crowds", 32, 200);
    EXPECT_GT(wrapped.Lines, 1);
    for (float w : wrapped.LineWidths) EXPECT_LE(w, 200.f);
    TextLayout longWord = font->Layout("Unbreakablewordhere", 32, 50);
    EXPECT_EQ(longWord.Lines, int(longWord.LineWidths.size()));
    for (const GlyphQuad& q : longWord.Quads) EXPECT_LT(q.Line, longWord.Lines);

    // Twice the size, twice the width.
    EXPECT_NEAR(font->Layout("Tap to dig", 64).Width, 2 * one.Width, one.Width * 0.05f);
}

TEST(FontTest, UnknownCharactersAndBrokenUtf8ShowAsQuestionMarks) {
    auto font = DefaultFont();
    ASSERT_TRUE(font);
    float q = font->Layout("?", 32).Width;
    // A CJK character (not in the atlas), a cut-short sequence and a stray continuation byte.
    for (const char* text : {"\xE4\xB8\xAD", "\xE4\xB8", "\x80"})
        EXPECT_NEAR(font->Layout(text, 32).Width, q, 0.01f) << text;
    EXPECT_GT(font->Layout("\xC3\xA9t\xC3\xA9", 32).Quads.size(), 2u) << "Latin-1 letters are in the atlas";
}

TEST(FontTest, BadFontFilesAreNamed) {
    std::string garbage = rendertest::OutPath("garbage.ttf");
    std::ofstream(garbage) << "this is not a font at all, not even close";
    struct Case {
        std::string Path;
        const char* Says;
    } cases[] = {{"/nonexistent/font.ttf", "cannot open font /nonexistent/font.ttf"},
                 {garbage, "is not a TrueType font"}};
    for (const Case& c : cases) {
        auto f = Font::Load(c.Path);
        ASSERT_FALSE(f) << c.Path;
        EXPECT_NE(f.Error().find(c.Says), std::string::npos) << f.Error();
    }
}

// The atlas's distances measure from the ink outwards in the atlas's pixels
// (a texel of a small size is half a pixel wide), and every glyph has two
// reaches of clear atlas around it, so a rim drawn from one never shows another.
TEST(FontTest, DistanceFieldMeasuresFromTheInkAndGlyphsKeepTheirRoom) {
    auto font = DefaultFont();
    ASSERT_TRUE(font);
    for (int px : {30, 60}) {
        const FontAtlas& atlas = font->Atlas(px);
        ASSERT_EQ(atlas.Distance.size(), atlas.Coverage.size()) << px;
        const int reach = atlas.DistanceReach;
        EXPECT_GE(reach, int(px * 0.125f)) << "room for a rim of an eighth of the line";
        const int texelsPerPixel = px < 40 ? 2 : 1;
        auto at = [&](const std::vector<uint8_t>& v, int x, int y) {
            return int(v[size_t(y) * size_t(atlas.Width) + size_t(x)]);
        };
        auto distance = [&](int x, int y) { return float(at(atlas.Distance, x, y)) / 255.f * float(reach); };

        TextLayout stem = font->Layout("I", float(px));
        ASSERT_EQ(stem.Quads.size(), 1u);
        const GlyphQuad& q = stem.Quads[0];
        int x0 = int(std::lround(q.U0 * float(atlas.Width))), x1 = int(std::lround(q.U1 * float(atlas.Width)));
        int y = int(std::lround((q.V0 + q.V1) / 2 * float(atlas.Height)));
        int edge = x0;
        while (edge < x1 && at(atlas.Coverage, edge, y) < 128) ++edge;
        ASSERT_LT(edge, x1) << "the stem has ink";
        EXPECT_EQ(distance(edge + 1, y), 0) << px << ": inside the ink";
        for (int k = 1; k <= reach; ++k)
            EXPECT_NEAR(distance(edge - k * texelsPerPixel, y), float(k) - 0.5f, 0.6f) << px << " at " << k << " px";

        // Glyph boxes of the printable ASCII letters, pairwise apart.
        std::string ascii;
        for (char c = '!'; c <= '~'; ++c) ascii += c;
        TextLayout all = font->Layout(ascii, float(px));
        struct Box {
            int X0, Y0, X1, Y1;
        };
        std::vector<Box> boxes;
        for (const GlyphQuad& g : all.Quads)
            boxes.push_back({int(std::lround(g.U0 * float(atlas.Width))), int(std::lround(g.V0 * float(atlas.Height))),
                             int(std::lround(g.U1 * float(atlas.Width))),
                             int(std::lround(g.V1 * float(atlas.Height)))});
        int crowded = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& a = boxes[i];
            EXPECT_GE(std::min(a.X0, a.Y0), reach * texelsPerPixel) << px << ": glyph " << ascii[i] << " at the edge";
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const Box& b = boxes[j];
                int gapX = std::max(b.X0 - a.X1, a.X0 - b.X1), gapY = std::max(b.Y0 - a.Y1, a.Y0 - b.Y1);
                if (gapX < 2 * reach * texelsPerPixel && gapY < 2 * reach * texelsPerPixel) ++crowded;
            }
        }
        EXPECT_EQ(crowded, 0) << px;
    }
}

// The display face carries titles, buttons and the badges' numbers: it loads
// from the game's content, and its digits fit the width the badge layout
// allows each one (0.64 line heights), so pills hug their numbers.
TEST(FontTest, TheDisplayFaceLoadsAndItsDigitsFitTheBadges) {
    auto display = Font::LoadDisplay();
    ASSERT_TRUE(display) << display.Error();
    auto body = DefaultFont();
    ASSERT_TRUE(body);
    for (const char* digits : {"0", "1", "4", "7", "8", "28", "100"}) {
        SCOPED_TRACE(digits);
        TextLayout l = display.Value()->Layout(digits, 40);
        EXPECT_NEAR(l.LineHeight, 40, 0.5f);
        EXPECT_GT(l.Width, 0);
        EXPECT_LE(l.Width, 0.64f * 40 * float(std::string(digits).size()));
    }
    // A face of its own, not the body font again.
    EXPECT_NE(display.Value()->Layout("Level complete!", 40).Width, body->Layout("Level complete!", 40).Width);
}
