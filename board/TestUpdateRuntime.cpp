#include "board/TestUpdateRuntime.h"

BURROW_REGISTER(TestUpdateRuntime) { type.Field("surface", &TestUpdateRuntime::surface); }

// Every frame, changed or not: frame steps run before the board's late step, so this
// sees the meshes as the previous frame left them. (The surface carries the complete
// rebuild out incrementally, with the same result.)
void TestUpdateRuntime::Update() {
    if (surface) surface->BuildNavMesh();
}
