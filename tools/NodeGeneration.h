#pragma once
// Lays a ribbon of node points along the dragged pointer: each time the ground
// point under the pointer has moved far enough, a centre point and two side
// points are created and joined into triangles with the previous three.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "tools/NodePoint.h"

class NodeGeneration : public engine::Component {
    BURROW_COMPONENT(NodeGeneration)
public:
    engine::Vec3 OldCreatedNodePoint{0, 0, 0};
    float CreateDistance = 0.1f;
    engine::Ref<NodePoint> oldNode;
    engine::Ref<NodePoint> oldNodeTop;
    engine::Ref<NodePoint> oldNodeButtom;

    void CreateNode(engine::Vec3 CreationPosition);
    NodePoint* GetNode();
    NodePoint* GetNode(engine::Vec3 pos);

protected:
    void Update() override;
};
