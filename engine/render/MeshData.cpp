#include "engine/render/MeshData.h"

#include <cmath>

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979f;

// Adds a quad a-b-c-d (in order around it) whose front is Cross(b - a, c - a).
void addQuad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    Vec3 n = Vec3::Cross(b - a, c - a).Normalized();
    uint32_t base = uint32_t(m.Positions.size());
    for (Vec3 p : {a, b, c, d}) {
        m.Positions.push_back(p);
        m.Normals.push_back(n);
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.Indices.push_back(base + i);
}

// Surface of revolution around y from a profile of (radius, y) points, bottom to
// top; normals from the profile's own normals so that caps and sides shade right.
MeshData revolve(const std::vector<Vec2>& profile, const std::vector<Vec2>& normals, int segments) {
    MeshData m;
    int rows = int(profile.size());
    for (int r = 0; r < rows; ++r)
        for (int s = 0; s <= segments; ++s) {
            float a = 2.f * kPi * float(s) / float(segments);
            float cx = std::cos(a), cz = std::sin(a);
            m.Positions.push_back({profile[r].x * cx, profile[r].y, profile[r].x * cz});
            m.Normals.push_back(Vec3{normals[r].x * cx, normals[r].y, normals[r].x * cz}.Normalized());
        }
    uint32_t stride = uint32_t(segments + 1);
    for (int r = 0; r + 1 < rows; ++r)
        for (int s = 0; s < segments; ++s) {
            uint32_t i0 = uint32_t(r) * stride + uint32_t(s), i1 = i0 + 1, j0 = i0 + stride, j1 = j0 + 1;
            // Going up the profile and around +angle (x towards z): outward front.
            // Next to a pole the quad is a triangle: its other half would be a
            // sliver of no area that still costs a triangle.
            if (profile[r + 1].x > 0)
                for (uint32_t i : {i0, j0, j1}) m.Indices.push_back(i);
            if (profile[r].x > 0)
                for (uint32_t i : {i0, j1, i1}) m.Indices.push_back(i);
        }
    return m;
}

void addDisc(MeshData& m, float y, float radius, int segments, bool up) {
    uint32_t centre = uint32_t(m.Positions.size());
    Vec3 n{0, up ? 1.f : -1.f, 0};
    m.Positions.push_back({0, y, 0});
    m.Normals.push_back(n);
    for (int s = 0; s <= segments; ++s) {
        float a = 2.f * kPi * float(s) / float(segments);
        m.Positions.push_back({radius * std::cos(a), y, radius * std::sin(a)});
        m.Normals.push_back(n);
    }
    for (int s = 0; s < segments; ++s) {
        uint32_t a = centre + 1 + uint32_t(s), b = a + 1;
        if (up) {
            for (uint32_t i : {centre, b, a}) m.Indices.push_back(i);
        } else {
            for (uint32_t i : {centre, a, b}) m.Indices.push_back(i);
        }
    }
}
}  // namespace

void MeshData::AddTriangle(Vec3 a, Vec3 b, Vec3 c) {
    Vec3 n = Vec3::Cross(b - a, c - a).Normalized();
    uint32_t base = uint32_t(Positions.size());
    for (Vec3 p : {a, b, c}) {
        Positions.push_back(p);
        Normals.push_back(n);
    }
    for (uint32_t i = 0; i < 3; ++i) Indices.push_back(base + i);
}

std::vector<Vec3> MeshData::ComputeNormals(std::span<const Vec3> positions, std::span<const uint32_t> indices) {
    std::vector<Vec3> n(positions.size());
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        Vec3 f = Vec3::Cross(positions[b] - positions[a], positions[c] - positions[a]);
        n[a] += f;
        n[b] += f;
        n[c] += f;
    }
    for (Vec3& v : n) v = v.SqrLength() > 0 ? v.Normalized() : Vec3::Up();
    return n;
}

namespace shapes {

MeshData Cube() {
    MeshData m;
    const float h = 0.5f;
    // Each face listed clockwise as seen from outside (left-handed view).
    addQuad(m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h});  // -z
    addQuad(m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h});      // +z
    addQuad(m, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h});  // -x
    addQuad(m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h});      // +x
    addQuad(m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h});      // +y
    addQuad(m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h});  // -y
    return m;
}

MeshData Sphere(int segments, int rings) {
    std::vector<Vec2> profile, normals;
    for (int r = 0; r <= rings; ++r) {
        float a = -kPi / 2 + kPi * float(r) / float(rings);
        profile.push_back({0.5f * std::cos(a), 0.5f * std::sin(a)});
        normals.push_back({std::cos(a), std::sin(a)});
    }
    profile.front().x = profile.back().x = 0;
    return revolve(profile, normals, segments);
}

MeshData Cylinder(int segments) {
    MeshData m = revolve({{0.5f, -0.5f}, {0.5f, 0.5f}}, {{1, 0}, {1, 0}}, segments);
    addDisc(m, 0.5f, 0.5f, segments, true);
    addDisc(m, -0.5f, 0.5f, segments, false);
    return m;
}

MeshData Capsule(int segments, int capRings) {
    const float r = 0.5f * 0.5f, half = 0.5f - r;
    std::vector<Vec2> profile, normals;
    for (int i = 0; i <= capRings; ++i) {
        float a = -kPi / 2 + (kPi / 2) * float(i) / float(capRings);
        profile.push_back({r * std::cos(a), -half + r * std::sin(a)});
        normals.push_back({std::cos(a), std::sin(a)});
    }
    for (int i = 0; i <= capRings; ++i) {
        float a = (kPi / 2) * float(i) / float(capRings);
        profile.push_back({r * std::cos(a), half + r * std::sin(a)});
        normals.push_back({std::cos(a), std::sin(a)});
    }
    profile.front().x = profile.back().x = 0;
    return revolve(profile, normals, segments);
}

MeshData Disc(int segments) {
    MeshData m;
    addDisc(m, 0, 0.5f, segments, true);
    return m;
}

MeshData Cone(int segments) {
    // The side's normal leans up by the slope: rise 1 over run 0.5.
    Vec2 n = Vec2{1, 0.5f} * (1 / std::sqrt(1.25f));
    MeshData m = revolve({{0.5f, -0.5f}, {0, 0.5f}}, {n, n}, segments);
    addDisc(m, -0.5f, 0.5f, segments, false);
    return m;
}

MeshData Rock() {
    // A sphere's rings and segments pushed in and out by a fixed pattern, the
    // bottom flattened; flat shaded so that its facets catch the light.
    const int segments = 9, rings = 6;
    std::vector<Vec3> grid;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s < segments; ++s) {
            float a = -kPi / 2 + kPi * float(r) / float(rings);
            float b = 2.f * kPi * (float(s) + 0.37f * float(r % 2)) / float(segments);
            float bump = 1 + 0.16f * std::sin(float(s) * 2.3f + float(r) * 1.7f) +
                         0.09f * std::cos(float(s) * 5.1f - float(r) * 2.9f);
            if (r == 0 || r == rings) bump = 1;
            float rad = 0.5f * bump;
            Vec3 p{rad * std::cos(a) * std::cos(b), 0.5f * std::sin(a) * (0.85f + 0.15f * bump),
                   rad * std::cos(a) * std::sin(b)};
            if (p.y < -0.3f) p.y = -0.3f - (p.y + 0.3f) * 0.25f;
            grid.push_back(p);
        }
    auto at = [&](int r, int s) { return grid[size_t(r * segments + (s % segments))]; };
    MeshData m;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            Vec3 a = at(r, s), b = at(r, s + 1), c = at(r + 1, s), d = at(r + 1, s + 1);
            // Clockwise from outside: up the ring, then around.
            if (r > 0) m.AddTriangle(a, c, b);
            if (r + 1 < rings) m.AddTriangle(b, c, d);
        }
    return m;
}

MeshData Plane() {
    MeshData m;
    addQuad(m, {-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f});
    return m;
}

}  // namespace shapes
}  // namespace engine
