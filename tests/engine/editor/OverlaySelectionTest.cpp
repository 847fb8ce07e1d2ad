// The editor collects the overlay with its selection: a ribbon point shows
// its sphere and triangle lines only when it is the selected object; other
// overlays and overlays collected outside the editor are as before.
#include <gtest/gtest.h>

#include "engine/editor/Editor.h"
#include "tests/engine/editor/EditorProbe.h"
#include "tests/support/SceneFixture.h"
#include "tools/NodePoint.h"

using namespace engine;

namespace {

// Checks which shapes an overlay receives, with and without the editor's selection. The fixture
// empties the static point lists, opens a headless editor and creates points whose order of
// creation gives the indices used for triangles. The test then collects a new overlay for each
// selection and counts its shapes by kind.
class OverlaySelectionTest : public testsupport::SceneFixture {
protected:
    OverlaySelectionTest() {
        // These lists are static and outlive a single test, so points left by another test would
        // shift the indices 0, 1 and 2 used below.
        NodePoint::Points.clear();
        NodePoint::GlobalTraingless.clear();
        editor = Editor::CreateHeadless(*scene, {1400, 1400});
    }
    ~OverlaySelectionTest() override { NodePoint::Points.clear(); }
    NodePoint* At(Vec3 p) {
        auto* n = Spawn<NodePoint>("point");
        // The position has to be set before Init, which sets the point up.
        n->NodePosition = p;
        n->Init();
        return n;
    }
    static int count(const Overlay& o, Overlay::Shape kind) {
        int n = 0;
        for (auto& c : o.Commands()) n += c.Kind == kind;
        return n;
    }

    std::unique_ptr<Editor> editor;
};

}  // namespace

TEST_F(OverlaySelectionTest, OnlyTheSelectedPointDrawsItsTrianglesOtherOverlaysStay) {
    NodePoint* a = At({0, 0, 0});
    NodePoint* b = At({1, 0, 0});
    At({0, 0, 1});
    // Both points get the same triangle, so a sphere or line drawn for the wrong one shows up as a
    // wrong position and not just a wrong count.
    a->AddTris({0, 1, 2});
    b->AddTris({0, 1, 2});
    GameObject* probe = Make("probe");
    probe->AddComponent<EditorProbe>();
    Frame();

    struct Case {
        const char* Name;
        GameObject* Selected;
        int Spheres, Lines;
        Vec3 SphereAt;
    } cases[] = {
        {"nothing selected", nullptr, 0, 0, {}},
        {"the first point", a->gameObject(), 1, 3, a->NodePosition},
        {"the second point", b->gameObject(), 1, 3, b->NodePosition},
        {"another object", probe, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        editor->Select(c.Selected);
        // A new overlay for each case, since shapes add up in the one they are drawn into.
        Overlay o;
        editor->CollectOverlay(o);
        EXPECT_EQ(count(o, Overlay::Shape::Sphere), c.Spheres);
        EXPECT_EQ(count(o, Overlay::Shape::Line), c.Lines);
        EXPECT_EQ(count(o, Overlay::Shape::Cube), 1) << "an overlay that ignores the selection draws as before";
        for (auto& cmd : o.Commands()) {
            if (cmd.Kind == Overlay::Shape::Sphere) {
                EXPECT_EQ(cmd.A, c.SphereAt);
            }
            if (cmd.Kind == Overlay::Shape::Line) {
                EXPECT_EQ(cmd.B, c.SphereAt);
            }
        }
        // The editor marks the selection as known while it collects and has to clear the mark
        // afterwards, or later drawing into this overlay would still be filtered.
        EXPECT_FALSE(o.SelectionKnown) << "the selection belongs to the collection only";
    }

    // Outside the editor (a tool or a test reading overlays) every point draws.
    editor->Select(a->gameObject());
    // No editor has set a selection on this overlay, so both points draw: two spheres and twice
    // three lines, although the first point is selected in the editor.
    Overlay plain;
    a->DrawOverlay(plain);
    b->DrawOverlay(plain);
    EXPECT_EQ(count(plain, Overlay::Shape::Sphere), 2);
    EXPECT_EQ(count(plain, Overlay::Shape::Line), 6);
}
