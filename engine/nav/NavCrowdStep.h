#pragma once
/// @file The crowd's simulation step, built from Detour's pieces (path corridors,
/// wall lists, velocity sampling and the path queue) the way DetourCrowd's
/// dtCrowd::update puts them together, as of recastnavigation 1.5.1+git20210215
/// (the version the build links). Agents are DetourCrowd's own `dtCrowdAgent`
/// records, so their state, target state, corridor and corners read as they do
/// there; the replan rules, path queue, topology and steering constants are
/// DetourCrowd's. What differs, each guarded by NavCrowdStepTest:
///
/// 1. The neighbour grid. DetourCrowd's proximity grid files an agent under
///    every cell its body touches (cells three maximum radii wide) and drops the
///    repeats of each query by comparing every hit with every earlier one, the
///    largest single cost of a dense crowd's frame. Here each agent is filed
///    once, by its centre, into cells half as wide as the widest query range.
///    Neighbours at exactly the same distance may come in another order.
/// 2. No cap of 32. DetourCrowd's neighbour query stops at the first 32 agents
///    the grid yields before keeping the nearest six; here everyone in range is
///    weighed, so in a crowd denser than that the nearest six are the true ones.
/// 3. `KeepAvoidedVelocity`, an agent flag beside DetourCrowd's (below): in a
///    step without avoidance sampling the agent keeps its last sampled velocity.
///    DetourCrowd heads straight for the wished velocity.
/// 4. Corners over a replaced tile at the corridor's end. When the corridor's
///    last polygon went with a replaced tile beyond the lookahead (the crowd
///    points the target at the polygon now there and lets the path be searched
///    again once it comes near), DetourCrowd's straight path fails and the agent
///    gets no corners: it stands, and the replan that would mend the corridor
///    never comes. Here it steers along the part still there, to the point of
///    its last polygon nearest the target, and that corner carries no end flag:
///    it is no end of the path, so the agent does not slow down for it.
/// 5. No off-mesh links (the navigation mesh has none), no velocity targets,
///    no debug records.
/// 6. AddAgent clears everything of a reused slot (corners, displacement, target
///    fields); DetourCrowd leaves the last agent's corners and target in it.

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>
#include <DetourPathQueue.h>

#include <memory>
#include <vector>

namespace engine::navdetail {

class CrowdStep {
public:
    /// An agent flag beside DetourCrowd's (difference 3): in a step without avoidance sampling,
    /// the agent keeps the velocity its last sampling chose (no faster than it now
    /// wishes to go) rather than heading straight for the wished one, so sampling
    /// every few steps still steers it around the others.
    static constexpr unsigned char KeepAvoidedVelocity = 0x80;
    /// Polygons ahead on an agent's corridor checked for ones a replaced tile took away.
    static constexpr int CheckLookahead = 10;

    CrowdStep() = default;
    ~CrowdStep();
    CrowdStep(const CrowdStep&) = delete;
    CrowdStep& operator=(const CrowdStep&) = delete;

    /// False when the memory or the mesh's query could not be set up.
    bool Init(int maxAgents, float maxAgentRadius, dtNavMesh* mesh);

    dtQueryFilter* EditableFilter(int i) { return &filters[i]; }
    const dtObstacleAvoidanceParams* AvoidanceParams(int i) const { return &avoidance[i]; }
    void SetAvoidanceParams(int i, const dtObstacleAvoidanceParams& p) { avoidance[i] = p; }

    /// Slot of the new agent, placed on the nearest polygon within reach; -1 when the crowd is full.
    int AddAgent(const float* pos, const dtCrowdAgentParams& params);
    void RemoveAgent(int i);
    void SetAgentParams(int i, const dtCrowdAgentParams& params);
    const dtCrowdAgent* Agent(int i) const { return i >= 0 && i < maxAgents ? &agents[i] : nullptr; }
    dtCrowdAgent* EditableAgent(int i) { return i >= 0 && i < maxAgents ? &agents[i] : nullptr; }

    /// Asks for a path to pos on polygon ref; false without a polygon.
    bool RequestMoveTarget(int i, dtPolyRef ref, const float* pos);
    void ResetMoveTarget(int i);

    void Update(float dt);

private:
    void checkPathValidity(float dt);
    void updateMoveRequests();
    void optimizeTopology(float dt);
    void findNeighbours();
    int findCorners(dtCrowdAgent& ag);
    const dtQueryFilter* filterOf(const dtCrowdAgent& ag) const { return &filters[ag.params.queryFilterType]; }

    // Agents filed by their centres into square cells (a counting sort, rebuilt each update).
    struct Grid {
        struct Entry {
            float X, Y, Z, HalfHeight;
            int Agent;
        };
        float MinX = 0, MinZ = 0, Cell = 1;
        int Cols = 0, Rows = 0;
        std::vector<int> Start;  // Cols * Rows + 1 offsets into Filed
        std::vector<Entry> Filed;  // cell by cell
        std::vector<int> CellOfAgent;
        std::vector<dtCrowdNeighbour> InRange;  // one query's agents in range, before sorting
    };

    int maxAgents = 0;
    float placementHalfExtents[3] = {};
    std::unique_ptr<dtCrowdAgent[]> agents;
    std::vector<dtCrowdAgent*> active;
    Grid grid;
    dtPathQueue pathQueue;
    dtObstacleAvoidanceQuery* obstacles = nullptr;
    dtObstacleAvoidanceParams avoidance[DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS] = {};
    dtQueryFilter filters[DT_CROWD_MAX_QUERY_FILTER_TYPE];
    dtNavMeshQuery* query = nullptr;
    std::vector<dtPolyRef> pathResult;
};

}  // namespace engine::navdetail
