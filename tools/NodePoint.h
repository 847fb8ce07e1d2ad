#pragma once
// One point of the node-point ribbon: its position, the points it is
// connected to and the triangles it created. Every initialised point sits in
// the shared list Points; triangles are triples of indices into that list.

#include <array>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class NodePoint : public engine::Component {
    BURROW_COMPONENT(NodePoint)
public:
    // Orders ints, except that a 0 on either side compares equal to anything.
    class GFG {
    public:
        int Compare(int x, int y) const {
            if (x == 0 || y == 0) return 0;
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    };

    engine::Vec3 NodePosition{0, 0, 0};
    std::vector<int> Triangles;
    std::vector<engine::Ref<NodePoint>> Connection;
    // Shared by every generator and never cleared by this module: they grow for
    // the life of the program, also across scene loads.
    static inline std::vector<engine::Ref<NodePoint>> Points;
    int index = 0;
    static inline float ConnectDistance = 0.5f;
    static inline std::vector<int> GlobalTraingless;

    void Init();
    void AddToConnectionList(NodePoint* node);
    void Conect(NodePoint* node, NodePoint* preferedConnectionNode);
    int TrayToConnect(NodePoint* node);
    void CheckToConnect();
    void AddTris(std::array<int, 3> ConnectionTris);

    bool IsConnectedTo(const NodePoint* node) const;
    // The position of Points[k]. A point whose object is gone keeps the place it
    // had, so the index triples that name it still mean a vertex.
    static engine::Vec3 PositionOf(int k);

protected:
    void OnDestroy() override;
    void OnDrawOverlay(engine::Overlay& overlay) override;

private:
    static inline std::vector<engine::Vec3> lastPositions;  // by index, for points that are gone
};
