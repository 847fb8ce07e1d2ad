// The cell and board templates as content, loaded through the content loader, and the
// editor commands listed and run through the registry.
#include "board/OneMeshCreator.h"
#include "board/TestUpdateRuntime.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Registry.h"
#include "engine/mesh/MeshRenderer.h"
#include "tests/board/BoardFixture.h"

using namespace engine;

namespace {
// Listens for BoardCreated on a board that comes from scene text. It counts the calls and records
// how many cells the board held during the call, which shows whether the event is raised before or
// after the cells are built.
class BoardProbe : public Component {
    BURROW_COMPONENT(BoardProbe)
public:
    int Created = 0;
    int CellsAtCreation = 0;
    // If no board has announced itself through Instance, CellsAtCreation keeps its 0, and the cell
    // count expected by the scene test fails.
    void OnCreated() {
        ++Created;
        if (auto* b = TestCreateMultipleNodeRenderer::Instance.Get()) CellsAtCreation = int(b->Meshes.size());
    }
};
}  // namespace
// Scene text names the listener by strings, so the method has to be registered as a command under
// exactly the name that BoardCreated's "method" entry uses.
BURROW_REGISTER(BoardProbe) { type.Command("OnCreated", &BoardProbe::OnCreated); }

class BoardContentTest : public BoardFixture {
protected:
    // Object files in a static library are linked only when something refers to them, and a type's
    // registration would be dropped along with its file.
    BoardContentTest() {
        // Types that content names must be linked in.
        (void)MeshRenderer::StaticType();
        (void)OneMeshCreator::StaticType();
    }
};

TEST_F(BoardContentTest, CellTemplateLoads) {
    ContentLoader loader(*scene);
    auto cell = loader.LoadTemplate("cell");
    ASSERT_TRUE(cell) << cell.Error();
    MeshCreator* m = cell.Value()->GetComponent<MeshCreator>();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->Drowed || m->Blocked || m->NL || m->NR || m->ND || m->NU || m->NeighbornMode);
    // This count is what a check compares against, so it has to start at zero for the first dug
    // neighbour to register as a rise.
    EXPECT_EQ(m->OldNeighbornDrowed, 0);
    EXPECT_FALSE(m->meshfilter);
}

TEST_F(BoardContentTest, BoardSceneBuildsDigsAndRebuildsNavigation) {
    ContentLoader loader(*scene);
    // The template's row length is overridden to 32, which at scale 0.15625 makes the board 5
    // units wide. The meshes sit on the part objects below "level", hence IncludeChildren on the
    // surface.
    auto r = loader.LoadSceneText(R"({"objects":[
      {"id":"probe","components":[{"type":"BoardProbe"}]},
      {"id":"level","template":"board_64","rotation":[90,0,0],"scale":[0.15625,0.15625,-0.0667],"components":[
        {"type":"TestCreateMultipleNodeRenderer","AmountOnRow":32,
         "BoardCreated":[{"target":"probe","component":"BoardProbe","method":"OnCreated"}]}]},
      {"id":"nav","components":[{"type":"NavSurface","Sources":["level"],"IncludeChildren":true}]},
      {"id":"runtime","components":[{"type":"TestUpdateRuntime","surface":"nav"}]}
    ]})",
                                  "board_scene.json");
    ASSERT_TRUE(r) << r.Error();
    // Nothing here calls Init, so the loaded board has to build itself within this first frame.
    Frame();
    // Storing the loaded board in the fixture's pointer is what lets Part() work below without
    // MakeBoard.
    board = scene->FindById("level")->GetComponent<TestCreateMultipleNodeRenderer>();
    ASSERT_NE(board, nullptr);
    auto* probe = scene->FindById("probe")->GetComponent<BoardProbe>();
    EXPECT_EQ(probe->Created, 1);
    EXPECT_EQ(probe->CellsAtCreation, 32 * 32);
    ASSERT_EQ(board->PartRenderer.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(Part(k)) << k;
        // References inside the template must be redirected to the new objects; one still pointing
        // at the template's parts would fail here.
        EXPECT_EQ(Part(k)->gameObject()->Parent(), board->gameObject());  // the clone's own parts
        EXPECT_EQ(Part(k)->OllNodes.size(), 256u);
        EXPECT_EQ(Part(k)->meshfilter.Get(), Part(k)->gameObject()->GetComponent<MeshFilter>());
    }
    int blocked = 0;
    // Each flag adds 0 or 1. The inner 30 x 30 cells stay free, so the one-cell ring is 1024 - 900
    // = 124.
    for (auto& m : board->Meshes) blocked += m->Blocked;
    EXPECT_EQ(blocked, 32 * 32 - 30 * 30);

    // Each part holds 256 / 32 = 8 columns of x, so this whole block falls into part 1.
    for (int x = 9; x <= 12; ++x)
        for (int y = 9; y <= 12; ++y) board->SetDrowed(x, y);
    // Digging only marks and queues cells. The late steps check and join them, and the surface
    // sees those meshes a frame later, so one frame is not enough.
    Frames(5);
    auto mesh = Part(1)->meshfilter->SharedMesh();  // x = 8 ... 15
    ASSERT_TRUE(mesh);
    // One cell's quad has two triangles, so more than two means that several cells reached the
    // joined mesh.
    EXPECT_GT(mesh->TriangleCount(), 2);
    // The surface rebuilt from the part meshes: the dug disc is walkable.
    auto* nav = scene->FindById("nav")->GetComponent<NavSurface>();
    ASSERT_NE(nav->World(), nullptr);
    EXPECT_GT(nav->World()->WalkableArea(), 0.f);
}

TEST_F(BoardContentTest, EditorCommandsAreListedAndRun) {
    struct Case {
        const char* type;
        std::vector<const char*> commands;
    };
    const Case cases[] = {
        {"TestCreateMultipleNodeRenderer", {"Init", "Refresh"}},
        {"MeshCreator", {"FirstTimeInit", "Init", "CeckNeicborn", "RefreshNeighborn", "Smoothnes", "TestInit"}},
        {"MeshPartRenderer", {"Recalculate", "Changed"}},
        {"OneMeshCreator", {"Recalculate"}},
    };
    for (const Case& c : cases) {
        const ComponentType* t = Registry::Find(c.type);
        ASSERT_NE(t, nullptr) << c.type;
        for (const char* name : c.commands) EXPECT_NE(t->FindCommand(name), nullptr) << c.type << "." << name;
    }

    // The board is left uninitialised so that the 64 cells below can come only from the Init
    // command.
    MakeBoard(8, 1, true, false);
    ASSERT_TRUE(Registry::RunCommand(board, "Init"));
    EXPECT_EQ(board->Meshes.size(), 64u);
    MeshCreator* cell = Cell(3, 3);
    // Set directly because SetDrowed would queue the surrounding cells itself, and the count of
    // nine below would then say nothing about RefreshNeighborn.
    cell->Drowed = true;
    ASSERT_TRUE(Registry::RunCommand(cell, "CeckNeicborn"));
    EXPECT_TRUE(cell->Created);
    ASSERT_TRUE(Registry::RunCommand(cell, "RefreshNeighborn"));
    EXPECT_EQ(board->CheckNeigbornQuene().size(), 9u);
    ASSERT_TRUE(Registry::RunCommand(cell, "Smoothnes"));
    ASSERT_TRUE(Registry::RunCommand(Part(), "Recalculate"));
    // Only cell (3, 3) has been built so far, so the join holds its single quad.
    EXPECT_EQ(Part()->meshfilter->SharedMesh()->VertexCount(), 4);
    ASSERT_TRUE(Registry::RunCommand(board, "Refresh"));
    for (auto& m : board->Meshes) EXPECT_TRUE(m->Created);
    // FirstTimeInit from the editor gives a fresh node on the cell's own board.
    Node* before = cell->node.get();
    ASSERT_TRUE(Registry::RunCommand(cell, "FirstTimeInit"));
    EXPECT_NE(cell->node.get(), before);
    EXPECT_EQ(cell->NodeCreatorBase.Get(), board);
    ASSERT_TRUE(Registry::RunCommand(cell, "TestInit"));
}
