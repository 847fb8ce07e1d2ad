// The crowd step against DetourCrowd itself: the same agents on the same
// surface, stepped side by side, must move the same, float for float, as long
// as no agent has more others in reach than DetourCrowd's neighbour query
// returns (32). Digging under them between frames checks the replans too.

#include "engine/nav/NavCrowdStep.h"
#include "engine/nav/NavTileBuilder.h"
#include "engine/nav/NavWorldImpl.h"
#include "tests/engine/nav/NavTestBoard.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace engine;
using navtest::BoardSources;
using navtest::TestBoard;

namespace {

constexpr float Step = 1.f / 60.f;

struct Crowds {
    explicit Crowds(dtNavMesh* mesh, float maxRadius) {
        detour = dtAllocCrowd();
        ok = detour && detour->init(64, maxRadius, mesh) && step.Init(64, maxRadius, mesh);
        if (!ok) return;
        detour->getEditableFilter(0)->setIncludeFlags(navdetail::WalkableFlag);
        step.EditableFilter(0)->setIncludeFlags(navdetail::WalkableFlag);
        dtObstacleAvoidanceParams p = *detour->getObstacleAvoidanceParams(0);
        p.adaptiveDivs = 5;
        p.adaptiveRings = 2;
        p.adaptiveDepth = 2;
        detour->setObstacleAvoidanceParams(0, &p);
        step.SetAvoidanceParams(0, p);
    }
    ~Crowds() { dtFreeCrowd(detour); }

    dtCrowd* detour = nullptr;
    navdetail::CrowdStep step;
    bool ok = false;
};

// A character of the shipped levels, in the crowd's terms.
dtCrowdAgentParams character(unsigned char flags) {
    dtCrowdAgentParams p{};
    p.radius = 0.25f;
    p.height = 1.f;
    p.maxAcceleration = 30.f;
    p.maxSpeed = 4.5f;
    p.collisionQueryRange = 1.f;
    p.pathOptimizationRange = 7.5f;
    p.separationWeight = 2.f;
    p.updateFlags = flags;
    return p;
}

// Where the two crowds' agents first differ, or "" while they agree. Neighbours
// at exactly the same distance may come in either order (each crowd meets them in
// its own grid order); from the first such tie on, sums over neighbours may round
// differently, so positions and velocities then only need to agree closely.
std::string firstDifference(dtCrowd& detour, navdetail::CrowdStep& step, int count, bool& tied) {
    const float tolerance = 1e-3f;
    auto same = [&](float x, float y) { return tied ? std::fabs(x - y) <= tolerance : x == y; };
    for (int i = 0; i < count; ++i) {
        const dtCrowdAgent* a = detour.getAgent(i);
        const dtCrowdAgent* b = step.Agent(i);
        const std::string who = "agent " + std::to_string(i);
        if (a->state != b->state) return who + ": state";
        if (a->targetState != b->targetState) return who + ": target state";
        if (a->partial != b->partial) return who + ": partial";
        for (int k = 0; k < 3; ++k) {
            if (!same(a->npos[k], b->npos[k]))
                return who + ": position " + std::to_string(a->npos[k]) + " / " + std::to_string(b->npos[k]);
            if (!same(a->vel[k], b->vel[k])) return who + ": velocity";
        }
        if (!tied) {
            if (a->corridor.getPathCount() != b->corridor.getPathCount()) return who + ": path length";
            for (int k = 0; k < a->corridor.getPathCount(); ++k)
                if (a->corridor.getPath()[k] != b->corridor.getPath()[k]) return who + ": path";
        }
        if (a->nneis != b->nneis) return who + ": neighbour count";
        for (int k = 0; k < a->nneis; ++k) {
            if (!same(a->neis[k].dist, b->neis[k].dist)) return who + ": neighbour distances";
            if (a->neis[k].idx == b->neis[k].idx) continue;
            // Another agent at the same distance within this tie: only the order differs.
            bool inTie = false;
            for (int j = 0; j < b->nneis; ++j)
                inTie = inTie || (b->neis[j].idx == a->neis[k].idx && b->neis[j].dist == a->neis[k].dist);
            if (!inTie) return who + ": neighbours";
            tied = true;
        }
    }
    return "";
}

TEST(NavCrowdStepTest, MovesAgentsExactlyAsDetourCrowdThroughDiggingAndReplans) {
    struct Case {
        const char* name;
        int agents;
        unsigned char flags;
        bool dig;  // a channel grows under them while they walk, joining a third pit
    };
    const unsigned char all = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                              DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    const Case cases[] = {
        {"two crowds meeting in the channel", 16, all, false},
        {"plain steering, no avoidance", 10, DT_CROWD_OPTIMIZE_TOPO, false},
        {"digging under walking agents", 16, all, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float cell = 1.f;
        TestBoard board(32, 4, cell, 0.4f * cell / 0.15625f);
        NavWorld world(NavBuildSettings::ForBoardCell(cell));
        BoardSources sources(world, board);
        board.DigRect(3, 12, 8, 18);
        board.DigRect(22, 12, 27, 18);
        board.DigRect(9, 14, 21, 16);
        board.DigRect(13, 25, 18, 29);  // far from both: reached only through the dig
        sources.Sync();
        world.Rebuild();
        NavWorld::Impl& wi = world.Internals();
        Crowds crowds(wi.Mesh, 0.25f);
        ASSERT_TRUE(crowds.ok);

        const dtCrowdAgentParams p = character(c.flags);
        const dtQueryFilter* filter = crowds.step.EditableFilter(0);
        dtNavMeshQuery* query = dtAllocNavMeshQuery();
        ASSERT_FALSE(dtStatusFailed(query->init(wi.Mesh, 256)));
        const float ext[3] = {2, 2, 2};
        auto target = [&](Vec3 at, dtPolyRef& ref, float* pt) {
            const float c3[3] = {at.x, at.y, at.z};
            query->findNearestPoly(c3, ext, filter, &ref, pt);
        };
        for (int i = 0; i < c.agents; ++i) {
            // Two crowds on a jittered grid, each heading for the other's pit.
            const bool left = i % 2 == 0;
            const int k = i / 2;
            const Vec3 at = board.CellCenter(left ? 4 + k % 3 : 23 + k % 3, 13 + k / 3) +
                            Vec3{0.13f * float(k % 5), 0, 0.07f * float(k % 7)};
            const float pos[3] = {at.x, 0, at.z};
            ASSERT_EQ(crowds.detour->addAgent(pos, &p), i);
            ASSERT_EQ(crowds.step.AddAgent(pos, p), i);
            dtPolyRef ref = 0;
            float pt[3];
            // While the channel grows, some head for the far pit that no path reaches yet.
            target(c.dig && i % 4 == 1 ? board.CellCenter(15, 27) : board.CellCenter(left ? 25 : 5, 15), ref, pt);
            ASSERT_NE(ref, 0u);
            ASSERT_TRUE(crowds.detour->requestMoveTarget(i, ref, pt));
            ASSERT_TRUE(crowds.step.RequestMoveTarget(i, ref, pt));
        }
        bool sentToFarPit = false, tied = false;
        for (int frame = 0; frame < 420; ++frame) {
            if (c.dig && frame >= 60 && frame < 60 + 10 * 12 && frame % 10 == 0) {
                // A column of the channel toward the far pit, under the walking agents.
                board.DigRect(15, 17 + (frame - 60) / 10, 16, 17 + (frame - 60) / 10);
                sources.Sync();
                world.Rebuild(NavRebuildMode::Incremental);
            }
            if (c.dig && frame == 200) {
                // Everyone to the far pit, now joined.
                for (int i = 0; i < c.agents; ++i) {
                    dtPolyRef ref = 0;
                    float pt[3];
                    target(board.CellCenter(15, 27), ref, pt);
                    ASSERT_NE(ref, 0u);
                    crowds.detour->requestMoveTarget(i, ref, pt);
                    crowds.step.RequestMoveTarget(i, ref, pt);
                }
                sentToFarPit = true;
            }
            crowds.detour->update(Step, nullptr);
            crowds.step.Update(Step);
            const std::string diff = firstDifference(*crowds.detour, crowds.step, c.agents, tied);
            ASSERT_EQ(diff, "") << "at frame " << frame;
        }
        // The agents really went somewhere: they are no longer where they started.
        int moved = 0;
        for (int i = 0; i < c.agents; ++i)
            moved += sentToFarPit ? crowds.step.Agent(i)->npos[2] > 20.f
                                  : (crowds.step.Agent(i)->npos[0] > 12.f) == (i % 2 == 0);
        EXPECT_GT(moved, sentToFarPit ? 0 : c.agents / 2);
        dtFreeNavMeshQuery(query);
    }
}

TEST(NavCrowdStepTest, BetweenSamplingsAnAgentKeepsTheVelocityItChoseNoFasterThanItWishes) {
    const float cell = 1.f;
    TestBoard board(32, 4, cell, 0.4f * cell / 0.15625f);
    NavWorld world(NavBuildSettings::ForBoardCell(cell));
    BoardSources sources(world, board);
    board.DigRect(3, 12, 27, 18);
    sources.Sync();
    world.Rebuild();
    const dtCrowdAgentParams p = character(DT_CROWD_OBSTACLE_AVOIDANCE);
    // One agent walks at another standing in its way, a little off its line.
    const Vec3 from = board.CellCenter(5, 15), to = board.CellCenter(25, 15), still = from + Vec3{0.9f, 0, 0};
    const float a[3] = {from.x, 0, from.z}, b[3] = {still.x, 0, still.z + 0.1f}, t[3] = {to.x, 0, to.z};
    dtPolyRef ref = 0;
    float pt[3];
    const float ext[3] = {2, 2, 2};
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    ASSERT_FALSE(dtStatusFailed(query->init(world.Internals().Mesh, 256)));
    dtQueryFilter filter;
    filter.setIncludeFlags(navdetail::WalkableFlag);
    query->findNearestPoly(t, ext, &filter, &ref, pt);
    dtFreeNavMeshQuery(query);
    ASSERT_NE(ref, 0u);

    struct Case {
        const char* name;
        unsigned char flags;
        float speed;  // the wish's top speed in that step
        bool kept;
    };
    const Case cases[] = {
        {"kept", navdetail::CrowdStep::KeepAvoidedVelocity, 4.5f, true},
        {"kept, slowed to a slower wish", navdetail::CrowdStep::KeepAvoidedVelocity, 1.f, true},
        {"not kept: straight for the wish", 0, 4.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        navdetail::CrowdStep copy;  // the same start for each case
        ASSERT_TRUE(copy.Init(8, 0.25f, world.Internals().Mesh));
        copy.EditableFilter(0)->setIncludeFlags(navdetail::WalkableFlag);
        ASSERT_EQ(copy.AddAgent(a, p), 0);
        ASSERT_EQ(copy.AddAgent(b, p), 1);
        ASSERT_TRUE(copy.RequestMoveTarget(0, ref, pt));
        for (int i = 0; i < 6; ++i) copy.Update(Step);
        const float before[3] = {copy.Agent(0)->nvel[0], copy.Agent(0)->nvel[1], copy.Agent(0)->nvel[2]};
        // Sampled: steering around the other, not straight at the wish.
        ASSERT_GT(dtVdist(before, copy.Agent(0)->dvel), 0.05f) << "the other agent should bend the walk";
        dtCrowdAgentParams q = p;
        q.updateFlags = c.flags;
        q.maxSpeed = c.speed;
        copy.SetAgentParams(0, q);
        copy.Update(Step);
        const dtCrowdAgent* ag = copy.Agent(0);
        if (!c.kept) {
            EXPECT_TRUE(dtVequal(ag->nvel, ag->dvel));
            continue;
        }
        const float wish = dtVlen(ag->dvel), was = dtVlen(before);
        EXPECT_NEAR(dtVlen(ag->nvel), std::min(wish, was), 1e-4f);
        // The same direction as the sampled one.
        EXPECT_NEAR(dtVdot(ag->nvel, before) / (dtVlen(ag->nvel) * was), 1.f, 1e-4f);
    }
}

}  // namespace
