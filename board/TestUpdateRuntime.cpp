#include "board/TestUpdateRuntime.h"

BURROW_REGISTER(TestUpdateRuntime) { type.Field("surface", &TestUpdateRuntime::surface); }

// Every frame, changed or not: frame steps run before the board's late step, so this
// sees the meshes as the previous frame left them.
void TestUpdateRuntime::Update() {
    if (surface) surface->BuildNavMesh();
}
