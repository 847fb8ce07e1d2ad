/*
 * Keeps the state of one board cell, dug or not and which sides touch dug cells, and turns it into
 * geometry through its Node. Digging sets the flags, Init copies them into the node and
 * recalculates it, and the board is then given the surrounding cells to refresh. CeckNeicborn is
 * the step that lets a cell react to its neighbours, and it may dig the cell or pass the refresh
 * on. Init skips the rebuild of a created cell unless Changed is set, so code that alters flags
 * sets Changed first.
 */
#include "board/MeshCreator.h"

#include "board/MeshPartRenderer.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "engine/core/Log.h"
#include "engine/mesh/Mesh.h"

using namespace engine;

BURROW_REGISTER(MeshCreator) {
    type.Field("meshfilter", &MeshCreator::meshfilter);
    type.Field("Drowed", &MeshCreator::Drowed);
    type.Field("Changed", &MeshCreator::Changed);
    type.Field("Created", &MeshCreator::Created);
    type.Field("NL", &MeshCreator::NL);
    type.Field("NR", &MeshCreator::NR);
    type.Field("ND", &MeshCreator::ND);
    type.Field("NU", &MeshCreator::NU);
    type.Field("OldNeighbornDrowed", &MeshCreator::OldNeighbornDrowed, {0, 8});
    type.Field("NeighbornMode", &MeshCreator::NeighbornMode);
    type.Field("Blocked", &MeshCreator::Blocked);
    type.Field("NodeCreatorBase", &MeshCreator::NodeCreatorBase);
    type.Field("PartRenderer", &MeshCreator::PartRenderer);
    // FirstTimeInit is overloaded; the cast picks the form without parameters.
    type.Command("FirstTimeInit", static_cast<void (MeshCreator::*)()>(&MeshCreator::FirstTimeInit));
    type.Command("Init", &MeshCreator::Init);
    type.Command("CeckNeicborn", &MeshCreator::CeckNeicborn);
    type.Command("RefreshNeighborn", &MeshCreator::RefreshNeighborn);
    type.Command("Smoothnes", &MeshCreator::Smoothnes);
    type.Command("TestInit", &MeshCreator::TestInit);
}

// A clone keeps the authored values; its node is its own, made by FirstTimeInit.
MeshCreator::MeshCreator(const MeshCreator& o)
    : Component(o),
      meshfilter(o.meshfilter),
      pos(o.pos),
      Drowed(o.Drowed),
      Changed(o.Changed),
      Created(o.Created),
      NL(o.NL),
      NR(o.NR),
      ND(o.ND),
      NU(o.NU),
      OldNeighbornDrowed(o.OldNeighbornDrowed),
      NeighbornMode(o.NeighbornMode),
      Blocked(o.Blocked),
      NodeCreatorBase(o.NodeCreatorBase),
      PartRenderer(o.PartRenderer) {}

// Replaces any earlier node, so weak links that neighbours hold to the old one no longer lead to
// this cell. Recalculate is left to Init.
void MeshCreator::setUpNode() {
    node = std::make_shared<Node>();
    node->Position = pos;
    node->NL = NL;
    node->NR = NR;
    node->ND = ND;
    node->NU = NU;
    node->WasDrowed = Drowed;
    PieceChanged();
}

void MeshCreator::PieceChanged() const {
    if (TestCreateMultipleNodeRenderer* board = pieceBoard.Get()) board->PieceChanged(pieceIndex);
}

void MeshCreator::FirstTimeInit(TestCreateMultipleNodeRenderer* NodeCreators) {
    NodeCreatorBase = NodeCreators;
    setUpNode();
}

void MeshCreator::FirstTimeInit() {
    // A board assigned beforehand wins over the shared Instance.
    FirstTimeInit(NodeCreatorBase ? NodeCreatorBase.Get() : TestCreateMultipleNodeRenderer::Instance.Get());
}

void MeshCreator::TestInit() { setUpNode(); }

void MeshCreator::CreateNode() {
    if (!node) setUpNode();  // a cell linked without FirstTimeInit (editor use)
    node->Neighborns = GetNeighborn();
}

// Gives one entry per offset, in the order of NeighbornOffsets. The links are weak because
// neighbours point at each other, and shared ones would keep the nodes alive in a cycle.
std::vector<std::weak_ptr<Node>> MeshCreator::GetNeighborn() {
    std::vector<std::weak_ptr<Node>> neighborns;
    if (!NodeCreatorBase) {
        Log::Error("NotFindedCreatorBoard");
        return neighborns;
    }
    neighborns.reserve(8);
    for (GridPoint offset : NeighbornOffsets) neighborns.emplace_back(NodeCreatorBase->GetNodeShared(pos + offset));
    return neighborns;
}

void MeshCreator::Init() {
    if (Created && !Changed) {
        PieceChanged();  // nothing rebuilt, but the flags may have been set from outside
        return;
    }
    if (!node) setUpNode();
    // The node holds its own copies of the flags, so they are brought up to date before
    // Recalculate.
    node->NL = NL;
    node->NR = NR;
    node->ND = ND;
    node->NU = NU;
    node->WasDrowed = Drowed;
    node->Recalculate();
    Changed = false;
    Created = true;
    PieceChanged();
    if (PartRenderer) {
        // The cell only flags its part; GroundSurface reads the same flag to decide whether the
        // ground is stale.
        PartRenderer->WasChanged = true;
    } else if (meshfilter) {
        showOwnMesh();
    }
}

// A cell outside any part shows its piece through its own mesh holder.
void MeshCreator::showOwnMesh() {
    // Needs a node: Init makes one first, and Smoothnes returns without one.
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(node->vertices);
    mesh->SetTriangles(node->tris);
    mesh->RecalculateNormals();
    meshfilter->SetSharedMesh(std::move(mesh));
}

void MeshCreator::CeckNeicborn() {
    if (Drowed) {
        Changed = true;
        Init();
        return;
    }
    SetOllNeighborn();
    if (!Blocked) {
        // Dug cells on two opposite sides leave only a thin wall, so this cell is dug too. A
        // blocked cell never gets here.
        if ((NR && NL) || (ND && NU)) {
            Drow();  // dug by itself between two dug cells
            return;
        }
        Changed = true;
    }
    int count = GetDrowedNeighbornFullNumber();
    // Only a rise in the count spreads the refresh, which lets it die out. With 2 stored and 3
    // found, 3 is stored and the neighbours are refreshed; the next check finds 3 again and
    // rebuilds this cell alone.
    if (count > OldNeighbornDrowed) {
        OldNeighbornDrowed = count;
        // A dug neighbour that is not on one of the four sides raises the count but leaves the
        // mode off, and the ground piece stays a full square.
        if (ND || NR || NL || NU) NeighbornMode = true;
        Changed = true;
        Init();
        RefreshNeighborn();
        return;
    }
    // With no dug neighbour nothing is built here, but an unblocked cell keeps Changed set, so its
    // next Init rebuilds.
    if (count >= 1) {
        Changed = true;
        Init();
    }
}

void MeshCreator::Drow() {
    if (Drowed) return;
    // A blocked cell stays undug, yet is still rebuilt and has its neighbours refreshed.
    if (!Blocked) Drowed = true;
    Changed = true;
    Init();
    RefreshNeighborn();
}

// Side flags are sticky: only Erase clears them.
void MeshCreator::SetOllNeighborn() {
    if (!NodeCreatorBase) return;
    TestCreateMultipleNodeRenderer* board = NodeCreatorBase.Get();
    if (!NL) NL = board->IsDrowed(pos + GridPoint{-1, 0});
    if (!NR) NR = board->IsDrowed(pos + GridPoint{1, 0});
    // ND looks towards larger y and NU towards smaller: for a cell at (3, 5), ND asks about (3, 6)
    // and NU about (3, 4).
    if (!ND) ND = board->IsDrowed(pos + GridPoint{0, 1});
    if (!NU) NU = board->IsDrowed(pos + GridPoint{0, -1});
}

int MeshCreator::GetDrowedNeighbornFullNumber() {
    if (!NodeCreatorBase) return 0;
    int count = 0;
    for (GridPoint offset : NeighbornOffsets)
        if (NodeCreatorBase->IsDrowed(pos + offset)) ++count;
    return count;
}

void MeshCreator::RefreshNeighborn() {
    if (!NodeCreatorBase) return;
    TestCreateMultipleNodeRenderer* board = NodeCreatorBase.Get();
    for (GridPoint offset : NeighbornOffsets) board->AddToRefreshNeichborn(pos + offset);
    board->AddToRefreshNeichborn(pos);
}

// The cell is cleared and rebuilt before the board refreshes the cells around it. Without a board
// the cell itself is still reset.
void MeshCreator::Erase() {
    NeighbornMode = false;
    Drowed = false;
    Changed = true;
    NL = NR = ND = NU = false;
    Init();
    RefreshNeighborn();
    if (!NodeCreatorBase) return;
    TestCreateMultipleNodeRenderer* board = NodeCreatorBase.Get();
    for (GridPoint offset : NeighbornOffsets) board->HardRefresh(pos + offset);
    board->HardRefresh(pos);
}

void MeshCreator::HardRefresh() {
    NeighbornMode = false;
    // CeckNeicborn reads the sides only for an undug cell, so this call covers a dug one as well.
    SetOllNeighborn();
    CeckNeicborn();
    // CeckNeicborn can return without building, so the rebuild is forced here.
    Changed = true;
    Init();
}

void MeshCreator::Smoothnes() {
    if (!node) return;
    // Works on the node's existing geometry and does not go through Init, which would recalculate
    // it from the flags.
    node->SmoothFilter();
    PieceChanged();
    if (meshfilter) showOwnMesh();
}

void MeshCreator::RefreshThis() {
    Changed = true;
    Init();
}
