#include "tools/TestDeform.h"

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/mesh/MeshFilter.h"

using namespace engine;

BURROW_REGISTER(TestDeform) {
    type.Field("Y", &TestDeform::Y);
    type.Command("Rescalate", &TestDeform::Rescalate);
}

// The holder's mesh may be shared with other objects; the first edit makes a
// copy for this object so that the others keep their shape.
std::shared_ptr<Mesh> TestDeform::ownMesh() {
    auto* filter = GetComponent<MeshFilter>();
    if (!filter || !filter->SharedMesh()) return nullptr;
    std::shared_ptr<Mesh> mesh = filter->SharedMesh();
    if (mesh == instance.lock()) return mesh;
    auto copy = std::make_shared<Mesh>(*mesh);
    filter->SetSharedMesh(copy);
    instance = copy;
    return copy;
}

void TestDeform::Rescalate() {
    std::shared_ptr<Mesh> mesh = ownMesh();
    if (!mesh) {
        Log::Error("TestDeform: no mesh on " + (gameObject() ? gameObject()->Name : std::string("object")));
        return;
    }
    const std::vector<Vec3> normals = mesh->Normals();
    const int normalCount = int(normals.size());
    Log::Error(std::to_string(normalCount) + "number" + std::to_string(mesh->VertexCount()) + "vertex");

    std::vector<Vec3> verts = mesh->Vertices();
    std::vector<int> up;
    for (int i = 0; i < normalCount; ++i)
        if (normals[size_t(i)].y > 0) up.push_back(i);
    std::vector<int> chosen = up;
    std::vector<bool> isChosen(size_t(normalCount), false);
    for (int i : up) isChosen[size_t(i)] = true;
    Log::Error("Moved" + std::to_string(up.size()));

    // One step deep: only vertices near an up-facing vertex join, not vertices
    // near the ones that joined.
    size_t next = 0;
    while (next < up.size()) {
        Vec3 r = verts[size_t(up[next])];
        for (int i = 0; i < normalCount; ++i)
            if (Vec3::Distance(verts[size_t(i)], r) < 0.5f && !isChosen[size_t(i)]) {
                chosen.push_back(i);
                isChosen[size_t(i)] = true;
            }
        ++next;
    }
    Log::Error("NeedToMove" + std::to_string(chosen.size()));

    for (int k : chosen) verts[size_t(k)].y = Y;

    mesh->SetVertices(verts);
    mesh->Optimize();
    mesh->RecalculateNormals();
    mesh->RecalculateTangents();
}
