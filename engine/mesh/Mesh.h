#pragma once
/// @file Triangle meshes: vertex positions, triangle indices and the data
/// derived from them on request (normals, tangents, bounds), plus the
/// cache and fetch optimisations done with meshoptimizer.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

/// Axis-aligned box; Min > Max on an axis means empty.
struct Bounds {
    Vec3 Min{0, 0, 0};
    Vec3 Max{0, 0, 0};
    Vec3 Center() const { return (Min + Max) * 0.5f; }
    Vec3 Size() const { return Max - Min; }
    Vec3 Extents() const { return Size() * 0.5f; }
    bool operator==(const Bounds&) const = default;
};

/// A tangent direction and its handedness (w = +1 or -1), as shaders expect.
struct Tangent {
    float x = 0, y = 0, z = 0, w = 1;
    bool operator==(const Tangent&) const = default;
};

/// A triangle mesh. Vertices and triangle indices are set by the user;
/// normals and tangents exist only after RecalculateNormals/RecalculateTangents
/// (an empty list means "none"), so a mesh that never asked for them has none.
///
/// Every change bumps Version() to a value no mesh has had before, so a
/// renderer or navigation surface can tell that content changed without
/// comparing arrays (even when a holder swaps between two meshes).
///
/// Not thread-safe; meshes live on the main thread.
class Mesh {
public:
    Mesh();

    const std::vector<Vec3>& Vertices() const { return vertices; }
    /// Triangle list: three vertex indices per triangle.
    const std::vector<int>& Triangles() const { return triangles; }
    /// One per vertex after RecalculateNormals, else empty.
    const std::vector<Vec3>& Normals() const { return normals; }
    /// One per vertex after RecalculateTangents, else empty.
    const std::vector<Tangent>& Tangents() const { return tangents; }
    /// One colour per vertex, multiplied with the material's colour; empty: none.
    const std::vector<Color>& Colors() const { return colors; }
    const Bounds& GetBounds() const { return bounds; }
    int VertexCount() const { return int(vertices.size()); }
    int TriangleCount() const { return int(triangles.size() / 3); }
    bool HasNormals() const { return !normals.empty(); }
    bool HasTangents() const { return !tangents.empty(); }

    /// Replaces the vertex positions (storage is reused). A different count
    /// drops normals and tangents; triangles that would then point past the
    /// end are dropped too (the whole list), with a warning in the log.
    void SetVertices(std::span<const Vec3> positions);
    /// Replaces the triangle list. Refused (false, error in the log, the old
    /// list kept) when the count is not a multiple of 3 or an index is outside
    /// the vertices. Recomputes the bounds, as a new triangle list is the usual
    /// last step of building a mesh.
    bool SetTriangles(std::span<const int> indices);
    /// Normals computed by the caller (a surface known better than its
    /// triangles tell). Refused (false, error in the log) unless one per vertex.
    bool SetNormals(std::span<const Vec3> values);
    /// Per-vertex colours, one per vertex or none. Refused as SetNormals is.
    /// Dropped, like normals, when the vertex count changes.
    bool SetColors(std::span<const Color> values);
    /// Removes everything; keeps the storage for reuse.
    void Clear();

    /// Per-vertex normals: the area-weighted sum of the normals (b - a) x (c - a)
    /// of the triangles using the vertex, normalised. Vertices in no triangle
    /// get (0, 0, 0).
    void RecalculateNormals();
    /// Per-vertex tangents perpendicular to the normals (computed on the fly
    /// if the mesh has none): the mesh has no texture coordinates, so the
    /// tangent is mesh-space x projected onto the vertex's plane (z where the
    /// normal is nearly x), w = +1.
    void RecalculateTangents();
    /// Bounds of all vertices (used or not); (0,0,0)-(0,0,0) when empty.
    void RecalculateBounds();

    /// Reorders the vertex buffer into the order the triangles first use the
    /// vertices (meshoptimizer vertex-fetch optimisation), remapping normals,
    /// tangents and indices. Vertices in no triangle keep their relative order
    /// at the end, so the vertex count does not change.
    void OptimizeReorderVertexBuffer();
    /// Reorders triangles for the post-transform vertex cache, then for less
    /// overdraw (meshoptimizer, threshold 1.05). Each triangle keeps its
    /// winding; only the order of triangles and the rotation within one change.
    void OptimizeIndexBuffers();
    /// OptimizeIndexBuffers then OptimizeReorderVertexBuffer.
    void Optimize();

    /// Content version; see the class comment.
    uint64_t Version() const { return version; }

    /// A fresh value from the counter that versions meshes and holders.
    static uint64_t NextVersion();

private:
    void touch() { version = NextVersion(); }
    void computeFaceNormals(std::vector<Vec3>& out) const;

    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    std::vector<Vec3> normals;
    std::vector<Tangent> tangents;
    std::vector<Color> colors;
    Bounds bounds;
    uint64_t version = 0;
    // Working storage of the optimisations, kept to avoid reallocating.
    std::vector<unsigned> scratchIndices, scratchOut, scratchRemap;
};

}  // namespace engine
