#include "engine/render/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <atomic>
#include <future>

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

namespace engine {

namespace {
// Latin-1 covers the game's texts; the second range holds dashes, quotes,
// bullets and the ellipsis.
struct Range {
    // Covers First up to First + Count - 1, so {32, 224} ends at 255 and {0x2010, 0x18} at 0x2027.
    int First, Count;
};
// '?' has to stay inside one of these ranges: Layout falls back to it for missing codepoints and
// uses the result without a null check.
constexpr Range kRanges[] = {{32, 224}, {0x2010, 0x18}};

// Needs i < s.size() and moves i on by at least one byte, so a caller's loop ends. A broken
// sequence gives '?' and leaves i on the byte that broke it, which then starts the next character.
uint32_t decodeUtf8(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return '?';
    // The shift strips the length bits of the lead byte. For E2 80 A6, extra is 2 and the mask
    // 0x0F, so cp goes 2, 0x80, 0x2026, the ellipsis.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}
// Squared distances along one line of n samples placed `step` apart: the lower
// envelope of parabolas (Felzenszwalb and Huttenlocher's exact transform).
void distanceLine(const double* f, int n, double step, double* out, std::vector<int>& v, std::vector<double>& z) {
    // v lists the samples whose parabolas form the envelope, from left to right; parabola v[k] is
    // the lowest between z[k] and z[k + 1]. Both are scratch space handed in so that the many
    // lines of one atlas reuse their memory. out must not overlap f, which is still read while out
    // is written.
    v.assign(size_t(n), 0);
    z.assign(size_t(n) + 1, 0);
    int k = 0;
    v[0] = 0;
    z[0] = -1e30;
    z[1] = 1e30;
    for (int q = 1; q < n; ++q) {
        double pq = q * step;
        // Where the parabola of sample q crosses the one at envelope slot `at`. Slots hold samples
        // left of q, so the divisor stays positive.
        auto meet = [&](int at) {
            double pv = v[size_t(at)] * step;
            return ((f[q] + pq * pq) - (f[v[size_t(at)]] + pv * pv)) / (2 * (pq - pv));
        };
        // A crossing at or before the start of the last parabola's stretch means q hides that
        // parabola completely, so it is dropped and q is tried against the one before.
        double s = meet(k);
        while (s <= z[size_t(k)]) s = meet(--k);  // z[0] is below every meeting point
        ++k;
        v[size_t(k)] = q;
        z[size_t(k)] = s;
        z[size_t(k) + 1] = 1e30;
    }
    // Samples are visited in rising order, so k moves only forward and the whole line takes linear
    // time.
    k = 0;
    for (int q = 0; q < n; ++q) {
        double pq = q * step;
        while (z[size_t(k) + 1] < pq) ++k;
        double pv = v[size_t(k)] * step;
        out[q] = (pq - pv) * (pq - pv) + f[v[size_t(k)]];
    }
}

// One line height for every size: big enough that 160 px titles keep their
// corners, small enough to bake in a few milliseconds. The reach gives rims up
// to 3/16 of the line at any size.
constexpr int kAtlasPixels = 64;
constexpr int kReach = 12;

// Writes the signed distance (atlas pixels, + inside) of every texel of one
// glyph's box grown by the reach: exact to the texel centres on the far side of
// the half-coverage line, an edge texel counting its own coverage.
void glyphDistances(const std::vector<uint8_t>& coverage, int width, int height, int bx0, int by0, int bx1, int by1,
                    std::vector<float>& field) {
    const int gx0 = bx0, gy0 = by0, gx1 = bx1, gy1 = by1;
    bx0 = std::max(bx0 - kReach, 0);
    by0 = std::max(by0 - kReach, 0);
    bx1 = std::min(bx1 + kReach, width);
    by1 = std::min(by1 + kReach, height);
    const int w = bx1 - bx0, h = by1 - by0;
    if (w <= 0 || h <= 0) return;
    const double far = 1e12;
    thread_local std::vector<double> out, column, inside, outside;
    thread_local std::vector<int> v;
    thread_local std::vector<double> z;
    auto cov = [&](int x, int y) { return coverage[size_t(by0 + y) * size_t(width) + size_t(bx0 + x)]; };
    // Squared distances over a part of the box, [x0, x1) x [y0, y1), to the
    // nearest texel that is ink (or, for the inside, that is not), laid out
    // over the whole box.
    auto transform = [&](std::vector<double>& grid, bool ink, int x0, int y0, int x1, int y1) {
        grid.assign(size_t(w) * size_t(h), far);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if ((cov(x, y) >= 128) == ink) grid[size_t(y) * size_t(w) + size_t(x)] = 0;
        column.resize(size_t(std::max(w, h)));
        out.resize(column.size());
        for (int x = x0; x < x1; ++x) {
            for (int y = y0; y < y1; ++y) column[size_t(y - y0)] = grid[size_t(y) * size_t(w) + size_t(x)];
            distanceLine(column.data(), y1 - y0, 1.0, out.data(), v, z);
            for (int y = y0; y < y1; ++y) grid[size_t(y) * size_t(w) + size_t(x)] = out[size_t(y - y0)];
        }
        for (int y = y0; y < y1; ++y) {
            double* row = &grid[size_t(y) * size_t(w) + size_t(x0)];
            distanceLine(row, x1 - x0, 1.0, out.data(), v, z);
            std::copy(out.begin(), out.begin() + (x1 - x0), row);
        }
    };
    transform(outside, true, 0, 0, w, h);
    // Ink lies only in the glyph's own box, which a texel of clear atlas rings:
    // inside distances need no more than that.
    const int ix0 = std::max(gx0 - bx0 - 1, 0), iy0 = std::max(gy0 - by0 - 1, 0);
    const int ix1 = std::min(gx1 - bx0 + 1, w), iy1 = std::min(gy1 - by0 + 1, h);
    transform(inside, false, ix0, iy0, ix1, iy1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t i = size_t(y) * size_t(w) + size_t(x);
            double c = cov(x, y) / 255.0, d;
            // From the centre of the nearest texel across the line to its edge is half a texel.
            if (c < 128 / 255.0)
                d = -std::max(std::min(std::sqrt(outside[i]) - 0.5, c > 0 ? 0.5 - c : 1e9), 0.0);
            else
                d = std::max(std::min(std::sqrt(inside[i]) - 0.5, c < 1 ? c - 0.5 : 1e9), 0.0);
            outside[i] = d;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            field[size_t(by0 + y) * size_t(width) + size_t(bx0 + x)] =
                float(std::clamp(outside[size_t(y) * size_t(w) + size_t(x)], -double(kReach), double(kReach)));
}

std::atomic<int> bakes{0};
}  // namespace

// Chars runs parallel to kRanges. Ascent and LineHeight are pixels at the atlas's own size, which
// Layout scales to the requested one.
struct Font::Baked {
    FontAtlas Atlas;
    std::vector<stbtt_packedchar> Chars[std::size(kRanges)];
    float Ascent = 0, LineHeight = 0;
};

struct Font::Impl {
    std::vector<unsigned char> Data;
    stbtt_fontinfo Info;
    Baked Atlas;
    // The bake started by Load; the first use of the atlas waits for it.
    std::future<void> Bake;
    void bake();
};

// Defined here because the unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
Font::~Font() = default;

Result<std::shared_ptr<Font>> Font::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return GpuError{"cannot open font " + path};
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 12) return GpuError{"font " + path + " is empty or cut short"};
    std::shared_ptr<Font> font(new Font());
    font->impl = std::make_unique<Impl>();
    font->impl->Data = std::move(data);
    int offset = stbtt_GetFontOffsetForIndex(font->impl->Data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&font->impl->Info, font->impl->Data.data(), offset))
        return GpuError{"font " + path + " is not a TrueType font"};
    Impl* impl = font->impl.get();
    // Off the caller's thread: the window and shaders get ready meanwhile.
    impl->Bake = std::async(std::launch::async, [impl] { impl->bake(); });
    return font;
}

namespace {
// The game's copy of a font first, then the system's.
std::vector<std::string> fontCandidates(const std::string& file, const std::string& system) {
    std::vector<std::string> candidates;
#ifdef BURROW_CONTENT_DIR
    candidates.push_back(std::string(BURROW_CONTENT_DIR) + "/fonts/" + file);
#endif
    candidates.push_back("content/fonts/" + file);
    candidates.push_back(system + file);
    return candidates;
}
}  // namespace

Result<std::shared_ptr<Font>> Font::LoadDefault() {
    return loadFirst(fontCandidates("DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/"));
}

Result<std::shared_ptr<Font>> Font::LoadDisplay() {
    return loadFirst(fontCandidates("Quicksand-Bold.ttf", "/usr/share/fonts/truetype/quicksand/"));
}

Result<std::shared_ptr<Font>> Font::loadFirst(const std::vector<std::string>& candidates) {
    std::string tried;
    for (const auto& path : candidates) {
        if (!std::ifstream(path)) {
            tried += (tried.empty() ? "" : ", ") + path;
            continue;
        }
        return Load(path);
    }
    return GpuError{"no font found (looked at " + tried + ")"};
}

float EdgeCoverage(float distance) {
    // A pixel wide ramp centred on the edge, eased at both ends.
    float t = std::clamp(distance + 0.5f, 0.f, 1.f);
    return t * t * (3 - 2 * t);
}

int Font::BakeCount() { return bakes.load(); }

void Font::Impl::bake() {
    Baked& b = Atlas;
    const int px = kAtlasPixels;
    b.Atlas.PixelSize = px;
    b.Atlas.DistanceReach = kReach;
    // Two reaches and a texel between glyphs, one reach and a texel along the edges.
    const int spacing = 2 * kReach + 2, border = kReach + 1;
    std::vector<uint8_t> coverage;
    for (int side = 512;; side *= 2) {
        b.Atlas.Width = b.Atlas.Height = side;
        coverage.assign(size_t(side) * size_t(side), 0);
        stbtt_pack_context pc;
        bool ok = stbtt_PackBegin(&pc, coverage.data() + size_t(border) * size_t(side) + size_t(border),
                                  side - 2 * border, side - 2 * border, side, spacing, nullptr) != 0;
        for (size_t r = 0; ok && r < std::size(kRanges); ++r) {
            b.Chars[r].assign(size_t(kRanges[r].Count), stbtt_packedchar{});
            ok = stbtt_PackFontRange(&pc, Data.data(), 0, float(px), kRanges[r].First, kRanges[r].Count,
                                     b.Chars[r].data()) != 0;
        }
        stbtt_PackEnd(&pc);
        if (ok || side >= 4096) {
            // Packed places count from the packing's corner, inside the border.
            for (auto& chars : b.Chars)
                for (stbtt_packedchar& c : chars) {
                    c.x0 = static_cast<unsigned short>(c.x0 + border);
                    c.x1 = static_cast<unsigned short>(c.x1 + border);
                    c.y0 = static_cast<unsigned short>(c.y0 + border);
                    c.y1 = static_cast<unsigned short>(c.y1 + border);
                }
            break;
        }
    }
    b.Atlas.Distance.assign(coverage.size(), -float(kReach));
    for (auto& chars : b.Chars)
        for (const stbtt_packedchar& c : chars)
            if (c.x1 > c.x0 && c.y1 > c.y0)
                glyphDistances(coverage, b.Atlas.Width, b.Atlas.Height, c.x0, c.y0, c.x1, c.y1, b.Atlas.Distance);
    float scale = stbtt_ScaleForPixelHeight(&Info, float(px));
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&Info, &ascent, &descent, &gap);
    b.Ascent = float(ascent) * scale;
    b.LineHeight = float(ascent - descent + gap) * scale;
    bakes.fetch_add(1);
}

Font::Baked& Font::baked() {
    if (impl->Bake.valid()) impl->Bake.get();
    return impl->Atlas;
}

const FontAtlas& Font::Atlas() { return baked().Atlas; }

TextLayout Font::Layout(std::string_view text, float pixelSize, float maxWidth) {
    TextLayout out;
    Baked& b = baked();
    float k = pixelSize / float(kAtlasPixels);
    float lineHeight = b.LineHeight * k;

    auto find = [&](uint32_t cp) -> const stbtt_packedchar* {
        for (size_t r = 0; r < std::size(kRanges); ++r)
            if (cp >= uint32_t(kRanges[r].First) && cp < uint32_t(kRanges[r].First + kRanges[r].Count))
                return &b.Chars[r][cp - uint32_t(kRanges[r].First)];
        return nullptr;
    };
    auto advance = [&](uint32_t cp) {
        const stbtt_packedchar* pc = find(cp);
        if (!pc) pc = find('?');
        return pc->xadvance * k;
    };

    // Break into lines first (explicit breaks, then word wrap), then place glyphs.
    std::vector<std::vector<uint32_t>> lines(1);
    {
        std::vector<uint32_t> cps;
        for (size_t i = 0; i < text.size();) cps.push_back(decodeUtf8(text, i));
        float width = 0;
        size_t lastSpace = SIZE_MAX;
        for (uint32_t cp : cps) {
            if (cp == '\n') {
                lines.emplace_back();
                width = 0;
                lastSpace = SIZE_MAX;
                continue;
            }
            if (cp == '\r') continue;
            auto& line = lines.back();
            float w = advance(cp);
            if (maxWidth > 0 && width + w > maxWidth && !line.empty() && cp != ' ') {
                if (lastSpace != SIZE_MAX) {
                    std::vector<uint32_t> rest(line.begin() + long(lastSpace) + 1, line.end());
                    line.resize(lastSpace);
                    lines.push_back(std::move(rest));
                } else {
                    lines.emplace_back();
                }
                width = 0;
                for (uint32_t c : lines.back()) width += advance(c);
                lastSpace = SIZE_MAX;
            }
            if (cp == ' ') lastSpace = lines.back().size();
            lines.back().push_back(cp);
            width += w;
        }
    }

    float y = 0;
    int lineIndex = 0;
    for (auto& line : lines) {
        float x = 0, baseline = y + b.Ascent * k;
        for (uint32_t cp : line) {
            const stbtt_packedchar* pc = find(cp);
            if (!pc) pc = find('?');
            if (cp != ' ') {
                GlyphQuad q;
                // A texel of clear atlas around the box: its soft edge at large sizes.
                q.X0 = x + (pc->xoff - 1) * k;
                q.Y0 = baseline + (pc->yoff - 1) * k;
                q.X1 = x + (pc->xoff2 + 1) * k;
                q.Y1 = baseline + (pc->yoff2 + 1) * k;
                q.U0 = float(pc->x0 - 1) / float(b.Atlas.Width);
                q.V0 = float(pc->y0 - 1) / float(b.Atlas.Height);
                q.U1 = float(pc->x1 + 1) / float(b.Atlas.Width);
                q.V1 = float(pc->y1 + 1) / float(b.Atlas.Height);
                q.Line = lineIndex;
                out.Quads.push_back(q);
            }
            x += pc->xadvance * k;
        }
        // Trailing spaces of a wrapped line do not count toward its width.
        float w = x;
        for (auto it = line.rbegin(); it != line.rend() && *it == ' '; ++it) w -= advance(' ');
        out.Width = std::max(out.Width, w);
        out.LineWidths.push_back(w);
        y += lineHeight;
        ++lineIndex;
    }
    out.Lines = int(lines.size());
    out.Height = y;
    out.LineHeight = lineHeight;
    return out;
}

}  // namespace engine
