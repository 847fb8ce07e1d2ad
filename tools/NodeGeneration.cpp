/*
 * While the pointer is held, Update casts a ray from the main camera and passes a far enough hit
 * to CreateNode. That makes a centre and two side points, numbers them with Init, joins them to
 * one another and to the remembered three, then lets the side points look for more neighbours. The
 * new three are remembered for the next step.
 */
#include "tools/NodeGeneration.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SceneCamera.h"

using namespace engine;

BURROW_REGISTER(NodeGeneration) {
    type.Field("OldCreatedNodePoint", &NodeGeneration::OldCreatedNodePoint);
    type.Field("CreateDistance", &NodeGeneration::CreateDistance, {0, 1e6});
    type.Field("oldNode", &NodeGeneration::oldNode);
    type.Field("oldNodeTop", &NodeGeneration::oldNodeTop);
    type.Field("oldNodeButtom", &NodeGeneration::oldNodeButtom);
}

void NodeGeneration::Update() {
    if (!Input::PointerHeld()) return;
    SceneCamera* camera = SceneCamera::Main();
    if (!camera) return;  // nothing to cast from; the scene has no main camera
    Ray ray = camera->ScreenPointToRay(Input::PointerPosition());
    RaycastHit hit;
    if (!Physics::Raycast(ray, hit, Infinity, Layers::DefaultRaycastLayers)) return;
    if (Vec3::Distance(OldCreatedNodePoint, hit.Point) > CreateDistance) CreateNode(hit.Point);
}

NodePoint* NodeGeneration::GetNode() {
    Scene* scene = gameObject()->GetScene() ? gameObject()->GetScene() : Scene::Current();
    GameObject* o = scene->CreateObject("NodePoint");
    o->transform()->SetParent(transform(), true);
    return o->AddComponent<NodePoint>();
}

NodePoint* NodeGeneration::GetNode(Vec3 pos) {
    NodePoint* node = GetNode();
    node->NodePosition = pos;
    node->transform()->SetPosition(pos);
    return node;
}

void NodeGeneration::CreateNode(Vec3 CreationPosition) {
    const Vec3 c = CreationPosition;
    const Vec3 o = OldCreatedNodePoint;

    NodePoint* centre = GetNode();
    centre->NodePosition = c;
    centre->transform()->SetPosition(c);

    // Across the segment: its direction turned by 90 degrees about the vertical.
    Vec3 d = (o - c).Normalized();
    // A step from (0, 0, 0) to (1, 0, 0) gives d = (-1, 0, 0) and side = (0, 0, 1), so the side
    // points land at (0.5, 0, 0.3) and (0.5, 0, -0.3).
    Vec3 side{d.z, d.y, -d.x};
    Vec3 m = o + (c - o) * 0.5f;
    NodePoint* top = GetNode(m + side * 0.3f);
    NodePoint* bottom = GetNode(m - side * 0.3f);

    // Triangles store indices, so all three points need theirs before any Conect.
    centre->Init();
    top->Init();
    bottom->Init();

    centre->AddToConnectionList(bottom);
    centre->Conect(top, bottom);
    if (NodePoint* old = oldNode.Get()) {
        old->AddToConnectionList(top);
        old->Conect(bottom, top);
    }
    if (oldNodeTop && oldNode) top->Conect(oldNodeTop.Get(), oldNode.Get());
    if (oldNodeButtom && oldNode) bottom->Conect(oldNodeButtom.Get(), oldNode.Get());

    // Must follow the joins above: CheckToConnect seeks the third corner among the point's own
    // connections.
    bottom->CheckToConnect();
    top->CheckToConnect();

    oldNode = centre;
    oldNodeTop = top;
    oldNodeButtom = bottom;
    OldCreatedNodePoint = c;
}
