#include "board/OneMeshCreator.h"

#include "board/MeshCreator.h"
#include "board/MeshPartRenderer.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "engine/core/Log.h"
#include "engine/mesh/Mesh.h"

using namespace engine;

BURROW_REGISTER(OneMeshCreator) {
    type.Field("meshfilter", &OneMeshCreator::meshfilter);
    type.Field("Runtime", &OneMeshCreator::Runtime);
    type.Field("OptimizeCreatedMesh", &OneMeshCreator::OptimizeCreatedMesh);
    type.Command("Recalculate", &OneMeshCreator::Recalculate);
}

void OneMeshCreator::LateUpdate() {
    if (Runtime) Recalculate();
}

void OneMeshCreator::VerticesAndTris() {
    static const std::vector<Ref<MeshCreator>> none;
    // The list lives in the board: use it only while the board does. The board's own
    // list is joined from the pieces the board keeps of its cells.
    TestCreateMultipleNodeRenderer* board = ollNodesOwner.Get();
    if (board && OllNodes == &board->Meshes)
        board->JoinPieces(0, board->Meshes.size(), VerticesList, TriangleList);
    else
        JoinCellPieces(OllNodes && board ? *OllNodes : none, VerticesList, TriangleList);
}

void OneMeshCreator::Recalculate() {
    if (TestCreateMultipleNodeRenderer* board = TestCreateMultipleNodeRenderer::Instance.Get()) {
        OllNodes = &board->Meshes;
        ollNodesOwner = board;
    } else {
        // Without a board there is nothing to join; say so once, not every frame.
        OllNodes = nullptr;
        ollNodesOwner = nullptr;
        if (!warnedNoBoard) Log::Warning("OneMeshCreator: no board to join");
        warnedNoBoard = true;
    }
    VerticesAndTris();
    std::shared_ptr<Mesh> mesh = CreateJoinedMesh(VerticesList, TriangleList, OptimizeCreatedMesh);
    if (meshfilter) meshfilter->SetSharedMesh(std::move(mesh));
}
