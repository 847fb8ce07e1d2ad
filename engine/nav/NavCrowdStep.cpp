#include "engine/nav/NavCrowdStep.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace engine::navdetail {

namespace {

constexpr int PathQueueNodes = 4096;
constexpr int QueryNodes = 512;  // the crowd's own searches are local
// Shared capacity of the corridors, the queue's results and pathResult. A joined path that would
// be longer loses its far end in updateMoveRequests.
constexpr int MaxPath = 256;
// A budget for the whole queue, not per agent, so a long search is spread over several updates.
constexpr int PathQueueItersPerUpdate = 100;
// Agents that find no place in this list stay in the waiting state and are ranked again at the
// next update.
constexpr int PathQueueAgentsPerUpdate = 8;
constexpr float TargetReplanDelay = 1.f;  // seconds before a path that ends short is searched again
constexpr float TopologyPeriod = 0.5f;     // seconds between an agent's corridor tidy-ups (one agent a frame)
constexpr float CollisionResolveFactor = 0.7f;
constexpr int CollisionIterations = 4;
// The neighbour grid's table grows to this many cells per agent before its cells widen.
constexpr int MaxCellsPerAgent = 32;

// Brings vel toward the planned nvel, then moves npos by it. With an acceleration of 8 and a dt of
// 0.1 the change is capped at 0.8, so a wanted change of 2 is scaled by 0.4.
void integrate(dtCrowdAgent& ag, float dt) {
    // Velocity changes by at most the acceleration.
    const float maxDelta = ag.params.maxAcceleration * dt;
    float dv[3];
    dtVsub(dv, ag.nvel, ag.vel);
    const float ds = dtVlen(dv);
    if (ds > maxDelta) dtVscale(dv, dv, maxDelta / ds);
    dtVadd(ag.vel, ag.vel, dv);
    // A crawl this slow is set to a full stop, so a resting agent does not creep.
    if (dtVlen(ag.vel) > 0.0001f)
        dtVmad(ag.npos, ag.npos, ag.vel, dt);
    else
        dtVset(ag.vel, 0, 0, 0);
}

// Distance to the end of the path, capped at range. Only a last corner flagged as the end counts;
// otherwise the path goes on beyond the known corners and the full range is returned, which means
// no slowing down in Update.
float distanceToGoal(const dtCrowdAgent& ag, float range) {
    if (!ag.ncorners) return range;
    if (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)
        return std::min(dtVdist2D(ag.npos, &ag.cornerVerts[(ag.ncorners - 1) * 3]), range);
    return range;
}

// Toward the first corner, bent ahead toward the second so turns start early.
void smoothSteerDirection(const dtCrowdAgent& ag, float* dir) {
    if (!ag.ncorners) {
        dtVset(dir, 0, 0, 0);
        return;
    }
    const float* p0 = &ag.cornerVerts[0];
    // With a single corner both points are the same. The blend below then gives half of dir0,
    // which normalizes to the straight direction.
    const float* p1 = &ag.cornerVerts[std::min(1, ag.ncorners - 1) * 3];
    float dir0[3], dir1[3];
    dtVsub(dir0, p0, ag.npos);
    dtVsub(dir1, p1, ag.npos);
    dir0[1] = 0;
    dir1[1] = 0;
    const float len0 = dtVlen(dir0);
    const float len1 = dtVlen(dir1);
    if (len1 > 0.001f) dtVscale(dir1, dir1, 1.f / len1);
    // Takes half the first leg's length, along the direction to the second corner, off the first
    // leg. With corners at (4, 0) and (4, 3) from the agent, the unit direction to the second is
    // (0.8, 0.6) and the result (2.4, -1.2): the heading leans away from the second corner and the
    // turn is taken wide.
    dir[0] = dir0[0] - dir1[0] * len0 * 0.5f;
    dir[1] = 0;
    dir[2] = dir0[2] - dir1[2] * len0 * 0.5f;
    dtVnormalize(dir);
}

void straightSteerDirection(const dtCrowdAgent& ag, float* dir) {
    if (!ag.ncorners) {
        dtVset(dir, 0, 0, 0);
        return;
    }
    dtVsub(dir, &ag.cornerVerts[0], ag.npos);
    dir[1] = 0;
    dtVnormalize(dir);
}

// Agents waiting longest for a search go first.
int addByTime(dtCrowdAgent* ag, float time, float (*timeOf)(const dtCrowdAgent*), dtCrowdAgent** list, int n,
              int maxN) {
    // Insertion into a list sorted by falling time. The times are read back from the agents
    // themselves, so an agent's time must not change while it is in the list.
    int slot;
    if (!n) {
        slot = 0;
    } else if (time <= timeOf(list[n - 1])) {
        if (n >= maxN) return n;
        slot = n;
    } else {
        int i = 0;
        while (i < n && time < timeOf(list[i])) ++i;
        // In a list of one, a longer wait gives i = 0 and k = 0: nothing moves and the single
        // entry is replaced. That is how optimizeTopology ends up with the agent that waited
        // longest.
        const int k = std::min(n - i, maxN - (i + 1));
        if (k > 0) std::memmove(&list[i + 1], &list[i], sizeof(dtCrowdAgent*) * size_t(k));
        slot = i;
    }
    list[slot] = ag;
    return std::min(n + 1, maxN);
}

float replanTime(const dtCrowdAgent* ag) { return ag->targetReplanTime; }
float topologyTime(const dtCrowdAgent* ag) { return ag->topologyOptTime; }

// A failed target still counts: the agent keeps walking along whatever corridor it has.
bool following(const dtCrowdAgent& ag) {
    return ag.targetState != DT_CROWDAGENT_TARGET_NONE && ag.targetState != DT_CROWDAGENT_TARGET_VELOCITY;
}

}  // namespace

// Both objects come from Detour's own allocators and must go back through the matching free
// functions, not delete.
CrowdStep::~CrowdStep() {
    dtFreeObstacleAvoidanceQuery(obstacles);
    dtFreeNavMeshQuery(query);
}

// Sets up every buffer whose size depends on the agent count. It returns false at the first part
// that cannot be set up, leaving later parts untouched, so the object must not be stepped after a
// failure.
bool CrowdStep::Init(int max, float maxAgentRadius, dtNavMesh* mesh) {
    // The upper limit also keeps the grid's size bound in findNeighbours small: 65535 agents give
    // at most 2,097,376 cells, well within an int.
    if (!mesh || max <= 0 || max > 0xffff) return false;
    maxAgents = max;
    // Wider than a body: also how far an agent that lost its polygon looks for one.
    dtVset(placementHalfExtents, maxAgentRadius * 2.f, maxAgentRadius * 1.5f, maxAgentRadius * 2.f);
    obstacles = dtAllocObstacleAvoidanceQuery();
    // Room for as many circles as an agent can have neighbours and for eight wall segments. Update
    // empties and refills this one query for each agent.
    if (!obstacles || !obstacles->init(DT_CROWDAGENT_MAX_NEIGHBOURS, 8)) return false;
    // All presets start out equal. An agent's obstacleAvoidanceType is an index into this array,
    // so it has to stay within it.
    for (dtObstacleAvoidanceParams& p : avoidance) {
        p.velBias = 0.4f;
        p.weightDesVel = 2.f;
        p.weightCurVel = 0.75f;
        p.weightSide = 0.75f;
        p.weightToi = 2.5f;
        p.horizTime = 2.5f;
        p.gridSize = 33;
        p.adaptiveDivs = 7;
        p.adaptiveRings = 2;
        p.adaptiveDepth = 5;
    }
    pathResult.resize(MaxPath);
    if (!pathQueue.init(MaxPath, PathQueueNodes, mesh)) return false;
    // The array keeps its size and place: the active list holds pointers into it, neighbour
    // entries hold indices, and the number returned by AddAgent is a position in it.
    agents.reset(new (std::nothrow) dtCrowdAgent[size_t(max)]);
    if (!agents) return false;
    for (int i = 0; i < max; ++i) {
        agents[i].active = false;
        if (!agents[i].corridor.init(MaxPath)) return false;
    }
    active.reserve(size_t(max));
    grid.CellOfAgent.resize(size_t(max));
    grid.Filed.resize(size_t(max));
    // The widening loop in findNeighbours allows at most 32 cells per agent plus 256, and the
    // table needs one closing entry more, so the per-step assign does not have to allocate.
    grid.Start.reserve(size_t(max) * MaxCellsPerAgent + 258);
    grid.InRange.resize(size_t(max));
    query = dtAllocNavMeshQuery();
    return query && !dtStatusFailed(query->init(mesh, QueryNodes));
}

// Takes the first free slot and returns its index, or -1 when all are in use. Every field the
// stages rely on is set again here, because the slot may still hold the state of a removed agent.
int CrowdStep::AddAgent(const float* pos, const dtCrowdAgentParams& params) {
    int idx = -1;
    for (int i = 0; i < maxAgents; ++i)
        if (!agents[i].active) {
            idx = i;
            break;
        }
    if (idx < 0) return -1;
    dtCrowdAgent& ag = agents[idx];
    ag.params = params;
    float nearest[3];
    dtPolyRef ref = 0;
    dtVcopy(nearest, pos);
    if (dtStatusFailed(query->findNearestPoly(pos, placementHalfExtents, filterOf(ag), &ref, nearest))) {
        dtVcopy(nearest, pos);
        ref = 0;
    }
    ag.corridor.reset(ref, nearest);
    ag.boundary.reset();
    ag.partial = false;
    ag.topologyOptTime = 0;
    ag.targetReplanTime = 0;
    ag.nneis = 0;
    ag.ncorners = 0;
    dtVset(ag.dvel, 0, 0, 0);
    dtVset(ag.nvel, 0, 0, 0);
    dtVset(ag.vel, 0, 0, 0);
    dtVset(ag.disp, 0, 0, 0);
    dtVcopy(ag.npos, nearest);
    ag.desiredSpeed = 0;
    // The state follows ref, not the search status, since a search can succeed without finding a
    // polygon. Such an agent keeps its slot, but the moving stages of Update skip it.
    ag.state = ref ? DT_CROWDAGENT_STATE_WALKING : DT_CROWDAGENT_STATE_INVALID;
    ag.targetState = DT_CROWDAGENT_TARGET_NONE;
    ag.targetRef = 0;
    ag.targetPathqRef = DT_PATHQ_INVALID;
    ag.targetReplan = false;
    ag.active = true;
    return idx;
}

// Only the flag is cleared. The next AddAgent may hand out the same index, so a caller must not
// keep using an old one.
void CrowdStep::RemoveAgent(int i) {
    if (i >= 0 && i < maxAgents) agents[i].active = false;
}

void CrowdStep::SetAgentParams(int i, const dtCrowdAgentParams& params) {
    if (i >= 0 && i < maxAgents) agents[i].params = params;
}

// Only records the wish; the search starts in the next Update. A ref that is no longer valid by
// then is replaced by the polygon nearest to pos in checkPathValidity, while a zero ref is refused
// here.
bool CrowdStep::RequestMoveTarget(int i, dtPolyRef ref, const float* pos) {
    if (i < 0 || i >= maxAgents || !ref) return false;
    dtCrowdAgent& ag = agents[i];
    ag.targetRef = ref;
    dtVcopy(ag.targetPos, pos);
    // Lets go of an earlier search. Should it still be in the queue, its result is never
    // collected, so it cannot overwrite the new target.
    ag.targetPathqRef = DT_PATHQ_INVALID;
    ag.targetReplan = false;
    ag.targetState = DT_CROWDAGENT_TARGET_REQUESTING;
    return true;
}

void CrowdStep::ResetMoveTarget(int i) {
    if (i < 0 || i >= maxAgents) return;
    dtCrowdAgent& ag = agents[i];
    ag.targetRef = 0;
    dtVset(ag.targetPos, 0, 0, 0);
    // Steering skips agents without a target and leaves their dvel alone, so the old wish must be
    // cleared here or the agent would walk on.
    dtVset(ag.dvel, 0, 0, 0);
    ag.targetPathqRef = DT_PATHQ_INVALID;
    ag.targetReplan = false;
    ag.targetState = DT_CROWDAGENT_TARGET_NONE;
}

// Finds agents, targets and corridors whose polygons are gone and puts the agents back into the
// requesting state. updateMoveRequests, which runs next, serves them in the same step.
void CrowdStep::checkPathValidity(float dt) {
    for (dtCrowdAgent* a : active) {
        dtCrowdAgent& ag = *a;
        if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
        // Ages for every walking agent. It ranks the waiting agents for the queue and times the
        // retry of paths that end short.
        ag.targetReplanTime += dt;
        bool replan = false;

        // The polygon under the agent went with a replaced tile: find the one now there.
        float agentPos[3];
        dtPolyRef agentRef = ag.corridor.getFirstPoly();
        dtVcopy(agentPos, ag.npos);
        if (!query->isValidPolyRef(agentRef, filterOf(ag))) {
            float nearest[3];
            dtVcopy(nearest, agentPos);
            agentRef = 0;
            query->findNearestPoly(ag.npos, placementHalfExtents, filterOf(ag), &agentRef, nearest);
            dtVcopy(agentPos, nearest);
            if (!agentRef) {
                // No polygon within reach: the corridor is emptied and the agent is out of the
                // walking stages from here on.
                ag.corridor.reset(0, agentPos);
                ag.partial = false;
                ag.boundary.reset();
                ag.state = DT_CROWDAGENT_STATE_INVALID;
                continue;
            }
            // Only the start is fixed: the rest of the path helps the replan.
            ag.corridor.fixPathStart(agentRef, agentPos);
            ag.boundary.reset();
            dtVcopy(ag.npos, agentPos);
            replan = true;
        }
        if (!following(ag)) continue;

        // A failed target is not looked up again here, but it is not given up for good: if the
        // agent's own polygon or the corridor ahead turns out invalid, the replan below requests
        // it anew.
        if (ag.targetState != DT_CROWDAGENT_TARGET_FAILED) {
            if (!query->isValidPolyRef(ag.targetRef, filterOf(ag))) {
                float nearest[3];
                dtVcopy(nearest, ag.targetPos);
                ag.targetRef = 0;
                query->findNearestPoly(ag.targetPos, placementHalfExtents, filterOf(ag), &ag.targetRef, nearest);
                dtVcopy(ag.targetPos, nearest);
                replan = true;
            }
            if (!ag.targetRef) {
                // The target has no polygon any more. The corridor shrinks to the agent's own
                // polygon, and state NONE also keeps the replan flag from having any effect below.
                ag.corridor.reset(agentRef, agentPos);
                ag.partial = false;
                ag.targetState = DT_CROWDAGENT_TARGET_NONE;
            }
        }
        // Only the next CheckLookahead polygons are tested. Damage farther along is noticed when
        // the agent gets closer.
        if (!ag.corridor.isValid(CheckLookahead, query, filterOf(ag))) replan = true;
        // Near the end of a path that stops short of the target: look again now and then.
        if (ag.targetState == DT_CROWDAGENT_TARGET_VALID && ag.targetReplanTime > TargetReplanDelay &&
            ag.corridor.getPathCount() < CheckLookahead && ag.corridor.getLastPoly() != ag.targetRef)
            replan = true;
        if (replan && ag.targetState != DT_CROWDAGENT_TARGET_NONE) {
            // Searched again toward the same target; the corridor so far seeds the search.
            ag.targetPathqRef = DT_PATHQ_INVALID;
            // Makes updateMoveRequests finish its quick search against the old corridor instead of
            // from scratch.
            ag.targetReplan = true;
            ag.targetState = ag.targetRef ? DT_CROWDAGENT_TARGET_REQUESTING : DT_CROWDAGENT_TARGET_FAILED;
        }
    }
}

// Works in three passes. Requesting agents get a short search at once, and if it reaches the
// target they are done. The others wait for the queue, where up to eight per update are handed in.
// After the queue has run, finished results are joined to the corridors. An agent can go through
// all three passes in one call.
void CrowdStep::updateMoveRequests() {
    dtCrowdAgent* queue[PathQueueAgentsPerUpdate];
    int nqueue = 0;
    for (dtCrowdAgent* a : active) {
        dtCrowdAgent& ag = *a;
        if (ag.state == DT_CROWDAGENT_STATE_INVALID || !following(ag)) continue;
        if (ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING) {
            const dtPolyRef* path = ag.corridor.getPath();
            const int npath = ag.corridor.getPathCount();
            constexpr int MaxQuick = 32;
            float reqPos[3];
            dtPolyRef reqPath[MaxQuick];
            int reqPathCount = 0;
            // A short search first; most new targets are near, and a replan can keep its old path's tail.
            query->initSlicedFindPath(path[0], ag.targetRef, ag.npos, ag.targetPos, filterOf(ag));
            // At most twenty steps, and at most 32 polygons in the result, so many new requests in
            // one frame stay affordable.
            query->updateSlicedFindPath(20, nullptr);
            dtStatus status = ag.targetReplan
                                  ? query->finalizeSlicedFindPathPartial(path, npath, reqPath, &reqPathCount, MaxQuick)
                                  : query->finalizeSlicedFindPath(reqPath, &reqPathCount, MaxQuick);
            if (!dtStatusFailed(status) && reqPathCount > 0) {
                if (reqPath[reqPathCount - 1] != ag.targetRef) {
                    // Short of the target: aim at the nearest point of the last polygon reached.
                    if (dtStatusFailed(query->closestPointOnPoly(reqPath[reqPathCount - 1], ag.targetPos, reqPos, nullptr)))
                        reqPathCount = 0;
                } else {
                    dtVcopy(reqPos, ag.targetPos);
                }
            } else {
                reqPathCount = 0;
            }
            if (!reqPathCount) {
                // The quick search gave nothing usable. The corridor becomes the polygon under the
                // agent, with the agent's own position as its end, so it stays put while the queue
                // searches.
                dtVcopy(reqPos, ag.npos);
                reqPath[0] = path[0];
                reqPathCount = 1;
            }
            // The agent sets off along this piece at once. Its last polygon is also where the
            // queued search will start.
            ag.corridor.setCorridor(reqPos, reqPath, reqPathCount);
            ag.boundary.reset();
            ag.partial = false;
            if (reqPath[reqPathCount - 1] == ag.targetRef) {
                ag.targetState = DT_CROWDAGENT_TARGET_VALID;
                ag.targetReplanTime = 0;
            } else {
                // Farther, or maybe unreachable: a full search in the queue.
                ag.targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE;
            }
        }
        if (ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE)
            nqueue = addByTime(&ag, ag.targetReplanTime, replanTime, queue, nqueue, PathQueueAgentsPerUpdate);
    }
    for (int i = 0; i < nqueue; ++i) {
        dtCrowdAgent& ag = *queue[i];
        // Searches from the end of the corridor, not from the agent, because the agent already has
        // a way to that point.
        ag.targetPathqRef = pathQueue.request(ag.corridor.getLastPoly(), ag.targetRef, ag.corridor.getTarget(),
                                              ag.targetPos, filterOf(ag));
        // A full queue returns the invalid ref. The state then stays as it is and the agent tries
        // again at the next update.
        if (ag.targetPathqRef != DT_PATHQ_INVALID) ag.targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
    }
    pathQueue.update(PathQueueItersPerUpdate);

    for (dtCrowdAgent* a : active) {
        dtCrowdAgent& ag = *a;
        if (ag.targetState != DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) continue;
        dtStatus status = pathQueue.getRequestStatus(ag.targetPathqRef);
        if (dtStatusFailed(status)) {
            ag.targetPathqRef = DT_PATHQ_INVALID;
            // A failed search begins again with a quick one at the next update, as long as there
            // is a target polygon.
            ag.targetState = ag.targetRef ? DT_CROWDAGENT_TARGET_REQUESTING : DT_CROWDAGENT_TARGET_FAILED;
            ag.targetReplanTime = 0;
            continue;
        }
        if (!dtStatusSucceed(status)) continue;
        const dtPolyRef* path = ag.corridor.getPath();
        const int npath = ag.corridor.getPathCount();
        float targetPos[3];
        dtVcopy(targetPos, ag.targetPos);
        dtPolyRef* res = pathResult.data();
        const int maxRes = int(pathResult.size());
        int nres = 0;
        status = pathQueue.getPathResult(ag.targetPathqRef, res, &nres, maxRes);
        bool valid = !dtStatusFailed(status) && nres > 0;
        ag.partial = dtStatusDetail(status, DT_PARTIAL_RESULT);
        // The search started where the corridor ended when it was asked for; the
        // agent walked on meanwhile, so the corridor so far goes in front.
        if (valid && path[npath - 1] != res[0]) valid = false;
        if (valid) {
            if (npath > 1) {
                // Cuts the far end so the joined path fits. With npath = 10 and nres = 250 the sum
                // would be 259, so nres becomes 247. The path then usually stops short of the
                // target, which is dealt with below.
                if ((npath - 1) + nres > maxRes) nres = maxRes - (npath - 1);
                // Joins both parts in the one buffer; the result must move back before the
                // corridor is copied in front of it. A corridor A B C and a result C D E become A
                // B C D E: the last corridor polygon is left out of the copy, so the shared C
                // appears once.
                std::memmove(res + npath - 1, res, sizeof(dtPolyRef) * size_t(nres));
                std::memcpy(res, path, sizeof(dtPolyRef) * size_t(npath - 1));
                nres += npath - 1;
                // Drop there-and-back steps where the two parts meet.
                for (int j = 0; j < nres; ++j) {
                    if (j - 1 >= 0 && j + 1 < nres && res[j - 1] == res[j + 1]) {
                        // A B C joined with C B D gives A B C B D. At j = 2 both sides are B, so
                        // the tail B D moves to index 1 and leaves A B D. Stepping j back by two
                        // tests the new meeting point as well, since removing one detour can bring
                        // another together.
                        std::memmove(res + (j - 1), res + (j + 1), sizeof(dtPolyRef) * size_t(nres - (j + 1)));
                        nres -= 2;
                        j -= 2;
                    }
                }
            }
            // The path ends before the target polygon, so the corridor must aim at a point on its
            // own last polygon.
            if (res[nres - 1] != ag.targetRef) {
                float nearest[3];
                if (dtStatusSucceed(query->closestPointOnPoly(res[nres - 1], targetPos, nearest, nullptr)))
                    dtVcopy(targetPos, nearest);
                else
                    valid = false;
            }
        }
        if (valid) {
            ag.corridor.setCorridor(targetPos, res, nres);
            ag.boundary.reset();
            ag.targetState = DT_CROWDAGENT_TARGET_VALID;
        } else {
            // The corridor is not touched, so the agent walks to the end of the piece it already
            // had.
            ag.targetState = DT_CROWDAGENT_TARGET_FAILED;
        }
        ag.targetReplanTime = 0;
    }
}

void CrowdStep::optimizeTopology(float dt) {
    dtCrowdAgent* queue[1];
    int nqueue = 0;
    for (dtCrowdAgent* a : active) {
        dtCrowdAgent& ag = *a;
        if (ag.state != DT_CROWDAGENT_STATE_WALKING || !following(ag)) continue;
        if (!(ag.params.updateFlags & DT_CROWD_OPTIMIZE_TOPO)) continue;
        // Agents passed over keep ageing, so they move ahead of those served recently.
        ag.topologyOptTime += dt;
        if (ag.topologyOptTime >= TopologyPeriod) nqueue = addByTime(&ag, ag.topologyOptTime, topologyTime, queue, nqueue, 1);
    }
    for (int i = 0; i < nqueue; ++i) {
        queue[i]->corridor.optimizePathTopology(query, filterOf(*queue[i]));
        queue[i]->topologyOptTime = 0;
    }
}

void CrowdStep::findNeighbours() {
    // Cells half as wide as the widest query: a query reaches five cells a side,
    // about 1.6 times its square rather than the 2.25 times of cells as wide as it.
    float range = 0;
    float minx = INFINITY, minz = INFINITY, maxx = -INFINITY, maxz = -INFINITY;
    for (const dtCrowdAgent* ag : active) {
        range = std::max(range, ag->params.collisionQueryRange);
        minx = std::min(minx, ag->npos[0]), maxx = std::max(maxx, ag->npos[0]);
        minz = std::min(minz, ag->npos[2]), maxz = std::max(maxz, ag->npos[2]);
    }
    const int n = int(active.size());
    grid.Cols = grid.Rows = 0;
    if (n == 0 || !(range > 0) || !std::isfinite(maxx - minx) || !std::isfinite(maxz - minz)) {
        for (dtCrowdAgent* ag : active) ag->nneis = 0;
        return;
    }
    // Agents spread far apart: coarser cells keep the table small.
    float cell = range * 0.5f;
    while ((double((maxx - minx) / cell) + 1) * (double((maxz - minz) / cell) + 1) > double(MaxCellsPerAgent * n + 256))
        cell *= 2;
    grid.Cell = cell;
    grid.MinX = minx;
    grid.MinZ = minz;
    grid.Cols = int((maxx - minx) / cell) + 1;
    grid.Rows = int((maxz - minz) / cell) + 1;
    const int cells = grid.Cols * grid.Rows;
    grid.Start.assign(size_t(cells) + 1, 0);
    auto cellX = [&](float x) { return std::clamp(int((x - grid.MinX) / grid.Cell), 0, grid.Cols - 1); };
    auto cellZ = [&](float z) { return std::clamp(int((z - grid.MinZ) / grid.Cell), 0, grid.Rows - 1); };
    for (int i = 0; i < n; ++i) {
        const int c = cellZ(active[size_t(i)]->npos[2]) * grid.Cols + cellX(active[size_t(i)]->npos[0]);
        grid.CellOfAgent[size_t(i)] = c;
        ++grid.Start[size_t(c) + 1];
    }
    for (int c = 0; c < cells; ++c) grid.Start[size_t(c) + 1] += grid.Start[size_t(c)];
    // What a query reads, side by side cell by cell: the agents themselves lie far apart.
    for (int i = n - 1; i >= 0; --i) {
        const dtCrowdAgent* ag = active[size_t(i)];
        grid.Filed[size_t(--grid.Start[size_t(grid.CellOfAgent[size_t(i)]) + 1])] = {
            ag->npos[0], ag->npos[1], ag->npos[2], ag->params.height * 0.5f, int(ag - agents.get())};
    }
    for (int c = 0; c < cells; ++c) grid.Start[size_t(c)] = grid.Start[size_t(c) + 1];
    grid.Start[size_t(cells)] = n;

    dtCrowdNeighbour* inRange = grid.InRange.data();
    for (dtCrowdAgent* a : active) {
        dtCrowdAgent& ag = *a;
        ag.nneis = 0;
        if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
        // The wall list follows the agent in steps of a quarter of its range, and after a swapped tile.
        const float updateThr = ag.params.collisionQueryRange * 0.25f;
        if (dtVdist2DSqr(ag.npos, ag.boundary.getCenter()) > dtSqr(updateThr) || !ag.boundary.isValid(query, filterOf(ag)))
            ag.boundary.update(ag.corridor.getFirstPoly(), ag.npos, ag.params.collisionQueryRange, query, filterOf(ag));

        const float r = ag.params.collisionQueryRange, rr = r * r;
        const float px = ag.npos[0], py = ag.npos[1], pz = ag.npos[2], halfHeight = ag.params.height * 0.5f;
        const int self = int(&ag - agents.get());
        const int x0 = cellX(px - r), x1 = cellX(px + r);
        const int z0 = cellZ(pz - r), z1 = cellZ(pz + r);
        // The cells of one row from x0 to x1 are one run of the filed agents. Most
        // of what a run holds is out of range: the test writes every agent and
        // keeps those that pass, without a branch to guess.
        int found = 0;
        const Grid::Entry* filed = grid.Filed.data();
        const int* start = grid.Start.data();
        for (int z = z0; z <= z1; ++z) {
            const int end = start[z * grid.Cols + x1 + 1];
            for (int k = start[z * grid.Cols + x0]; k < end; ++k) {
                const Grid::Entry& e = filed[k];
                const float dx = px - e.X, dz = pz - e.Z;
                const float distSqr = dx * dx + dz * dz;
                inRange[found] = {e.Agent, distSqr};
                found += int(distSqr <= rr) & int(std::fabs(py - e.Y) < halfHeight + e.HalfHeight) & int(e.Agent != self);
            }
        }
        // The nearest ones in a list kept on the stack, in the order and with the
        // ties of DetourCrowd's insertion; once the list is full, what is no nearer than
        // its last leaves it as it is and is passed over.
        dtCrowdNeighbour nearest[DT_CROWDAGENT_MAX_NEIGHBOURS];
        int count = 0;
        float full = INFINITY;  // the last one's distance once the list is full
        for (int i = 0; i < found; ++i) {
            const dtCrowdNeighbour c = inRange[i];
            if (!(c.dist < full)) continue;
            int at = count;
            if (count > 0 && c.dist < nearest[count - 1].dist) {
                at = 0;
                while (c.dist > nearest[at].dist) ++at;
            }
            for (int j = std::min(count, DT_CROWDAGENT_MAX_NEIGHBOURS - 1); j > at; --j) nearest[j] = nearest[j - 1];
            nearest[at] = c;
            if (count < DT_CROWDAGENT_MAX_NEIGHBOURS) ++count;
            if (count == DT_CROWDAGENT_MAX_NEIGHBOURS) full = nearest[count - 1].dist;
        }
        std::copy(nearest, nearest + count, ag.neis);
        ag.nneis = count;
    }
}

int CrowdStep::findCorners(dtCrowdAgent& ag) {
    const dtPolyRef* path = ag.corridor.getPath();
    const int npath = ag.corridor.getPathCount();
    if (npath == 0 || query->isValidPolyRef(path[npath - 1], filterOf(ag)))
        return ag.corridor.findCorners(ag.cornerVerts, ag.cornerFlags, ag.cornerPolys, DT_CROWDAGENT_MAX_CORNERS, query,
                                       filterOf(ag));
    // The corridor's end lies on a replaced tile (its target was pointed at the
    // polygon now there, and the way to it is searched again once it comes within
    // the lookahead). A straight path cannot end on a polygon that is gone, so
    // steer along the part that is still there, to the point nearest the target
    // on its last polygon: what a straight path does when it meets a replaced
    // polygon on the way, and that point is no end of the path.
    int valid = 0;
    while (valid < npath && query->isValidPolyRef(path[valid], filterOf(ag))) ++valid;
    // No polygon of the corridor is left to steer on. With zero corners both steering functions
    // return a zero direction.
    if (valid == 0) return 0;
    int n = 0;
    query->findStraightPath(ag.corridor.getPos(), ag.corridor.getTarget(), path, valid, ag.cornerVerts, ag.cornerFlags,
                            ag.cornerPolys, &n, DT_CROWDAGENT_MAX_CORNERS);
    // As the corridor does: corners on top of the agent are passed already.
    constexpr float MinTargetDist = 0.01f;
    while (n > 0 && dtVdist2DSqr(&ag.cornerVerts[0], ag.corridor.getPos()) <= dtSqr(MinTargetDist)) {
        // The three arrays run in parallel and must shift together; n already counts only the
        // corners that remain.
        --n;
        std::memmove(ag.cornerFlags, ag.cornerFlags + 1, size_t(n));
        std::memmove(ag.cornerPolys, ag.cornerPolys + 1, sizeof(dtPolyRef) * size_t(n));
        std::memmove(ag.cornerVerts, ag.cornerVerts + 3, sizeof(float) * 3 * size_t(n));
    }
    if (n > 0 && (ag.cornerFlags[n - 1] & DT_STRAIGHTPATH_END)) {
        // With the end flag left on, distanceToGoal would slow the agent down at the cut. The end
        // point also comes without a polygon of its own, so it gets the last valid one.
        ag.cornerFlags[n - 1] = 0;
        ag.cornerPolys[n - 1] = path[valid - 1];
    }
    return n;
}

void CrowdStep::Update(float dt) {
    // Built anew each step, so agents added or removed since the last one are accounted for.
    active.clear();
    for (int i = 0; i < maxAgents; ++i)
        if (agents[i].active) active.push_back(&agents[i]);

    // Validity comes first, as the later stages use the polygon refs it repairs. Neighbours come
    // after it too, because it can move an agent onto a new polygon.
    checkPathValidity(dt);
    updateMoveRequests();
    optimizeTopology(dt);
    findNeighbours();

    // Corners to steer by, and a shortcut when the corner after next is in sight.
    for (dtCrowdAgent* a : active) {
        dtCrowdAgent& ag = *a;
        if (ag.state != DT_CROWDAGENT_STATE_WALKING || !following(ag)) continue;
        ag.ncorners = findCorners(ag);
        if ((ag.params.updateFlags & DT_CROWD_OPTIMIZE_VIS) && ag.ncorners > 0) {
            // Aims at the second corner, or at the only one. A shortened corridor shows in the
            // corners of the next step; this step still steers by those found above.
            const float* target = &ag.cornerVerts[std::min(1, ag.ncorners - 1) * 3];
            ag.corridor.optimizePathVisibility(target, ag.params.pathOptimizationRange, query, filterOf(ag));
        }
    }

    // Steering: the wished velocity, slowing down near the end, pushed apart from neighbours.
    for (dtCrowdAgent* a : active) {
        dtCrowdAgent& ag = *a;
        if (ag.state != DT_CROWDAGENT_STATE_WALKING || ag.targetState == DT_CROWDAGENT_TARGET_NONE) continue;
        float dvel[3] = {0, 0, 0};
        if (ag.targetState == DT_CROWDAGENT_TARGET_VELOCITY) {
            // For a velocity target, targetPos holds the velocity itself, not a place.
            dtVcopy(dvel, ag.targetPos);
            ag.desiredSpeed = dtVlen(ag.targetPos);
        } else {
            if (ag.params.updateFlags & DT_CROWD_ANTICIPATE_TURNS)
                smoothSteerDirection(ag, dvel);
            else
                straightSteerDirection(ag, dvel);
            // Slowing starts two radii before the end, and the radius must not be zero because it
            // divides. With a radius of 0.5 and 0.25 left to go, the speed is a quarter of
            // maxSpeed.
            const float slowDownRadius = ag.params.radius * 2;
            const float speedScale = distanceToGoal(ag, slowDownRadius) / slowDownRadius;
            ag.desiredSpeed = ag.params.maxSpeed;
            dtVscale(dvel, dvel, ag.desiredSpeed * speedScale);
        }
        if (ag.params.updateFlags & DT_CROWD_SEPARATION) {
            const float separationDist = ag.params.collisionQueryRange;
            const float invSeparationDist = 1.f / separationDist;
            float w = 0;
            float disp[3] = {0, 0, 0};
            for (int j = 0; j < ag.nneis; ++j) {
                const dtCrowdAgent& nei = agents[ag.neis[j].idx];
                float diff[3];
                dtVsub(diff, ag.npos, nei.npos);
                diff[1] = 0;
                const float distSqr = dtVlenSqr(diff);
                // Agents on the same spot give no direction to part in; the collision passes deal
                // with them.
                if (distSqr < 0.00001f || distSqr > dtSqr(separationDist)) continue;
                const float dist = std::sqrt(distSqr);
                // The push fades with the square of the distance: at half the range it is 0.75 of
                // separationWeight, at the full range zero. Dividing by dist below makes diff a
                // unit vector.
                const float weight = ag.params.separationWeight * (1.f - dtSqr(dist * invSeparationDist));
                dtVmad(disp, disp, diff, weight / dist);
                w += 1.f;
            }
            if (w > 0.0001f) {
                dtVmad(dvel, dvel, disp, 1.f / w);
                const float speedSqr = dtVlenSqr(dvel);
                const float desiredSqr = dtSqr(ag.desiredSpeed);
                if (speedSqr > desiredSqr) dtVscale(dvel, dvel, desiredSqr / speedSqr);
            }
        }
        // All wishes are stored before planning begins, because avoidance also reads the
        // neighbours' dvel.
        dtVcopy(ag.dvel, dvel);
    }

    // Velocity planning: sample velocities that keep clear of neighbours and walls.
    for (dtCrowdAgent* a : active) {
        dtCrowdAgent& ag = *a;
        if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
        if (!(ag.params.updateFlags & DT_CROWD_OBSTACLE_AVOIDANCE)) {
            if (ag.params.updateFlags & KeepAvoidedVelocity) {
                const float wish = dtVlen(ag.dvel), kept = dtVlen(ag.nvel);
                // Keeps the velocity planned in an earlier step but no faster than the present
                // wish: 3 against a wish of 2 is scaled by two thirds, and a zero wish stops the
                // agent. As kept is larger than wish, it cannot be zero here.
                if (kept > wish) dtVscale(ag.nvel, ag.nvel, wish / kept);
            } else {
                dtVcopy(ag.nvel, ag.dvel);
            }
            continue;
        }
        obstacles->reset();
        for (int j = 0; j < ag.nneis; ++j) {
            const dtCrowdAgent& nei = agents[ag.neis[j].idx];
            obstacles->addCircle(nei.npos, nei.params.radius, nei.vel, nei.dvel);
        }
        for (int j = 0; j < ag.boundary.getSegmentCount(); ++j) {
            const float* s = ag.boundary.getSegment(j);
            // Walls seen from behind are left out, since they do not stand in the agent's way.
            if (dtTriArea2D(ag.npos, s, s + 3) < 0.f) continue;
            obstacles->addSegment(s, s + 3);
        }
        obstacles->sampleVelocityAdaptive(ag.npos, ag.params.radius, ag.desiredSpeed, ag.vel, ag.dvel, ag.nvel,
                                          &avoidance[ag.params.obstacleAvoidanceType], nullptr);
    }

    // Moves only after every agent has planned. Planning reads the neighbours' npos and vel, so
    // moving inside that loop would make the outcome depend on slot order.
    for (dtCrowdAgent* a : active)
        if (a->state == DT_CROWDAGENT_STATE_WALKING) integrate(*a, dt);

    // Bodies that overlap push apart, a share of the overlap per pass.
    for (int iter = 0; iter < CollisionIterations; ++iter) {
        for (dtCrowdAgent* a : active) {
            dtCrowdAgent& ag = *a;
            if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
            const int idx0 = int(&ag - agents.get());
            // Every push of a pass is worked out before any is applied, so both bodies of a pair
            // see the same positions.
            dtVset(ag.disp, 0, 0, 0);
            float w = 0;
            for (int j = 0; j < ag.nneis; ++j) {
                const dtCrowdAgent& nei = agents[ag.neis[j].idx];
                const int idx1 = ag.neis[j].idx;
                float diff[3];
                dtVsub(diff, ag.npos, nei.npos);
                diff[1] = 0;
                float dist = dtVlenSqr(diff);
                // Until the next line dist is still squared.
                if (dist > dtSqr(ag.params.radius + nei.params.radius)) continue;
                dist = std::sqrt(dist);
                float pen = (ag.params.radius + nei.params.radius) - dist;
                if (dist < 0.0001f) {
                    // On top of each other: part sideways, each to its own side.
                    if (idx0 > idx1)
                        dtVset(diff, -ag.dvel[2], 0, ag.dvel[0]);
                    else
                        dtVset(diff, ag.dvel[2], 0, -ag.dvel[0]);
                    pen = 0.01f;
                } else {
                    // Each body takes half the overlap, times the factor. With radii of 0.5 and a
                    // distance of 0.8 the overlap is 0.2 and pen 0.0875; times diff that is 0.07
                    // for each, so a lone pair has 0.06 left after one pass.
                    pen = (1.f / dist) * (pen * 0.5f) * CollisionResolveFactor;
                }
                dtVmad(ag.disp, ag.disp, diff, pen);
                w += 1.f;
            }
            // The average over all contacts, so an agent in a dense group is not thrown by the sum
            // of the pushes.
            if (w > 0.0001f) dtVscale(ag.disp, ag.disp, 1.f / w);
        }
        for (dtCrowdAgent* a : active)
            if (a->state == DT_CROWDAGENT_STATE_WALKING) dtVadd(a->npos, a->npos, a->disp);
    }

    // Keep to the surface: the corridor slides the move along its polygons.
    for (dtCrowdAgent* a : active) {
        dtCrowdAgent& ag = *a;
        if (ag.state != DT_CROWDAGENT_STATE_WALKING) continue;
        // The corridor may stop the move at the mesh border, so the position is read back from it
        // afterwards.
        ag.corridor.movePosition(ag.npos, query, filterOf(ag));
        dtVcopy(ag.npos, ag.corridor.getPos());
        if (!following(ag)) {
            // Without a path to follow, the corridor is cut to the polygon the agent stands on, so
            // no old polygons trail along.
            ag.corridor.reset(ag.corridor.getFirstPoly(), ag.npos);
            ag.partial = false;
        }
    }
}

}  // namespace engine::navdetail
