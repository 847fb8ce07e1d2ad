#pragma once
// The dig board: builds the N x N cells, is the one door through which the
// brushes and the loader dig, erase and block, answers the cells' neighbour
// questions and drains the refresh queue under a budget after each frame.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"

class MeshCreator;
class MeshPartRenderer;
class Node;

// What the mesh joins need of one cell, kept by the board in flat-index order.
// Joining a whole board from these reads one dense array; walking the cells
// themselves follows a reference, a component and a node per cell, scattered
// over the scene's memory. A cell marks its piece stale whenever its node or its
// shown flags may have changed (MeshCreator::PieceChanged); a join first takes
// the stale pieces of its range from their cells, so a cell rebuilt many times in
// one frame is copied once.
// Left uninitialised until its cell is first shown: a fresh board's pieces cost
// no page of memory until they are used.
struct CellPiece {
    static constexpr int MaxVertices = 6;
    static constexpr int MaxIndices = 9;
    float vertices[MaxVertices * 3];  // as engine::Vec3, x y z
    uint8_t tris[MaxIndices];
};
// How much of its piece a cell adds to a join, apart from the geometry, so that
// sizing a join reads four bytes per cell.
struct CellPieceSize {
    uint8_t vertexCount = 0;
    uint8_t indexCount = 0;
    // Drowed or NeighbornMode, the cell alive and with a node.
    bool shown = false;
    // The piece must be taken from the cell before it is used.
    bool stale = true;
};

class TestCreateMultipleNodeRenderer : public engine::Component {
    BURROW_COMPONENT(TestCreateMultipleNodeRenderer)
public:
    static inline engine::Ref<TestCreateMultipleNodeRenderer> Instance;
    engine::Ref<engine::GameObject> RefObject;
    int AmountOnRow = 64;
    // Entry i is the cell with flat index i.
    std::vector<engine::Ref<MeshCreator>> Meshes;
    std::vector<engine::Ref<MeshPartRenderer>> PartRenderer;
    bool AutoInit = false;
    bool BlockLastLines = true;
    engine::EventHook BoardCreated;
    // The highest queue position one Check handles; shared by every board.
    static inline int RefreshNumber = 50;

    TestCreateMultipleNodeRenderer() = default;
    TestCreateMultipleNodeRenderer(const TestCreateMultipleNodeRenderer& o);

    int GetNormalIndex(int x, int y) const { return x * AmountOnRow + y; }
    engine::GridPoint GetPositionIndex(int x) const { return {x / AmountOnRow, x % AmountOnRow}; }

    bool IsDrowed(engine::GridPoint pos) const;
    Node* GetNode(engine::GridPoint pos) const;
    // The cell's own pointer to its node (empty off the board or without a cell), so a
    // neighbour list can take a weak reference without a shared copy in between.
    const std::shared_ptr<Node>& GetNodeShared(engine::GridPoint pos) const;

    void SetDrowed(int x, int y);
    bool SetDrowedAt(int x, int y);
    void HardRefresh(engine::GridPoint pos);
    void AddToRefreshNeichborn(engine::GridPoint pos);

    void SetDrowed(int x);
    void Erase(int x);
    void SetBlocked(int x, bool blocked);

    void Init();
    void Refresh();
    void Check();
    void StardLoadWaithing(engine::CalbackIe call);
    engine::Routine WaithUntilRefreshComplitedStart(engine::CalbackIe call);

    // Joins the shown cells among Meshes[first, first + count) from their pieces, as
    // JoinCellPieces does from the cells themselves.
    void JoinPieces(size_t first, size_t count, std::vector<engine::Vec3>& verticesList,
                    std::vector<int>& triangleList);
    // cells is the run Meshes[first, first + cells.size()), the same cells in the same order.
    bool HoldsRun(const std::vector<engine::Ref<MeshCreator>>& cells, size_t first) const;
    // The piece of Meshes[index] may have changed.
    void PieceChanged(size_t index) {
        if (index < pieceSizes.size()) pieceSizes[index].stale = true;
    }

    // The refresh queue, oldest first, as flat indices of this board's cells.
    // Membership is kept beside it so that "already queued" costs O(1).
    const std::vector<int>& CheckNeigbornQuene() const { return checkNeigbornQuene; }
    bool IsQueued(engine::GridPoint pos) const;
    // The loading wait is running and the level's data is still working through the
    // queue: the meshes change from frame to frame until it has drained.
    bool LoadingRefresh() const { return loadingWait && !checkNeigbornQuene.empty(); }

protected:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;

private:
    bool onBoard(engine::GridPoint pos) const {
        return pos.x >= 0 && pos.y >= 0 && pos.x < AmountOnRow && pos.y < AmountOnRow;
    }
    MeshCreator* cellAt(int index) const;
    MeshCreator* cellAt(engine::GridPoint pos) const {
        return onBoard(pos) ? cellAt(GetNormalIndex(pos.x, pos.y)) : nullptr;
    }
    void takePiece(size_t index);

    std::unique_ptr<CellPiece[]> pieces;  // by flat index, beside Meshes, pieceSizes.size() of them
    std::vector<CellPieceSize> pieceSizes;
    std::vector<int> checkNeigbornQuene;
    std::vector<uint8_t> queued;  // by flat index
    int loadingWait = 0;          // loading waits under way
};
