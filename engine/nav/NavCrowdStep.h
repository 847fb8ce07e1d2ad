#pragma once
/// @file The crowd's simulation step, built from Detour's pieces (path corridors,
/// wall lists, velocity sampling and the path queue) the way DetourCrowd puts
/// them together, with one difference: neighbours come from a grid that holds
/// each agent once, by its centre. DetourCrowd's proximity grid files an agent
/// under every cell its body touches and drops the repeats of each query by
/// comparing every hit with every earlier one, which made the neighbour search
/// the largest single cost of a dense crowd's frame; it also stops at the first
/// 32 agents it meets, where this grid weighs everyone in range.
///
/// Agents are DetourCrowd's own `dtCrowdAgent` records, so their state, target
/// state, corridor and corners read as they do there. The navigation mesh has no
/// off-mesh links, so none are followed.

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>
#include <DetourPathQueue.h>

#include <memory>
#include <vector>

namespace engine::navdetail {

class CrowdStep {
public:
    /// An agent flag beside DetourCrowd's: in a step without avoidance sampling,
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
