#pragma once
/// @file TrueType text through stb_truetype: one signed distance field atlas
/// per face, baked once when the font loads (on a worker thread), drawn at any
/// size, and text laid out into quads. CPU only; the renderer uploads the atlas.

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

/// Every glyph of a face at one line height (PixelSize), as a signed distance
/// to the glyph's edge: the shader turns it into coverage at whatever size the
/// text is drawn, and draws an outline from it in the same pass.
struct FontAtlas {
    int PixelSize = 0;
    int Width = 0, Height = 0;
    /// Per texel: the distance to the nearest glyph edge in the atlas's pixels,
    /// positive inside the ink, clamped to +-DistanceReach. Glyphs lie at least
    /// two reaches apart, so around each glyph up to one reach the distance is
    /// to that glyph only.
    std::vector<float> Distance;
    int DistanceReach = 0;
};

/// The coverage the text shader gives a pixel whose centre lies `distance`
/// pixels inside a glyph's edge (negative: outside).
float EdgeCoverage(float distance);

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

    /// The face's one atlas; waits for the bake that Load started.
    const FontAtlas& Atlas();
    /// Lays out UTF-8 text at a line height. maxWidth > 0 breaks lines at spaces
    /// to fit; '\n' always breaks. Codepoints the atlas lacks show as '?'.
    /// Quads reach a texel of clear atlas past each glyph's box, room for its
    /// soft edge at any size.
    TextLayout Layout(std::string_view text, float pixelSize, float maxWidth = 0);
    /// Atlases baked in this process so far: they are baked when a font loads
    /// and never again, so after start-up this stays put.
    static int BakeCount();

private:
    Font() = default;
    static Result<std::shared_ptr<Font>> loadFirst(const std::vector<std::string>& candidates);
    struct Baked;
    struct Impl;
    Baked& baked();
    std::unique_ptr<Impl> impl;
};

}  // namespace engine
