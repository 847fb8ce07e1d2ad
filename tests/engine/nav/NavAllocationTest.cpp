// A level whose surface is rebuilt every frame while agents walk: once the
// working lists have grown, a frame without digging allocates nothing.
// Counted with a replaced global operator new (this program only).
#include "engine/mesh/MeshFilter.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSurface.h"
#include "tests/engine/nav/NavTestBoard.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/SceneFixture.h"

using testsupport::AllocationCount;

using namespace engine;

namespace {

class RebuildEachFrame : public Component {
    BURROW_COMPONENT(RebuildEachFrame)
public:
    Ref<NavSurface> surface;

protected:
    void Update() override {
        if (surface) surface->BuildNavMesh();
    }
};
BURROW_REGISTER(RebuildEachFrame) {}

// Walks its agent between two points, asking the way before each leg as the crowds do.
class Shuttle : public Component {
    BURROW_COMPONENT(Shuttle)
public:
    Vec3 Ends[2];
    NavAgent* Agent = nullptr;
    int Legs = 0;

protected:
    void Update() override {
        if (Vec3::Distance(Agent->transform()->Position(), Ends[goal]) > 0.3f) return;
        const int next = 1 - goal;
        if (Agent->CalculatePath(Ends[next], path) && Vec3::Distance(path.Corners.back(), Ends[next]) < 1.0f) {
            Agent->SetDestination(Ends[next]);
            goal = next;
            ++Legs;
        }
    }

private:
    int goal = 0;
    NavPath path;
};
BURROW_REGISTER(Shuttle) {}

using NavAllocation = testsupport::SceneFixture;

TEST_F(NavAllocation, WalkingAndRebuildingWithoutDiggingAllocatesNothing) {
    navtest::TestBoard board(48, 1, 0.15625f, 0.4f);
    board.DigRect(3, 20, 9, 26);
    board.DigRect(38, 20, 44, 26);
    board.DigRect(10, 22, 37, 24);
    std::vector<Vec3> v;
    std::vector<uint32_t> idx;
    board.BuildPart(0, v, idx);
    for (Vec3& p : v) p = board.ToWorld().MultiplyPoint(p);
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(v);
    mesh->SetTriangles(std::vector<int>(idx.begin(), idx.end()));

    GameObject* ground = Make("board");
    Add<MeshFilter>(ground)->SetSharedMesh(mesh);
    GameObject* s = Make("surface");
    auto* surface = Add<NavSurface>(s);
    surface->Sources.push_back(ground);
    Add<RebuildEachFrame>(s)->surface = surface;
    std::vector<Shuttle*> shuttles;
    for (int i = 0; i < 20; ++i) {
        GameObject* c = Make("character");
        c->transform()->SetPosition(board.CellCenter(4 + i % 5, 21 + i / 5));
        auto* agent = Add<NavAgent>(c);
        agent->Speed = 3.f;
        auto* shuttle = Add<Shuttle>(c);
        shuttle->Agent = agent;
        shuttle->Ends[0] = board.CellCenter(6, 23);
        shuttle->Ends[1] = board.CellCenter(41, 23);
        shuttles.push_back(shuttle);
    }
    RunFor(8.f);  // the lists grow: a few legs each way
    const long before = AllocationCount();
    int legsBefore = 0;
    for (auto* sh : shuttles) legsBefore += sh->Legs;
    RunFor(4.f);
    int legs = 0;
    for (auto* sh : shuttles) legs += sh->Legs;
    EXPECT_GT(legs, legsBefore) << "the agents kept walking";
    EXPECT_EQ(AllocationCount() - before, 0);
}

}  // namespace
