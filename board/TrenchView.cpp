/*
 * Draws a board's ground and trenches as joined meshes built from a TrenchShape, in place of the
 * cells' own renderers. On each LateUpdate the view sets itself up if the board has cells by then,
 * copies changed cell states into the shape, rebuilds the blocks near them and joins the chunks
 * those blocks belong to. The order read, rebuild, join is needed because each step consumes the
 * flag left by the one before: Dirty on a block, then Stale on a chunk. Recalculate takes the same
 * path with every block marked. A list of awake views, local to this code, lets a caller find the
 * view of a given board.
 */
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

// A function-local static is built on first use, so the list exists whenever the first view
// awakes.
std::vector<Ref<TrenchView>>& live() {
    static std::vector<Ref<TrenchView>> views;
    return views;
}
}  // namespace

void TrenchView::Awake() {
    auto& views = live();
    // Nothing takes a view off the list when it is destroyed. Its reference goes empty, For skips
    // it, and the next view to awake clears it out here.
    std::erase_if(views, [](const Ref<TrenchView>& v) { return !v; });
    views.push_back(this);
}

// A view whose parts hold no cells yet has a null board and so matches nothing; callers get null
// until the board has built its cells.
TrenchView* TrenchView::For(const TestCreateMultipleNodeRenderer& board) {
    for (const Ref<TrenchView>& ref : live())
        if (TrenchView* v = ref.Get(); v && v->IsAlive() && v->board() == &board) return v;
    return nullptr;
}

void TrenchView::SetWash(const std::vector<uint8_t>& washed, Color color) {
    // Stored before the ready test, so a wash handed in early is not lost: setUp applies it once
    // the shape has its size.
    wash = washed;
    washColor = color;
    if (!ready) return;
    // The wash is a share of the trench's own colour, so it follows a palette.
    std::vector<MeshPartRenderer*> ps = parts();
    const MeshRenderer* trench = ps.empty() ? nullptr : rendererOf(ps.front());
    Color base = trench ? trench->Color : Color::White();
    // A wash red of 0.3 over a trench red of 0.6 gives a tint of 0.5. A base channel of 0.001 or
    // less gives 1 instead of a division by almost nothing.
    auto ratio = [](float w, float b) { return b > 1e-3f ? w / b : 1.f; };
    Color tint{ratio(color.r, base.r), ratio(color.g, base.g), ratio(color.b, base.b), Clamp01(color.a)};
    if (!(tint == shape.WashTint)) {
        shape.WashTint = tint;
        // A new tint puts the pieces of any block with washed cells out of date, even where no
        // cell's flag flips, so the whole board is marked. With the tint unchanged, the loop below
        // marks only around cells that flip.
        for (Block& b : blocks) b.Dirty = true;
    }
    const int n = shape.Size();
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) {
            // The flat index runs along y first: on a board of 40, cell (2, 5) is entry 85. An
            // empty list therefore clears the wash everywhere.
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

// The first live cell found decides. Null while no part lists a cell, which is what keeps setUp
// waiting.
TestCreateMultipleNodeRenderer* TrenchView::board() const {
    for (MeshPartRenderer* p : parts())
        for (const Ref<MeshCreator>& ref : p->OllNodes)
            if (const MeshCreator* cell = ref.Get()) return cell->NodeCreatorBase.Get();
    return nullptr;
}

// Order matters to the callers: the front entry is taken as the trench's renderer for colour and
// look, and seenVersions is matched to this list by position. Part comes first when it is set, and
// a part also named in Parts is listed once.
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
    // Failing here leaves nothing changed, so LateUpdate can simply try again on the next frame.
    if (!b || !g || !self || b->AmountOnRow <= 0 || !self->GetScene()) return false;
    const int n = b->AmountOnRow;
    shape.Resize(n);
    // Rounded up, so a partial block at the edge counts: 40 cells give 3 blocks of 16, the last
    // one 8 cells wide, and 2 chunks of 32.
    blocksPerRow = (n + BlockCells - 1) / BlockCells;
    const int chunksPerRow = (n + ChunkCells - 1) / ChunkCells;
    Scene& scene = *self->GetScene();
    std::vector<MeshPartRenderer*> ps = parts();
    GameObject* trenchLook = ps.empty() ? nullptr : ps.front()->gameObject();
    chunks.clear();
    for (int cx = 0; cx < chunksPerRow; ++cx)
        for (int cy = 0; cy < chunksPerRow; ++cy) {
            Chunk c;
            c.X0 = cx * ChunkCells, c.Y0 = cy * ChunkCells;
            c.X1 = std::min(n, c.X0 + ChunkCells), c.Y1 = std::min(n, c.Y0 + ChunkCells);
            // A block goes to the chunk that holds its first cell. As ChunkCells is a multiple of
            // BlockCells, no block straddles two chunks. With 40 cells, the second chunk in x
            // covers cells 32 to 39 and takes block column 2.
            for (int bx = 0; bx < blocksPerRow; ++bx)
                for (int by = 0; by < blocksPerRow; ++by)
                    if (bx * BlockCells >= c.X0 && bx * BlockCells < c.X1 && by * BlockCells >= c.Y0 &&
                        by * BlockCells < c.Y1)
                        c.Blocks.push_back(size_t(bx * blocksPerRow + by));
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
    blocks.assign(size_t(blocksPerRow) * size_t(blocksPerRow), Block{});
    for (size_t k = 0; k < chunks.size(); ++k)
        for (size_t i : chunks[k].Blocks) {
            Block& b = blocks[i];
            // Undoes the index bx * blocksPerRow + by: with 3 blocks per row, index 7 is column 2,
            // row 1.
            int bx = int(i) / blocksPerRow, by = int(i) % blocksPerRow;
            b.X0 = bx * BlockCells, b.Y0 = by * BlockCells;
            b.X1 = std::min(n, b.X0 + BlockCells), b.Y1 = std::min(n, b.Y0 + BlockCells);
            b.Chunk = k;
        }
    // The cells' own drawing stands down; their meshes stay for the navigation.
    g->Enabled = false;
    if (MeshRenderer* r = rendererOf(g)) r->Enabled = false;
    for (MeshPartRenderer* p : ps)
        if (MeshRenderer* r = rendererOf(p)) r->Enabled = false;
    seenVersions.assign(ps.size(), 0);
    // Set before the wash is applied below, since SetWash stops after storing its arguments while
    // ready is false.
    ready = true;
    readCells(ps, true);
    // SetWash assigns its argument to wash, so it is handed a copy rather than the member itself.
    if (!wash.empty()) SetWash(std::vector<uint8_t>(wash), washColor);
    return true;
}

// Marks the blocks touched by the square of Reach cells around (x, y), clamped to the board. If
// Reach were 2, a change at x = 16 would span 14 to 18 and mark block columns 0 and 1.
void TrenchView::markAround(int x, int y) {
    int lo = std::max(0, (x - TrenchShape::Reach) / BlockCells);
    int hi = std::min(blocksPerRow - 1, (x + TrenchShape::Reach) / BlockCells);
    int loY = std::max(0, (y - TrenchShape::Reach) / BlockCells);
    int hiY = std::min(blocksPerRow - 1, (y + TrenchShape::Reach) / BlockCells);
    for (int bx = lo; bx <= hi; ++bx)
        for (int by = loY; by <= hiY; ++by) blocks[size_t(bx * blocksPerRow + by)].Dirty = true;
}

void TrenchView::readCells(const std::vector<MeshPartRenderer*>& ps, bool everything) {
    // Stored versions belong to positions in the parts list, so a list of another length makes
    // them meaningless and forces a full read.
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
            // A dug cell does not count as rock. SetRock stands to the left of the || so that it
            // runs even when SetDug has already reported a change.
            changed = shape.SetRock(cell->pos.x, cell->pos.y, cell->Blocked && !cell->Drowed) || changed;
            if (changed) markAround(cell->pos.x, cell->pos.y);
        }
    }
    // A full read rebuilds even where no cell differs; Recalculate and the first build depend on
    // this.
    if (everything)
        for (Block& b : blocks) b.Dirty = true;
}

void TrenchView::rebuildBlocks() {
    for (Block& b : blocks) {
        if (!b.Dirty) continue;
        // The pieces stay in the block, so a later join can reuse those of its unchanged
        // neighbours.
        shape.Build(b.X0, b.Y0, b.X1, b.Y1, b.Pieces);
        b.Dirty = false;
        chunks[b.Chunk].Stale = true;
        ++rebuilt;
    }
}

void TrenchView::join(Chunk& c) {
    joined.Clear();
    for (size_t i : c.Blocks) {
        const TrenchPieces& p = blocks[i].Pieces;
        // Each block numbers its vertices from zero, so its triangles are shifted by what is
        // already joined: after a block of 10 vertices, index 3 of the next becomes 13. Both bases
        // must be read before the vertices are appended.
        int groundBase = int(joined.GroundVertices.size()), base = int(joined.Vertices.size());
        joined.GroundVertices.insert(joined.GroundVertices.end(), p.GroundVertices.begin(), p.GroundVertices.end());
        joined.GroundColors.insert(joined.GroundColors.end(), p.GroundColors.begin(), p.GroundColors.end());
        for (int t : p.GroundTriangles) joined.GroundTriangles.push_back(groundBase + t);
        joined.Vertices.insert(joined.Vertices.end(), p.Vertices.begin(), p.Vertices.end());
        joined.Normals.insert(joined.Normals.end(), p.Normals.begin(), p.Normals.end());
        joined.Colors.insert(joined.Colors.end(), p.Colors.begin(), p.Colors.end());
        for (int t : p.Triangles) joined.Triangles.push_back(base + t);
    }
    auto install = [](MeshFilter* filter, const std::vector<Vec3>& v, const std::vector<int>& t,
                      const std::vector<Vec3>& normals, const std::vector<Color>& colors) {
        if (!filter) return;
        // A chunk with nothing to draw, such as the trench half of undug ground, gets no mesh
        // instead of an empty one.
        if (t.empty()) {
            filter->SetSharedMesh(nullptr);
            return;
        }
        auto mesh = std::make_shared<Mesh>();
        mesh->SetVertices(v);
        mesh->SetTriangles(t);
        mesh->SetNormals(normals);
        mesh->SetColors(colors);
        filter->SetSharedMesh(std::move(mesh));
    };
    // The ground faces +Z in mesh space, so one constant normal per vertex is enough.
    up.assign(joined.GroundVertices.size(), Vec3{0, 0, 1});
    install(c.GroundMesh.Get(), joined.GroundVertices, joined.GroundTriangles, up, joined.GroundColors);
    install(c.TrenchMesh.Get(), joined.Vertices, joined.Triangles, joined.Normals, joined.Colors);
    c.Stale = false;
}

// Refreshes colours alone; the pattern and depth shading components were cloned once in setUp. The
// stood-down renderers still serve as the source, so a colour set on them reaches the chunks.
void TrenchView::copyLooks(const std::vector<MeshPartRenderer*>& ps) {
    const MeshRenderer* sand = rendererOf(Ground.Get());
    const MeshRenderer* trench = ps.empty() ? nullptr : rendererOf(ps.front());
    for (Chunk& c : chunks) {
        if (MeshRenderer* r = c.GroundRenderer.Get(); r && sand) r->Color = sand->Color;
        if (MeshRenderer* r = c.TrenchRenderer.Get(); r && trench) r->Color = trench->Color;
    }
}

void TrenchView::Recalculate() {
    if (!ready && !setUp()) return;
    const std::vector<MeshPartRenderer*> ps = parts();
    readCells(ps, true);
    rebuildBlocks();
    for (Chunk& c : chunks) join(c);
    copyLooks(ps);
}

void TrenchView::LateUpdate() {
    // The board builds its cells when it starts; until then there is nothing to show.
    if (!ready && !setUp()) return;
    // One walk over the board's parts a frame serves both the cells and the colours.
    const std::vector<MeshPartRenderer*> ps = parts();
    // An unchanged part costs one version comparison. Right after setUp every block is still
    // dirty, so the first pass builds the whole board.
    readCells(ps, false);
    rebuildBlocks();
    for (Chunk& c : chunks)
        if (c.Stale) join(c);
    copyLooks(ps);
}
