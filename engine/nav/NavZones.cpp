// No-go zones of the navigation surface: discs whose polygons carry a flag per
// zone, so that a query filter can keep a path out of them. The flags live on
// the navigation mesh's polygons, so they are set again on every tile a
// rebuild adds.
#include "engine/nav/NavWorldImpl.h"

#include <DetourCommon.h>

#include <cmath>

namespace engine {

namespace {

// Whether a convex polygon (x, z of its vertices) reaches within r of (cx, cz).
bool reaches(const dtMeshTile& tile, const dtPoly& poly, float cx, float cz, float r) {
    const int n = poly.vertCount;
    bool inside = n >= 3;
    float sign = 0;
    for (int i = 0; i < n; ++i) {
        const float* a = &tile.verts[poly.verts[i] * 3];
        const float* b = &tile.verts[poly.verts[(i + 1) % n] * 3];
        const float ex = b[0] - a[0], ez = b[2] - a[2];
        const float px = cx - a[0], pz = cz - a[2];
        const float len2 = ex * ex + ez * ez;
        float t = len2 > 0 ? (px * ex + pz * ez) / len2 : 0;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        const float dx = px - ex * t, dz = pz - ez * t;
        if (dx * dx + dz * dz <= r * r) return true;
        // The centre lies inside when it is on the same side of every edge.
        const float cross = ex * pz - ez * px;
        if (cross != 0) {
            if (sign == 0)
                sign = cross;
            else if ((cross > 0) != (sign > 0))
                inside = false;
        }
    }
    return inside;
}

}  // namespace

bool NavWorld::Impl::AnyZone() const {
    for (const Zone& z : Zones)
        if (z.On) return true;
    return false;
}

void NavWorld::Impl::MarkZones(const dtMeshTile* tile) {
    if (!tile || !tile->header) return;
    const dtPolyRef base = Mesh->getPolyRefBase(tile);
    for (int i = 0; i < tile->header->polyCount; ++i) {
        const dtPoly& poly = tile->polys[i];
        if (poly.getType() != DT_POLYTYPE_GROUND) continue;
        unsigned short flags = poly.flags & navdetail::WalkableFlag;
        if (flags)
            for (int z = 0; z < NavMaxZones; ++z)
                if (Zones[z].On && reaches(*tile, poly, Zones[z].X, Zones[z].Z, Zones[z].Radius))
                    flags |= navdetail::ZoneFlag(z);
        if (flags != poly.flags) Mesh->setPolyFlags(base | dtPolyRef(i), flags);
    }
}

void NavWorld::Impl::MarkAllZones() {
    if (!Mesh) return;
    const dtNavMesh* mesh = Mesh;
    for (int t = 0; t < mesh->getMaxTiles(); ++t) MarkZones(mesh->getTile(t));
}

void NavWorld::SetZone(int z, Vec3 centre, float radius) {
    if (z < 0 || z >= NavMaxZones || !std::isfinite(centre.x + centre.z + radius)) return;
    impl->Zones[z] = {true, centre.x, centre.z, std::max(radius, 0.f)};
    impl->MarkAllZones();
}

void NavWorld::ClearZone(int z) {
    if (z < 0 || z >= NavMaxZones || !impl->Zones[z].On) return;
    impl->Zones[z] = {};
    impl->MarkAllZones();
}

NavZoneMask NavWorld::Zones() const {
    NavZoneMask m = 0;
    for (int z = 0; z < NavMaxZones; ++z)
        if (impl->Zones[z].On) m |= NavZoneMask(1u << z);
    return m;
}

}  // namespace engine
