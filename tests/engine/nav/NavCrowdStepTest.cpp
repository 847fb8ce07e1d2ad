// The crowd step against DetourCrowd itself: the same agents on the same
// surface, stepped side by side, must move the same, float for float, as long
// as no agent has more others in reach than DetourCrowd's neighbour query
// returns (32). Digging under them between frames checks the replans too; a
// path that ends short checks the timed replan. Where the step departs from
// DetourCrowd on purpose (the kept avoided velocity, the corners over a replaced
// tile at a corridor's end) the cases say what it does instead.

#include "engine/nav/NavCrowdStep.h"
#include "engine/nav/NavTileBuilder.h"
#include "engine/nav/NavWorldImpl.h"
#include "tests/engine/nav/NavTestBoard.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace engine;
using navtest::BoardSources;
using navtest::TestBoard;

namespace {

constexpr float Step = 1.f / 60.f;

// A 32 × 32 board of unit cells and its navigation surface, with a query for
// the polygons of goals on it.
struct Surface {
    Surface() : board(32, 4, 1.f, 0.4f / 0.15625f), world(NavBuildSettings::ForBoardCell(1.f)), sources(world, board) {}
    ~Surface() { dtFreeNavMeshQuery(query); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    /// The surface after digging: only the tiles that changed are built again.
    void Rebuild() {
        sources.Sync();
        world.Rebuild(NavRebuildMode::Incremental);
        if (query) return;
        query = dtAllocNavMeshQuery();
        ok = query && !dtStatusFailed(query->init(Mesh(), 2048));
    }
    dtNavMesh* Mesh() { return world.Internals().Mesh; }
    /// The polygon nearest at (0 without one within two cells) and the point on it.
    dtPolyRef Nearest(Vec3 at, const dtQueryFilter* filter, float* pt) const {
        const float p[3] = {at.x, at.y, at.z}, ext[3] = {2, 2, 2};
        dtPolyRef ref = 0;
        query->findNearestPoly(p, ext, filter, &ref, pt);
        return ref;
    }

    TestBoard board;
    NavWorld world;
    BoardSources sources;
    dtNavMeshQuery* query = nullptr;
    bool ok = false;
};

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
        // A replan found at once leaves the target state as it was: its clock tells.
        if (a->targetReplanTime != b->targetReplanTime) return who + ": replan clock";
        if (a->topologyOptTime != b->topologyOptTime) return who + ": topology clock";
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
        Surface ground;
        TestBoard& board = ground.board;
        board.DigRect(3, 12, 8, 18);
        board.DigRect(22, 12, 27, 18);
        board.DigRect(9, 14, 21, 16);
        board.DigRect(13, 25, 18, 29);  // far from both: reached only through the dig
        ground.Rebuild();
        ASSERT_TRUE(ground.ok);
        Crowds crowds(ground.Mesh(), 0.25f);
        ASSERT_TRUE(crowds.ok);

        const dtCrowdAgentParams p = character(c.flags);
        const dtQueryFilter* filter = crowds.step.EditableFilter(0);
        auto target = [&](Vec3 at, dtPolyRef& ref, float* pt) { ref = ground.Nearest(at, filter, pt); };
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
                ground.Rebuild();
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
    }
}

TEST(NavCrowdStepTest, BetweenSamplingsAnAgentKeepsTheVelocityItChoseNoFasterThanItWishes) {
    Surface ground;
    TestBoard& board = ground.board;
    board.DigRect(3, 12, 27, 18);
    ground.Rebuild();
    ASSERT_TRUE(ground.ok);
    const dtCrowdAgentParams p = character(DT_CROWD_OBSTACLE_AVOIDANCE);
    // One agent walks at another standing in its way, a little off its line.
    const Vec3 from = board.CellCenter(5, 15), to = board.CellCenter(25, 15), still = from + Vec3{0.9f, 0, 0};
    const float a[3] = {from.x, 0, from.z}, b[3] = {still.x, 0, still.z + 0.1f};
    float pt[3];
    dtQueryFilter filter;
    filter.setIncludeFlags(navdetail::WalkableFlag);
    const dtPolyRef ref = ground.Nearest(to, &filter, pt);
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
        ASSERT_TRUE(copy.Init(8, 0.25f, ground.Mesh()));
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


// A path that ends short of its target (the target's pit is not joined to the
// agents') is searched again once a second while its end is near: the step must
// do so in the same frames as DetourCrowd.
TEST(NavCrowdStepTest, SearchesAPathThatEndsShortAgainEachSecondAsDetourCrowdDoes) {
    Surface ground;
    TestBoard& board = ground.board;
    board.DigRect(3, 12, 9, 18);
    board.DigRect(22, 12, 27, 18);
    ground.Rebuild();
    ASSERT_TRUE(ground.ok);
    Crowds crowds(ground.Mesh(), 0.25f);
    ASSERT_TRUE(crowds.ok);
    const unsigned char all = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                              DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    const dtCrowdAgentParams p = character(all);
    float pt[3];
    const dtPolyRef ref = ground.Nearest(board.CellCenter(25, 15), crowds.step.EditableFilter(0), pt);
    ASSERT_NE(ref, 0u);
    constexpr int Agents = 6;
    for (int i = 0; i < Agents; ++i) {
        const Vec3 at = board.CellCenter(4 + i % 3, 13 + 2 * (i / 3));
        const float pos[3] = {at.x, 0, at.z};
        ASSERT_EQ(crowds.detour->addAgent(pos, &p), i);
        ASSERT_EQ(crowds.step.AddAgent(pos, p), i);
        ASSERT_TRUE(crowds.detour->requestMoveTarget(i, ref, pt));
        ASSERT_TRUE(crowds.step.RequestMoveTarget(i, ref, pt));
    }
    bool tied = false;
    int replans = 0;  // searches the step started again on a path that was whole
    float clock[Agents] = {};
    for (int frame = 0; frame < 6 * 60; ++frame) {
        crowds.detour->update(Step, nullptr);
        crowds.step.Update(Step);
        const std::string diff = firstDifference(*crowds.detour, crowds.step, Agents, tied);
        ASSERT_EQ(diff, "") << "at frame " << frame;
        for (int i = 0; i < Agents; ++i) {
            // A search on a whole path restarts its clock, mostly within the same update.
            const dtCrowdAgent* ag = crowds.step.Agent(i);
            replans += ag->targetReplanTime < clock[i];
            clock[i] = ag->targetReplanTime;
        }
    }
    // The timed replan really ran, about once a second for each agent.
    EXPECT_GE(replans, Agents * 4);
    for (int i = 0; i < Agents; ++i) {
        EXPECT_TRUE(crowds.step.Agent(i)->partial);
        EXPECT_GT(crowds.step.Agent(i)->npos[0], 8.f) << "agent " << i << " went to the end of its pit";
    }
}

// A long corridor through a winding channel, and a notch dug beside it while an
// agent walks: beside a part of the way still ahead beyond the lookahead, or
// beside the target at its end. Over a replaced polygon on the way DetourCrowd
// steers to the last polygon still there, and the step does the same. Over one at
// the end DetourCrowd gets no corners at all and its agent stands; the step steers
// the same way as over one on the way, without slowing for that corner, and its
// agent walks on to the target once the search has mended the corridor.
TEST(NavCrowdStepTest, SteersOverReplacedTilesOnTheWayAndAtTheCorridorsEnd) {
    struct Case {
        const char* name;
        int notchX, notchY;  // the cell dug beside the channel
        bool atEnd;
    };
    const Case cases[] = {
        {"a tile on the way replaced", 15, 18, false},
        {"the target's tile replaced", 29, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface ground;
        TestBoard& board = ground.board;
        // Rows two cells wide joined at alternate ends: from (2, 4) to (29, 28).
        for (int row = 0; row < 5; ++row) {
            const int y = 4 + 6 * row;
            board.DigRect(2, y, 29, y + 1);
            if (row < 4) {
                const int x = row % 2 == 0 ? 28 : 2;
                board.DigRect(x, y, x + 1, y + 7);
            }
        }
        ground.Rebuild();
        ASSERT_TRUE(ground.ok);
        const dtNavMesh* mesh = ground.Mesh();
        Crowds crowds(ground.Mesh(), 0.25f);
        ASSERT_TRUE(crowds.ok);
        // Without topology tidy-ups, which would change the corridor in the frame its corners are compared.
        const unsigned char flags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS;
        dtCrowdAgentParams p = character(flags);
        const dtQueryFilter* filter = crowds.step.EditableFilter(0);
        const Vec3 goal = board.CellCenter(29, 29);
        float pt[3];
        dtPolyRef ref = ground.Nearest(goal, filter, pt);
        ASSERT_NE(ref, 0u);
        const Vec3 start = board.CellCenter(3, 4);
        const float s[3] = {start.x, 0, start.z};
        ASSERT_EQ(crowds.detour->addAgent(s, &p), 0);
        ASSERT_EQ(crowds.step.AddAgent(s, p), 0);
        ASSERT_TRUE(crowds.detour->requestMoveTarget(0, ref, pt));
        ASSERT_TRUE(crowds.step.RequestMoveTarget(0, ref, pt));
        bool tied = false;
        for (int frame = 0; frame < 60; ++frame) {
            crowds.detour->update(Step, nullptr);
            crowds.step.Update(Step);
            ASSERT_EQ(firstDifference(*crowds.detour, crowds.step, 1, tied), "") << "at frame " << frame;
        }
        ASSERT_EQ(crowds.step.Agent(0)->targetState, DT_CROWDAGENT_TARGET_VALID);
        ASSERT_EQ(crowds.step.Agent(0)->corridor.getLastPoly(), ref) << "the whole way was found";

        board.Dig(c.notchX, c.notchY);
        ground.Rebuild();
        const dtCrowdAgent* ag = crowds.step.Agent(0);
        const dtPolyRef* path = ag->corridor.getPath();
        const int npath = ag->corridor.getPathCount();
        int valid = 0;
        while (valid < npath && mesh->isValidPolyRef(path[valid])) ++valid;
        ASSERT_GT(valid, navdetail::CrowdStep::CheckLookahead) << "the replaced part should lie beyond the lookahead";
        ASSERT_LT(valid, npath) << "the notch should replace polygons of the corridor";
        ASSERT_EQ(mesh->isValidPolyRef(path[npath - 1]), !c.atEnd);
        if (c.atEnd) {
            // The target's polygon went too: point both at the one now there, as the crowd does.
            ref = ground.Nearest(goal, filter, pt);
            ASSERT_NE(ref, 0u);
            for (dtCrowdAgent* a : {crowds.detour->getEditableAgent(0), crowds.step.EditableAgent(0)}) {
                a->targetRef = ref;
                dtVcopy(a->targetPos, pt);
            }
        }
        // Where a straight path along the part still there ends: the corner to steer for.
        float cutCorners[DT_CROWDAGENT_MAX_CORNERS * 3];
        unsigned char cutFlags[DT_CROWDAGENT_MAX_CORNERS];
        dtPolyRef cutPolys[DT_CROWDAGENT_MAX_CORNERS];
        int ncut = 0;
        float from[3];
        dtVcopy(from, ag->corridor.getPos());
        ground.query->findStraightPath(ag->corridor.getPos(), ag->corridor.getTarget(), path, valid, cutCorners, cutFlags,
                                cutPolys, &ncut, DT_CROWDAGENT_MAX_CORNERS);
        ASSERT_GT(ncut, 0);

        crowds.detour->update(Step, nullptr);
        crowds.step.Update(Step);
        const dtCrowdAgent* lib = crowds.detour->getAgent(0);
        ASSERT_GT(ag->ncorners, 0);
        if (!c.atEnd) {
            // DetourCrowd has this branch: the two must agree all the way to the target.
            for (int frame = 0; frame < 40 * 60; ++frame) {
                ASSERT_EQ(firstDifference(*crowds.detour, crowds.step, 1, tied), "") << "at frame " << frame;
                crowds.detour->update(Step, nullptr);
                crowds.step.Update(Step);
            }
        } else {
            EXPECT_EQ(lib->ncorners, 0) << "DetourCrowd gives no corners over a corridor that ends on a replaced tile";
            EXPECT_EQ(ag->targetState, DT_CROWDAGENT_TARGET_VALID) << "no search yet: the replaced part is far ahead";
            // The step's corners are those of the straight path over the part still there,
            // up to the point of its last polygon nearest the target, which is no end.
            // The straight path starts with the agent's own place, which the corridor drops.
            int first = 0;
            while (first < ncut && dtVdist2DSqr(&cutCorners[first * 3], from) <= dtSqr(0.01f)) ++first;
            ASSERT_EQ(ag->ncorners, std::min(ncut - first, DT_CROWDAGENT_MAX_CORNERS));
            for (int k = 0; k < ag->ncorners; ++k) {
                SCOPED_TRACE("corner " + std::to_string(k));
                EXPECT_TRUE(dtVequal(&ag->cornerVerts[k * 3], &cutCorners[(first + k) * 3]));
                EXPECT_EQ(ag->cornerFlags[k], cutFlags[first + k] & ~DT_STRAIGHTPATH_END);
            }
            // Walking on: DetourCrowd's agent stands, the step's gets there at full speed
            // until the end comes near.
            int slowed = 0, cutAhead = 0;
            bool replanned = false;
            float libStart[3];
            dtVcopy(libStart, lib->npos);
            for (int frame = 0; frame < 40 * 60 && dtVdist2D(ag->npos, pt) > p.radius; ++frame) {
                crowds.detour->update(Step, nullptr);
                crowds.step.Update(Step);
                if (ag->ncorners == 0) continue;
                const dtPolyRef last = ag->corridor.getLastPoly();
                replanned = replanned || mesh->isValidPolyRef(last);
                if (!mesh->isValidPolyRef(last)) {
                    // Still over the replaced end: the cut point, once among the corners, is no end.
                    const int n = ag->ncorners;
                    EXPECT_FALSE(ag->cornerFlags[n - 1] & DT_STRAIGHTPATH_END) << "at frame " << frame;
                    cutAhead += !(ag->cornerFlags[n - 1] & DT_STRAIGHTPATH_END) && n < DT_CROWDAGENT_MAX_CORNERS;
                }
                // Away from the target and with corners ahead the agent wants its top speed.
                const bool endNear = dtVdist2D(ag->npos, pt) < 4 * p.radius;
                if (!endNear && dtVlen(ag->dvel) < 0.99f * p.maxSpeed) ++slowed;
            }
            EXPECT_LE(dtVdist2D(ag->npos, pt), p.radius) << "the step's agent should reach the target";
            EXPECT_TRUE(replanned) << "the corridor should have been searched again near its end";
            EXPECT_EQ(slowed, 0) << "frames the agent slowed down before reaching the end";
            EXPECT_GT(cutAhead, 0) << "the cut point should have come among the corners before the search";
            EXPECT_LT(dtVdist2D(lib->npos, libStart), 0.5f) << "DetourCrowd's agent stands where the notch caught it";
        }
    }
}

// Packed closer than DetourCrowd's neighbour query can see (it stops at the first
// 32 agents its grid yields): the step still finds each agent's six nearest.
TEST(NavCrowdStepTest, InADenseCrowdEachAgentsNeighboursAreItsNearestSix) {
    Surface ground;
    ground.board.DigRect(3, 3, 28, 28);
    ground.Rebuild();
    Crowds crowds(ground.Mesh(), 0.25f);
    ASSERT_TRUE(crowds.ok);
    const dtCrowdAgentParams p = character(DT_CROWD_SEPARATION);
    constexpr int Side = 8;  // 64 agents, every one within the others' range of 1
    for (int i = 0; i < Side * Side; ++i) {
        const float pos[3] = {15.f + 0.11f * float(i % Side) + 0.013f * float(i / Side), 0,
                              15.f + 0.11f * float(i / Side) + 0.007f * float(i % Side)};
        ASSERT_EQ(crowds.detour->addAgent(pos, &p), i);
        ASSERT_EQ(crowds.step.AddAgent(pos, p), i);
    }
    // Neighbours are found where the agents stood before the update pushed them apart.
    std::vector<std::array<float, 3>> at(Side * Side);
    for (int i = 0; i < Side * Side; ++i) dtVcopy(at[size_t(i)].data(), crowds.step.Agent(i)->npos);
    crowds.detour->update(Step, nullptr);
    crowds.step.Update(Step);
    int detourMissed = 0;
    for (int i = 0; i < Side * Side; ++i) {
        SCOPED_TRACE("agent " + std::to_string(i));
        const dtCrowdAgent* ag = crowds.step.Agent(i);
        std::vector<float> all;
        for (int j = 0; j < Side * Side; ++j)
            if (j != i) all.push_back(dtVdist2DSqr(at[size_t(i)].data(), at[size_t(j)].data()));
        std::sort(all.begin(), all.end());
        ASSERT_EQ(ag->nneis, DT_CROWDAGENT_MAX_NEIGHBOURS);
        for (int k = 0; k < ag->nneis; ++k) {
            EXPECT_EQ(ag->neis[k].dist, all[size_t(k)]);
            // Agents at the same distance may come in either order.
            EXPECT_EQ(dtVdist2DSqr(at[size_t(i)].data(), at[size_t(ag->neis[k].idx)].data()), ag->neis[k].dist);
        }
        const dtCrowdAgent* lib = crowds.detour->getAgent(i);
        detourMissed += lib->neis[lib->nneis - 1].dist > all[size_t(DT_CROWDAGENT_MAX_NEIGHBOURS - 1)];
    }
    // Why the step departs there: DetourCrowd's agents miss some of their nearest.
    EXPECT_GT(detourMissed, 0);
}

}  // namespace
