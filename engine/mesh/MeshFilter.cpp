#include "engine/mesh/MeshFilter.h"

#include <algorithm>

BURROW_REGISTER_AS(engine::MeshFilter, "MeshFilter") {}

namespace engine {

void MeshFilter::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    sharedMesh = std::move(mesh);
    installedVersion = Mesh::NextVersion();
}

uint64_t MeshFilter::Version() const {
    // Meshes and holders draw from one counter, so the larger stamp is the latest event.
    return sharedMesh ? std::max(installedVersion, sharedMesh->Version()) : installedVersion;
}

}  // namespace engine
