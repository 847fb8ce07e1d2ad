#include "engine/render/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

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
    int First, Count;
};
constexpr Range kRanges[] = {{32, 224}, {0x2010, 0x18}};

uint32_t decodeUtf8(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return '?';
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
    v.assign(size_t(n), 0);
    z.assign(size_t(n) + 1, 0);
    int k = 0;
    v[0] = 0;
    z[0] = -1e30;
    z[1] = 1e30;
    for (int q = 1; q < n; ++q) {
        double pq = q * step;
        auto meet = [&](int at) {
            double pv = v[size_t(at)] * step;
            return ((f[q] + pq * pq) - (f[v[size_t(at)]] + pv * pv)) / (2 * (pq - pv));
        };
        double s = meet(k);
        while (s <= z[size_t(k)]) s = meet(--k);  // z[0] is below every meeting point
        ++k;
        v[size_t(k)] = q;
        z[size_t(k)] = s;
        z[size_t(k) + 1] = 1e30;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        double pq = q * step;
        while (z[size_t(k) + 1] < pq) ++k;
        double pv = v[size_t(k)] * step;
        out[q] = (pq - pv) * (pq - pv) + f[v[size_t(k)]];
    }
}

// Distance from each texel to the ink, in pixels (a texel is 1 / oversampleX
// pixels wide): exact to the texels at least half covered, a partly covered
// texel on the edge counting its own coverage.
std::vector<uint8_t> distanceField(const std::vector<uint8_t>& coverage, int w, int h, int oversampleX, int reach) {
    const double far = 1e12;
    std::vector<double> grid(size_t(w) * size_t(h)), line, out;
    for (size_t i = 0; i < grid.size(); ++i) grid[i] = coverage[i] >= 128 ? 0 : far;
    std::vector<int> v;
    std::vector<double> z;
    line.resize(size_t(std::max(w, h)));
    out.resize(line.size());
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) line[size_t(y)] = grid[size_t(y) * size_t(w) + size_t(x)];
        distanceLine(line.data(), h, 1.0, out.data(), v, z);
        for (int y = 0; y < h; ++y) grid[size_t(y) * size_t(w) + size_t(x)] = out[size_t(y)];
    }
    for (int y = 0; y < h; ++y) {
        double* row = &grid[size_t(y) * size_t(w)];
        distanceLine(row, w, 1.0 / oversampleX, out.data(), v, z);
        std::copy(out.begin(), out.begin() + w, row);
    }
    std::vector<uint8_t> field(grid.size());
    for (size_t i = 0; i < grid.size(); ++i) {
        double d = 0;
        if (coverage[i] < 128) {
            // From the centre of the nearest inked texel to its edge is half a texel.
            d = std::sqrt(grid[i]) - 0.5;
            if (coverage[i] > 0) d = std::min(d, 0.5 - coverage[i] / 255.0);
            d = std::max(d, 0.0);
        }
        field[i] = uint8_t(std::lround(std::min(d / reach, 1.0) * 255));
    }
    return field;
}
}  // namespace

struct Font::Baked {
    FontAtlas Atlas;
    std::vector<stbtt_packedchar> Chars[std::size(kRanges)];
    float Ascent = 0, LineHeight = 0;
};

struct Font::Impl {
    std::vector<unsigned char> Data;
    stbtt_fontinfo Info;
    std::map<int, Baked> Sizes;
    uint32_t NextVersion = 1;
};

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

int Font::AtlasSizeFor(float pixelSize) {
    // Steps of a few pixels share one atlas; scaling a quad by a few percent stays sharp.
    int px = int(std::lround(std::clamp(pixelSize, 4.f, 256.f)));
    if (px > 64)
        px = (px + 7) / 8 * 8;
    else if (px > 24)
        px = (px + 1) / 2 * 2;
    return px;
}

Font::Baked& Font::baked(int px) {
    auto it = impl->Sizes.find(px);
    if (it != impl->Sizes.end()) return it->second;
    Baked& b = impl->Sizes[px];
    b.Atlas.PixelSize = px;
    // Room for outlines up to an eighth of the line height around every glyph,
    // with a texel to spare for the soft edge; the gaps between glyphs are twice
    // that, and the atlas keeps one reach free along its edges.
    const int oversample = px < 40 ? 2 : 1;
    const int reach = int(std::ceil(px * 0.125f)) + 1;
    const int spacing = 2 * reach * oversample;
    b.Atlas.DistanceReach = reach;
    // Grow the atlas until every range fits.
    for (int side = 256;; side *= 2) {
        b.Atlas.Width = b.Atlas.Height = side;
        b.Atlas.Coverage.assign(size_t(side) * size_t(side), 0);
        stbtt_pack_context pc;
        int border = spacing / 2;
        bool ok = stbtt_PackBegin(&pc, b.Atlas.Coverage.data() + size_t(border) * size_t(side) + size_t(border),
                                  side - border, side - border, side, spacing, nullptr) != 0;
        stbtt_PackSetOversampling(&pc, oversample, 1);
        for (size_t r = 0; ok && r < std::size(kRanges); ++r) {
            b.Chars[r].assign(size_t(kRanges[r].Count), stbtt_packedchar{});
            ok = stbtt_PackFontRange(&pc, impl->Data.data(), 0, float(px), kRanges[r].First, kRanges[r].Count,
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
    b.Atlas.Distance = distanceField(b.Atlas.Coverage, b.Atlas.Width, b.Atlas.Height, oversample, reach);
    float scale = stbtt_ScaleForPixelHeight(&impl->Info, float(px));
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&impl->Info, &ascent, &descent, &gap);
    b.Ascent = float(ascent) * scale;
    b.LineHeight = float(ascent - descent + gap) * scale;
    b.Atlas.Version = impl->NextVersion++;
    return b;
}

const FontAtlas& Font::Atlas(int pixelSize) { return baked(AtlasSizeFor(float(pixelSize))).Atlas; }

TextLayout Font::Layout(std::string_view text, float pixelSize, float maxWidth) {
    TextLayout out;
    int px = AtlasSizeFor(pixelSize);
    Baked& b = baked(px);
    float k = pixelSize / float(px);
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
                q.X0 = x + pc->xoff * k;
                q.Y0 = baseline + pc->yoff * k;
                q.X1 = x + pc->xoff2 * k;
                q.Y1 = baseline + pc->yoff2 * k;
                q.U0 = float(pc->x0) / float(b.Atlas.Width);
                q.V0 = float(pc->y0) / float(b.Atlas.Height);
                q.U1 = float(pc->x1) / float(b.Atlas.Width);
                q.V1 = float(pc->y1) / float(b.Atlas.Height);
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
