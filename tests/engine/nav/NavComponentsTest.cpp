/*
 * Runs the navigation components inside a live scene, frame by frame, and checks what a level
 * would see: where objects stand, what paths agents get and what the surface rebuilt. Geometry
 * flows from a diggable test board into a mesh, through a mesh filter to the surface, and from
 * there to the agents. The fixture holds the board, the filter and the surface that the tests
 * share. Digging alters the board alone, so after the level is made a test must hand the filter a
 * new mesh and run a frame before anything reacts.
 */
#include "engine/core/Registry.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSurface.h"
#include "tests/engine/nav/NavTestBoard.h"
#include "tests/support/SceneFixture.h"

#include <cmath>

using namespace engine;
using navtest::TestBoard;

namespace {

// Rebuilds the surface in every frame step, as the board's TestUpdateRuntime does.
class RebuildEveryFrame : public Component {
    BURROW_COMPONENT(RebuildEveryFrame)
public:
    Ref<NavSurface> surface;

protected:
    void Update() override {
        // The reference is assigned after the component has been added, so an update with no
        // surface yet has to do nothing.
        if (surface) surface->BuildNavMesh();
    }
};
BURROW_REGISTER(RebuildEveryFrame) {}

// Starts with two separate pits, and each test decides whether to join them. Digging done before
// MakeLevel is part of the first mesh; digging done later needs another SetSharedMesh with a fresh
// BoardMesh.
class NavComponents : public testsupport::SceneFixture {
protected:
    // The pits cover columns 3 to 7 and 22 to 26, both in rows 13 to 17, so their middle cells are
    // (5, 15) and (24, 15), the points A and B. Columns 8 to 21 stay solid between them until a
    // test digs there.
    NavComponents() : board(32, 1, 0.15625f, 0.4f) {
        board.DigRect(3, 13, 7, 17);
        board.DigRect(22, 13, 26, 17);
    }

    // The board's geometry as a mesh in the board object's space (already scaled).
    std::shared_ptr<Mesh> BoardMesh() {
        std::vector<Vec3> v;
        std::vector<uint32_t> idx;
        board.BuildPart(0, v, idx);
        Mat4 m = board.ToWorld();
        // Scaling is applied to the vertices here, so the board object itself needs only a
        // position. Scaling that object as well would apply it twice.
        for (Vec3& p : v) p = m.MultiplyPoint(p);
        std::vector<int> tris(idx.begin(), idx.end());
        auto mesh = std::make_shared<Mesh>();
        mesh->SetVertices(v);
        mesh->SetTriangles(tris);
        return mesh;
    }

    // The offset moves the board object but not the board's own cell centres, so a test that
    // passes one must pass the same offset to A and B.
    void MakeLevel(Vec3 boardAt = {}) {
        boardObject = Make("board");
        boardObject->transform()->SetPosition(boardAt);
        filter = Add<MeshFilter>(boardObject);
        filter->SetSharedMesh(BoardMesh());
        GameObject* s = Make("surface");
        surface = Add<NavSurface>(s);
        surface->Sources.push_back(boardObject);
        Add<RebuildEveryFrame>(s)->surface = surface;
    }
    // The position is set before the agent is added, so the agent starts out at the requested
    // place and not at the origin.
    NavAgent* MakeCharacter(Vec3 at) {
        GameObject* o = Make("character");
        o->transform()->SetPosition(at);
        return Add<NavAgent>(o);
    }
    Vec3 A(Vec3 off = {}) const { return board.CellCenter(5, 15) + off; }
    Vec3 B(Vec3 off = {}) const { return board.CellCenter(24, 15) + off; }
    // Distance on the ground plane, so that a small height difference between the floor and a cell
    // centre does not count as missing the target.
    static float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

    TestBoard board;
    // These stay null until MakeLevel runs.
    GameObject* boardObject = nullptr;
    MeshFilter* filter = nullptr;
    NavSurface* surface = nullptr;
};

TEST_F(NavComponents, AgentWalksItsObjectAcrossTheChannelOfAPlacedBoard) {
    const Vec3 at{10, 0, -3};  // the board's object sits away from the origin: sources are read in world space
    board.DigRect(8, 14, 21, 16);
    MakeLevel(at);
    NavAgent* agent = MakeCharacter(A(at));
    // The surface is built during an update, so one frame has to pass before there are tiles or an
    // agent can be on them.
    Frame();
    EXPECT_GT(surface->World()->TileCount(), 0);
    ASSERT_TRUE(agent->OnSurface());

    NavPath path;
    ASSERT_TRUE(agent->CalculatePath(B(at), path));
    // CalculatePath also returns true for a path that stops short, so its result alone does not
    // prove that B can be reached.
    EXPECT_EQ(path.Status, NavPathStatus::Complete);
    EXPECT_LT(Vec3::Distance(path.Corners.back(), B(at)), 1.0f);

    ASSERT_TRUE(agent->SetDestination(B(at)));
    RunFor(5.f);
    Transform* t = agent->transform();
    EXPECT_LT(Flat(t->Position(), B(at)), 0.02f) << "the object was walked to the destination";
    // B lies straight along +x from A, so facing the way it walked means a forward x close to 1.
    EXPECT_GT(t->Forward().x, 0.9f) << "and turned the way it walked";
    EXPECT_EQ(agent->Velocity(), Vec3{}) << "it stands still on arrival";
}

TEST_F(NavComponents, DiggingAChannelLetsAWaitingAgentWalkInWithinTheNextFrame) {
    MakeLevel();
    NavAgent* agent = MakeCharacter(A());
    Frame();
    agent->SetDestination(B());
    NavPath path;
    ASSERT_TRUE(agent->CalculatePath(B(), path));
    EXPECT_EQ(path.Status, NavPathStatus::Partial);
    // The path can get no further than the edge of the left pit, at column 8. That leaves about 16
    // cells of 0.15625, roughly 2.6 units, to the centre of column 24, well beyond the limit of 1.
    EXPECT_GE(Vec3::Distance(path.Corners.back(), B()), 1.0f) << "unreachable, as the crowds read it";
    RunFor(3.f);
    EXPECT_LT(agent->transform()->Position().x, 8 * board.CellWorld);
    EXPECT_EQ(surface->LastRebuild().TilesExamined, 0) << "frames without a change rebuild nothing";

    board.DigRect(8, 14, 21, 16);
    filter->SetSharedMesh(BoardMesh());
    Frame();
    EXPECT_GT(surface->LastRebuild().TilesBuilt, 0);
    EXPECT_LT(surface->LastRebuild().TilesBuilt, surface->World()->TileCount() + 4);
    // The destination is not set again after the dig. The agent has to keep the one it was given
    // while B was unreachable and replan by itself, with one frame allowed after the rebuild.
    Frame();
    EXPECT_GT(agent->Velocity().x, 0.05f) << "walking into the new channel";
    ASSERT_TRUE(agent->CalculatePath(B(), path));
    EXPECT_EQ(path.Status, NavPathStatus::Complete);
    RunFor(6.f);
    EXPECT_LT(Flat(agent->transform()->Position(), B()), 0.02f);
}

TEST_F(NavComponents, SwitchedOffAgentKeepsItsPlaceAndAnswersNoPath) {
    board.DigRect(8, 14, 21, 16);
    MakeLevel();
    NavAgent* agent = MakeCharacter(A());
    Frame();
    agent->SetDestination(B());
    RunFor(0.5f);

    struct Case {
        const char* Name;
        std::function<void(bool)> Switch;
    };
    const Case cases[] = {
        {"component disabled", [&](bool on) { agent->Enabled = on; }},
        {"object inactive", [&](bool on) { agent->gameObject()->SetActive(on); }},
    };
    // Both cases use the same agent on one continuing walk, so the second starts further along the
    // channel than the first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        agent->SetDestination(B());
        RunFor(0.2f);
        c.Switch(false);
        Vec3 held = agent->transform()->Position();
        NavPath path;
        EXPECT_FALSE(agent->CalculatePath(B(), path));
        EXPECT_EQ(path.Status, NavPathStatus::Invalid);
        EXPECT_FALSE(agent->SetDestination(B()));
        // No frame runs between the switch and these checks, so switching off must take effect at
        // once.
        EXPECT_EQ(agent->Velocity(), Vec3{});
        RunFor(0.5f);
        // Exact equality is intended: while switched off, nothing may write to the transform, not
        // even a tiny correction.
        EXPECT_EQ(agent->transform()->Position(), held);
        c.Switch(true);
        EXPECT_TRUE(agent->CalculatePath(B(), path));
        EXPECT_TRUE(agent->SetDestination(B()));
        Frame();
        EXPECT_LT(Vec3::Distance(agent->transform()->Position(), held), 0.1f) << "goes on from where it stood";
    }
    RunFor(5.f);
    EXPECT_LT(Flat(agent->transform()->Position(), B()), 0.02f);
}

TEST_F(NavComponents, MovingTheObjectByHandMovesTheAgent) {
    board.DigRect(8, 14, 21, 16);
    MakeLevel();
    NavAgent* agent = MakeCharacter(A());
    Frame();
    // Writes the transform without telling the agent, which has to notice in the next frame. Warp,
    // further down, covers the explicit way of doing the same.
    agent->transform()->SetPosition(B());
    Frame();
    EXPECT_LT(Flat(agent->transform()->Position(), B()), 0.01f);
    NavPath path;
    ASSERT_TRUE(agent->CalculatePath(A(), path));
    EXPECT_LT(Flat(path.Corners.front(), B()), 0.01f) << "paths start where the object now is";
    agent->Warp(A());
    Frame();
    EXPECT_LT(Flat(agent->transform()->Position(), A()), 0.01f);
}

TEST_F(NavComponents, AgentsWakingBeforeTheSurfaceAndDestroyedMidWalk) {
    board.DigRect(8, 14, 21, 16);
    NavAgent* early = MakeCharacter(A());  // no surface yet
    // The 0.2 offset is about 1.3 cells, which keeps this agent inside the pit, whose edge is 2.5
    // cells from its centre.
    NavAgent* other = MakeCharacter(A(Vec3{0, 0, 0.2f}));
    MakeLevel();
    Frame();
    EXPECT_EQ(surface->AgentCount(), 2);
    EXPECT_TRUE(early->OnSurface());
    early->SetDestination(B());
    other->SetDestination(B());
    RunFor(0.5f);
    scene->Destroy(early->gameObject());
    Frames(3);
    EXPECT_EQ(surface->AgentCount(), 1);
    RunFor(5.f);
    EXPECT_LT(Flat(other->transform()->Position(), B()), 0.1f);
}

TEST_F(NavComponents, AgentOnUndugGroundReportsNoPathUntilGroundIsDugUnderIt) {
    MakeLevel();
    // Cell (15, 4) is solid ground outside both pits. The extra 0.4 of height lets the last check
    // tell an agent placed on the new floor from one left where it was.
    NavAgent* lost = MakeCharacter(board.CellCenter(15, 4) + Vec3{0, 0.4f, 0});
    Vec3 authored = lost->transform()->Position();
    Frames(5);
    EXPECT_FALSE(lost->OnSurface());
    NavPath path;
    EXPECT_FALSE(lost->CalculatePath(B(), path));
    EXPECT_EQ(lost->transform()->Position(), authored) << "left where the level put it";

    // This pit surrounds cell (15, 4) but touches neither of the others, so being on the surface
    // does not depend on B being reachable.
    board.DigRect(13, 3, 17, 6);
    filter->SetSharedMesh(BoardMesh());
    Frames(2);
    EXPECT_TRUE(lost->OnSurface());
    EXPECT_NEAR(lost->transform()->Position().y, 0.f, 0.05f) << "placed on the new floor";
}

TEST_F(NavComponents, SettingsChangedAfterWakingRebuildUnderWalkingAgents) {
    board.DigRect(8, 14, 21, 16);
    MakeLevel();
    NavAgent* agent = MakeCharacter(A());
    Frame();
    agent->SetDestination(B());
    RunFor(0.5f);
    surface->AgentRadius = 0.06f;  // a new mesh on the next build
    surface->CellSize = 0.035f;
    // The destination is not repeated, so the walk must survive the change of mesh beneath it.
    RunFor(5.f);
    EXPECT_FLOAT_EQ(surface->World()->Settings().CellSize, 0.035f);
    EXPECT_LT(Flat(agent->transform()->Position(), B()), 0.02f);
}

TEST_F(NavComponents, SourcesThatGoAwayLeaveTheSurface) {
    MakeLevel();
    Frame();
    EXPECT_GT(surface->World()->WalkableArea(), 0.f);
    // The destroyed object is not taken out of Sources by hand; the rebuild has to cope with the
    // entry that remains.
    scene->Destroy(boardObject);
    Frames(2);
    EXPECT_EQ(surface->World()->TileCount(), 0);
    EXPECT_EQ(surface->World()->SourceCount(), 0);
}

TEST_F(NavComponents, OverlayOutlinesTheSurfaceAndTheAgents) {
    MakeLevel();
    NavAgent* agent = MakeCharacter(A());
    Frame();
    agent->SetDestination(B());
    // Surface and agent draw into the same overlay, so the line count below covers both, while the
    // single sphere matches the single agent.
    Overlay overlay;
    surface->DrawOverlay(overlay);
    agent->DrawOverlay(overlay);
    int lines = 0, spheres = 0;
    for (const Overlay::Command& c : overlay.Commands()) {
        if (c.Kind == Overlay::Shape::Line) ++lines;
        if (c.Kind == Overlay::Shape::WireSphere) ++spheres;
    }
    int borders = 0;
    surface->World()->WalkableEdges(&borders);
    EXPECT_GE(borders, 8) << "two pits, four sides each";
    EXPECT_GT(lines, borders);
    EXPECT_EQ(spheres, 1);
}

TEST_F(NavComponents, AuthoredFieldsAndCommandAreRegistered) {
    const ComponentType* s = Registry::Find("NavSurface");
    ASSERT_NE(s, nullptr);
    for (const char* f : {"Sources", "CellSize", "CellHeight", "AgentRadius", "AgentHeight", "AgentMaxClimb",
                          "AgentMaxSlope", "TileSize", "RebuildMode", "FloorFacing", "MaxAgents"})
        EXPECT_NE(s->FindField(f), nullptr) << f;
    EXPECT_NE(s->FindCommand("BuildNavMesh"), nullptr);
    const ComponentType* a = Registry::Find("NavAgent");
    ASSERT_NE(a, nullptr);
    for (const char* f : {"Speed", "Acceleration", "AngularSpeed", "StoppingDistance", "Radius", "Avoidance"})
        EXPECT_NE(a->FindField(f), nullptr) << f;

    // Settings outside their limits are refused with the field's name and the surface goes on.
    MakeLevel();
    Frame();
    float area = surface->World()->WalkableArea();
    // Capturing starts after a good build, so only messages caused by the bad value are counted.
    LogCapture log;
    surface->TileSize = 2;
    // The surface is asked to build in each of these three frames, yet one error is expected: a
    // refused setting is reported once, not on every attempt, and the area built earlier stays.
    Frames(3);
    EXPECT_EQ(log.Count(LogLevel::Error, "TileSize"), 1);
    EXPECT_FLOAT_EQ(surface->World()->WalkableArea(), area);
}

}  // namespace
