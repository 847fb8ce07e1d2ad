/*
 * Keeps a triangle mesh's arrays consistent while they are set, derived from or reordered.
 * Positions come first, since triangles, normals and colours are checked against the vertex count.
 * Each triangle index stays inside the vertex array: SetTriangles refuses bad ones and SetVertices
 * drops the list when the vertices shrink below it, so the other methods index without checks.
 * Methods that change content end by taking a new version from one counter shared by all meshes.
 */
#include "engine/mesh/Mesh.h"

#include <meshoptimizer.h>

#include <string>

#include "engine/core/Log.h"

namespace engine {

namespace {
// Incremented before use, so the first version handed out is 1 and 0 never marks a mesh's content.
uint64_t versionCounter = 0;

// Moves element i to slot remap[i]: with remap {2, 0, 1}, data {A, B, C} becomes {B, C, A}. remap
// must be a permutation as long as data, or slots would be left with stale values. Empty data,
// such as absent normals, stays empty. After the swap tmp holds the old storage, which the next
// call can reuse.
template <class T>
void applyRemap(std::vector<T>& data, const std::vector<unsigned>& remap, std::vector<T>& tmp) {
    if (data.empty()) return;
    tmp.resize(data.size());
    for (size_t i = 0; i < data.size(); ++i) tmp[remap[i]] = data[i];
    data.swap(tmp);
}
}  // namespace

uint64_t Mesh::NextVersion() { return ++versionCounter; }

Mesh::Mesh() { touch(); }

void Mesh::SetVertices(std::span<const Vec3> positions) {
    bool countChanged = positions.size() != vertices.size();
    vertices.assign(positions.begin(), positions.end());
    // With an equal count the per-vertex arrays still fit and every index stays in range, so all
    // are kept; normals and tangents then still describe the earlier positions until recalculated.
    if (countChanged) {
        normals.clear();
        tangents.clear();
        colors.clear();
        for (int t : triangles) {
            if (t >= int(vertices.size())) {
                Log::Warning("Mesh.SetVertices: triangles point past the new " + std::to_string(vertices.size()) +
                             " vertices and are dropped");
                triangles.clear();
                break;
            }
        }
    }
    touch();
}

bool Mesh::SetTriangles(std::span<const int> indices) {
    if (indices.size() % 3 != 0) {
        Log::Error("Mesh.SetTriangles: " + std::to_string(indices.size()) + " indices is not a multiple of 3");
        return false;
    }
    // All indices are checked before anything is assigned, so a refusal leaves the mesh and its
    // version untouched.
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] < 0 || indices[i] >= int(vertices.size())) {
            Log::Error("Mesh.SetTriangles: index " + std::to_string(indices[i]) + " at " + std::to_string(i) +
                       " is outside the " + std::to_string(vertices.size()) + " vertices");
            return false;
        }
    }
    triangles.assign(indices.begin(), indices.end());
    RecalculateBounds();
    touch();
    return true;
}

bool Mesh::SetNormals(std::span<const Vec3> values) {
    if (values.size() != vertices.size()) {
        Log::Error("Mesh.SetNormals: " + std::to_string(values.size()) + " normals for " +
                   std::to_string(vertices.size()) + " vertices");
        return false;
    }
    normals.assign(values.begin(), values.end());
    touch();
    return true;
}

bool Mesh::SetColors(std::span<const Color> values) {
    if (!values.empty() && values.size() != vertices.size()) {
        Log::Error("Mesh.SetColors: " + std::to_string(values.size()) + " colours for " +
                   std::to_string(vertices.size()) + " vertices");
        return false;
    }
    colors.assign(values.begin(), values.end());
    touch();
    return true;
}

void Mesh::Clear() {
    vertices.clear();
    colors.clear();
    triangles.clear();
    normals.clear();
    tangents.clear();
    bounds = {};
    touch();
}

// Reads only vertices and triangles, so out may be the mesh's own normals, as in
// RecalculateNormals.
void Mesh::computeFaceNormals(std::vector<Vec3>& out) const {
    out.assign(vertices.size(), Vec3{});
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        // Unnormalised cross product: its length is twice the area, which weights the sum.
        Vec3 n = Vec3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        out[a] += n;
        out[b] += n;
        out[c] += n;
    }
    for (Vec3& n : out) n = n.Normalized();
}

void Mesh::RecalculateNormals() {
    computeFaceNormals(normals);
    touch();
}

void Mesh::RecalculateTangents() {
    std::vector<Vec3> faceNormals;
    const std::vector<Vec3>* n = &normals;
    if (normals.size() != vertices.size()) {
        computeFaceNormals(faceNormals);
        n = &faceNormals;
    }
    tangents.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        Vec3 normal = (*n)[i];
        // The axis must not be nearly parallel to the normal, or the projection below would shrink
        // towards zero. Normal (1, 0, 0) takes z and gives (0, 0, 1); normal (0.6, 0.8, 0) takes
        // x, projects to (0.64, -0.48, 0) and normalises to (0.8, -0.6, 0).
        Vec3 axis = std::abs(normal.x) > 0.9f ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
        Vec3 t = (axis - normal * Vec3::Dot(axis, normal)).Normalized();
        tangents[i] = {t.x, t.y, t.z, 1.f};
    }
    touch();
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds = {};
    } else {
        bounds.Min = bounds.Max = vertices[0];
        for (const Vec3& v : vertices) {
            bounds.Min = Vec3::Min(bounds.Min, v);
            bounds.Max = Vec3::Max(bounds.Max, v);
        }
    }
    touch();
}

void Mesh::OptimizeReorderVertexBuffer() {
    if (vertices.empty()) return;
    scratchIndices.assign(triangles.begin(), triangles.end());
    scratchRemap.resize(vertices.size());
    size_t used = meshopt_optimizeVertexFetchRemap(scratchRemap.data(), scratchIndices.data(), scratchIndices.size(),
                                                   vertices.size());
    // meshoptimizer marks unused vertices with ~0; keep them, in order, after the used ones.
    unsigned next = unsigned(used);
    for (unsigned& r : scratchRemap)
        if (r == ~0u) r = next++;
    std::vector<Vec3> tmp;
    applyRemap(vertices, scratchRemap, tmp);
    applyRemap(normals, scratchRemap, tmp);
    std::vector<Tangent> tmpT;
    applyRemap(tangents, scratchRemap, tmpT);
    std::vector<Color> tmpC;
    applyRemap(colors, scratchRemap, tmpC);
    // Indices follow their vertices to the new slots, so each triangle keeps its corners.
    for (int& t : triangles) t = int(scratchRemap[t]);
    touch();
}

void Mesh::OptimizeIndexBuffers() {
    if (triangles.empty()) return;
    scratchIndices.assign(triangles.begin(), triangles.end());
    scratchOut.resize(scratchIndices.size());
    // The two passes swap buffers: the cache order goes into scratchOut, and the overdraw pass
    // reads that and writes its result back to scratchIndices. Reading vertices[0] is valid
    // because a non-empty triangle list implies vertices.
    meshopt_optimizeVertexCache(scratchOut.data(), scratchIndices.data(), scratchIndices.size(), vertices.size());
    meshopt_optimizeOverdraw(scratchIndices.data(), scratchOut.data(), scratchOut.size(), &vertices[0].x,
                             vertices.size(), sizeof(Vec3), 1.05f);
    for (size_t i = 0; i < triangles.size(); ++i) triangles[i] = int(scratchIndices[i]);
    touch();
}

void Mesh::Optimize() {
    // Triangles go first, because the vertex order is taken from the order in which triangles use
    // the vertices.
    OptimizeIndexBuffers();
    OptimizeReorderVertexBuffer();
}

}  // namespace engine
