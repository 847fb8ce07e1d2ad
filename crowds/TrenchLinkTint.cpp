#include "crowds/TrenchLinkTint.h"

#include "board/MeshCreator.h"
#include "board/MeshPartRenderer.h"
#include "board/Node.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "board/TrenchView.h"
#include "crowds/BaseCellController.h"
#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "digging/DrowPatchController.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/render/Graphics.h"

using namespace engine;

BURROW_REGISTER(TrenchLinkTint) {
    type.Field("Wash", &TrenchLinkTint::Wash);
    type.Field("SeedRadius", &TrenchLinkTint::SeedRadius, {0, 16});
}

bool TrenchLinkTint::Washed(int x, int y) const {
    if (x < 0 || y < 0 || x >= size || y >= size) return false;
    return washed[size_t(x) * size_t(size) + size_t(y)] != 0;
}

void TrenchLinkTint::LateUpdate() {
    TestCreateMultipleNodeRenderer* board = TestCreateMultipleNodeRenderer::Instance.Get();
    DrowPatchController* brush = DrowPatchController::Instance.Get();
    BaseCellController* controller = BaseCellController::Instance.Get();
    CharacterCell* base = controller ? controller->BaseCell.Get() : nullptr;
    if (!board || !brush || !base || board->AmountOnRow <= 0 ||
        board->Meshes.size() != size_t(board->AmountOnRow) * size_t(board->AmountOnRow)) {
        washedCount = 0;
        meshes.clear();
        if (board)
            if (TrenchView* view = TrenchView::For(*board)) view->SetWash({}, Wash);
        // Built again from scratch once the board and the crowd are back.
        seenVersions = ~uint64_t(0);
        drawn.clear();
        return;
    }
    // Where the crowd stands now: its lead while it walks, else its cell's point.
    Vec3 at = base->PointPosition();
    if (CharactersController* lead = base->Lead()) at = lead->gameObject()->transform()->Position();
    GridPoint seed = brush->CalculatePoint(at);
    // The parts rebuild their meshes after a frame in which a cell changed, so
    // their versions say whether the dug cells may have changed.
    uint64_t versions = uint64_t(board->AmountOnRow);
    for (const auto& ref : board->PartRenderer)
        if (MeshPartRenderer* part = ref.Get(); part && part->meshfilter) versions += part->meshfilter->Version();
    if (versions != seenVersions || seed.x != seenSeed.x || seed.y != seenSeed.y) {
        seenVersions = versions;
        seenSeed = seed;
        fill(*board, seed);
        // A board drawn with smooth rims takes the wash into its own view.
        if (TrenchView* view = TrenchView::For(*board)) {
            view->SetWash(washed, Wash);
            meshes.clear();
            drawn = washed;
            return;
        }
        // Mostly the wash stays as it was (the crowd steps onto the next cell, a
        // stroke digs elsewhere): its meshes are built again only when it changed.
        if (washed != drawn || partsRebuilt()) buildMeshes(*board);
    }
    for (const PartWash& w : meshes)
        if (w.part && w.part->IsAlive() && w.mesh)
            Graphics::DrawMesh(w.mesh, Wash, w.part->transform()->LocalToWorldMatrix());
}

void TrenchLinkTint::fill(const TestCreateMultipleNodeRenderer& board, GridPoint seed) {
    size = board.AmountOnRow;
    size_t cells = size_t(size) * size_t(size);
    reached.assign(cells, 0);
    washed.assign(cells, 0);
    stack.clear();
    auto dug = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= size || y >= size) return false;
        const MeshCreator* c = board.Meshes[size_t(x) * size_t(size) + size_t(y)].Get();
        return c && c->Drowed;
    };
    auto push = [&](int x, int y) {
        if (!dug(x, y)) return;
        size_t i = size_t(x) * size_t(size) + size_t(y);
        if (reached[i]) return;
        reached[i] = 1;
        stack.push_back(int(i));
    };
    // The crowd may stand on a cell's edge or just beside its pit's dug ground.
    for (int dx = -SeedRadius; dx <= SeedRadius; ++dx)
        for (int dy = -SeedRadius; dy <= SeedRadius; ++dy)
            if (dx * dx + dy * dy <= SeedRadius * SeedRadius) push(seed.x + dx, seed.y + dy);
    // Side neighbours only: two cells meeting at a corner leave no way to walk through.
    while (!stack.empty()) {
        int i = stack.back();
        stack.pop_back();
        int x = i / size, y = i % size;
        push(x - 1, y);
        push(x + 1, y);
        push(x, y - 1);
        push(x, y + 1);
    }
    // Washed: dug ground not reached, and the walls around it (undug cells that
    // show a wall) unless they also border reached ground.
    washedCount = 0;
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y) {
            size_t i = size_t(x) * size_t(size) + size_t(y);
            const MeshCreator* c = board.Meshes[i].Get();
            if (!c || !(c->Drowed || c->NeighbornMode)) continue;
            bool wash = false;
            if (c->Drowed) {
                wash = !reached[i];
            } else {
                bool lone = false, joined = false;
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy) {
                        if (!dug(x + dx, y + dy)) continue;
                        (reached[size_t(x + dx) * size_t(size) + size_t(y + dy)] ? joined : lone) = true;
                    }
                wash = lone && !joined;
            }
            if (wash) {
                washed[i] = 1;
                ++washedCount;
            }
        }
}

bool TrenchLinkTint::partsRebuilt() const {
    for (const PartWash& w : meshes)
        if (!w.part || !w.part->IsAlive() || !w.part->meshfilter || w.part->meshfilter->Version() != w.partVersion)
            return true;
    return false;
}

void TrenchLinkTint::buildMeshes(const TestCreateMultipleNodeRenderer& board) {
    meshes.clear();
    drawn = washed;
    if (washedCount == 0) return;
    std::vector<MeshPartRenderer*> parts;
    std::vector<std::vector<Vec3>> vertices;
    std::vector<std::vector<int>> triangles;
    for (size_t i = 0; i < washed.size(); ++i) {
        if (!washed[i]) continue;
        const MeshCreator* c = board.Meshes[i].Get();
        MeshPartRenderer* part = c ? c->PartRenderer.Get() : nullptr;
        if (!part || !c->node) continue;
        size_t k = 0;
        while (k < parts.size() && parts[k] != part) ++k;
        if (k == parts.size()) {
            parts.push_back(part);
            vertices.emplace_back();
            triangles.emplace_back();
        }
        const Node& node = *c->node;
        auto& v = vertices[k];
        auto& t = triangles[k];
        // Both windings, each with vertices of its own: the board is drawn from
        // its back under a mirrored placement, and culling keeps the side seen.
        int n = int(node.vertices.size());
        int front = int(v.size()), back = front + n;
        v.insert(v.end(), node.vertices.begin(), node.vertices.end());
        v.insert(v.end(), node.vertices.begin(), node.vertices.end());
        for (size_t j = 0; j + 2 < node.tris.size(); j += 3) {
            t.insert(t.end(), {front + node.tris[j], front + node.tris[j + 1], front + node.tris[j + 2]});
            t.insert(t.end(), {back + node.tris[j], back + node.tris[j + 2], back + node.tris[j + 1]});
        }
    }
    for (size_t k = 0; k < parts.size(); ++k) {
        auto mesh = std::make_shared<Mesh>();
        mesh->SetVertices(vertices[k]);
        mesh->SetTriangles(triangles[k]);
        mesh->RecalculateNormals();
        meshes.push_back({parts[k], std::move(mesh), parts[k]->meshfilter ? parts[k]->meshfilter->Version() : 0});
    }
}
