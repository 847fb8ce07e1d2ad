#pragma once
// One square of diggable ground: its dug/blocked state, what it has seen of
// its neighbours, and when its geometry is rebuilt and its neighbourhood queued.

#include <memory>
#include <string>
#include <vector>

#include "board/Node.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/mesh/MeshFilter.h"

class TestCreateMultipleNodeRenderer;
class MeshPartRenderer;

class MeshCreator : public engine::Component {
    BURROW_COMPONENT(MeshCreator)
public:
    // The fixed neighbour order that every operation of the cell and its node uses.
    static constexpr engine::GridPoint NeighbornOffsets[8] = {{-1, 0}, {1, 0},   {0, 1}, {0, -1},
                                                              {-1, 1}, {-1, -1}, {1, 1}, {1, -1}};

    // Owned by the cell; neighbours refer to it weakly. Clones of the template
    // start without one (FirstTimeInit makes it).
    std::shared_ptr<Node> node;
    engine::Ref<engine::MeshFilter> meshfilter;
    engine::GridPoint pos{0, 0};
    bool Drowed = false;
    bool Changed = false;
    bool Created = false;
    bool NL = false;
    bool NR = false;
    bool ND = false;             // looks at y + 1
    bool NU = false;             // looks at y - 1
    int OldNeighbornDrowed = 0;  // the highest count seen; never decreases
    bool NeighbornMode = false;
    bool Blocked = false;
    engine::Ref<TestCreateMultipleNodeRenderer> NodeCreatorBase;
    engine::Ref<MeshPartRenderer> PartRenderer;

    MeshCreator() = default;
    MeshCreator(const MeshCreator& o);

    void FirstTimeInit(TestCreateMultipleNodeRenderer* NodeCreators);
    // Editor form: the cell's own board, else the board created last.
    void FirstTimeInit();
    void CreateNode();
    std::vector<std::weak_ptr<Node>> GetNeighborn();
    void Init();
    void CeckNeicborn();
    void Drow();
    void SetOllNeighborn();
    int GetDrowedNeighbornFullNumber();
    void RefreshNeighborn();
    void Erase();
    void HardRefresh();

    void TestInit();
    void Smoothnes();
    bool CeckNeighbornDrow() const { return (NR && NL) || (ND && NU); }
    void RefreshThis();
    void ChangedNeighbornNumber() { RefreshNeighborn(); }

    // Tells the board that this cell's piece (its node's lists, whether it is shown)
    // may have changed, so the next join takes it from the cell again. Every change
    // of the node or of Drowed / NeighbornMode made by the cell's operations ends in
    // one; a write from outside them (the editor, a test) must be followed by one.
    void PieceChanged() const;

protected:
    void OnDestroyRequested() override { PieceChanged(); }
    void OnFieldEdited(const std::string&) override { PieceChanged(); }

private:
    friend class TestCreateMultipleNodeRenderer;
    void setUpNode();
    void showOwnMesh();

    // The board whose Meshes holds this cell, at pieceIndex; set by the board's Init.
    engine::Ref<TestCreateMultipleNodeRenderer> pieceBoard;
    size_t pieceIndex = 0;
};
