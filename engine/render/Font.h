#pragma once
/// @file TrueType text through stb_truetype: glyph atlases baked per pixel size
/// and text laid out into quads. CPU only; the renderer uploads the atlases.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/GpuError.h"

namespace engine {

/// One glyph's quad in layout space: pixels, x right, y down from the top of
/// the first line; texture coordinates into the atlas.
struct GlyphQuad {
    float X0, Y0, X1, Y1;
    float U0, V0, U1, V1;
    int Line;  ///< Which line of the text the glyph is on.
};

/// The glyphs of one pixel size: their coverage, and beside it how far each
/// texel lies outside the nearest glyph, so that a text's outline is drawn in
/// the same pass as its letters.
struct FontAtlas {
    int PixelSize = 0;
    int Width = 0, Height = 0;
    std::vector<uint8_t> Coverage;
    /// Per texel: the distance to the nearest glyph's edge in the atlas's
    /// pixels, 0 inside a glyph and 255 at DistanceReach or further. Glyphs
    /// lie at least two reaches apart, so around each glyph up to one reach
    /// the distance is to that glyph only.
    std::vector<uint8_t> Distance;
    int DistanceReach = 0;
    uint32_t Version = 0;  ///< Changes when the bitmap is rebuilt.
};

struct TextLayout {
    std::vector<GlyphQuad> Quads;
    std::vector<float> LineWidths;
    float Width = 0;   ///< Widest line.
    float Height = 0;  ///< Lines * line height.
    float LineHeight = 0;
    int Lines = 0;
};

class Font {
public:
    /// Loads a .ttf file; the error names the path and what was wrong.
    static Result<std::shared_ptr<Font>> Load(const std::string& path);
    /// Loads the game's font: content/fonts/DejaVuSans.ttf beside the game, then
    /// the system's DejaVu Sans.
    static Result<std::shared_ptr<Font>> LoadDefault();
    /// Loads the game's rounded display face for titles, numbers and buttons:
    /// content/fonts/Quicksand-Bold.ttf beside the game, then the system's.
    static Result<std::shared_ptr<Font>> LoadDisplay();
    ~Font();

    /// The atlas for a line height in pixels (rounded, 4..256), baked on first use.
    const FontAtlas& Atlas(int pixelSize);
    /// Lays out UTF-8 text at a line height. maxWidth > 0 breaks lines at spaces
    /// to fit; '\n' always breaks. Codepoints the atlas lacks show as '?'.
    TextLayout Layout(std::string_view text, float pixelSize, float maxWidth = 0);
    /// The atlas size that Layout uses for a requested line height.
    static int AtlasSizeFor(float pixelSize);

private:
    Font() = default;
    static Result<std::shared_ptr<Font>> loadFirst(const std::vector<std::string>& candidates);
    struct Baked;
    struct Impl;
    Baked& baked(int px);
    std::unique_ptr<Impl> impl;
};

}  // namespace engine
