#pragma once
/// @file Triangle meshes on the CPU side, as the renderer uploads them, and the
/// built-in low-poly shapes.
///
/// Winding: a triangle (a, b, c) faces the side that Cross(b - a, c - a) points
/// to — clockwise as seen by a viewer in the left-handed world (x right, y up,
/// z forward) the game's content is authored in.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

/// Borrowed mesh content for an upload. Normals may be empty: the renderer then
/// computes smooth normals from the triangles.
struct MeshView {
    std::span<const Vec3> Positions;
    std::span<const Vec3> Normals;
    std::span<const uint32_t> Indices;
};

/// Owned mesh content.
struct MeshData {
    std::vector<Vec3> Positions;
    std::vector<Vec3> Normals;
    std::vector<uint32_t> Indices;

    MeshView View() const { return {Positions, Normals, Indices}; }
    /// Adds a triangle list with its own vertices (flat shaded).
    void AddTriangle(Vec3 a, Vec3 b, Vec3 c);
    /// Smooth per-vertex normals, area weighted, from the triangles.
    static std::vector<Vec3> ComputeNormals(std::span<const Vec3> positions, std::span<const uint32_t> indices);
};

/// Built-in shapes, each centred on the origin and fitting the unit cube
/// [-0.5, 0.5]^3 (as the usual editor primitives do), facing outwards.
namespace shapes {
MeshData Cube();
/// Low-poly UV sphere of diameter 1.
MeshData Sphere(int segments = 12, int rings = 8);
/// Cylinder of diameter 1 and height 1 along y.
MeshData Cylinder(int segments = 12);
/// Capsule of diameter 0.5 and total height 1 along y (half-sphere caps).
MeshData Capsule(int segments = 12, int capRings = 3);
/// Cone of base diameter 1 and height 1 along y, tip up.
MeshData Cone(int segments = 12);
/// A boulder: a lumpy, faceted ball of diameter about 1, flatter at the
/// bottom so it sits on the ground; the same every time.
MeshData Rock();
/// Flat disc of diameter 1 in the xz plane facing up.
MeshData Disc(int segments = 12);
/// Unit square in the xz plane facing up.
MeshData Plane();
}  // namespace shapes

}  // namespace engine
