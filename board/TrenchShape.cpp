#include "board/TrenchShape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

using namespace engine;

void TrenchPieces::Clear() {
    GroundVertices.clear();
    GroundColors.clear();
    GroundTriangles.clear();
    Vertices.clear();
    Normals.clear();
    Colors.clear();
    Triangles.clear();
}

namespace {

constexpr int R = TrenchShape::Samples;
constexpr float Sigma = TrenchShape::Softness;
// Offsets k = node - Samples * cell for which a cell adds to a node's field:
// beyond 3.5 Softness from the cell's square its share is below 1/4000.
constexpr int KMin = -6, KMax = R + 6;

float phi(float s) { return 0.5f * std::erfc(-s * 0.70710678f); }
float density(float s) { return 0.39894228f * std::exp(-0.5f * s * s); }

// A cell's share of a node's field along one axis, and its derivative, by offset.
struct Weights {
    std::array<float, KMax - KMin + 1> B{}, D{};
    Weights() {
        for (int k = KMin; k <= KMax; ++k) {
            float t = float(k) / float(R);
            B[size_t(k - KMin)] = phi(t / Sigma) - phi((t - 1) / Sigma);
            D[size_t(k - KMin)] = (density(t / Sigma) - density((t - 1) / Sigma)) / Sigma;
        }
    }
};
const Weights& weights() {
    static const Weights w;
    return w;
}

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The cells that reach node i along one axis, clamped to the board.
void window(int i, int n, int& lo, int& hi) {
    lo = std::max(0, -floorDiv(-(i - KMax), R));  // ceil((i - KMax) / R)
    hi = std::min(n - 1, floorDiv(i - KMin, R));
}

// The cross-section, by distance d (in cells) in from the rim: a straight,
// steep wall from the rim to its foot WallWidth in, then the floor.
float depthOf(float f) {
    // Inverse of phi by Newton steps from a logistic guess; f in [0.5, 1).
    float s = std::log(f / (1 - f)) / 1.702f;
    for (int i = 0; i < 3; ++i) s -= (phi(s) - f) / std::max(density(s), 1e-6f);
    return Sigma * std::max(s, 0.f);
}

float levelAt(float d) { return phi(d / Sigma); }

struct Profile {
    float z, dzdf, shade;
};

Profile profileAt(float f) {
    float d = depthOf(f);
    const float w = TrenchShape::WallWidth, sw = TrenchShape::ShadeWidth;
    Profile p;
    // The wall's height and slope (what a vertex of the wall's band takes); the
    // floor's band is flat whatever these say.
    p.z = TrenchShape::Top * std::max(0.f, 1 - d / w);
    p.dzdf = -TrenchShape::Top / w * Sigma / std::max(density(d / Sigma), 1e-6f);
    // Darkest at the foot of the wall: the floor there sees less of the sky.
    auto smooth = [](float e0, float e1, float x) {
        float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
        return t * t * (3 - 2 * t);
    };
    float occlusion = d < w ? smooth(0, w, d) : 1 - smooth(w, w + sw, d);
    p.shade = 1 - 0.34f * occlusion;
    return p;
}

// The cross-section by field level, tabulated: a digging frame shades thousands
// of vertices, and each look-up here saves a few exponentials.
struct ProfileTable {
    static constexpr int Size = 2048;
    std::array<Profile, Size + 1> At{};
    ProfileTable() {
        for (int i = 0; i <= Size; ++i) At[size_t(i)] = profileAt(std::min(0.5f + 0.5f * float(i) / Size, 0.99995f));
    }
    Profile operator()(float f) const {
        float t = std::clamp((f - 0.5f) * 2.f * Size, 0.f, float(Size) - 1e-3f);
        int i = int(t);
        float k = t - float(i);
        const Profile &a = At[size_t(i)], &b = At[size_t(i + 1)];
        return {a.z + (b.z - a.z) * k, a.dzdf + (b.dzdf - a.dzdf) * k, a.shade + (b.shade - a.shade) * k};
    }
};
const ProfileTable& profiles() {
    static const ProfileTable t;
    return t;
}

// The field levels where the surface folds, and so where triangles are cut:
// the rim (band 0, the ground, below it) and the wall's foot (band 1, the
// wall, below it; band 2, the floor, above). Each cut costs triangles, and the
// rasteriser pays per triangle, so the soil beside the rim and the floor's
// shade are not cut out but coloured per vertex; they end at the levels of
// PlainGround and FloorLevel, past which whole cells are joined into
// rectangles.
struct Levels {
    std::array<float, 2> L{};
    float PlainGround = 0, PlainFloor = 1;
    Levels() {
        const float w = TrenchShape::WallWidth;
        L = {TrenchShape::RimLevel, levelAt(w)};
        PlainGround = levelAt(-TrenchShape::BankWidth);
        PlainFloor = levelAt(w + TrenchShape::ShadeWidth);
    }
};
const Levels& levels() {
    static const Levels l;
    return l;
}
constexpr int WallBand = 1, FloorBand = 2;

int bandOf(float f) {
    const auto& L = levels().L;
    return f < L[0] ? 0 : f < L[1] ? WallBand : FloorBand;
}

}  // namespace

float TrenchShape::FloorLevel() { return levels().PlainFloor; }

void TrenchShape::Resize(int size) {
    n = std::max(0, size);
    dug.assign(size_t(n) * size_t(n), 0);
    washed.assign(dug.size(), 0);
    rock.assign(dug.size(), 0);
}

bool TrenchShape::SetRock(int x, int y, bool r) {
    if (x < 0 || y < 0 || x >= n || y >= n) return false;
    uint8_t& c = rock[size_t(x) * n + y];
    if (bool(c) == r) return false;
    c = r ? 1 : 0;
    return true;
}

bool TrenchShape::SetWashed(int x, int y, bool w) {
    if (x < 0 || y < 0 || x >= n || y >= n) return false;
    uint8_t& c = washed[size_t(x) * n + y];
    if (bool(c) == w) return false;
    c = w ? 1 : 0;
    return true;
}

bool TrenchShape::SetDug(int x, int y, bool d) {
    if (x < 0 || y < 0 || x >= n || y >= n) return false;
    uint8_t& c = dug[size_t(x) * n + y];
    if (bool(c) == d) return false;
    c = d ? 1 : 0;
    return true;
}

float TrenchShape::Field(float x, float y) const {
    int cx = int(std::floor(x)), cy = int(std::floor(y));
    double sum = 0;
    for (int i = std::max(0, cx - Reach); i <= std::min(n - 1, cx + Reach); ++i) {
        float wx = phi((x - float(i)) / Sigma) - phi((x - float(i) - 1) / Sigma);
        for (int j = std::max(0, cy - Reach); j <= std::min(n - 1, cy + Reach); ++j)
            if (dug[size_t(i) * n + j])
                sum += double(wx) * (phi((y - float(j)) / Sigma) - phi((y - float(j) - 1) / Sigma));
    }
    return float(sum);
}

void TrenchShape::sampleNodes(int x0, int y0, int x1, int y1) {
    const Weights& w = weights();
    nodeI0 = R * x0;
    nodeJ0 = R * y0;
    nodeW = R * (x1 - x0) + 1;
    nodeH = R * (y1 - y0) + 1;
    int cxLo, cxHi, unused;
    window(nodeI0, n, cxLo, unused);
    window(nodeI0 + nodeW - 1, n, unused, cxHi);
    int cols = std::max(0, cxHi - cxLo + 1);
    rows.assign(size_t(cols) * size_t(nodeH), 0.f);
    rowsD.assign(rows.size(), 0.f);
    rowsW.assign(rows.size(), 0.f);
    // Along y first, for every cell column that reaches the nodes; a node's
    // window depends on the node alone, so neighbouring pieces agree bit for bit.
    for (int cx = cxLo; cx <= cxHi; ++cx)
        for (int jj = 0; jj < nodeH; ++jj) {
            int j = nodeJ0 + jj, lo, hi;
            window(j, n, lo, hi);
            float s = 0, sd = 0, sw = 0;
            const uint8_t* column = &dug[size_t(cx) * n];
            const uint8_t* wash = &washed[size_t(cx) * n];
            for (int cy = lo; cy <= hi; ++cy)
                if (column[cy]) {
                    size_t k = size_t(j - R * cy - KMin);
                    s += w.B[k];
                    sd += w.D[k];
                    if (wash[cy]) sw += w.B[k];
                }
            rows[size_t(cx - cxLo) * nodeH + jj] = s;
            rowsD[size_t(cx - cxLo) * nodeH + jj] = sd;
            rowsW[size_t(cx - cxLo) * nodeH + jj] = sw;
        }
    nodes.resize(size_t(nodeW) * size_t(nodeH));
    for (int ii = 0; ii < nodeW; ++ii) {
        int i = nodeI0 + ii, lo, hi;
        window(i, n, lo, hi);
        for (int jj = 0; jj < nodeH; ++jj) {
            float f = 0, gx = 0, gy = 0, fw = 0;
            for (int cx = lo; cx <= hi; ++cx) {
                size_t k = size_t(i - R * cx - KMin);
                size_t at = size_t(cx - cxLo) * nodeH + jj;
                f += w.B[k] * rows[at];
                gx += w.D[k] * rows[at];
                gy += w.B[k] * rowsD[at];
                fw += w.B[k] * rowsW[at];
            }
            // A rock cell's centre stays ground (see RockCeiling).
            int j = nodeJ0 + jj;
            if (i % R == R / 2 && j % R == R / 2 && rock[size_t(i / R) * n + size_t(j / R)] && f > RockCeiling) {
                fw *= RockCeiling / f;
                f = RockCeiling;
            }
            nodes[size_t(ii) * nodeH + jj] = {float(i) / R, float(j) / R, f, gx, gy, fw};
        }
    }
}

namespace {

// The point of the edge a-b at field level l, worked out from the same end
// whichever way round the edge is walked, so that two triangles sharing the
// edge meet exactly.
template <class S>
S at(S a, S b, float l) {
    if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b);
    float t = (l - a.f) / (b.f - a.f);
    return {a.x + (b.x - a.x) * t,    a.y + (b.y - a.y) * t,    l,
            a.gx + (b.gx - a.gx) * t, a.gy + (b.gy - a.gy) * t, a.w + (b.w - a.w) * t};
}

// Keeps the part of a convex polygon with f >= l (above) or f <= l.
template <class S>
int clip(const S* in, int count, float l, bool above, S* out) {
    int m = 0;
    for (int i = 0; i < count; ++i) {
        const S& p = in[i];
        const S& q = in[(i + 1) % count];
        bool pin = above ? p.f >= l : p.f <= l;
        bool qin = above ? q.f >= l : q.f <= l;
        if (pin) out[m++] = p;
        if (pin != qin) out[m++] = at(p, q, l);
    }
    return m;
}

}  // namespace

Color TrenchShape::tinted(float shade, float washShare) const {
    float a = WashTint.a * washShare;
    return {shade * (1 - a) + WashTint.r * a, shade * (1 - a) + WashTint.g * a, shade * (1 - a) + WashTint.b * a, 1};
}

int TrenchShape::shared(const Sample& s, int band, int next) {
    // Polygons meeting at a point of the same band share its vertex: the
    // points come out bit for bit alike (see at()), and so do their shades.
    uint32_t bx, by;
    std::memcpy(&bx, &s.x, 4);
    std::memcpy(&by, &s.y, 4);
    uint64_t key = uint64_t(bx) << 32 | by;
    uint8_t tag = uint8_t(band + 1);
    uint64_t h = (key ^ uint64_t(tag) << 61) * 0x9E3779B97F4A7C15ull;
    for (size_t i = size_t(h >> 40) & hashMask;; i = (i + 1) & hashMask) {
        if (hashTags[i] == tag && hashKeys[i] == key) return hashValues[i];
        if (hashTags[i] == 0) {
            hashKeys[i] = key;
            hashTags[i] = tag;
            hashValues[i] = next;
            return -1;
        }
    }
}

void TrenchShape::emitPolygon(const Sample* poly, int count, int band, TrenchPieces& out) {
    if (count < 3) return;
    int index[8];
    auto fan = [&](std::vector<int>& tris) {
        for (int i = 1; i + 1 < count; ++i) {
            const Sample &a = poly[0], &b = poly[i], &c = poly[i + 1];
            float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            if (area <= 1e-7f) continue;
            tris.push_back(index[0]);
            tris.push_back(index[i]);
            tris.push_back(index[i + 1]);
        }
    };
    // The table grows before it is half full.
    if ((hashUsed += size_t(count)) * 2 > hashKeys.size()) growHash();
    if (band == 0) {
        const float lo = levels().PlainGround;
        for (int i = 0; i < count; ++i) {
            int next = int(out.GroundVertices.size());
            index[i] = shared(poly[i], band, next);
            if (index[i] >= 0) continue;
            index[i] = next;
            out.GroundVertices.push_back({poly[i].x, poly[i].y, Top});
            // Turned soil: darker towards the rim.
            float t = std::clamp((poly[i].f - lo) / (RimLevel - lo), 0.f, 1.f);
            float shade = 1 - 0.15f * t * t * (3 - 2 * t);
            out.GroundColors.push_back({shade, shade, shade, 1});
        }
        fan(out.GroundTriangles);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const Sample& s = poly[i];
        int next = int(out.Vertices.size());
        index[i] = shared(s, band, next);
        if (index[i] >= 0) continue;
        index[i] = next;
        float wash = std::clamp(s.w / std::max(s.f, 1e-4f), 0.f, 1.f);
        Profile p = s.f >= levels().PlainFloor ? Profile{0, 0, 1} : profiles()(s.f);
        if (band == WallBand) {
            // The rim itself exactly at the ground, whatever the table's rounding.
            out.Vertices.push_back({s.x, s.y, s.f <= RimLevel ? Top : p.z});
            out.Normals.push_back(Vec3{-p.dzdf * s.gx, -p.dzdf * s.gy, 1}.Normalized());
        } else {
            out.Vertices.push_back({s.x, s.y, 0});
            out.Normals.push_back({0, 0, 1});
        }
        out.Colors.push_back(tinted(p.shade, wash));
    }
    fan(out.Triangles);
}

void TrenchShape::growHash() {
    // Rehashing would need the keys' samples: start the table again, larger.
    // Vertices already made stay; later polygons just share less with them.
    size_t size = std::max<size_t>(1024, hashKeys.size() * 2);
    hashKeys.assign(size, 0);
    hashTags.assign(size, 0);
    hashValues.assign(size, 0);
    hashMask = size - 1;
    hashUsed = 0;
}

void TrenchShape::cutTriangle(const Sample& a, const Sample& b, const Sample& c, TrenchPieces& out) {
    int ba = bandOf(a.f), bb = bandOf(b.f), bc = bandOf(c.f);
    int lo = std::min({ba, bb, bc}), hi = std::max({ba, bb, bc});
    Sample tri[3] = {a, b, c};
    if (lo == hi) {
        emitPolygon(tri, 3, lo, out);
        return;
    }
    const auto& L = levels().L;
    for (int band = lo; band <= hi; ++band) {
        Sample first[8], second[8];
        const Sample* poly = tri;
        int count = 3;
        if (band > 0) {
            count = clip(poly, count, L[size_t(band - 1)], true, first);
            poly = first;
        }
        if (band < FloorBand && count >= 3) {
            count = clip(poly, count, L[size_t(band)], false, second);
            poly = second;
        }
        emitPolygon(poly, count, band, out);
    }
}

void TrenchShape::Build(int x0, int y0, int x1, int y1, TrenchPieces& out) {
    out.Clear();
    x0 = std::clamp(x0, 0, n), x1 = std::clamp(x1, 0, n);
    y0 = std::clamp(y0, 0, n), y1 = std::clamp(y1, 0, n);
    if (x1 <= x0 || y1 <= y0) return;
    sampleNodes(x0, y0, x1, y1);
    if (hashKeys.empty()) growHash();
    std::fill(hashTags.begin(), hashTags.end(), 0);
    hashUsed = 0;
    const float plain = levels().PlainGround, floor = FloorLevel();
    const int w = x1 - x0, h = y1 - y0;
    enum : uint8_t { Ground = 0, Floor = 1, WashedFloor = 2, Mixed = 3 };
    kind.assign(size_t(w) * size_t(h), Mixed);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            bool allGround = true, allFloor = true, unwashed = true, allWashed = true;
            for (int i = 0; i <= R; ++i)
                for (int j = 0; j <= R; ++j) {
                    const Sample& s = node(R * (x0 + x) + i, R * (y0 + y) + j);
                    allGround = allGround && s.f < plain;
                    allFloor = allFloor && s.f >= floor;
                    unwashed = unwashed && s.w <= 1e-3f * s.f;
                    allWashed = allWashed && s.w >= (1 - 1e-3f) * s.f;
                }
            kind[size_t(x) * h + y] = allGround               ? Ground
                                      : allFloor && unwashed  ? Floor
                                      : allFloor && allWashed ? WashedFloor
                                                              : Mixed;
        }

    // Whole cells of ground or of plain floor are joined into rectangles: up
    // the board first, then as wide as the run allows. Each reaches a hair past
    // its sides inside the board, so that no pixel shows between its long edge
    // and the corners of the smaller pieces beside it.
    taken.assign(kind.size(), 0);
    auto free = [&](int x, int y, uint8_t k) { return kind[size_t(x) * h + y] == k && !taken[size_t(x) * h + y]; };
    for (uint8_t k : {Ground, Floor, WashedFloor})
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                if (!free(x, y, k)) continue;
                int ye = y + 1;
                while (ye < h && free(x, ye, k)) ++ye;
                int xe = x + 1;
                for (; xe < w; ++xe) {
                    bool all = true;
                    for (int yy = y; yy < ye && all; ++yy) all = free(xe, yy, k);
                    if (!all) break;
                }
                for (int xx = x; xx < xe; ++xx)
                    for (int yy = y; yy < ye; ++yy) taken[size_t(xx) * h + yy] = 1;
                float ax = float(x0 + x), bx = float(x0 + xe), ay = float(y0 + y), by = float(y0 + ye);
                ax -= ax > 0 ? Overlap : 0;
                ay -= ay > 0 ? Overlap : 0;
                bx += bx < float(n) ? Overlap : 0;
                by += by < float(n) ? Overlap : 0;
                bool ground = k == Ground;
                std::vector<Vec3>& v = ground ? out.GroundVertices : out.Vertices;
                std::vector<int>& t = ground ? out.GroundTriangles : out.Triangles;
                int base = int(v.size());
                float z = ground ? Top : 0;
                v.push_back({ax, ay, z});
                v.push_back({bx, ay, z});
                v.push_back({ax, by, z});
                v.push_back({bx, by, z});
                for (int i = 0; i < 4; ++i) {
                    if (ground) {
                        out.GroundColors.push_back(Color::White());
                    } else {
                        out.Normals.push_back({0, 0, 1});
                        out.Colors.push_back(tinted(1, k == WashedFloor ? 1.f : 0.f));
                    }
                }
                for (int i : {0, 1, 3, 0, 3, 2}) t.push_back(base + i);
            }

    // The cells the rim runs through: each square between four samples is cut
    // into two triangles along the diagonal the field changes least along (the
    // one nearer the rim's own direction, whichever way a stroke runs), and each
    // triangle into its bands.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            if (kind[size_t(x) * h + y] != Mixed) continue;
            // A cell wholly on the ground or wholly on the floor (only its shade
            // changes across it) is one square between its corners, reaching a
            // hair past its sides like the rectangles: a quarter of the triangles.
            int cellBand = bandOf(node(R * (x0 + x), R * (y0 + y)).f);
            bool flat = cellBand != WallBand;
            for (int i = 0; i <= R && flat; ++i)
                for (int j = 0; j <= R && flat; ++j)
                    flat = bandOf(node(R * (x0 + x) + i, R * (y0 + y) + j).f) == cellBand;
            if (flat) {
                Sample quad[4] = {node(R * (x0 + x), R * (y0 + y)), node(R * (x0 + x + 1), R * (y0 + y)),
                                  node(R * (x0 + x + 1), R * (y0 + y + 1)), node(R * (x0 + x), R * (y0 + y + 1))};
                const float ax = float(x0 + x), ay = float(y0 + y);
                quad[0].x -= ax > 0 ? Overlap : 0, quad[3].x = quad[0].x;
                quad[0].y -= ay > 0 ? Overlap : 0, quad[1].y = quad[0].y;
                quad[1].x += ax + 1 < float(n) ? Overlap : 0, quad[2].x = quad[1].x;
                quad[2].y += ay + 1 < float(n) ? Overlap : 0, quad[3].y = quad[2].y;
                emitPolygon(quad, 4, cellBand, out);
                continue;
            }
            for (int i = 0; i < R; ++i)
                for (int j = 0; j < R; ++j) {
                    int ni = R * (x0 + x) + i, nj = R * (y0 + y) + j;
                    const Sample &a = node(ni, nj), &b = node(ni + 1, nj), &c = node(ni + 1, nj + 1),
                                 &d = node(ni, nj + 1);
                    int band = bandOf(a.f);
                    if (band == bandOf(b.f) && band == bandOf(c.f) && band == bandOf(d.f)) {
                        Sample quad[4] = {a, b, c, d};
                        emitPolygon(quad, 4, band, out);
                        continue;
                    }
                    if (std::fabs(a.f - c.f) <= std::fabs(b.f - d.f)) {
                        cutTriangle(a, b, c, out);
                        cutTriangle(a, c, d, out);
                    } else {
                        cutTriangle(a, b, d, out);
                        cutTriangle(b, c, d, out);
                    }
                }
        }
}
