/*
 * Turns the triangles of registered sources into a tiled Detour mesh and answers nearest-point,
 * area and path queries on it. SetInput places a source's triangles in the world, Describe
 * classifies each one, and BucketSource or SpliceSource files them into per-tile slices, marking
 * tiles dirty where a slice changed. Nothing reaches the mesh until Rebuild runs RebuildTile over
 * the dirty tiles, or over all known ones in Full mode. Version and MeshGeneration tell the cached
 * area labels when they are stale. Queries share one Detour query object and scratch buffers, so
 * even const ones must not overlap on the same world.
 */
#include "engine/nav/NavWorld.h"

#include "engine/core/Log.h"
#include "engine/nav/NavWorldImpl.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace engine {

// The area value of a floor triangle. A wall has 0; BadIndex, NotFinite and Degenerate mark
// triangles that add nothing.
constexpr unsigned char FloorArea = navdetail::WalkableArea;

// The detail bits are tested before the plain failure bit, because a failed status usually carries
// both: DT_FAILURE with DT_OUT_OF_MEMORY reads "out of memory". A successful status with a detail
// bit also gives that detail's text, so this is no test for success.
const char* DescribeNavStatus(dtStatus status) {
    if (dtStatusDetail(status, DT_OUT_OF_MEMORY)) return "out of memory";
    if (dtStatusDetail(status, DT_INVALID_PARAM)) return "invalid parameter";
    if (dtStatusDetail(status, DT_WRONG_MAGIC)) return "not navigation data";
    if (dtStatusDetail(status, DT_WRONG_VERSION)) return "navigation data of another version";
    if (dtStatusDetail(status, DT_ALREADY_OCCUPIED)) return "tile already present";
    if (dtStatusDetail(status, DT_BUFFER_TOO_SMALL)) return "result buffer too small";
    if (dtStatusDetail(status, DT_OUT_OF_NODES)) return "search ran out of nodes";
    if (dtStatusFailed(status)) return "failed";
    return "ok";
}

namespace {

// Size of the search's node pool. A search that uses it up ends early with the best path so far,
// which CalculatePath reports as partial.
constexpr int MaxQueryNodes = 8192;
// Longest polygon corridor a path may have. Detour cuts a longer one at this length, so its last
// polygon is not the target's and CalculatePath treats it as partial.
constexpr int MaxPathPolys = 4096;
constexpr int MaxCorners = 1024;

// Depends on order: the same words mixed in another order give another hash. The multiply only
// carries bits upward, so the shift folds the high ones back down.
uint64_t mix(uint64_t h, uint32_t w) {
    h ^= w;
    h *= 0x100000001b3ull;
    return h ^ (h >> 29);
}

// The exact bit pattern, so 0 and -0 differ and any change of a coordinate, however small, changes
// the hash.
uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Reads whole words first, then the odd bytes one by one, then the size: 10 bytes are two words,
// two single bytes and the number 10. Words are read in the machine's byte order, so hashes are
// comparable only between machines that share it.
uint64_t hashBytes(const unsigned char* data, int size) {
    uint64_t h = 0xcbf29ce484222325ull;
    int i = 0;
    for (; i + 4 <= size; i += 4) {
        uint32_t w;
        std::memcpy(&w, data + i, 4);
        h = mix(h, w);
    }
    for (; i < size; ++i) h = mix(h, data[i]);
    return mix(h, uint32_t(size));
}

Vec3 toVec(const float* p) { return {p[0], p[1], p[2]}; }

// Says nothing for a clean mesh, but is called on every add and update, so a source that stays
// broken is reported at each of them.
void warnBroken(NavSourceId id, int dropped) {
    if (dropped > 0)
        Log::Warning("Navigation: source " + std::to_string(id.Value) + " has " + std::to_string(dropped) +
                     " broken triangles (index out of range, not finite or incomplete); they were left out");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Impl

NavWorld::Impl::Impl(const NavBuildSettings& s) {
    // The plain filter lets a query cross every walkable polygon, whatever zone it lies in.
    Filter.setIncludeFlags(navdetail::WalkableFlag);
    Filter.setExcludeFlags(0);
    // One ready filter per zone mask, so a path query just indexes by its mask. Mask 5 (zones 0
    // and 2) excludes flags 10, which is ZoneFlag(0) = 2 plus ZoneFlag(2) = 8.
    for (unsigned m = 0; m < (1u << NavMaxZones); ++m) {
        ZoneFilters[m].setIncludeFlags(navdetail::WalkableFlag);
        ZoneFilters[m].setExcludeFlags(navdetail::ZoneFlags(m));
    }
    // Sized once here, so path queries write into them without allocating.
    PathPolys.resize(MaxPathPolys);
    StraightVerts.resize(MaxCorners * 3);
    Init(s);
}

// The query goes first because it refers to the mesh. Both calls accept null.
NavWorld::Impl::~Impl() {
    dtFreeNavMeshQuery(Query);
    dtFreeNavMesh(Mesh);
}

// Throws the whole surface away and sets up an empty one for the given settings. Sources keep
// their triangles, but their ranges and slices still belong to the old grid, so the caller has to
// describe and bucket them again, as SetSettings does.
bool NavWorld::Impl::Init(const NavBuildSettings& s) {
    dtFreeNavMeshQuery(Query);
    dtFreeNavMesh(Mesh);
    Query = nullptr;
    Mesh = nullptr;
    // The cached area labels hold pointers into the mesh just freed. The new generation makes
    // LabelAreas drop them even if Version has not moved yet.
    ++MeshGeneration;
    Tiles.clear();
    FailedTiles.clear();
    FlatKeys.clear();
    Settings = s;
    Grid = navdetail::MakeTileGrid(s);
    // The limit as the smallest vertical part of a unit normal, so Describe needs no arc cosine
    // per triangle: 45 degrees gives about 0.707.
    CosSlope = std::cos(s.AgentMaxSlope / 180.f * 3.14159265f);
    Builder = std::make_unique<navdetail::TileBuilder>(s);

    // The fewest bits that can number MaxTiles tiles. With MaxTiles 1000 that is 10, leaving 22 -
    // 10 = 12 polygon bits, or 4096 polygons per tile; with 32 it is 5, and the 17 left are capped
    // at 16. More tiles therefore mean fewer polygons in each.
    int tileBits = 0;
    while ((1 << tileBits) < s.MaxTiles) ++tileBits;
    // 32-bit polygon references: tile bits + polygon bits + at least 10 salt bits.
    int polyBits = PolyBits = std::min(22 - tileBits, 16);
    dtNavMeshParams params{};
    params.orig[0] = s.Origin.x;
    params.orig[1] = s.Origin.y;
    params.orig[2] = s.Origin.z;
    // Detour's tile height runs along z, not up, so both sides take the same value.
    params.tileWidth = Grid.TileWorld;
    params.tileHeight = Grid.TileWorld;
    params.maxTiles = s.MaxTiles;
    params.maxPolys = 1 << polyBits;

    Mesh = dtAllocNavMesh();
    Query = dtAllocNavMeshQuery();
    // A failed allocation is turned into a status, so it goes through the same report as a failed
    // init.
    dtStatus st = Mesh && Query ? Mesh->init(&params) : DT_FAILURE | DT_OUT_OF_MEMORY;
    if (dtStatusSucceed(st)) st = Query->init(Mesh, MaxQueryNodes);
    if (dtStatusFailed(st)) {
        Log::Error(std::string("Navigation: the surface could not be set up: ") + DescribeNavStatus(st));
        return false;
    }
    return true;
}

namespace {

static_assert(sizeof(Vec3) == 3 * sizeof(float), "corners are compared as three floats");

// True when the bottom row is 0, 0, 0, 1, so that w stays 1 and no division is needed. The test is
// exact; a matrix that is off by a rounding error takes the general path.
bool isAffine(const Mat4& m) { return m.m[3] == 0 && m.m[7] == 0 && m.m[11] == 0 && m.m[15] == 1; }

// The one way a point is placed in the world, so that a vertex placed with its whole
// mesh and a corner placed alone come out bit for bit the same.
inline void placePoint(const Mat4& m, bool affine, const Vec3& p, float* out) {
    if (affine) {
        // The usual placement (no projection): the same sums as MultiplyPoint, without a call per vertex.
        const float* a = m.m;
        // The matrix is stored by columns: elements 12 to 14 are the translation.
        out[0] = a[0] * p.x + a[4] * p.y + a[8] * p.z + a[12];
        out[1] = a[1] * p.x + a[5] * p.y + a[9] * p.z + a[13];
        out[2] = a[2] * p.x + a[6] * p.y + a[10] * p.z + a[14];
    } else {
        Vec3 w = m.MultiplyPoint(p);
        out[0] = w.x, out[1] = w.y, out[2] = w.z;
    }
}

}  // namespace

// Classifies the placed triangle in a slot and derives its tile range, height range and hash from
// World and the settings. For a triangle that is not finite or is degenerate it returns before
// those are written, so they may be left from an earlier user of the slot; callers must test the
// area with Kept before reading them.
void NavWorld::Impl::Describe(Source& src, uint32_t slot) const {
    unsigned char& area = src.Areas[slot];
    // Its corners were never written, so World holds nothing that belongs to it.
    if (area == BadIndex) return;
    const float* w = &src.World[size_t(slot) * 9];
    const float *v0 = w, *v1 = w + 3, *v2 = w + 6;
    const Vec3 va = toVec(v0), vb = toVec(v1), vc = toVec(v2);
    // One sum tests all nine values, since a NaN or an infinity in any of them carries through.
    // Finite values so large that their sum overflows are rejected too.
    if (!std::isfinite(va.x + va.y + va.z + vb.x + vb.y + vb.z + vc.x + vc.y + vc.z)) {
        area = NotFinite;
        return;
    }
    const Vec3 n = Vec3::Cross(vb - va, vc - va);
    // Twice the triangle's area. The check below also keeps the division by it from blowing up.
    const float len = n.Length();
    if (len <= 1e-12f) {
        area = Degenerate;  // adds nothing to the surface
        return;
    }
    // The cosine of the slope, with its sign given by the winding. A triangle tilted 30 degrees
    // gives 0.866 or -0.866: with a 45 degree limit both are floor under Either, but only the
    // first is under CounterClockwise. Either also takes the underside of a slab for floor.
    const float up = n.y / len;
    bool floor = false;
    switch (Settings.FloorFacing) {
        case NavFloorFacing::Either:
            floor = std::fabs(up) >= CosSlope;
            break;
        case NavFloorFacing::CounterClockwise:
            floor = up >= CosSlope;
            break;
        case NavFloorFacing::Clockwise:
            floor = -up >= CosSlope;
            break;
    }
    // Steeper triangles stay in as area 0, because the tile build needs them as obstacles.
    area = floor ? FloorArea : 0;

    // The tiles it reaches (with their borders), its height range and a hash of its
    // corners and area, which the slices' hashes fold in order.
    const float tw = Grid.TileWorld;
    // A tile is built with a border around it, so it must also be given triangles that lie only in
    // that border.
    const float border = Grid.BorderWorld;
    const float minx = std::min({v0[0], v1[0], v2[0]}) - Settings.Origin.x;
    const float maxx = std::max({v0[0], v1[0], v2[0]}) - Settings.Origin.x;
    const float minz = std::min({v0[2], v1[2], v2[2]}) - Settings.Origin.z;
    const float maxz = std::max({v0[2], v1[2], v2[2]}) - Settings.Origin.z;
    int* r = &src.Ranges[size_t(slot) * 4];
    // Inclusive first and last tile along x, then along z. With tiles of 10, a border of 1 and x
    // from 9.5 to 12, the range is floor(0.85) = 0 to floor(1.3) = 1. The floor matters left of
    // the origin, where a plain cast would turn -0.5 into tile 0 instead of -1.
    r[0] = int(std::floor((minx - border) / tw)), r[1] = int(std::floor((maxx + border) / tw));
    r[2] = int(std::floor((minz - border) / tw)), r[3] = int(std::floor((maxz + border) / tw));
    src.Heights[size_t(slot) * 2] = std::min({v0[1], v1[1], v2[1]});
    src.Heights[size_t(slot) * 2 + 1] = std::max({v0[1], v1[1], v2[1]});
    // Folding in the area lets a triangle that turns from floor to wall change its tiles' hashes
    // although its corners stay put.
    uint64_t hsh = 0xcbf29ce484222325ull;
    for (const float* v : {v0, v1, v2}) hsh = mix(mix(mix(hsh, bits(v[0])), bits(v[1])), bits(v[2]));
    src.Hashes[slot] = mix(hsh, area);
}

// Takes a source's mesh as it now is and returns how many broken pieces were left out. If the
// placement is unchanged, the new triangles are matched against the stored ones and only the
// differences are spliced in; otherwise everything is placed and bucketed again. Both ways lead to
// the same slices, and both only mark tiles dirty.
template <class Index>
int NavWorld::Impl::SetInput(Source& src, std::span<const Vec3> vertices, std::span<const Index> indices,
                             const Mat4& m) {
    const size_t nv = vertices.size();
    const uint32_t count = uint32_t(indices.size() / 3);
    // Indices left after the last whole triangle: 7 indices make 2 triangles and leave 1.
    const int partial = int(indices.size() % 3);
    const bool affine = isAffine(m);
    // Negative int indices become huge ones, which the range check drops like any other bad index.
    auto index = [&](size_t i) { return uint32_t(indices[i]); };
    // Writes triangle t into a slot: the corners as given into Raw, for the next comparison, and
    // as placed into World. The last argument holds all vertices already placed, or is null to
    // place just these three. With a bad index only the area is set and the rest of the slot stays
    // stale.
    auto fill = [&](uint32_t slot, uint32_t t, const float* placed) {
        const uint32_t corner[3] = {index(size_t(t) * 3), index(size_t(t) * 3 + 1), index(size_t(t) * 3 + 2)};
        if (corner[0] >= nv || corner[1] >= nv || corner[2] >= nv) {
            src.Areas[slot] = BadIndex;
            return;
        }
        float* raw = &src.Raw[size_t(slot) * 9];
        float* w = &src.World[size_t(slot) * 9];
        for (int k = 0; k < 3; ++k) {
            const Vec3& p = vertices[corner[k]];
            raw[k * 3] = p.x, raw[k * 3 + 1] = p.y, raw[k * 3 + 2] = p.z;
            if (placed)
                std::memcpy(w + k * 3, placed + size_t(corner[k]) * 3, 3 * sizeof(float));
            else
                placePoint(m, affine, p, w + k * 3);
        }
        // A reused slot may still say BadIndex, at which Describe would return without doing
        // anything.
        src.Areas[slot] = 0;
        Describe(src, slot);
    };
    // The per-slot arrays must always have the same number of slots, so they are resized together
    // and nowhere else.
    auto grow = [&](size_t slots) {
        src.Raw.resize(slots * 9);
        src.World.resize(slots * 9);
        src.Areas.resize(slots);
        src.Ranges.resize(slots * 4);
        src.Hashes.resize(slots);
        src.Heights.resize(slots * 2);
    };

    // A bitwise comparison: a matrix that differs only in the sign of a zero counts as moved,
    // which costs a full pass but no correctness.
    if (CompareInputs && src.Placed && std::memcmp(src.Placement.m, m.m, sizeof m.m) == 0) {
        // Same placement: the triangles whose corners are given as before come out as
        // before. Find the run between the common head and tail, then line up its old
        // and new triangles; only those without a partner are placed and sorted again.
        const uint32_t old = uint32_t(src.Order.size());
        const uint32_t limit = std::min(old, count);
        // Compares corner positions, not index numbers, so a mesh whose vertices were merely
        // renumbered still matches. The comparison is by bits, so a NaN equals itself. A triangle
        // with a bad index on either side never matches and is handled afresh.
        auto same = [&](uint32_t t, uint32_t slot) {
            if (src.Areas[slot] == BadIndex) return false;
            const float* raw = &src.Raw[size_t(slot) * 9];
            uint32_t diff = 0;
            for (int k = 0; k < 3; ++k) {
                const uint32_t i = index(size_t(t) * 3 + size_t(k));
                if (i >= nv) return false;
                uint32_t a[3], b[3];
                std::memcpy(a, &vertices[i], sizeof a);
                std::memcpy(b, raw + k * 3, sizeof b);
                diff |= (a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]);
            }
            return diff == 0;
        };
        // Tail stops at limit - head so that no triangle is counted at both ends. Going from A A
        // to A A A, head takes 2 and tail 0, which leaves an old run of 0 and a new run of 1.
        uint32_t head = 0, tail = 0;
        while (head < limit && same(head, src.Order[head])) ++head;
        while (tail < limit - head && same(count - 1 - tail, src.Order[old - 1 - tail])) ++tail;
        const uint32_t oldRun = old - head - tail, newRun = count - head - tail;
        // The mesh came in as before: no slice changes, no tile becomes dirty, and the broken
        // count still holds.
        if (oldRun == 0 && newRun == 0) return partial + src.Broken;

        // Line up the runs: where they part, the next new triangle that the old run
        // holds further on (found by a hash of its corners) is where they meet again.
        auto rawHash = [](const uint32_t* w) {
            // Each position has its own multiplier, so the same numbers in another order hash
            // differently. A collision does no harm, because find confirms every hit with same.
            uint64_t h = 0;
            static constexpr uint64_t K[9] = {0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull,
                                              0x85ebca77c2b2ae63ull, 0x27d4eb2f165667c5ull, 0xd6e8feb86659fd93ull,
                                              0xff51afd7ed558ccdull, 0xc4ceb9fe1a85ec53ull, 0x94d049bb133111ebull};
            for (int k = 0; k < 9; ++k) h += uint64_t(w[k]) * K[k];
            return h ^ (h >> 31);
        };
        // A power of two, so that masking with buckets - 1 picks a bucket: an old run of 5 gives
        // 12, rounded up to 16.
        const size_t buckets = std::bit_ceil(size_t(oldRun) * 2 + 2);
        std::vector<int>& table = AlignTable;
        std::vector<int>& next = AlignNext;
        table.assign(buckets, -1);
        next.resize(oldRun);
        // Filling from the back puts each bucket's chain in ascending order, so find meets the
        // earliest candidate first and skips as little of the old run as possible.
        for (uint32_t i = oldRun; i-- > 0;) {
            const uint32_t slot = src.Order[head + i];
            // Raw holds no corners for these, so there is nothing to hash.
            if (src.Areas[slot] == BadIndex) continue;
            uint32_t w[9];
            std::memcpy(w, &src.Raw[size_t(slot) * 9], sizeof w);
            int& first = table[rawHash(w) & (buckets - 1)];
            next[i] = first;
            first = int(i);
        }
        auto find = [&](uint32_t j, uint32_t from) -> int {  // new run triangle j in the old run, at `from` or later
            uint32_t w[9];
            for (int k = 0; k < 3; ++k) {
                const uint32_t v = index(size_t(head + j) * 3 + size_t(k));
                if (v >= nv) return -1;
                std::memcpy(w + k * 3, &vertices[v], 3 * sizeof(float));
            }
            // A few looks at most: a mesh of many equal triangles must not make this quadratic.
            int looks = 32;
            // Giving up early only leaves a triangle unpaired; it is then placed and sorted again
            // with the same result.
            for (int i = table[rawHash(w) & (buckets - 1)]; i >= 0 && looks-- > 0; i = next[size_t(i)])
                if (uint32_t(i) >= from && same(head + j, src.Order[head + uint32_t(i)])) return i;
            return -1;
        };
        std::vector<int>& partner = AlignPartner;  // per old run triangle: its new place in the run, or -1
        partner.assign(oldRun, -1);
        std::vector<uint32_t>& fresh = SlotScratch;
        fresh.assign(newRun, UINT32_MAX);  // per new run triangle: the old slot it takes over, or none yet
        uint32_t i = 0, j = 0, unpaired = 0;
        // Pairs the runs from front to back. For old A B C D and new X C Y: X has no partner, C
        // meets at old 2, so A, B and X are unpaired; then Y has none and D is left, making 5.
        // Both positions only move forward, so paired triangles keep their relative order, which
        // SpliceSource needs to keep its lists sorted.
        while (i < oldRun && j < newRun) {
            if (!same(head + j, src.Order[head + i])) {
                int meet = -1;
                uint32_t skip = j;
                for (; skip < newRun && (meet = find(skip, i)) < 0; ++skip) {
                }
                // None of the remaining new triangles was found further on, so the rest of both
                // runs counts as unpaired.
                if (meet < 0) break;
                unpaired += (uint32_t(meet) - i) + (skip - j);
                i = uint32_t(meet), j = skip;
            }
            partner[i] = int(j);
            fresh[j] = src.Order[head + i];
            ++i, ++j;
        }
        unpaired += (oldRun - i) + (newRun - j);
        // More to sort than to keep: sorting everything is as quick.
        if (uint64_t(unpaired) <= (uint64_t(old) + count) / 2) {
            // Free slots first, then new ones at the end, grown once.
            const uint32_t wanted = uint32_t(std::count(fresh.begin(), fresh.end(), UINT32_MAX));
            // The number of the first slot past the present ones, read before the arrays grow.
            uint32_t next = uint32_t(src.Areas.size());
            if (wanted > src.FreeSlots.size()) grow(size_t(next) + (wanted - src.FreeSlots.size()));
            // The slots of the run's dropped triangles are not free yet. SpliceSource still reads
            // their tile ranges and releases them afterwards; filling them here would lose track
            // of the tiles they leave.
            for (uint32_t k = 0; k < newRun; ++k) {
                if (fresh[k] != UINT32_MAX) continue;
                uint32_t slot;
                if (!src.FreeSlots.empty()) {
                    slot = src.FreeSlots.back();
                    src.FreeSlots.pop_back();
                } else {
                    slot = next++;
                }
                fill(slot, head + k, nullptr);
                // The mark tells SpliceSource that this slot was just filled, as opposed to one
                // carried over from a paired triangle.
                fresh[k] = slot | NewSlot;
            }
            SpliceSource(src, head, oldRun, fresh, partner);
            return partial + src.Broken;
        }
    }

    // Everything afresh: place each vertex once, then take the triangles in order.
    PlacedScratch.resize(nv * 3);
    // Vertices shared by several triangles are transformed once; fill then copies them.
    for (size_t i = 0; i < nv; ++i) placePoint(m, affine, vertices[i], &PlacedScratch[i * 3]);
    grow(count);
    src.Order.resize(count);
    src.FreeSlots.clear();
    src.Broken = 0;
    for (uint32_t t = 0; t < count; ++t) {
        src.Order[t] = t;
        // After a full pass slot and triangle number are the same. Later splices let them drift
        // apart, so other code has to go through Order.
        fill(t, t, PlacedScratch.data());
        // Degenerate triangles are dropped without being counted, as they are not reported as
        // broken.
        src.Broken += src.Areas[t] == NotFinite || src.Areas[t] == BadIndex;
    }
    // Stored only on this path, since a splice requires the placement to be the same already.
    src.Placement = m;
    src.Placed = true;
    BucketSource(src);
    return partial + src.Broken;
}

// Sums up one tile's triangles of a source. Their hashes are folded in list order, but their
// numbers are not, so a slice whose triangles merely moved along in the source hashes as before
// and leaves its tile alone. Callers pass only lists with at least one triangle.
void NavWorld::Impl::FinishSlice(const Source& src, Slice& slice) {
    uint64_t hsh = 0x84222325cbf29ce4ull;
    float ymin = INFINITY, ymax = -INFINITY;
    for (uint32_t t : slice.Triangles) {
        const uint32_t slot = src.Order[t];
        const uint64_t h = src.Hashes[slot];
        hsh = mix(mix(hsh, uint32_t(h)), uint32_t(h >> 32));
        ymin = std::min(ymin, src.Heights[size_t(slot) * 2]);
        ymax = std::max(ymax, src.Heights[size_t(slot) * 2 + 1]);
    }
    slice.Hash = mix(hsh, uint32_t(slice.Triangles.size()));
    slice.YMin = ymin;
    slice.YMax = ymax;
}

// Stores a finished slice and marks its tile dirty if it is new or differs. Afterwards the
// argument holds the slice's former list, so a caller must clear or refill it before using it
// again.
void NavWorld::Impl::KeepSlice(Source& src, uint64_t key, Slice& fresh) {
    // Slices are updated in place: a slice whose hash and size come out as before
    // leaves its tile alone, and the triangle lists swap in and out of the scratch
    // tables, so a steady stream of updates allocates nothing.
    auto [it, added] = src.Slices.try_emplace(key);
    Slice& slice = it->second;
    if (added || slice.Hash != fresh.Hash || slice.Triangles.size() != fresh.Triangles.size()) Dirty.insert(key);
    // Taken over even when the hash is the same, because the triangle numbers in the list may have
    // shifted.
    slice.Triangles.swap(fresh.Triangles);
    slice.Hash = fresh.Hash;
    slice.YMin = fresh.YMin;
    slice.YMax = fresh.YMax;
    // The stamp that saves the slice from being dropped at the end of this bucketing pass.
    slice.Pass = BucketPass;
}

// Sorts all usable triangles of a source into the tiles they reach; one that spans several tiles
// goes into each. Slices that this pass did not stamp are dropped at the end.
void NavWorld::Impl::BucketSource(Source& src) {
    ++BucketPass;
    const uint32_t count = uint32_t(src.Order.size());
    auto dropStale = [&] {
        for (auto it = src.Slices.begin(); it != src.Slices.end();) {
            if (it->second.Pass == BucketPass) {
                ++it;
                continue;
            }
            // The source no longer reaches this tile, so it has to be built again without it, or
            // removed.
            Dirty.insert(it->first);
            it = src.Slices.erase(it);
        }
    };
    int gx0 = INT32_MAX, gx1 = INT32_MIN, gy0 = INT32_MAX, gy1 = INT32_MIN;
    uint32_t kept = 0;
    for (uint32_t t = 0; t < count; ++t) {
        const uint32_t slot = src.Order[t];
        if (!Kept(src.Areas[slot])) continue;
        const int* r = &src.Ranges[size_t(slot) * 4];
        gx0 = std::min(gx0, r[0]), gx1 = std::max(gx1, r[1]), gy0 = std::min(gy0, r[2]), gy1 = std::max(gy1, r[3]);
        ++kept;
    }
    // With no usable triangle the bounds are still at their extremes and no table size could be
    // computed from them.
    if (kept == 0) return dropStale();

    // The tiles a source reaches form a small rectangle: sort into a dense
    // table over it rather than looking up a map once per triangle.
    const int64_t w = int64_t(gx1) - gx0 + 1, h = int64_t(gy1) - gy0 + 1;
    // The table may have up to 4 cells per triangle plus 1024. Two small triangles 1000 tiles
    // apart along both axes would need about a million cells against a limit of 1032, so they go
    // through the map instead.
    if (w * h <= int64_t(kept) * 4 + 1024) {
        std::vector<Slice>& table = DenseScratch;
        // The table only grows, and clearing its lists keeps their memory for the next update.
        if (table.size() < size_t(w * h)) table.resize(size_t(w * h));
        for (int64_t i = 0; i < w * h; ++i) table[size_t(i)].Triangles.clear();
        // Going through the triangles in order leaves each list ascending. SpliceSource depends on
        // that for its merge and its early stop.
        for (uint32_t t = 0; t < count; ++t) {
            const uint32_t slot = src.Order[t];
            if (!Kept(src.Areas[slot])) continue;
            const int* r = &src.Ranges[size_t(slot) * 4];
            for (int ty = r[2]; ty <= r[3]; ++ty)
                for (int tx = r[0]; tx <= r[1]; ++tx) table[size_t((ty - gy0) * w + (tx - gx0))].Triangles.push_back(t);
        }
        for (int64_t i = 0; i < w * h; ++i) {
            Slice& fresh = table[size_t(i)];
            if (fresh.Triangles.empty()) continue;
            FinishSlice(src, fresh);
            // Turns a cell number back into a tile: in a table 5 wide, cell 7 is column 2, row 1.
            KeepSlice(src, Key(gx0 + int(i % w), gy0 + int(i / w)), fresh);
        }
    } else {
        std::unordered_map<uint64_t, Slice> sparse;
        for (uint32_t t = 0; t < count; ++t) {
            const uint32_t slot = src.Order[t];
            if (!Kept(src.Areas[slot])) continue;
            const int* r = &src.Ranges[size_t(slot) * 4];
            for (int ty = r[2]; ty <= r[3]; ++ty)
                for (int tx = r[0]; tx <= r[1]; ++tx) sparse[Key(tx, ty)].Triangles.push_back(t);
        }
        for (auto& [key, fresh] : sparse) {
            FinishSlice(src, fresh);
            KeepSlice(src, key, fresh);
        }
    }
    // Has to come last: before the slices are stamped, every one of them looks stale.
    dropStale();
}

// Replaces oldCount triangles from position at by the fresh ones and updates only the affected
// slices. Positions in partner count from the start of the run. The tiles that dropped triangles
// reach must be collected before Order is rewritten, as their slots are found through it.
void NavWorld::Impl::SpliceSource(Source& src, uint32_t at, uint32_t oldCount, const std::vector<uint32_t>& fresh,
                                  const std::vector<int>& partner) {
    const uint32_t newCount = uint32_t(fresh.size());
    const uint32_t oldEnd = at + oldCount;
    const int64_t shift = int64_t(newCount) - int64_t(oldCount);
    auto broken = [](unsigned char a) { return a == NotFinite || a == BadIndex; };

    // Only the tiles that the run's unpaired old or new triangles reach can have another slice.
    std::vector<uint64_t>& touched = TouchedScratch;
    touched.clear();
    auto reach = [&](uint32_t slot) {
        if (!Kept(src.Areas[slot])) return;
        const int* r = &src.Ranges[size_t(slot) * 4];
        for (int ty = r[2]; ty <= r[3]; ++ty)
            for (int tx = r[0]; tx <= r[1]; ++tx) touched.push_back(Key(tx, ty));
    };
    for (uint32_t i = 0; i < oldCount; ++i) {
        if (partner[i] >= 0) continue;
        const uint32_t slot = src.Order[at + i];
        reach(slot);
        src.Broken -= broken(src.Areas[slot]);
        // Free only from now on; its data stay until a later update fills the slot.
        src.FreeSlots.push_back(slot);
    }
    for (uint32_t f : fresh) {
        if (!(f & NewSlot)) continue;
        reach(f & ~NewSlot);
        src.Broken += broken(src.Areas[f & ~NewSlot]);
    }
    // Sorted and without duplicates, so a tile's place can be found by binary search and serves as
    // its number in TouchedLists.
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    if (TouchedLists.size() < touched.size()) TouchedLists.resize(touched.size());
    for (size_t k = 0; k < touched.size(); ++k) TouchedLists[k].clear();
    // The lists take the triangles' final positions, in ascending order.
    for (uint32_t j = 0; j < newCount; ++j) {
        if (!(fresh[j] & NewSlot)) continue;
        const uint32_t slot = fresh[j] & ~NewSlot;
        if (!Kept(src.Areas[slot])) continue;
        const int* r = &src.Ranges[size_t(slot) * 4];
        for (int ty = r[2]; ty <= r[3]; ++ty)
            for (int tx = r[0]; tx <= r[1]; ++tx) {
                // The key is sure to be present, since reach added every tile of this same range
                // above.
                const size_t k =
                    size_t(std::lower_bound(touched.begin(), touched.end(), Key(tx, ty)) - touched.begin());
                TouchedLists[k].push_back(at + j);
            }
    }

    // The run's new slots take its place in the order; paired ones are the old slots.
    if (newCount > oldCount)
        src.Order.insert(src.Order.begin() + oldEnd, newCount - oldCount, 0u);
    else
        src.Order.erase(src.Order.begin() + at + newCount, src.Order.begin() + oldEnd);
    // With a run of 3 at position 2 growing to 5, two places were opened at 5 and now 2 to 6 are
    // written; the triangle that stood at 5 is at 7.
    for (uint32_t j = 0; j < newCount; ++j) src.Order[at + j] = fresh[j] & ~NewSlot;

    // Where an old triangle now stands: before the run as it was, in it by its partner, after it moved on.
    auto moved = [&](uint32_t t) -> int64_t {
        // With a run of 4 at position 10 growing to 6: triangle 3 stays, 12 becomes 15 if its
        // partner is 5 and -1 if it has none, and 20 becomes 22.
        if (t < at) return t;
        if (t < oldEnd) return partner[t - at] < 0 ? -1 : int64_t(at) + partner[t - at];
        return int64_t(t) + shift;
    };
    // A slice that no unpaired triangle reaches holds the same triangles in the same order.
    for (auto& [key, slice] : src.Slices) {
        if (std::binary_search(touched.begin(), touched.end(), key)) continue;
        std::vector<uint32_t>& v = slice.Triangles;
        // The list is ascending, so going backwards can stop at the first triangle before the run.
        // No result is -1 here: a tile reached by an unpaired triangle is in touched and was
        // skipped.
        for (size_t k = v.size(); k-- > 0 && v[k] >= at;) v[k] = uint32_t(moved(v[k]));
    }
    // A reached one keeps its paired triangles and takes the run's new ones, in order.
    for (size_t k = 0; k < touched.size(); ++k) {
        const uint64_t key = touched[k];
        std::vector<uint32_t>& kept = KeptScratch;
        kept.clear();
        auto it = src.Slices.find(key);
        if (it != src.Slices.end())
            for (uint32_t t : it->second.Triangles) {
                // Partners ascend with their old places, so the kept list stays sorted as the
                // merge requires.
                const int64_t now = moved(t);
                if (now >= 0) kept.push_back(uint32_t(now));
            }
        std::vector<uint32_t>& tris = SliceScratch.Triangles;
        tris.resize(kept.size() + TouchedLists[k].size());
        std::merge(kept.begin(), kept.end(), TouchedLists[k].begin(), TouchedLists[k].end(), tris.begin());
        // The source's last triangle in this tile is gone. KeepSlice is not meant for empty
        // slices, so the entry is erased here.
        if (tris.empty()) {
            if (it != src.Slices.end()) {
                Dirty.insert(key);
                src.Slices.erase(it);
            }
            continue;
        }
        FinishSlice(src, SliceScratch);
        KeepSlice(src, key, SliceScratch);
    }
}

// Builds one tile from the slices of all sources and brings the mesh into line with the result. A
// tile that comes out the same is left in place, so the polygon references agents hold stay valid.
// With reuse the builder may stop early when the floor matches the stored key.
void NavWorld::Impl::RebuildTile(uint64_t key, NavRebuildStats& stats, bool reuse) {
    ++stats.TilesExamined;
    NavTileCoord c = FromKey(key);
    TileVerts.clear();
    TileAreas.clear();
    float ymin = INFINITY, ymax = -INFINITY;
    for (const auto& [id, src] : Sources) {
        auto it = src.Slices.find(key);
        if (it == src.Slices.end()) continue;
        for (uint32_t t : it->second.Triangles) {
            const uint32_t slot = src.Order[t];
            const float* w = &src.World[size_t(slot) * 9];
            TileVerts.insert(TileVerts.end(), w, w + 9);
            TileAreas.push_back(src.Areas[slot]);
        }
        ymin = std::min(ymin, it->second.YMin);
        ymax = std::max(ymax, it->second.YMax);
    }

    navdetail::TileData built;
    int triCount = int(TileAreas.size());
    // A tile with no floor in it has no surface, however many walls it holds.
    bool anyFloor = std::find(TileAreas.begin(), TileAreas.end(), FloorArea) != TileAreas.end();
    // Without floor the result keeps its defaults, no data and no failure, so an existing tile is
    // removed further down.
    if (anyFloor) {
        ++stats.TilesBuilt;
        stats.TrianglesBuilt += triCount;
        navdetail::FlatKey& flatKey = FlatKeys[key];
        built = Builder->Build(c.x, c.y, TileVerts.data(), TileAreas.data(), triCount, ymin, ymax, &flatKey, reuse);
        stats.TilesFlat += built.Flat;
        // This relies on the key describing what the mesh holds. Every branch in which the new
        // data do not get into the mesh after a failure or a lost floor therefore erases or
        // invalidates the key.
        if (built.Unchanged) {
            // The same floor as at the last build, which is what the surface holds.
            ++stats.TilesKept;
            return;
        }
        if (built.Failed) {
            flatKey.Valid = false;
            ++stats.Failures;
            ReportTile(key, std::string("could not be built: ") + built.Step);
        }
    } else {
        // A key kept here could match once the floor returns and report Unchanged for a tile that
        // is no longer in the mesh.
        FlatKeys.erase(key);
    }

    auto existing = Tiles.find(key);
    // No floor, nothing walkable left or a failed build: the old tile no longer fits the sources
    // and goes in each case. The failure note is kept after a failure, so the same message is not
    // logged again.
    if (!built.Data) {
        if (!built.Failed) FailedTiles.erase(key);
        if (existing != Tiles.end()) {
            // The mesh owns the tile's data and frees them itself, so nothing is asked back.
            Mesh->removeTile(existing->second.Ref, nullptr, nullptr);
            Tiles.erase(existing);
            LastChanged.push_back(c);
            ++stats.TilesSwapped;
        }
        return;
    }

    // Hashed before addTile, which writes its links into this same buffer.
    uint64_t dataHash = hashBytes(built.Data, built.Size);
    if (existing != Tiles.end() && existing->second.DataHash == dataHash && existing->second.DataSize == built.Size) {
        // Same polygons as before: keep the old tile so agents on it keep their paths.
        FailedTiles.erase(key);
        // The mesh never received this buffer, so it is still ours to free.
        dtFree(built.Data);
        return;
    }
    const auto* header = reinterpret_cast<const dtMeshHeader*>(built.Data);
    const int maxPolys = 1 << PolyBits;
    // A higher polygon number would not fit into its bits of a reference. With 12 polygon bits the
    // limit is 4096.
    if (header->polyCount > maxPolys) {
        FlatKeys.erase(key);
        ReportTile(key, "has " + std::to_string(header->polyCount) + " polygons, more than the " +
                            std::to_string(maxPolys) + " a tile can hold with MaxTiles " +
                            std::to_string(Settings.MaxTiles) + " (use a smaller TileSize or MaxTiles)");
        dtFree(built.Data);
        ++stats.Failures;
        return;
    }
    if (existing != Tiles.end()) {
        // Detour refuses a tile whose place is taken, so the old one has to leave first.
        Mesh->removeTile(existing->second.Ref, nullptr, nullptr);
        Tiles.erase(existing);
    }
    dtTileRef ref = 0;
    // On success the mesh takes ownership of the data and frees them with the tile. On failure
    // they stay ours, hence the dtFree below.
    dtStatus st = Mesh->addTile(built.Data, built.Size, DT_TILE_FREE_DATA, 0, &ref);
    // Recorded before the status is looked at, because the old tile may be gone even if the new
    // one is refused.
    LastChanged.push_back(c);
    ++stats.TilesSwapped;
    if (dtStatusFailed(st)) {
        dtFree(built.Data);
        FlatKeys.erase(key);
        ++stats.Failures;
        ReportTile(key, dtStatusDetail(st, DT_OUT_OF_MEMORY)
                            ? "left out: the surface is full (MaxTiles " + std::to_string(Settings.MaxTiles) + ")"
                            : std::string("could not be added: ") + DescribeNavStatus(st));
        return;
    }
    FailedTiles.erase(key);
    Tiles[key] = Tile{ref, dataHash, built.Size};
    if (AnyZone()) MarkZones(Mesh->getTileByRef(ref));
}

// Logs a problem again only if its text changes or the tile's note was erased in between, which
// RebuildTile does when the tile comes out well.
void NavWorld::Impl::ReportTile(uint64_t key, const std::string& what) {
    // Once per tile until it builds again: a full rebuild meets the same tile every frame.
    std::string& last = FailedTiles[key];
    if (last == what) return;
    last = what;
    NavTileCoord c = FromKey(key);
    Log::Error("Navigation: tile (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ") " + what);
}

// Returns 0 when the box around p holds no polygon or p is not finite, and the output point is
// then not to be used. It searches with the plain filter, so no-go zones do not count here.
dtPolyRef NavWorld::Impl::Nearest(Vec3 p, const float* halfExtents, float* nearest) const {
    if (!Query || !std::isfinite(p.x + p.y + p.z)) return 0;
    const float pos[3] = {p.x, p.y, p.z};
    dtPolyRef ref = 0;
    dtStatus st = Query->findNearestPoly(pos, halfExtents, &Filter, &ref, nearest);
    return dtStatusSucceed(st) ? ref : 0;
}

// The label of the connected part of the surface a polygon belongs to, or -1 for a null reference
// or an unknown tile. The salt is not compared, so the reference must come from the present mesh.
int NavWorld::Impl::AreaOf(dtPolyRef ref) const {
    if (!ref || !Mesh) return -1;
    LabelAreas();
    unsigned salt = 0, it = 0, ip = 0;
    Mesh->decodePolyId(ref, salt, it, ip);
    if (it >= AreaTileBase.size() || AreaTileBase[it] < 0) return -1;
    size_t at = size_t(AreaTileBase[it]) + ip;
    return at < AreaLabels.size() ? AreaLabels[at] : -1;
}

// Looks through all polygons of one area for the one nearest to p. Distance is measured in the
// ground plane only, so a polygon right above or below p counts as distance 0. Returns 0 if the
// area has no ground polygon.
dtPolyRef NavWorld::Impl::NearestInArea(int area, const float* p, float* nearest) const {
    if (area < 0 || !Mesh || !Query) return 0;
    LabelAreas();
    const dtNavMesh& mesh = *Mesh;
    float best = INFINITY;
    dtPolyRef bestRef = 0;
    float verts[DT_VERTS_PER_POLYGON * 3], ed[DT_VERTS_PER_POLYGON], et[DT_VERTS_PER_POLYGON];
    for (int i : AreaLive) {
        const dtMeshTile* tile = AreaTiles[size_t(i)];
        // A tile wholly farther than the best polygon so far holds nothing better.
        const float* lo = tile->header->bmin;
        const float* hi = tile->header->bmax;
        // How far p lies outside the tile's box on each axis, 0 if within it: for a box from 0 to
        // 10, x = 13 gives 3 and x = 4 gives 0.
        const float dx = std::max({lo[0] - p[0], 0.f, p[0] - hi[0]}), dz = std::max({lo[2] - p[2], 0.f, p[2] - hi[2]});
        if (dx * dx + dz * dz >= best) continue;
        const dtPolyRef base = mesh.getPolyRefBase(tile);
        const int* labels = &AreaLabels[size_t(AreaTileBase[size_t(i)])];
        for (int j = 0; j < tile->header->polyCount; ++j) {
            const dtPoly& poly = tile->polys[j];
            if (labels[j] != area || poly.getType() != DT_POLYTYPE_GROUND) continue;
            for (int k = 0; k < poly.vertCount; ++k) dtVcopy(&verts[k * 3], &tile->verts[poly.verts[k] * 3]);
            float d = 0;
            // True when p is over the polygon, which leaves d at 0. Otherwise ed holds the squared
            // distance to each edge and the smallest counts.
            if (!dtDistancePtPolyEdgesSqr(p, verts, poly.vertCount, ed, et))
                d = *std::min_element(ed, ed + poly.vertCount);
            if (d < best) {
                best = d;
                bestRef = base | dtPolyRef(j);
            }
        }
    }
    // The comparison above ignored height; this gives the actual point on the polygon, with its
    // height.
    if (!bestRef || dtStatusFailed(Query->closestPointOnPoly(bestRef, p, nearest, nullptr))) return 0;
    return bestRef;
}

// Gives polygons joined by links the same label and caches the result until Version or
// MeshGeneration changes. Zones are ignored, so two places in one area may still be unreachable
// from each other for a path that avoids some.
void NavWorld::Impl::LabelAreas() const {
    if (!Mesh || (AreasVersion == Version && AreasGeneration == MeshGeneration)) return;
    // Label every polygon by flood fill over the links between polygons.
    AreasVersion = Version;
    AreasGeneration = MeshGeneration;
    const dtNavMesh& mesh = *Mesh;
    const int maxTiles = mesh.getMaxTiles();
    // Only the tiles in use are visited: the mesh has room for thousands.
    if (AreaTileBase.size() != size_t(maxTiles)) {
        AreaTileBase.assign(size_t(maxTiles), -1);
        AreaTiles.assign(size_t(maxTiles), nullptr);
        AreaLive.clear();
    }
    // Resets just the entries used last time. Only the indices are touched; the old tile pointers
    // may be dangling and must not be followed.
    for (int i : AreaLive) {
        AreaTileBase[size_t(i)] = -1;
        AreaTiles[size_t(i)] = nullptr;
    }
    AreaLive.clear();
    for (const auto& [key, t] : Tiles) {
        if (!t.Ref) continue;
        const dtMeshTile* tile = mesh.getTileByRef(t.Ref);
        if (!tile || !tile->header) continue;
        const int i = int(mesh.decodePolyIdTile(t.Ref));
        AreaTiles[size_t(i)] = tile;
        AreaLive.push_back(i);
    }
    std::sort(AreaLive.begin(), AreaLive.end());  // tile order numbers the areas
    int total = 0;
    for (int i : AreaLive) {
        // Where the tile's labels begin in the one shared array. Tiles of 5 and 3 polygons start
        // at 0 and 5, so polygon 2 of the second has label entry 7.
        AreaTileBase[size_t(i)] = total;
        total += AreaTiles[size_t(i)]->header->polyCount;
    }
    AreaLabels.assign(size_t(total), -1);
    int next = 0;
    for (int i : AreaLive) {
        const dtMeshTile* tile = AreaTiles[size_t(i)];
        const dtPolyRef base = mesh.getPolyRefBase(tile);
        for (int j = 0; j < tile->header->polyCount; ++j) {
            if (AreaLabels[size_t(AreaTileBase[size_t(i)] + j)] >= 0) continue;
            const int label = next++;
            AreaLabels[size_t(AreaTileBase[size_t(i)] + j)] = label;
            AreaStack.assign(1, base | dtPolyRef(j));
            // An explicit stack, because a large surface could make a recursive fill too deep.
            while (!AreaStack.empty()) {
                const dtPolyRef r = AreaStack.back();
                AreaStack.pop_back();
                const unsigned it = mesh.decodePolyIdTile(r), ip = mesh.decodePolyIdPoly(r);
                const dtMeshTile* t = it < unsigned(maxTiles) ? AreaTiles[it] : nullptr;
                if (!t || ip >= unsigned(t->header->polyCount)) continue;
                const dtPoly& poly = t->polys[ip];
                for (unsigned k = poly.firstLink; k != DT_NULL_LINK; k = t->links[k].next) {
                    const dtPolyRef to = t->links[k].ref;
                    const unsigned lt = mesh.decodePolyIdTile(to);
                    // Links into tiles that are not in the table have no label entry to write to.
                    if (lt >= unsigned(maxTiles) || AreaTileBase[lt] < 0) continue;
                    int& l = AreaLabels[size_t(AreaTileBase[lt]) + mesh.decodePolyIdPoly(to)];
                    if (l >= 0) continue;
                    // Labelled before it is pushed, so each polygon enters the stack at most once.
                    l = label;
                    AreaStack.push_back(to);
                }
            }
        }
    }
}

// Half sizes of a box around p that covers every tile in the bounds Rebuild keeps. Only the
// horizontal reach is widened: a point farther above or below the surface than PlacementHeight
// still finds nothing.
void NavWorld::Impl::WideExtents(Vec3 p, float* ext) const {
    const float tw = Grid.TileWorld;
    float x0 = Settings.Origin.x + float(TileMinX) * tw, x1 = Settings.Origin.x + float(TileMaxX + 1) * tw;
    float z0 = Settings.Origin.z + float(TileMinY) * tw, z1 = Settings.Origin.z + float(TileMaxY + 1) * tw;
    // The distance to the farther edge plus one tile to spare. For tiles of 10 spanning 0 to 30
    // and p.x = 50 this is 50 + 10 = 60, a box from -10 to 110.
    ext[0] = std::max(std::fabs(p.x - x0), std::fabs(p.x - x1)) + tw;
    ext[1] = Settings.PlacementHeight;
    ext[2] = std::max(std::fabs(p.z - z0), std::fabs(p.z - z1)) + tw;
}

// ---------------------------------------------------------------------------------------------
// NavWorld

NavWorld::NavWorld(const NavBuildSettings& s) : settings(s) {
    // A constructor has no result to return, so rejected settings are replaced by the defaults.
    // SetSettings instead keeps the present ones.
    std::string err = s.Validate();
    if (!err.empty()) {
        Log::Error("Navigation: build settings rejected, using the defaults: " + err);
        settings = NavBuildSettings{};
    }
    impl = std::make_unique<Impl>(settings);
}

// Defined here because destroying the unique_ptr needs the complete Impl type.
NavWorld::~NavWorld() = default;

// Empties the surface at once; it stays empty until the next Rebuild. Sources need not be given
// again, since their placed triangles are kept. Rejected settings change nothing.
bool NavWorld::SetSettings(const NavBuildSettings& s) {
    std::string err = s.Validate();
    if (!err.empty()) {
        Log::Error("Navigation: build settings rejected: " + err);
        return false;
    }
    settings = s;
    impl->Init(s);
    // The waiting keys name tiles of the old grid.
    impl->Dirty.clear();
    for (auto& [id, src] : impl->Sources) {
        // Floors depend on the slope limit and tiles on the grid: describe the kept triangles again.
        for (uint32_t slot : src.Order) {
            if (src.Areas[slot] != Impl::BadIndex) src.Areas[slot] = 0;
            impl->Describe(src, slot);
        }
        impl->BucketSource(src);
        // BucketSource marks only slices that differ from before, but the mesh is now empty, so
        // every tile with a slice has to be built.
        for (const auto& [key, slice] : src.Slices) impl->Dirty.insert(key);
    }
    ++impl->Version;
    return true;
}

NavSourceId NavWorld::AddSource(std::span<const Vec3> vertices, std::span<const uint32_t> indices,
                                const Mat4& toWorld) {
    NavSourceId id{impl->NextSource++};
    // Creates the empty entry that UpdateSource looks up; without it the update would be ignored
    // as an unknown id.
    impl->Sources[id.Value];
    UpdateSource(id, vertices, indices, toWorld);
    return id;
}

// Replaces the source's whole mesh; the surface follows at the next Rebuild. An unknown id is
// ignored.
void NavWorld::UpdateSource(NavSourceId id, std::span<const Vec3> vertices, std::span<const uint32_t> indices,
                            const Mat4& toWorld) {
    auto it = impl->Sources.find(id.Value);
    if (it == impl->Sources.end()) return;
    warnBroken(id, impl->SetInput(it->second, vertices, indices, toWorld));
}

NavSourceId NavWorld::AddSource(std::span<const Vec3> vertices, std::span<const int> indices, const Mat4& toWorld) {
    NavSourceId id{impl->NextSource++};
    impl->Sources[id.Value];
    UpdateSource(id, vertices, indices, toWorld);
    return id;
}

void NavWorld::UpdateSource(NavSourceId id, std::span<const Vec3> vertices, std::span<const int> indices,
                            const Mat4& toWorld) {
    auto it = impl->Sources.find(id.Value);
    if (it == impl->Sources.end()) return;
    warnBroken(id, impl->SetInput(it->second, vertices, indices, toWorld));
}

void NavWorld::RemoveSource(NavSourceId id) {
    auto it = impl->Sources.find(id.Value);
    if (it == impl->Sources.end()) return;
    // Must precede the erase, as the slices that name the source's tiles go with it.
    for (const auto& [key, slice] : it->second.Slices) impl->Dirty.insert(key);
    impl->Sources.erase(it);
}

bool NavWorld::HasSource(NavSourceId id) const { return impl->Sources.count(id.Value) != 0; }
int NavWorld::SourceCount() const { return int(impl->Sources.size()); }
int NavWorld::PendingTileCount() const { return int(impl->Dirty.size()); }
std::vector<NavTileCoord> NavWorld::PendingTiles() const {
    // Copied and sorted, so that the order does not depend on how the set stores its keys.
    std::vector<uint64_t> keys(impl->Dirty.begin(), impl->Dirty.end());
    std::sort(keys.begin(), keys.end());
    std::vector<NavTileCoord> out;
    for (uint64_t k : keys) out.push_back(Impl::FromKey(k));
    return out;
}
// Switched off, every update places and buckets the whole mesh. The slices come out the same, only
// slower.
void NavWorld::SetCompareInputs(bool on) { impl->CompareInputs = on; }
uint64_t NavWorld::SurfaceVersion() const { return impl->Version; }
uint64_t NavWorld::PathSearches() const { return impl->PathSearches; }
const std::vector<NavTileCoord>& NavWorld::LastChangedTiles() const { return impl->LastChanged; }
int NavWorld::TileCount() const { return int(impl->Tiles.size()); }
Vec3 NavWorld::QueryHalfExtents() const {
    return {settings.PlacementRadius, settings.PlacementHeight, settings.PlacementRadius};
}

// The one tile a point lies in, borders left out; its y is the row along z. With tiles of 10, x =
// -0.5 is in column -1.
NavTileCoord NavWorld::TileAt(Vec3 p) const {
    float tw = settings.TileWorldSize();
    return {int(std::floor((p.x - settings.Origin.x) / tw)), int(std::floor((p.z - settings.Origin.z) / tw))};
}

// Applies all pending source changes to the mesh. The list of changed tiles and the returned
// counts cover this call only.
NavRebuildStats NavWorld::Rebuild(NavRebuildMode mode) {
    NavRebuildStats stats;
    impl->LastChanged.clear();
    if (!impl->Mesh) return stats;
    std::vector<uint64_t> work;
    if (mode == NavRebuildMode::Full) {
        std::unordered_set<uint64_t> all;
        for (const auto& [id, src] : impl->Sources)
            for (const auto& [key, slice] : src.Slices) all.insert(key);
        // Tiles no source reaches any more are taken in as well, so that they are found empty and
        // removed.
        for (const auto& [key, tile] : impl->Tiles) all.insert(key);
        work.assign(all.begin(), all.end());
    } else {
        work.assign(impl->Dirty.begin(), impl->Dirty.end());
    }
    // A tile that fails now is not pending afterwards; it is tried again when one of its slices
    // changes or on a Full rebuild.
    impl->Dirty.clear();
    // A fixed order keeps tile slots, and so polygon references, repeatable run to run.
    std::sort(work.begin(), work.end());
    // A full rebuild builds every tile from scratch; an incremental one may keep a
    // tile whose floor came out as at its last build.
    for (uint64_t key : work) impl->RebuildTile(key, stats, mode == NavRebuildMode::Incremental);

    // Version moves only if a tile was swapped, so area labels survive a rebuild that changed
    // nothing.
    if (stats.TilesSwapped > 0) {
        ++impl->Version;
        impl->TileMinX = impl->TileMinY = INT32_MAX;
        impl->TileMaxX = impl->TileMaxY = INT32_MIN;
        for (const auto& [key, tile] : impl->Tiles) {
            NavTileCoord c = Impl::FromKey(key);
            impl->TileMinX = std::min(impl->TileMinX, c.x);
            impl->TileMaxX = std::max(impl->TileMaxX, c.x);
            impl->TileMinY = std::min(impl->TileMinY, c.y);
            impl->TileMaxY = std::max(impl->TileMaxY, c.y);
        }
        // The range 0 to -1 puts both edges in WideExtents at the origin instead of computing with
        // the extremes above.
        if (impl->Tiles.empty()) {
            impl->TileMinX = impl->TileMinY = 0;
            impl->TileMaxX = impl->TileMaxY = -1;
        }
    }
    return stats;
}

// The area seen from above: a slope counts with its footprint, not its surface.
float NavWorld::WalkableArea() const {
    float area = 0;
    const dtNavMesh* mesh = impl->Mesh;
    if (!mesh) return 0;
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh->getTile(i);
        if (!tile || !tile->header) continue;
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            if (poly.getType() != DT_POLYTYPE_GROUND) continue;
            const float* a = &tile->verts[poly.verts[0] * 3];
            // Splits the polygon into a fan from its first vertex; n vertices give n - 2
            // triangles.
            for (int k = 2; k < poly.vertCount; ++k) {
                const float* b = &tile->verts[poly.verts[k - 1] * 3];
                const float* c = &tile->verts[poly.verts[k] * 3];
                area += 0.5f * std::fabs(dtTriArea2D(a, b, c));  // dtTriArea2D gives twice the area
            }
        }
    }
    return area;
}

std::vector<Vec3> NavWorld::WalkableTriangles() const {
    using Tri = std::array<float, 9>;
    std::vector<Tri> tris;
    const dtNavMesh* mesh = impl->Mesh;
    if (mesh) {
        for (int i = 0; i < mesh->getMaxTiles(); ++i) {
            const dtMeshTile* tile = mesh->getTile(i);
            if (!tile || !tile->header) continue;
            for (int p = 0; p < tile->header->polyCount; ++p) {
                const dtPoly& poly = tile->polys[p];
                if (poly.getType() != DT_POLYTYPE_GROUND) continue;
                for (int k = 2; k < poly.vertCount; ++k) {
                    Tri t;
                    // A polygon of 5 vertices becomes 0 1 2, 0 2 3 and 0 3 4.
                    const int idx[3] = {poly.verts[0], poly.verts[k - 1], poly.verts[k]};
                    for (int j = 0; j < 3; ++j)
                        for (int d = 0; d < 3; ++d) t[j * 3 + d] = tile->verts[idx[j] * 3 + d];
                    tris.push_back(t);
                }
            }
        }
    }
    // Sorting by coordinates makes the lists of two equal surfaces equal, whatever slots their
    // tiles occupy.
    std::sort(tris.begin(), tris.end());
    std::vector<Vec3> out;
    out.reserve(tris.size() * 3);
    for (const Tri& t : tris)
        for (int j = 0; j < 3; ++j) out.push_back({t[j * 3], t[j * 3 + 1], t[j * 3 + 2]});
    return out;
}

// One number for the whole surface, made from the hashes taken when each tile was built. Tiles are
// ordered by key first, so the order in which they were added does not matter.
uint64_t NavWorld::TileDataFingerprint() const {
    std::vector<std::pair<uint64_t, const Impl::Tile*>> tiles;
    for (const auto& [key, tile] : impl->Tiles) tiles.emplace_back(key, &tile);
    std::sort(tiles.begin(), tiles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    uint64_t h = 0xcbf29ce484222325ull;
    for (const auto& [key, tile] : tiles) {
        h = mix(mix(h, uint32_t(key)), uint32_t(key >> 32));
        h = mix(mix(mix(h, uint32_t(tile->DataHash)), uint32_t(tile->DataHash >> 32)), uint32_t(tile->DataSize));
    }
    return h;
}

// Returns edges as pairs of points, the border ones first; borderEdges, if given, receives how
// many those are, so the inner ones start at twice that index. An edge between two polygons
// appears once for each of them.
std::vector<Vec3> NavWorld::WalkableEdges(int* borderEdges) const {
    std::vector<Vec3> border, inner;
    const dtNavMesh* mesh = impl->Mesh;
    for (int i = 0; mesh && i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh->getTile(i);
        if (!tile || !tile->header) continue;
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            if (poly.getType() != DT_POLYTYPE_GROUND) continue;
            for (int k = 0; k < poly.vertCount; ++k) {
                Vec3 a = toVec(&tile->verts[poly.verts[k] * 3]);
                Vec3 b = toVec(&tile->verts[poly.verts[(k + 1) % poly.vertCount] * 3]);
                // An edge with no neighbour, inside the tile or across to the next one, is the surface's border.
                bool open = poly.neis[k] != 0;
                // An edge on the tile's side is marked as external even when nothing lies beyond
                // it. Only a link for this edge shows that the next tile really continues the
                // surface there.
                if (open && (poly.neis[k] & DT_EXT_LINK)) {
                    open = false;
                    for (unsigned l = poly.firstLink; l != DT_NULL_LINK; l = tile->links[l].next)
                        if (tile->links[l].edge == k) open = true;
                }
                auto& out = open ? inner : border;
                out.push_back(a);
                out.push_back(b);
            }
        }
    }
    if (borderEdges) *borderEdges = int(border.size() / 2);
    border.insert(border.end(), inner.begin(), inner.end());
    return border;
}

bool NavWorld::FindNearestPoint(Vec3 p, Vec3 halfExtents, Vec3& nearest) const {
    const float ext[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    float pt[3];
    if (!impl->Nearest(p, ext, pt)) return false;
    nearest = toVec(pt);
    return true;
}

// Gives -1 when no surface lies within placement reach of the point.
int NavWorld::AreaAt(Vec3 p) const {
    const float ext[3] = {settings.PlacementRadius, settings.PlacementHeight, settings.PlacementRadius};
    float pt[3];
    return impl->AreaOf(impl->Nearest(p, ext, pt));
}

// A cheap check before a path search. False means no path from here can end within the given
// distance; true only means maybe, so every doubtful case answers true.
bool NavWorld::MayEndNear(Vec3 from, Vec3 to, float within) const {
    if (!impl->Query || !std::isfinite(to.x + to.y + to.z) || !(within > 0)) return true;  // let the search say
    const int area = AreaAt(from);
    if (area < 0) return true;
    // A path ends on a polygon of its start's area: one of them must reach into the ball around `to`.
    // A hair wider than asked, so rounding can only make the answer "maybe".
    const float reach = within * 1.0001f + 1e-5f;
    const float centre[3] = {to.x, to.y, to.z}, ext[3] = {reach, reach, reach};
    dtPolyRef polys[256];
    int count = 0;
    impl->Query->queryPolygons(centre, ext, &impl->Filter, polys, &count, 256);
    if (count == 256) return true;  // more than we looked at: no answer
    for (int i = 0; i < count; ++i) {
        if (impl->AreaOf(polys[i]) != area) continue;
        float closest[3];
        // The query picks polygons by their bounding boxes, so the real distance has to be
        // checked. For a reach of 2, a polygon touching only the box's corner region at distance
        // 2.8 does not count.
        if (dtStatusSucceed(impl->Query->closestPointOnPoly(polys[i], centre, closest, nullptr)) &&
            dtVdist(closest, centre) < reach)
            return true;
    }
    return false;
}

// Snaps both ends to the surface, searches a corridor of polygons and pulls it straight into
// corners. When it returns false the path is left empty.
bool NavWorld::CalculatePath(Vec3 from, Vec3 to, NavPath& path, NavZoneMask avoidZones) const {
    path.Clear();
    const float ext[3] = {settings.PlacementRadius, settings.PlacementHeight, settings.PlacementRadius};
    float start[3];
    dtPolyRef startRef = impl->Nearest(from, ext, start);
    if (!startRef || !std::isfinite(to.x + to.y + to.z)) return false;

    bool targetOff = false;
    float end[3];
    dtPolyRef endRef = impl->Nearest(to, ext, end);
    if (!endRef) {
        // The target is off the surface: head for the surface nearest to it.
        float wide[3];
        impl->WideExtents(to, wide);
        endRef = impl->Nearest(to, wide, end);
        // Makes the result Partial even if the search gets all the way to the substitute end.
        targetOff = true;
        if (!endRef) return false;
    }

    const dtNavMeshQuery* q = impl->Query;
    int count = 0;
    const float target[3] = {to.x, to.y, to.z};
    ++impl->PathSearches;
    // The mask is trimmed to the filters that exist. Both ends were snapped with the plain filter,
    // so either may lie inside a zone to be avoided.
    const dtQueryFilter* filter = avoidZones ? &impl->ZoneFilters[avoidZones & ((1 << NavMaxZones) - 1)] : &impl->Filter;
    dtStatus st = q->findPath(startRef, endRef, start, end, filter, impl->PathPolys.data(), &count,
                              int(impl->PathPolys.size()));
    if (dtStatusFailed(st) || count == 0) return false;
    // Comparing the last polygon as well catches a corridor cut short by the buffer.
    bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || impl->PathPolys[count - 1] != endRef;
    if (partial) {
        // Nearest reachable point: the closest point of the last polygon the search reached.
        float closest[3];
        if (dtStatusFailed(q->closestPointOnPoly(impl->PathPolys[count - 1], target, closest, nullptr))) return false;
        dtVcopy(end, closest);
    }
    int corners = 0;
    // The corners include the start and the end point.
    st = q->findStraightPath(start, end, impl->PathPolys.data(), count, impl->StraightVerts.data(), nullptr, nullptr,
                             &corners, MaxCorners);
    if (dtStatusFailed(st) || corners == 0) return false;
    // Room for a winding path up front, so a caller's path object stops growing soon.
    if (path.Corners.capacity() < 32) path.Corners.reserve(32);
    path.Corners.resize(corners);
    for (int i = 0; i < corners; ++i) path.Corners[i] = toVec(&impl->StraightVerts[i * 3]);
    path.Status = partial || targetOff ? NavPathStatus::Partial : NavPathStatus::Complete;
    return true;
}

}  // namespace engine
