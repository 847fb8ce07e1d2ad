/*
 * Checks how a held pointer over the ground becomes points joined by triangles. One fixture drives
 * the generator through pointer, camera ray and frames; the other places points by hand to test
 * the triangle and connection rules alone. Points, triangle indices and the connect distance are
 * static on NodePoint and outlive a test, so both fixtures reset them first. An index in the
 * triangle list is a place in Points, so creation order matters, even for points whose scene has
 * gone. Many expectations count log lines, which makes the log texts part of the checked
 * behaviour.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/SceneInput.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/SceneCamera.h"
#include "tests/support/SceneFixture.h"
#include "tools/NodeGeneration.h"
#include "tools/NodePoint.h"

using namespace engine;

namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A camera straight above the origin over a ground plane at y = 0: on a
// 400 x 400 screen, 20 pixels are one world unit and the centre is the origin.
class NodeGenerationTest : public testsupport::SceneFixture {
protected:
    NodeGenerationTest() {
        NodePoint::Points.clear();
        NodePoint::GlobalTraingless.clear();
        NodePoint::ConnectDistance = 0.5f;
        Input::SetScreenSize(400, 400);
        auto* cam = Spawn<SceneCamera>("camera");
        // The scale in Pixel rests on these numbers: from height 10, a 90 degree view reaches 10
        // units either side of the centre, and 200 pixels over 10 units gives 20 per unit. Change
        // the height, angle or screen size and Pixel must change too.
        cam->FieldOfView = 90;
        cam->NearClipPlane = 1;
        cam->transform()->SetPosition({0, 10, 0});
        cam->transform()->SetEulerAngles({90, 0, 0});
        Spawn<PlaneCollider>("ground");
        GameObject* g = Make("generator");
        // Off the origin, so that a child's local and world positions differ and a point placed in
        // the generator's own space would fail the position check.
        g->transform()->SetPosition({5, 0, 5});
        generator = g->AddComponent<NodeGeneration>();
        Frame();
    }
    ~NodeGenerationTest() override {
        // Screen size and pointer state are static as well, so they are put back for tests that
        // run later in the same process.
        Input::SetScreenSize(720, 1280);
        Input::Reset();
    }
    // World (2, 0) becomes pixel (240, 200).
    static Vec2 Pixel(float x, float z) { return {200 + 20 * x, 200 + 20 * z}; }
    void HoldAt(float x, float z, int frames = 1) {
        Input::SetPointer(true, Pixel(x, z));
        Frames(frames);
    }
    NodePoint* Point(size_t k) const { return NodePoint::Points[k].Get(); }

    NodeGeneration* generator = nullptr;
};

TEST_F(NodeGenerationTest, NothingWithoutAHeldPointer) {
    Input::SetPointer(false, Pixel(3, 0));
    Frames(5);
    EXPECT_TRUE(NodePoint::Points.empty());
}

TEST_F(NodeGenerationTest, FirstCreationPutsSidePointsAroundTheMidpointFromTheOrigin) {
    LogCapture log;
    HoldAt(2, 0);
    ASSERT_EQ(NodePoint::Points.size(), 3u);
    NodePoint *centre = Point(0), *top = Point(1), *bottom = Point(2);
    // d = (-1, 0, 0) turned about the vertical is (0, 0, 1); the midpoint is (1, 0, 0).
    ExpectNear(centre->NodePosition, {2, 0, 0});
    ExpectNear(top->NodePosition, {1, 0, 0.3f});
    ExpectNear(bottom->NodePosition, {1, 0, -0.3f});
    for (NodePoint* p : {centre, top, bottom}) {
        // Children of the generator, placed at their point in the world.
        EXPECT_EQ(p->gameObject()->Parent(), generator->gameObject());
        // The generator stands at (5, 0, 5), so this holds only if the world position, not the
        // local one, was set.
        ExpectNear(p->transform()->Position(), p->NodePosition);
    }
    ExpectNear(generator->OldCreatedNodePoint, {2, 0, 0});
    EXPECT_EQ(generator->oldNode.Get(), centre);
    EXPECT_EQ(generator->oldNodeTop.Get(), top);
    EXPECT_EQ(generator->oldNodeButtom.Get(), bottom);

    // One triangle (bottom, centre, top), which faces up and so is stored swapped.
    EXPECT_EQ(NodePoint::GlobalTraingless, (std::vector<int>{1, 0, 2}));
    // The triple is kept on the point that added it, here the centre, and not on the other two
    // corners.
    EXPECT_EQ(centre->Triangles, (std::vector<int>{1, 0, 2}));
    EXPECT_TRUE(top->Triangles.empty());
    // With a = bottom, b = centre and c = top, (c - a) x (b - a) = (0, 0, 0.6) x (1, 0, 0.3) = (0,
    // 0.6, 0). The positive y is what causes the swap from (2, 0, 1) to (1, 0, 2).
    EXPECT_EQ(log.Count(LogLevel::Info, "orient(0.00, 0.60, 0.00)"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "AdedTriangles"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "Fack WrongConection"), 0);

    // Connections in order, without repeats.
    auto ids = [](const NodePoint* p) {
        std::vector<const NodePoint*> out;
        for (auto& c : p->Connection) out.push_back(c.Get());
        return out;
    };
    // These lists have the shape that p->Conect(r, q) leaves in ConnectionsAreNeverRepeated, with
    // the centre as p, top as r and bottom as q.
    EXPECT_EQ(ids(centre), (std::vector<const NodePoint*>{bottom, top}));
    EXPECT_EQ(ids(top), (std::vector<const NodePoint*>{centre, bottom}));
    EXPECT_EQ(ids(bottom), (std::vector<const NodePoint*>{top}));
}

TEST_F(NodeGenerationTest, StillPointerCreatesNothingMore) {
    HoldAt(2, 0, 10);
    EXPECT_EQ(NodePoint::Points.size(), 3u);
    generator->CreateDistance = 1;
    // 0.9 from the last centre at (2, 0, 0), which is under the distance of 1.
    HoldAt(2.9f, 0, 3);
    EXPECT_EQ(NodePoint::Points.size(), 3u);
    // 1.1 from the last centre, so three points are added. That centre then moves to the pointer,
    // and the other two frames add nothing: 3 + 3 = 6.
    HoldAt(3.1f, 0, 3);
    EXPECT_EQ(NodePoint::Points.size(), 6u);
}

TEST_F(NodeGenerationTest, DragGivesThreeConsecutiveIndicesPerCreationAndDownFacingTriangles) {
    LogCapture log;
    size_t expected = 0;
    for (int step = 0; step < 12; ++step) {
        // z runs 0, 0.1, 0.2 and back to 0, so the path zigzags and the steps are about 0.18 or
        // 0.25 long. HoldAt runs one frame, hence one creation per step.
        float x = 1 + 0.15f * float(step), z = 0.1f * float(step % 3);
        HoldAt(x, z);
        expected += 3;
        ASSERT_EQ(NodePoint::Points.size(), expected);
        NodePoint* centre = generator->oldNode.Get();
        EXPECT_EQ(centre->index, int(expected) - 3);
        EXPECT_EQ(generator->oldNodeTop->index, int(expected) - 2);
        EXPECT_EQ(generator->oldNodeButtom->index, int(expected) - 1);
        for (size_t k = 0; k < expected; ++k) EXPECT_EQ(Point(k)->index, int(k));
    }
    // From the second creation on, repeated connections are refused and logged.
    EXPECT_GT(log.Count(LogLevel::Error, "Fack WrongConection"), 0);

    const auto& t = NodePoint::GlobalTraingless;
    ASSERT_EQ(t.size() % 3, 0u);
    // More than 36 indices means more than one triangle per creation on average, so joins beyond
    // the first triangle of a creation must have happened.
    ASSERT_GT(t.size(), 12u * 3);
    EXPECT_EQ(log.Count(LogLevel::Error, "AdedTriangles"), int(t.size() / 3));
    EXPECT_EQ(log.Count(LogLevel::Info, "orient("), int(t.size() / 3));
    size_t perPoint = 0;
    for (size_t k = 0; k < NodePoint::Points.size(); ++k) perPoint += Point(k)->Triangles.size();
    // A triangle goes once into the global list and once into the list of a single point, so the
    // two totals agree.
    EXPECT_EQ(perPoint, t.size());
    for (size_t i = 0; i < t.size(); i += 3) {
        for (int k = 0; k < 3; ++k) ASSERT_LT(size_t(t[i + k]), NodePoint::Points.size());
        Vec3 a = NodePoint::PositionOf(t[i]), b = NodePoint::PositionOf(t[i + 1]), c = NodePoint::PositionOf(t[i + 2]);
        // Zero is allowed because a triangle may be degenerate, as when a point connects to itself
        // and two corners coincide.
        EXPECT_LE(Vec3::Cross(c - a, b - a).y, 0) << "triangle " << i / 3;
    }
    // Connection lists hold no repeats.
    for (size_t k = 0; k < NodePoint::Points.size(); ++k) {
        std::set<const NodePoint*> seen;
        for (auto& c : Point(k)->Connection) EXPECT_TRUE(seen.insert(c.Get()).second);
    }
}

// The ground at y = 0 lies behind a camera at height 10 that is turned upwards, so the held
// pointer has no spot on which to create a point.
TEST_F(NodeGenerationTest, RayMissStopsTheStep) {
    // Looking up from below the plane's far side still hits; a camera looking
    // away from the ground hits nothing.
    SceneCamera::Main()->transform()->SetEulerAngles({-90, 0, 0});
    HoldAt(2, 0, 3);
    EXPECT_TRUE(NodePoint::Points.empty());
}

// Points placed by hand, for the triangle and connection rules.
class NodePointTest : public testsupport::SceneFixture {
protected:
    NodePointTest() {
        NodePoint::Points.clear();
        NodePoint::GlobalTraingless.clear();
        NodePoint::ConnectDistance = 0.5f;
    }
    // Init enters the point in Points, so the order of At calls fixes the indices the tests
    // expect: the first point is 0, the second 1.
    NodePoint* At(Vec3 p) {
        auto* n = Spawn<NodePoint>("point");
        n->NodePosition = p;
        n->Init();
        return n;
    }
};

// The sign of y in (C - A) x (B - A) decides. Above zero, the first and third index change places
// and the middle one stays; zero or below leaves the triple alone, which covers vertical and
// collapsed triangles.
TEST_F(NodePointTest, AddTrisSwapsOnlyUpFacingTriples) {
    struct Case {
        const char* Name;
        Vec3 A, B, C;
        bool Swapped;
        const char* Orient;
    } cases[] = {
        {"up-facing", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, true, "orient(0.00, 1.00, 0.00)"},
        {"down-facing", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, false, "orient(0.00, -1.00, 0.00)"},
        {"vertical plane", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, false, "orient(-1.00, 0.00, 0.00)"},
        {"coincident", {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, false, "orient(0.00, 0.00, 0.00)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Emptied for each case so that its three points are again 0, 1 and 2.
        NodePoint::Points.clear();
        NodePoint::GlobalTraingless.clear();
        NodePoint *a = At(c.A), *b = At(c.B), *p = At(c.C);
        // Starts after the points are made, so the five entries counted below come from AddTris
        // alone.
        LogCapture log;
        a->AddTris({0, 1, 2});
        std::vector<int> expected = c.Swapped ? std::vector<int>{2, 1, 0} : std::vector<int>{0, 1, 2};
        EXPECT_EQ(a->Triangles, expected);
        EXPECT_EQ(NodePoint::GlobalTraingless, expected);
        EXPECT_TRUE(b->Triangles.empty());
        EXPECT_TRUE(p->Triangles.empty());
        // orient, the three indices, then the error-level note.
        ASSERT_EQ(log.Entries().size(), 5u);
        EXPECT_EQ(log.Entries()[0].Text, c.Orient);
        EXPECT_EQ(log.Entries()[0].Level, LogLevel::Info);
        for (int k = 0; k < 3; ++k) {
            // The indices are logged as stored, after any swap: 2, 1, 0 in the up-facing case.
            EXPECT_EQ(log.Entries()[size_t(1 + k)].Text, " " + std::to_string(expected[size_t(k)]));
            EXPECT_EQ(log.Entries()[size_t(1 + k)].Level, LogLevel::Info);
        }
        EXPECT_EQ(log.Entries()[4].Text, "AdedTriangles");
        EXPECT_EQ(log.Entries()[4].Level, LogLevel::Error);
    }
}

TEST_F(NodePointTest, ConnectionsAreNeverRepeated) {
    NodePoint *p = At({0, 0, 0}), *q = At({1, 0, 0}), *r = At({0, 0, 1});
    LogCapture log;
    p->AddToConnectionList(q);
    p->AddToConnectionList(q);
    EXPECT_EQ(p->Connection.size(), 1u);
    EXPECT_EQ(log.Count(LogLevel::Error, "Fack WrongConection"), 1);

    // Conect to a point already held: refused, no triangle.
    p->Conect(q, r);
    EXPECT_EQ(p->Connection.size(), 1u);
    EXPECT_TRUE(NodePoint::GlobalTraingless.empty());
    EXPECT_EQ(log.Count(LogLevel::Error, "Fack WrongConection"), 2);

    // A new one: triple (r, p, q), then each side learns of the others.
    p->Conect(r, q);
    EXPECT_EQ(p->Connection.size(), 2u);
    ASSERT_EQ(r->Connection.size(), 2u);
    EXPECT_EQ(r->Connection[0].Get(), p);
    EXPECT_EQ(r->Connection[1].Get(), q);
    // Links need not be mutual: p has held q since the first call, yet q lists r alone.
    ASSERT_EQ(q->Connection.size(), 1u);
    EXPECT_EQ(q->Connection[0].Get(), r);
    // (q, p, r): (r - q) x (p - q) = (-1,0,1) x (-1,0,0) has y = -1, kept as built.
    EXPECT_EQ(NodePoint::GlobalTraingless, (std::vector<int>{1, 0, 2}));
}

TEST_F(NodePointTest, TrayToConnectAnswersThePositionOfTheFirstNearConnection) {
    NodePoint* x = At({0, 0, 0});
    NodePoint* farAway = At({3, 0, 0});
    NodePoint* nearBoundary = At({0.5f, 0, 0});  // 0.5 from p: not strictly closer
    NodePoint* close = At({0.8f, 0, 0});
    NodePoint* p = At({1, 0, 0});
    x->Connection = {farAway, nearBoundary, close};
    // The answer is a place in x's connection list, not a point index: close is entry 2 there but
    // has index 3. From p, farAway is 2 units off, nearBoundary exactly 0.5 and close 0.2.
    EXPECT_EQ(p->TrayToConnect(x), 2);
    p->Connection.push_back(x);
    // The near connection is still there, but holding x already rules out another join. -10 is the
    // answer for no join.
    EXPECT_EQ(p->TrayToConnect(x), -10);  // already connected
    x->Connection = {farAway};
    p->Connection.clear();
    EXPECT_EQ(p->TrayToConnect(x), -10);  // nothing near
}

TEST_F(NodePointTest, CheckToConnectRunsPassesUntilNothingNew) {
    // X with one connection c near a neighbour n: n connects, and X itself,
    // being within reach of c, connects to itself once.
    NodePoint* x = At({0, 0, 0});
    NodePoint* c = At({0.3f, 0, 0});
    NodePoint* n = At({0.4f, 0, 0.2f});
    x->Connection = {c};
    LogCapture log;
    x->CheckToConnect();
    std::vector<const NodePoint*> got;
    for (auto& r : x->Connection) got.push_back(r.Get());
    // c lies 0.3 from X and about 0.22 from n, both within 0.5. X has index 0 and n index 2, and
    // they join in that order.
    EXPECT_EQ(got, (std::vector<const NodePoint*>{c, x, n}));
    // The self triangle (c, x, x), then (c, x, n).
    const auto& t = NodePoint::GlobalTraingless;
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(std::vector<int>(t.begin(), t.begin() + 3), (std::vector<int>{1, 0, 0}));
    // When X joins itself, the links back would put X and c into a list that already holds them,
    // so they are refused and logged.
    EXPECT_GT(log.Count(LogLevel::Error, "Fack WrongConection"), 0);
    // A second call finds nothing new.
    x->CheckToConnect();
    // t is a reference to the static list, so a triangle added by the second call would show here.
    EXPECT_EQ(t.size(), 6u);
}

TEST_F(NodePointTest, GoneInLaterSceneKeepsItsPositionForTheMesh) {
    NodePoint* a = At({1, 2, 3});
    At({4, 5, 6});
    scene->Destroy(a->gameObject());
    Frame();
    EXPECT_FALSE(NodePoint::Points[0]);
    // The slot stays in Points after its object is gone; removing it would shift later indices and
    // make stored triangles name the wrong corners.
    EXPECT_EQ(NodePoint::PositionOf(0), (Vec3{1, 2, 3}));
    EXPECT_EQ(NodePoint::PositionOf(1), (Vec3{4, 5, 6}));
}

TEST_F(NodePointTest, PointsOfAnUnloadedSceneStayListedButTakeNoNewConnections) {
    At({0, 0, 0});
    At({0.3f, 0, 0});
    NodePoint::Points[0]->Connection = {NodePoint::Points[1].Get()};
    scene = std::make_unique<Scene>(); engine::LatchInputEachFrame(*scene);  // the old scene and its points are gone
    ASSERT_FALSE(NodePoint::Points[0]);

    auto* g = Spawn<NodeGeneration>("generator");
    LogCapture log;
    // Only 0.2 and 0.1 from the two old points, well within the connect distance, so distance
    // alone would not keep them out of the new triangles.
    g->CreateNode({0.2f, 0, 0});
    ASSERT_EQ(NodePoint::Points.size(), 5u);
    EXPECT_EQ(g->oldNode->index, 2);
    for (size_t k = 2; k < 5; ++k)
        for (auto& c : NodePoint::Points[k]->Connection) EXPECT_GE(c->index, 2);
    for (int k : NodePoint::GlobalTraingless) EXPECT_GE(k, 2);
    // The old points still give their vertices, so indices keep their meaning.
    EXPECT_EQ(NodePoint::PositionOf(1), (Vec3{0.3f, 0, 0}));
}

// An answer of 0 does not mean the same number: 1 and 0 compare equal, as do 0 and 2, while 1
// against 2 gives -1.
TEST(GFGTest, ZeroComparesEqualOtherwiseOrdered) {
    NodePoint::GFG cmp;
    struct Case {
        int X, Y, Answer;
    } cases[] = {{0, 5, 0}, {5, 0, 0}, {0, 0, 0}, {1, 2, -1}, {2, 1, 1}, {3, 3, 0}, {-4, -2, -1}, {-1, 1, -1}};
    for (auto& c : cases) EXPECT_EQ(cmp.Compare(c.X, c.Y), c.Answer) << c.X << " vs " << c.Y;
}

TEST_F(NodePointTest, OverlayShowsThePointAndItsTriangleLines) {
    NodePoint* a = At({0, 0, 0});
    At({1, 0, 0});
    At({0, 0, 1});
    a->AddTris({0, 1, 2});
    Overlay o;
    a->DrawOverlay(o);
    // One sphere for the point and three lines for its one triangle, each drawn from a corner to
    // the point itself.
    ASSERT_EQ(o.Commands().size(), 4u);
    EXPECT_EQ(o.Commands()[0].Kind, Overlay::Shape::Sphere);
    EXPECT_EQ(o.Commands()[0].Tint, Color::Red());
    EXPECT_FLOAT_EQ(o.Commands()[0].B.x, 0.1f);
    for (size_t k = 1; k < 4; ++k) {
        EXPECT_EQ(o.Commands()[k].Kind, Overlay::Shape::Line);
        EXPECT_EQ(o.Commands()[k].Tint, (Color{0, 0, 1, 1}));
        EXPECT_EQ(o.Commands()[k].B, a->NodePosition);
    }
    // Swapped triple (2, 1, 0): lines start at those points in that order.
    EXPECT_EQ(o.Commands()[1].A, (Vec3{0, 0, 1}));
    // The point is a corner of its own triangle, so this line has no length.
    EXPECT_EQ(o.Commands()[3].A, (Vec3{0, 0, 0}));
}

}  // namespace
