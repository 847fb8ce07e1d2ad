#include <gtest/gtest.h>

#include "engine/input/SceneInput.h"
#include "engine/mesh/Mesh.h"
#include "engine/render/Graphics.h"
#include "tests/support/SceneFixture.h"

using namespace engine;

namespace {

using GraphicsTest = testsupport::SceneFixture;

// A fresh run (Time::Reset and a new scene, as each test and a restart get)
// counts frames from 0 again: requests left from the old run at a frame number
// the new run reaches must not show, nor pile up with the new run's requests.
TEST_F(GraphicsTest, RequestsOfAnEarlierRunNeverShowInALaterOne) {
    auto mesh = std::make_shared<Mesh>();
    struct Case {
        const char* Name;
        int OldFrames, NewFrames;
    };
    for (Case c : {Case{"same frame number", 5, 5}, Case{"clock went back", 7, 2}, Case{"first frame", 0, 0}}) {
        SCOPED_TRACE(c.Name);
        Frames(c.OldFrames);
        Graphics::DrawMesh(mesh, Color::Red(), Mat4::Identity());
        Graphics::DrawMesh(mesh, Color::Red(), Mat4::Identity());
        ASSERT_EQ(Graphics::Pending().size(), 2u);

        scene.reset();
        Time::Reset();
        scene = std::make_unique<Scene>(); engine::LatchInputEachFrame(*scene);
        Frames(c.NewFrames);
        EXPECT_TRUE(Graphics::Pending().empty());
        Graphics::DrawMesh(mesh, Color::Green(), Mat4::Identity());
        ASSERT_EQ(Graphics::Pending().size(), 1u);
        EXPECT_EQ(Graphics::Pending()[0].Color.g, 1.f);
        // Within a run a frame still keeps its own requests only.
        Frame();
        EXPECT_TRUE(Graphics::Pending().empty());

        scene.reset();
        Time::Reset();
        scene = std::make_unique<Scene>(); engine::LatchInputEachFrame(*scene);
    }
    // No scene at all (tools drawing outside a run) still works frame by frame.
    scene.reset();
    Graphics::DrawMesh(mesh, Color::Red(), Mat4::Identity());
    EXPECT_EQ(Graphics::Pending().size(), 1u);
    Graphics::Clear();
}

}  // namespace
