/*
 * Gives a test a scene with a board assembled in code, plus shortcuts into its cells and parts.
 * MakeBoard creates the objects and stores the board; the other helpers read that pointer, so it
 * must be set first, by MakeBoard or by the test itself. Drain runs the checks directly, without
 * stepping a frame.
 */
#pragma once
// A board built in code: a cell template, P part renderers with mesh holders,
// stepped through the real frame loop.
#include <string>

#include "board/MeshCreator.h"
#include "board/MeshPartRenderer.h"
#include "board/Node.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshFilter.h"
#include "tests/support/SceneFixture.h"

class BoardFixture : public testsupport::SceneFixture {
protected:
    // The budget is static and outlives the scene, so a changed value would carry over into the
    // next test.
    BoardFixture() { TestCreateMultipleNodeRenderer::RefreshNumber = 50; }
    ~BoardFixture() override { TestCreateMultipleNodeRenderer::RefreshNumber = 50; }

    TestCreateMultipleNodeRenderer* MakeBoard(int n, int parts = 1, bool blockLastLines = false, bool init = true) {
        cellTemplate = scene->CreateTemplate("cell");
        cellTemplate->AddComponent<MeshCreator>();
        engine::GameObject* b = Make("board");
        board = b->AddComponent<TestCreateMultipleNodeRenderer>();
        board->RefObject = cellTemplate;
        board->AmountOnRow = n;
        board->BlockLastLines = blockLastLines;
        for (int k = 0; k < parts; ++k) {
            engine::GameObject* p = Make("part" + std::to_string(k), b);
            auto* part = p->AddComponent<MeshPartRenderer>();
            part->meshfilter = p->AddComponent<engine::MeshFilter>();
            // List order matters: Init hands out consecutive cells by position, so 16 cells over
            // three parts give 5, 5 and 6.
            board->PartRenderer.push_back(part);
        }
        // With init off, a test can still add listeners or swap fields before cells exist.
        if (init) board->Init();
        return board;
    }
    // The index is not range-checked, so x and y must lie on the board.
    MeshCreator* Cell(int x, int y) const { return board->Meshes[board->GetNormalIndex(x, y)].Get(); }
    MeshPartRenderer* Part(int k = 0) const { return board->PartRenderer[k].Get(); }
    // Checks until the queue is empty (bounded, so a runaway spread fails instead of hanging).
    int Drain(int maxPasses = 10000) {
        int passes = 0;
        while (!board->CheckNeigbornQuene().empty() && passes < maxPasses) {
            board->Check();
            ++passes;
        }
        EXPECT_TRUE(board->CheckNeigbornQuene().empty()) << "queue did not drain";
        return passes;
    }
    engine::Vec3 Corner(int x, int y, int k) const { return Cell(x, y)->node->vertices[k]; }

    engine::GameObject* cellTemplate = nullptr;
    TestCreateMultipleNodeRenderer* board = nullptr;
};
