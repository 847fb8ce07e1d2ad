#include <gtest/gtest.h>

#include "board/MeshCreator.h"
#include "board/MeshPartRenderer.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/SceneCamera.h"
#include "engine/render/Graphics.h"
#include "engine/render/ShapeRenderer.h"
#include "tests/support/SceneFixture.h"
#include "tools/NodeGeneration.h"
#include "tools/NodePoint.h"
#include "tools/StartPaint.h"
#include "tools/TestCreateMeshFromFacks.h"
#include "tools/TestDeform.h"
#include "tools/TestDrowMeshes.h"
#include "tools/TestDrowedMesh.h"
#include "tools/TestStaticDictionary.h"

using namespace engine;

namespace {

// The types the dev scene names; naming them here links their registrations.
[[maybe_unused]] const ComponentType* kSceneTypes[] = {
    &SceneCamera::StaticType(),
    &PlaneCollider::StaticType(),
    &MeshFilter::StaticType(),
    &MeshRenderer::StaticType(),
    &MeshCreator::StaticType(),
    &MeshPartRenderer::StaticType(),
    &TestCreateMultipleNodeRenderer::StaticType(),
    &NodeGeneration::StaticType(),
    &TestDrowedMesh::StaticType(),
    &TestCreateMeshFromFacks::StaticType(),
    &TestDeform::StaticType(),
    &TestDrowMeshes::StaticType(),
    &TestStaticDictionary::StaticType(),
    &StartPaint::StaticType(),
    &ShapeRenderer::StaticType(),
};

class DevSceneTest : public testsupport::SceneFixture {
protected:
    DevSceneTest() {
        NodePoint::Points.clear();
        NodePoint::GlobalTraingless.clear();
        TestCreateMultipleNodeRenderer::RefreshNumber = 50;
        Input::SetScreenSize(720, 1280);
    }
    ~DevSceneTest() override {
        Input::Reset();
        NodePoint::Points.clear();
        NodePoint::GlobalTraingless.clear();
    }
};

TEST_F(DevSceneTest, LoadsAndADragLaysARibbonAndDigsByScreenFraction) {
    LogCapture log;
    ContentLoader loader(*scene);
    auto loaded = loader.LoadScene("dev");
    ASSERT_TRUE(loaded) << loaded.Error();
    Frame();
    auto* board = scene->FindObjectOfType<TestCreateMultipleNodeRenderer>();
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->Meshes.size(), 64u * 64u);

    // A drag across the middle of the screen, left to right.
    for (int k = 0; k <= 40; ++k) {
        Input::SetPointer(true, {180.f + 9.f * float(k), 640.f});
        Frame();
    }
    Input::SetPointer(false, {540, 640});
    Frames(3);

    // The ribbon: three points per creation, shown by the ribbon object's mesh.
    EXPECT_GT(NodePoint::Points.size(), 30u);
    EXPECT_EQ(NodePoint::Points.size() % 3, 0u);
    GameObject* ribbon = scene->FindById("ribbon");
    ASSERT_NE(ribbon, nullptr);
    auto mesh = ribbon->GetComponent<MeshFilter>()->SharedMesh();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->VertexCount(), int(NodePoint::Points.size()));
    EXPECT_EQ(mesh->Triangles(), NodePoint::GlobalTraingless);
    // The ribbon lies on the ground under the drag, the screen's middle row;
    // only the first creation's side points sit halfway from the world origin.
    for (size_t k = 0; k < NodePoint::Points.size(); ++k)
        if (k != 1 && k != 2) {
            EXPECT_NEAR(NodePoint::Points[k]->NodePosition.z, 14.22f, 0.5f) << k;
        }

    // The digger dug the cells under the screen fraction of the drag: row 32.
    for (int x = 17; x <= 46; ++x) EXPECT_TRUE(board->IsDrowed({x, 32})) << x;
    EXPECT_FALSE(board->IsDrowed({32, 40}));

    // The instanced test draws its 100 placements each frame.
    bool instanced = false;
    for (const auto& r : Graphics::Pending())
        if (r.Placements.size() == 100) instanced = true;
    EXPECT_TRUE(instanced);

    // The lift tool on its snapshot of the ribbon.
    GameObject* lift = scene->FindById("ribbonLift");
    ASSERT_NE(lift, nullptr);
    ASSERT_TRUE(Registry::RunCommand(lift->GetComponent<TestCreateMeshFromFacks>(), "CreateMesh"));
    ASSERT_TRUE(Registry::RunCommand(lift->GetComponent<TestDeform>(), "Rescalate"));
    EXPECT_EQ(log.Count(LogLevel::Error, "NeedToMove"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "TestDeform: no mesh"), 0);
}

}  // namespace
