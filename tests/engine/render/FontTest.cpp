#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/Font.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
#include "tests/engine/render/RenderFixture.h"

using namespace engine;

namespace {
// A failed load is recorded here and gives null, so callers assert the pointer before using it.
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
    // "Tap to dig" has ten characters, two of them spaces, which leaves eight quads.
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
    // With no space to break at, this word may exceed 50, so only the line count and line indexes
    // are checked, not the width.
    TextLayout longWord = font->Layout("Unbreakablewordhere", 32, 50);
    EXPECT_EQ(longWord.Lines, int(longWord.LineWidths.size()));
    for (const GlyphQuad& q : longWord.Quads) EXPECT_LT(q.Line, longWord.Lines);

    // Twice the size, twice the width.
    EXPECT_NEAR(font->Layout("Tap to dig", 64).Width, 2 * one.Width, one.Width * 0.05f);
}

TEST(FontTest, UnknownCharactersAndBrokenUtf8ShowAsQuestionMarks) {
    auto font = DefaultFont();
    ASSERT_TRUE(font);
    // Each bad string must be as wide as one mark, so the two bytes of the cut-short sequence give
    // a single mark, not two.
    float q = font->Layout("?", 32).Width;
    // A CJK character (not in the atlas), a cut-short sequence and a stray continuation byte.
    for (const char* text : {"\xE4\xB8\xAD", "\xE4\xB8", "\x80"})
        EXPECT_NEAR(font->Layout(text, 32).Width, q, 0.01f) << text;
    // Five bytes spell three letters, so more than two quads means none was dropped.
    EXPECT_GT(font->Layout("\xC3\xA9t\xC3\xA9", 32).Quads.size(), 2u) << "Latin-1 letters are in the atlas";
}

TEST(FontTest, BadFontFilesAreNamed) {
    std::string garbage = rendertest::OutPath("garbage.ttf");
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // Load reads them.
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

// The atlas's distances measure from the glyph's edge in the atlas's pixels,
// growing outwards and inwards alike, and every glyph has two reaches of clear
// atlas around it, so a rim drawn from one never shows another.
TEST(FontTest, DistanceFieldMeasuresFromTheEdgeAndGlyphsKeepTheirRoom) {
    auto font = DefaultFont();
    ASSERT_TRUE(font);
    const FontAtlas& atlas = font->Atlas();
    ASSERT_EQ(atlas.Distance.size(), size_t(atlas.Width) * size_t(atlas.Height));
    const int reach = atlas.DistanceReach;
    EXPECT_GE(reach, int(atlas.PixelSize * 0.125f)) << "room for a rim of an eighth of the line";
    auto distance = [&](int x, int y) { return atlas.Distance[size_t(y) * size_t(atlas.Width) + size_t(x)]; };
    // Whatever size it is laid out at, the text comes from the one atlas.
    for (float px : {12.f, 30.f, 160.f}) {
        TextLayout stem = font->Layout("I", px);
        ASSERT_EQ(stem.Quads.size(), 1u);
        const GlyphQuad& q = stem.Quads[0];
        int x0 = int(std::lround(q.U0 * float(atlas.Width))), x1 = int(std::lround(q.U1 * float(atlas.Width)));
        int y = int(std::lround((q.V0 + q.V1) / 2 * float(atlas.Height)));
        int edge = x0;
        while (edge < x1 && distance(edge, y) <= 0) ++edge;
        ASSERT_LT(edge, x1) << "the stem has ink";
        EXPECT_GT(distance(edge + 1, y), 0.5f) << "inside the ink";
        for (int k = 1; k <= reach; ++k)
            EXPECT_NEAR(distance(edge - k, y), -(float(k) - 0.5f), 0.6f) << px << " at " << k << " px";
        EXPECT_FLOAT_EQ(distance(edge - reach - 2, y), -float(reach)) << "clamped at the reach";
    }

    // Glyph boxes of the printable ASCII letters, pairwise apart.
    std::string ascii;
    for (char c = '!'; c <= '~'; ++c) ascii += c;
    TextLayout all = font->Layout(ascii, 40);
    struct Box {
        int X0, Y0, X1, Y1;
    };
    std::vector<Box> boxes;
    for (const GlyphQuad& g : all.Quads)
        boxes.push_back({int(std::lround(g.U0 * float(atlas.Width))), int(std::lround(g.V0 * float(atlas.Height))),
                         int(std::lround(g.U1 * float(atlas.Width))), int(std::lround(g.V1 * float(atlas.Height)))});
    int crowded = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& a = boxes[i];
        EXPECT_GE(std::min(a.X0, a.Y0), reach) << "glyph " << ascii[i] << " at the edge";
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& b = boxes[j];
            int gapX = std::max(b.X0 - a.X1, a.X0 - b.X1), gapY = std::max(b.Y0 - a.Y1, a.Y0 - b.Y1);
            if (gapX < 2 * reach && gapY < 2 * reach) ++crowded;
        }
    }
    EXPECT_EQ(crowded, 0);
}

// Drawn from the one atlas at 16 and at 160 px, glyphs keep the edges they
// would have had baked at that very size: along every edge the coverage the
// shader gives each pixel stays close to the glyph's true coverage there (a
// difference of 0.1 is an edge a tenth of a pixel off). Drawn 2.5 times the
// atlas's size, the sharpest corners round off a little: a few pixels there
// are off by more than half.
TEST(FontTest, OneAtlasDrawsTheEdgesOfAPerSizeBake) {
    struct Face {
        const char* Name;
        std::string Path;
    } faces[] = {{"body", std::string(BURROW_CONTENT_DIR) + "/fonts/DejaVuSans.ttf"},
                 {"display", std::string(BURROW_CONTENT_DIR) + "/fonts/Quicksand-Bold.ttf"}};
    const std::string glyphs = "aBgRe&%@8s?Wk3";
    struct Bound {
        float Px;
        double Mean, OffByHalf;  // the share of edge pixels
    } bounds[] = {{16, 0.1, 0.01}, {160, 0.2, 0.06}};
    for (const Face& face : faces) {
        auto font = Font::Load(face.Path);
        ASSERT_TRUE(font) << font.Error();
        std::ifstream in(face.Path, std::ios::binary);
        std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        stbtt_fontinfo info;
        ASSERT_TRUE(stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)));
        const FontAtlas& atlas = font.Value()->Atlas();
        auto sample = [&](float u, float v) {  // bilinear, texel centres at half texels, as the GPU does
            float x = u * float(atlas.Width) - 0.5f, y = v * float(atlas.Height) - 0.5f;
            int ix = int(std::floor(x)), iy = int(std::floor(y));
            float fx = x - float(ix), fy = y - float(iy);
            auto at = [&](int i, int j) {
                i = std::clamp(i, 0, atlas.Width - 1);
                j = std::clamp(j, 0, atlas.Height - 1);
                return atlas.Distance[size_t(j) * size_t(atlas.Width) + size_t(i)];
            };
            return (at(ix, iy) * (1 - fx) + at(ix + 1, iy) * fx) * (1 - fy) +
                   (at(ix, iy + 1) * (1 - fx) + at(ix + 1, iy + 1) * fx) * fy;
        };
        for (const Bound& bound : bounds) {
            const float px = bound.Px;
            SCOPED_TRACE(std::string(face.Name) + " at " + std::to_string(int(px)) + " px");
            float scale = stbtt_ScaleForPixelHeight(&info, px);
            int ascent, descent, gap;
            stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
            const float baseline = float(ascent) * scale;
            double sum = 0, bias = 0;
            int edgePixels = 0, wrong = 0;
            for (char c : glyphs) {
                TextLayout l = font.Value()->Layout(std::string(1, c), px);
                ASSERT_EQ(l.Quads.size(), 1u);
                const GlyphQuad& q = l.Quads[0];
                int w = 0, h = 0, bx = 0, by = 0;
                unsigned char* bitmap = stbtt_GetCodepointBitmap(&info, scale, scale, c, &w, &h, &bx, &by);
                // The glyph's box and two pixels around it, where the true coverage is 0.
                for (int y = -2; y < h + 2; ++y)
                    for (int x = -2; x < w + 2; ++x) {
                        float truth = x >= 0 && y >= 0 && x < w && y < h ? bitmap[y * w + x] / 255.f : 0.f;
                        float lx = float(bx + x) + 0.5f, ly = baseline + float(by + y) + 0.5f;
                        float u = q.U0 + (lx - q.X0) / (q.X1 - q.X0) * (q.U1 - q.U0);
                        float v = q.V0 + (ly - q.Y0) / (q.Y1 - q.Y0) * (q.V1 - q.V0);
                        float drawn = EdgeCoverage(sample(u, v) * px / float(atlas.PixelSize));
                        bool onEdge = (truth > 0.02f && truth < 0.98f) || (drawn > 0.02f && drawn < 0.98f);
                        if (!onEdge) {
                            wrong += std::abs(drawn - truth) > 0.5f;
                            continue;
                        }
                        ++edgePixels;
                        sum += std::abs(drawn - truth);
                        bias += drawn - truth;
                        wrong += std::abs(drawn - truth) > 0.5f;
                    }
                stbtt_FreeBitmap(bitmap, nullptr);
            }
            ASSERT_GT(edgePixels, 50);
            double mean = sum / edgePixels;
            std::printf("%s %d px: %d edge pixels, mean difference %.3f (%+.3f), %d off by over half\n", face.Name,
                        int(px), edgePixels, mean, bias / edgePixels, wrong);
            EXPECT_LT(mean, bound.Mean) << "along the edges";
            EXPECT_LT(std::abs(bias / edgePixels), 0.06) << "neither bolder nor thinner";
            EXPECT_LE(wrong, bound.OffByHalf * edgePixels) << "pixels off by more than half";
        }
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
