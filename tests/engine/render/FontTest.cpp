#include <gtest/gtest.h>

#include <fstream>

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
