/*
 * Keeps the ribbon's points and joins them into triangles. Init gives a point its index in the
 * shared list; Conect links two points through a third, stores the triangle and links the corners;
 * CheckToConnect repeats this for close neighbours until no new link is made. Triangles hold
 * indices, not pointers, so entries in Points must keep their place.
 */
#include "tools/NodePoint.h"

#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "tools/VectorText.h"

using namespace engine;

BURROW_REGISTER(NodePoint) {
    type.Field("NodePosition", &NodePoint::NodePosition);
    type.Field("Triangles", &NodePoint::Triangles);
    type.Field("Connection", &NodePoint::Connection);
    type.Field("index", &NodePoint::index, {0, 1e9});
}

void NodePoint::Init() {
    Triangles.clear();
    // Taken before the push, so it equals this point's slot. A second call would add a second
    // slot.
    index = int(Points.size());
    Points.push_back(this);
    if (lastPositions.size() < Points.size()) lastPositions.resize(Points.size());
    lastPositions[size_t(index)] = NodePosition;
}

bool NodePoint::IsConnectedTo(const NodePoint* node) const {
    for (const auto& c : Connection)
        if (c.RawObject() == node) return true;
    return false;
}

Vec3 NodePoint::PositionOf(int k) {
    if (k < 0 || k >= int(Points.size())) return {};
    if (NodePoint* p = Points[size_t(k)].Get()) return p->NodePosition;
    return size_t(k) < lastPositions.size() ? lastPositions[size_t(k)] : Vec3{};
}

void NodePoint::AddToConnectionList(NodePoint* node) {
    if (IsConnectedTo(node)) {
        Log::Error("Fack WrongConection");
        return;
    }
    Connection.push_back(node);
}

void NodePoint::Conect(NodePoint* node, NodePoint* preferedConnectionNode) {
    NodePoint* q = preferedConnectionNode;
    if (!node || !q) {
        Log::Error("NodePoint: Conect without a point, skipped");
        return;
    }
    if (IsConnectedTo(node)) {
        Log::Error("Fack WrongConection");
        return;
    }
    Connection.push_back(node);
    AddTris({q->index, index, node->index});
    node->AddToConnectionList(this);
    // The edge between node and q may exist already; then the call logs an error, changes no list,
    // and the triangle stays.
    node->AddToConnectionList(q);
    q->AddToConnectionList(node);
}

// Returns an index into node's Connection, not this point's, naming a third corner near this one;
// -10 means already linked or none near.
int NodePoint::TrayToConnect(NodePoint* node) {
    if (IsConnectedTo(node)) return -10;
    for (size_t i = 0; i < node->Connection.size(); ++i) {
        // A point whose object is gone is not offered for new triangles.
        const NodePoint* c = node->Connection[i].Get();
        if (c && Vec3::Distance(c->NodePosition, NodePosition) < ConnectDistance) return int(i);
    }
    return -10;
}

void NodePoint::CheckToConnect() {
    std::vector<NodePoint*> near;
    for (const auto& ref : Points) {
        NodePoint* p = ref.Get();
        if (p && Vec3::Distance(p->NodePosition, NodePosition) < ConnectDistance) near.push_back(p);
    }
    if (near.empty()) return;
    bool connected = true;
    // A new link can offer a third corner to a point passed over earlier, hence another pass.
    while (connected) {
        connected = false;
        for (NodePoint* p : near) {
            int i = p->TrayToConnect(this);
            if (i < 0) continue;
            // The index fits this list because TrayToConnect was given this as node.
            NodePoint* preferred = Connection[size_t(i)].Get();
            size_t before = Connection.size();
            Conect(p, preferred);
            // Only a connection that was made counts: a refused one would repeat forever.
            if (Connection.size() > before) connected = true;
        }
    }
}

void NodePoint::AddTris(std::array<int, 3> ConnectionTris) {
    Vec3 a = PositionOf(ConnectionTris[0]);
    Vec3 b = PositionOf(ConnectionTris[1]);
    Vec3 c = PositionOf(ConnectionTris[2]);
    // For (0, 0, 0), (1, 0, 0), (0, 0, 1) the edges are (0, 0, 1) and (1, 0, 0), y is 1, and
    // triple 0, 1, 2 is stored as 2, 1, 0.
    Vec3 n = Vec3::Cross(c - a, b - a);
    Log::Info("orient" + VectorText(n));
    // Stored triangles all face the same way: the cross product's y is never positive.
    if (n.y > 0) std::swap(ConnectionTris[0], ConnectionTris[2]);
    for (int k : ConnectionTris) {
        std::string line(" ");
        line += std::to_string(k);
        Log::Info(line);
    }
    for (int k : ConnectionTris) {
        Triangles.push_back(k);
        GlobalTraingless.push_back(k);
    }
    Log::Error("AdedTriangles");
}

void NodePoint::OnDestroy() {
    size_t k = size_t(index);
    // The slot may hold another point if the lists were cleared and refilled, so only its owner
    // updates the position, which may have changed since Init.
    if (k < Points.size() && Points[k].RawObject() == this && k < lastPositions.size()) lastPositions[k] = NodePosition;
}

void NodePoint::OnDrawOverlay(Overlay& overlay) {
    // A ribbon has thousands of points: in the editor only the selected one shows its triangles.
    if (overlay.SelectionKnown && overlay.Selected != gameObject()) return;
    overlay.CurrentColor = Color::Red();
    overlay.DrawSphere(NodePosition, 0.1f);
    overlay.CurrentColor = Color{0, 0, 1, 1};
    for (int k : Triangles) overlay.DrawLine(PositionOf(k), NodePosition);
}
