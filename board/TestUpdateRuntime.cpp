#include "board/TestUpdateRuntime.h"

#include "board/TestCreateMultipleNodeRenderer.h"

BURROW_REGISTER(TestUpdateRuntime) { type.Field("surface", &TestUpdateRuntime::surface); }

// Every frame, changed or not: frame steps run before the board's late step, so this
// sees the meshes as the previous frame left them. (The surface carries the complete
// rebuild out incrementally, with the same result.)
void TestUpdateRuntime::Update() {
    if (!surface) return;
    // While the board's loading wait drains the level's data the meshes change every
    // frame and nothing walks yet: build the surface once they have settled, not
    // over and over on the way (the wait calls back only frames after that).
    auto* board = TestCreateMultipleNodeRenderer::Instance.Get();
    engine::NavCrowd* crowd = surface->Crowd();
    if (board && board->LoadingRefresh() && crowd && crowd->LastStats().Walking == 0) return;
    surface->BuildNavMesh();
}
