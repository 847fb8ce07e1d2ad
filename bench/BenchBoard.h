#pragma once
// A board built in code for the benchmarks: cells from a bare MeshCreator
// template and `parts` part renderers under the board object, then Init.
#include <string>
#include <vector>

#include "board/MeshCreator.h"
#include "board/MeshPartRenderer.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "engine/core/Scene.h"
#include "engine/mesh/MeshFilter.h"

inline TestCreateMultipleNodeRenderer* BuildBenchBoard(engine::Scene& scene, int n, int parts,
                                                       std::vector<MeshPartRenderer*>* partsOut = nullptr) {
    engine::GameObject* cell = scene.CreateTemplate("cell");
    cell->AddComponent<MeshCreator>();
    engine::GameObject* b = scene.CreateObject("board");
    auto* board = b->AddComponent<TestCreateMultipleNodeRenderer>();
    board->RefObject = cell;
    board->AmountOnRow = n;
    for (int k = 0; k < parts; ++k) {
        engine::GameObject* p = scene.CreateObject("part" + std::to_string(k), b);
        auto* part = p->AddComponent<MeshPartRenderer>();
        part->meshfilter = p->AddComponent<engine::MeshFilter>();
        board->PartRenderer.push_back(part);
        if (partsOut) partsOut->push_back(part);
    }
    board->Init();
    return board;
}
