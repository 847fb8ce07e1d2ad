#include "board/TestCreateMultipleNodeRenderer.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <type_traits>
#include <string>

#include "board/MeshCreator.h"
#include "board/MeshPartRenderer.h"
#include "board/Node.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

using namespace engine;

BURROW_REGISTER(TestCreateMultipleNodeRenderer) {
    type.Field("RefObject", &TestCreateMultipleNodeRenderer::RefObject);
    // Each row of AmountOnRow cells is built at start: the loader counts them against its budget.
    type.Field("AmountOnRow", &TestCreateMultipleNodeRenderer::AmountOnRow, {1, 1024}).SizesObjects(2);
    type.Field("PartRenderer", &TestCreateMultipleNodeRenderer::PartRenderer);
    type.Field("AutoInit", &TestCreateMultipleNodeRenderer::AutoInit);
    type.Field("BlockLastLines", &TestCreateMultipleNodeRenderer::BlockLastLines);
    type.Field("BoardCreated", &TestCreateMultipleNodeRenderer::BoardCreated);
    type.Command("Init", &TestCreateMultipleNodeRenderer::Init);
    type.Command("Refresh", &TestCreateMultipleNodeRenderer::Refresh);
}

// A clone keeps the authored values; cells and the queue belong to one board.
TestCreateMultipleNodeRenderer::TestCreateMultipleNodeRenderer(const TestCreateMultipleNodeRenderer& o)
    : Component(o),
      RefObject(o.RefObject),
      AmountOnRow(o.AmountOnRow),
      PartRenderer(o.PartRenderer),
      AutoInit(o.AutoInit),
      BlockLastLines(o.BlockLastLines),
      BoardCreated(o.BoardCreated) {}

void TestCreateMultipleNodeRenderer::Awake() {
    Time::SetTargetFrameRate(60);
    Instance = this;
}

void TestCreateMultipleNodeRenderer::Start() {
    if (AutoInit) Init();
}

void TestCreateMultipleNodeRenderer::LateUpdate() { Check(); }

MeshCreator* TestCreateMultipleNodeRenderer::cellAt(int index) const {
    if (index < 0 || index >= int(Meshes.size())) return nullptr;
    return Meshes[index].Get();
}

bool TestCreateMultipleNodeRenderer::IsDrowed(GridPoint pos) const {
    MeshCreator* cell = cellAt(pos);
    return cell && cell->Drowed;
}

Node* TestCreateMultipleNodeRenderer::GetNode(GridPoint pos) const {
    MeshCreator* cell = cellAt(pos);
    return cell ? cell->node.get() : nullptr;
}

const std::shared_ptr<Node>& TestCreateMultipleNodeRenderer::GetNodeShared(GridPoint pos) const {
    static const std::shared_ptr<Node> none;
    MeshCreator* cell = cellAt(pos);
    return cell ? cell->node : none;
}

void TestCreateMultipleNodeRenderer::SetDrowed(int x, int y) {
    if (MeshCreator* cell = cellAt(GridPoint{x, y})) cell->Drow();
}

bool TestCreateMultipleNodeRenderer::SetDrowedAt(int x, int y) {
    MeshCreator* cell = cellAt(GridPoint{x, y});
    if (!cell || cell->Drowed) return false;
    cell->Drow();
    return true;  // also for a blocked cell, which stays undug
}

void TestCreateMultipleNodeRenderer::HardRefresh(GridPoint pos) {
    if (MeshCreator* cell = cellAt(pos)) cell->HardRefresh();
}

void TestCreateMultipleNodeRenderer::AddToRefreshNeichborn(GridPoint pos) {
    if (!onBoard(pos)) return;
    int index = GetNormalIndex(pos.x, pos.y);
    if (!cellAt(index)) return;
    if (queued.size() < Meshes.size()) queued.resize(Meshes.size(), 0);
    if (queued[index]) return;  // a waiting cell keeps its place
    queued[index] = 1;
    checkNeigbornQuene.push_back(index);
}

bool TestCreateMultipleNodeRenderer::IsQueued(GridPoint pos) const {
    if (!onBoard(pos)) return false;
    size_t index = size_t(GetNormalIndex(pos.x, pos.y));
    return index < queued.size() && queued[index];
}

void TestCreateMultipleNodeRenderer::SetDrowed(int x) {
    if (x < 0 || x >= AmountOnRow * AmountOnRow) return;
    if (MeshCreator* cell = cellAt(x)) cell->Drow();
}

void TestCreateMultipleNodeRenderer::Erase(int x) {
    if (x < 0 || x >= AmountOnRow * AmountOnRow) return;
    if (MeshCreator* cell = cellAt(x)) cell->Erase();
}

void TestCreateMultipleNodeRenderer::SetBlocked(int x, bool blocked) {
    if (x < 0 || x >= AmountOnRow * AmountOnRow) return;
    if (MeshCreator* cell = cellAt(x)) cell->Blocked = blocked;
}

void TestCreateMultipleNodeRenderer::Init() {
    const int n = AmountOnRow;
    const int total = n * n;
    GameObject* cellTemplate = RefObject.Get();
    if (!cellTemplate || !cellTemplate->GetComponent<MeshCreator>()) {
        // The level must give a cell template; without one there is nothing to build.
        Log::Error("TestCreateMultipleNodeRenderer: RefObject missing or without MeshCreator on " +
                   (gameObject() ? gameObject()->Name : std::string("board")));
        return;
    }
    const int parts = int(PartRenderer.size());
    // Guard against an empty list or one that does not divide N²: the last part takes the rest.
    const int perPart = parts > 0 ? std::max(1, total / parts) : 1;
    if (parts == 0) Log::Warning("TestCreateMultipleNodeRenderer: no PartRenderer; cells are not shown");
    const size_t first = Meshes.size();
    Meshes.reserve(first + size_t(total));
    // Default-initialised on purpose (see CellPiece); a second Init keeps the first's pieces.
    std::unique_ptr<CellPiece[]> grown(new CellPiece[first + size_t(total)]);
    if (first > 0) std::memcpy(grown.get(), pieces.get(), first * sizeof(CellPiece));
    pieces = std::move(grown);
    pieceSizes.resize(first + size_t(total));

    for (int i = 0; i < total; ++i) {
        GameObject* o = Instantiate(cellTemplate, gameObject());
        MeshCreator* cell = o->GetComponent<MeshCreator>();
        cell->pieceBoard = this;
        cell->pieceIndex = first + size_t(i);
        if (parts > 0) {
            MeshPartRenderer* part = PartRenderer[std::min(i / perPart, parts - 1)].Get();
            cell->PartRenderer = part;
            if (part) {
                if (part->OllNodes.empty()) {
                    part->runBoard = this;
                    part->runFirst = first + size_t(i);
                }
                part->OllNodes.push_back(cell);
            }
        }
        Meshes.push_back(cell);
    }

    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            MeshCreator* cell = Meshes[first + size_t(GetNormalIndex(x, y))].Get();
            if (BlockLastLines && (x == 0 || y == 0 || x == n - 1 || y == n - 1)) cell->Blocked = true;
            cell->pos = {x, y};
            cell->FirstTimeInit(this);
        }
    }

    // Only now does every cell have a node to link to.
    for (int i = 0; i < total; ++i) Meshes[first + size_t(i)]->CreateNode();

    BoardCreated.Invoke();
}

// The piece of Meshes[index] as its cell is now. A node whose lists do not fit a
// piece (not a shape Node makes) stays stale, so every join reads it from the cell.
void TestCreateMultipleNodeRenderer::takePiece(size_t index) {
    CellPieceSize& size = pieceSizes[index];
    const MeshCreator* cell = Meshes[index].Get();
    const Node* node = cell ? cell->node.get() : nullptr;
    size.shown = node && (cell->Drowed || cell->NeighbornMode);
    size.vertexCount = size.indexCount = 0;
    size.stale = false;
    if (!size.shown) return;
    const std::vector<Vec3>& vertices = node->vertices;
    const std::vector<int>& tris = node->tris;
    bool fits = vertices.size() <= size_t(CellPiece::MaxVertices) && tris.size() <= size_t(CellPiece::MaxIndices);
    for (size_t k = 0; fits && k < tris.size(); ++k) fits = tris[k] >= 0 && tris[k] <= 255;
    if (!fits) {
        size.stale = true;
        return;
    }
    CellPiece& p = pieces[index];
    const size_t vertexCount = std::min(vertices.size(), size_t(CellPiece::MaxVertices));
    const size_t indexCount = std::min(tris.size(), size_t(CellPiece::MaxIndices));
    // The whole piece is written, so a join may copy it whole.
    std::memset(&p, 0, sizeof(p));
    // An empty list may have no storage at all, and memcpy must not see a null source.
    if (vertexCount > 0) std::memcpy(p.vertices, vertices.data(), vertexCount * sizeof(Vec3));
    for (size_t k = 0; k < indexCount; ++k) p.tris[k] = uint8_t(tris[k]);
    size.vertexCount = uint8_t(vertexCount);
    size.indexCount = uint8_t(indexCount);
}

static_assert(sizeof(Vec3) == 3 * sizeof(float) && std::is_trivially_copyable_v<Vec3>);

bool TestCreateMultipleNodeRenderer::HoldsRun(const std::vector<Ref<MeshCreator>>& cells, size_t first) const {
    if (first > Meshes.size() || cells.size() > Meshes.size() - first) return false;
    for (size_t k = 0; k < cells.size(); ++k)
        if (cells[k].RawObject() != Meshes[first + k].RawObject()) return false;
    return true;
}

void TestCreateMultipleNodeRenderer::JoinPieces(size_t first, size_t count, std::vector<Vec3>& verticesList,
                                                std::vector<int>& triangleList) {
    const size_t end = std::min(first + count, pieceSizes.size());
    // Take the stale pieces from their cells and size the lists: a join of the same size
    // as the last one writes no element twice. A piece still stale is read from its cell.
    size_t vertexTotal = 0, indexTotal = 0;
    for (size_t i = first; i < end; ++i) {
        if (pieceSizes[i].stale) takePiece(i);
        const CellPieceSize& size = pieceSizes[i];
        if (!size.shown) continue;
        if (size.stale) {
            vertexTotal += Meshes[i]->node->vertices.size();
            indexTotal += Meshes[i]->node->tris.size();
            continue;
        }
        vertexTotal += size.vertexCount;
        indexTotal += size.indexCount;
    }
    // Every piece is copied whole; the room past the end takes what a short one leaves over.
    verticesList.resize(vertexTotal + CellPiece::MaxVertices);
    triangleList.resize(indexTotal + CellPiece::MaxIndices);
    Vec3* v = verticesList.data();
    int* t = triangleList.data();
    int base = 0;
    for (size_t i = first; i < end; ++i) {
        const CellPieceSize& size = pieceSizes[i];
        if (!size.shown) continue;
        if (size.stale) {
            const Node& node = *Meshes[i]->node;
            for (int k : node.tris) *t++ = base + k;
            v = std::copy(node.vertices.begin(), node.vertices.end(), v);
            base += int(node.vertices.size());
            continue;
        }
        const CellPiece& p = pieces[i];
        std::memcpy(static_cast<void*>(v), p.vertices, sizeof(p.vertices));
        for (int k = 0; k < CellPiece::MaxIndices; ++k) t[k] = base + p.tris[k];
        v += size.vertexCount;
        t += size.indexCount;
        base += size.vertexCount;
    }
    verticesList.resize(vertexTotal);
    triangleList.resize(indexTotal);
#ifndef NDEBUG
    // A piece that missed a change of its cell shows as a difference from the cells
    // themselves. The lists are kept, so a grown join still allocates nothing.
    static std::vector<Vec3> cellVertices;
    static std::vector<int> cellTriangles;
    cellVertices.clear();
    cellTriangles.clear();
    for (size_t i = first; i < end; ++i)
        if (const MeshCreator* cell = Meshes[i].Get()) AppendCellPiece(*cell, cellVertices, cellTriangles);
    assert(cellVertices == verticesList && cellTriangles == triangleList && "a cell's piece is out of step with it");
#endif
}

void TestCreateMultipleNodeRenderer::Refresh() {
    for (auto& ref : Meshes) {
        if (MeshCreator* cell = ref.Get()) {
            cell->Changed = true;
            cell->Init();
        }
    }
}

void TestCreateMultipleNodeRenderer::Check() {
    if (checkNeigbornQuene.empty()) return;
    int count = int(checkNeigbornQuene.size());
    int k = count > RefreshNumber ? RefreshNumber : count - 1;
    if (k < 0) return;
    // The oldest k + 1 entries, newest of them first. Entries appended by the checks land
    // behind k. Positions 0..k are dropped in one go after the loop; a checked cell leaves the
    // membership at once, so it can be queued again by a later check of this pass.
    for (int i = k; i >= 0; --i) {
        int index = checkNeigbornQuene[i];
        if (MeshCreator* cell = cellAt(index)) cell->CeckNeicborn();
        queued[index] = 0;
    }
    checkNeigbornQuene.erase(checkNeigbornQuene.begin(), checkNeigbornQuene.begin() + k + 1);
}

void TestCreateMultipleNodeRenderer::StardLoadWaithing(CalbackIe call) {
    StartRoutine(WaithUntilRefreshComplitedStart(std::move(call)));
}

// Loading wait: a large budget until the queue that the level's data caused has
// drained to a handful, then back to the normal budget and tell the caller.
Routine TestCreateMultipleNodeRenderer::WaithUntilRefreshComplitedStart(CalbackIe call) {
    ++loadingWait;
    RefreshNumber = 5000;
    co_await WaitSeconds{0.1f};
    while (checkNeigbornQuene.size() > 10) co_await EndOfFrame{};
    co_await WaitSeconds{0.1f};
    RefreshNumber = 50;
    --loadingWait;
    call.Invoke();
}
