#include "board/TrenchView.h"

#include <algorithm>

#include "board/GroundSurface.h"
#include "board/MeshCreator.h"
#include "board/MeshPartRenderer.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/mesh/Mesh.h"

using namespace engine;

BURROW_REGISTER(TrenchView) {
    type.Field("Ground", &TrenchView::Ground);
    type.Command("Recalculate", &TrenchView::Recalculate);
}

namespace {
// The look of a renderer beyond its colour: the pattern and the depth shading
// components, copied by their registered names (the board does not draw).
bool isLook(const Component& c) { return c.Type().Name == "SurfaceStyle" || c.Type().Name == "DepthShading"; }

void copyLook(const GameObject& from, GameObject& to) {
    for (const auto& c : from.Components())
        if (c->IsAlive() && isLook(*c)) to.AddComponent(c->Clone());
}

MeshRenderer* rendererOf(const Component* c) { return c ? c->GetComponent<MeshRenderer>() : nullptr; }

std::vector<Ref<TrenchView>>& live() {
    static std::vector<Ref<TrenchView>> views;
    return views;
}
}  // namespace

void TrenchView::Awake() {
    auto& views = live();
    std::erase_if(views, [](const Ref<TrenchView>& v) { return !v; });
    views.push_back(this);
}

TrenchView* TrenchView::For(const TestCreateMultipleNodeRenderer& board) {
    for (const Ref<TrenchView>& ref : live())
        if (TrenchView* v = ref.Get(); v && v->IsAlive() && v->board() == &board) return v;
    return nullptr;
}

void TrenchView::SetWash(const std::vector<uint8_t>& washed, Color color) {
    wash = washed;
    washColor = color;
    if (!ready) return;
    // The wash is a share of the trench's own colour, so it follows a palette.
    std::vector<MeshPartRenderer*> ps = parts();
    const MeshRenderer* trench = ps.empty() ? nullptr : rendererOf(ps.front());
    Color base = trench ? trench->Color : Color::White();
    auto ratio = [](float w, float b) { return b > 1e-3f ? w / b : 1.f; };
    Color tint{ratio(color.r, base.r), ratio(color.g, base.g), ratio(color.b, base.b), Clamp01(color.a)};
    if (!(tint == shape.WashTint)) {
        shape.WashTint = tint;
        for (Chunk& c : chunks) c.Dirty = true;
    }
    const int n = shape.Size();
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) {
            size_t i = size_t(x) * size_t(n) + size_t(y);
            if (shape.SetWashed(x, y, i < washed.size() && washed[i] != 0)) markAround(x, y);
        }
}

TrenchView* TrenchView::ShowOver(GroundSurface& ground) {
    GameObject* o = ground.gameObject();
    if (!o) return nullptr;
    TrenchView* view = o->GetComponent<TrenchView>();
    if (!view) {
        view = o->AddComponent<TrenchView>();
        view->Ground = &ground;
    }
    return view;
}

TestCreateMultipleNodeRenderer* TrenchView::board() const {
    for (MeshPartRenderer* p : parts())
        for (const Ref<MeshCreator>& ref : p->OllNodes)
            if (const MeshCreator* cell = ref.Get()) return cell->NodeCreatorBase.Get();
    return nullptr;
}

std::vector<MeshPartRenderer*> TrenchView::parts() const {
    std::vector<MeshPartRenderer*> out;
    const GroundSurface* g = Ground.Get();
    if (!g) return out;
    auto add = [&](MeshPartRenderer* p) {
        if (p && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    };
    add(g->Part.Get());
    for (const Ref<MeshPartRenderer>& p : g->Parts) add(p.Get());
    return out;
}

bool TrenchView::setUp() {
    TestCreateMultipleNodeRenderer* b = board();
    GroundSurface* g = Ground.Get();
    GameObject* self = gameObject();
    if (!b || !g || !self || b->AmountOnRow <= 0 || !self->GetScene()) return false;
    const int n = b->AmountOnRow;
    shape.Resize(n);
    chunksPerRow = (n + ChunkCells - 1) / ChunkCells;
    Scene& scene = *self->GetScene();
    std::vector<MeshPartRenderer*> ps = parts();
    GameObject* trenchLook = ps.empty() ? nullptr : ps.front()->gameObject();
    chunks.clear();
    for (int cx = 0; cx < chunksPerRow; ++cx)
        for (int cy = 0; cy < chunksPerRow; ++cy) {
            Chunk c;
            c.X0 = cx * ChunkCells, c.Y0 = cy * ChunkCells;
            c.X1 = std::min(n, c.X0 + ChunkCells), c.Y1 = std::min(n, c.Y0 + ChunkCells);
            std::string at = std::to_string(cx) + "_" + std::to_string(cy);
            GameObject* top = scene.CreateObject("TrenchGround" + at, self);
            c.GroundMesh = top->AddComponent<MeshFilter>();
            c.GroundRenderer = top->AddComponent<MeshRenderer>();
            copyLook(*self, *top);
            GameObject* cut = scene.CreateObject("Trench" + at, self);
            c.TrenchMesh = cut->AddComponent<MeshFilter>();
            c.TrenchRenderer = cut->AddComponent<MeshRenderer>();
            if (trenchLook) copyLook(*trenchLook, *cut);
            chunks.push_back(c);
        }
    // The cells' own drawing stands down; their meshes stay for the navigation.
    g->Enabled = false;
    if (MeshRenderer* r = rendererOf(g)) r->Enabled = false;
    for (MeshPartRenderer* p : ps)
        if (MeshRenderer* r = rendererOf(p)) r->Enabled = false;
    seenVersions.assign(ps.size(), 0);
    ready = true;
    readCells(true);
    if (!wash.empty()) SetWash(std::vector<uint8_t>(wash), washColor);
    return true;
}

void TrenchView::markAround(int x, int y) {
    int lo = std::max(0, (x - TrenchShape::Reach) / ChunkCells);
    int hi = std::min(chunksPerRow - 1, (x + TrenchShape::Reach) / ChunkCells);
    int loY = std::max(0, (y - TrenchShape::Reach) / ChunkCells);
    int hiY = std::min(chunksPerRow - 1, (y + TrenchShape::Reach) / ChunkCells);
    for (int cx = lo; cx <= hi; ++cx)
        for (int cy = loY; cy <= hiY; ++cy) chunks[size_t(cx * chunksPerRow + cy)].Dirty = true;
}

void TrenchView::readCells(bool everything) {
    std::vector<MeshPartRenderer*> ps = parts();
    if (ps.size() != seenVersions.size()) {
        seenVersions.assign(ps.size(), 0);
        everything = true;
    }
    for (size_t i = 0; i < ps.size(); ++i) {
        MeshPartRenderer* p = ps[i];
        uint64_t version = p->meshfilter ? p->meshfilter->Version() : 0;
        // A part that rebuilt (or is about to) since the last look may hold changed cells.
        if (!everything && !p->WasChanged && version == seenVersions[i]) continue;
        seenVersions[i] = version;
        for (const Ref<MeshCreator>& ref : p->OllNodes) {
            const MeshCreator* cell = ref.Get();
            if (!cell) continue;
            bool changed = shape.SetDug(cell->pos.x, cell->pos.y, cell->Drowed);
            changed = shape.SetRock(cell->pos.x, cell->pos.y, cell->Blocked && !cell->Drowed) || changed;
            if (changed) markAround(cell->pos.x, cell->pos.y);
        }
    }
    if (everything)
        for (Chunk& c : chunks) c.Dirty = true;
}

void TrenchView::rebuild(Chunk& c) {
    shape.Build(c.X0, c.Y0, c.X1, c.Y1, pieces);
    auto install = [](MeshFilter* filter, const std::vector<Vec3>& v, const std::vector<int>& t,
                      const std::vector<Vec3>* normals, const std::vector<Color>* colors) {
        if (!filter) return;
        auto mesh = std::make_shared<Mesh>();
        mesh->SetVertices(v);
        mesh->SetTriangles(t);
        if (normals) mesh->SetNormals(*normals);
        if (colors) mesh->SetColors(*colors);
        filter->SetSharedMesh(t.empty() ? nullptr : std::move(mesh));
    };
    std::vector<Vec3> up(pieces.GroundVertices.size(), Vec3{0, 0, 1});
    install(c.GroundMesh.Get(), pieces.GroundVertices, pieces.GroundTriangles, &up, &pieces.GroundColors);
    install(c.TrenchMesh.Get(), pieces.Vertices, pieces.Triangles, &pieces.Normals, &pieces.Colors);
    c.Dirty = false;
    ++rebuilt;
}

void TrenchView::copyLooks() {
    std::vector<MeshPartRenderer*> ps = parts();
    const MeshRenderer* sand = rendererOf(Ground.Get());
    const MeshRenderer* trench = ps.empty() ? nullptr : rendererOf(ps.front());
    for (Chunk& c : chunks) {
        if (MeshRenderer* r = c.GroundRenderer.Get(); r && sand) r->Color = sand->Color;
        if (MeshRenderer* r = c.TrenchRenderer.Get(); r && trench) r->Color = trench->Color;
    }
}

void TrenchView::Recalculate() {
    if (!ready && !setUp()) return;
    readCells(true);
    for (Chunk& c : chunks) rebuild(c);
    copyLooks();
}

void TrenchView::LateUpdate() {
    // The board builds its cells when it starts; until then there is nothing to show.
    if (!ready && !setUp()) return;
    readCells(false);
    for (Chunk& c : chunks)
        if (c.Dirty) rebuild(c);
    copyLooks();
}
