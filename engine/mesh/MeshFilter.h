#pragma once
/// @file The mesh holder of a scene object: the mesh that its renderer shows
/// and that a navigation surface may read.

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/mesh/Mesh.h"

namespace engine {

/// Holds one shared mesh. Giving it a new mesh drops its reference to the
/// previous one (released once nobody else holds it). Clones made from a
/// template share the template's mesh, as holders share meshes.
class MeshFilter : public Component {
    BURROW_COMPONENT(MeshFilter)
public:
    const std::shared_ptr<Mesh>& SharedMesh() const { return sharedMesh; }
    /// Installs mesh (may be null) and bumps Version().
    void SetSharedMesh(std::shared_ptr<Mesh> mesh);

    /// Changes whenever the held mesh is replaced or its content changes:
    /// compare with the value seen last time to know whether to re-read it.
    /// Never repeats a value and never goes down.
    uint64_t Version() const;

private:
    std::shared_ptr<Mesh> sharedMesh;
    uint64_t installedVersion = 0;
};

}  // namespace engine
