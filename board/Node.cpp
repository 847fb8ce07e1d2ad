/*
 * Builds one cell's vertices and triangles from its dug state and four side flags. Recalculate
 * resets the corners, picks the shape, adds wall feet and smooths last, because the feet copy
 * corners that must still lie on the grid. Smoothing asks each neighbour through AddConectionVert,
 * which reads that neighbour's Position and tris but not its vertices. A neighbour's own smoothing
 * therefore has no effect here, while its triangles do.
 */
#include "board/Node.h"

#include <algorithm>
#include <cmath>

using engine::GridPoint;
using engine::Vec3;

namespace {

// Corners are whole numbers, so a millionth of the larger value is plenty;
// the floor keeps 0 equal to 0.
bool approximately(float a, float b) {
    float tolerance = std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 1e-30f);
    return std::abs(a - b) <= tolerance;
}

// Working list of SmoothFilter, kept so smoothing does not allocate (one thread).
std::vector<Vec3> connected;

}  // namespace

Node::Node() : Neighborns() {}

// Bit 0 of k moves along x and bit 1 along y, so corner 2 is (x, y + 1). GetVerticesFull lists the
// same order, which the indices in tris rely on.
Vec3 Node::corner(int k) const {
    float x = float(Position.x + (k & 1 ? size : 0));
    float y = float(Position.y + (k & 2 ? size : 0));
    return {x, y, 0};
}

std::array<GridPoint, 4> Node::GetVerticesFull() const {
    int x = Position.x, y = Position.y;
    return {GridPoint{x, y}, GridPoint{x + size, y}, GridPoint{x, y + size}, GridPoint{x + size, y + size}};
}

void Node::CreateVerticesFull() {
    vertices.clear();
    for (int k = 0; k < 4; ++k) vertices.push_back(corner(k));
}

void Node::Recalculate() {
    CreateVerticesFull();
    CreateTris();
    AddVertAndTrisDown();
    SmoothFilter();
}

void Node::CreateTris() {
    if (WasDrowed) {
        CreateTrisFull();
    } else if ((NL && NR) || (NU && ND)) {
        // Dug ground on two opposite sides turns the cell into a full square, and it stays one in
        // later calls. Three flags always include such a pair, so the cases below see exactly two
        // adjacent sides.
        WasDrowed = true;
        CreateTrisFull();
    } else if (NL && ND) {
        CreateTrisNDL();
    } else if (NL && NU) {
        CreateTrisNLU();
    } else if (NR && ND) {
        CreateTrisNDR();
    } else if (NR && NU) {
        CreateTrisNUR();
    }
}

void Node::AddVertAndTrisDown() {
    if (WasDrowed) return;
    // Two adjacent sides already got their feet in CreateTris.
    if (int(ND) + int(NR) + int(NL) + int(NU) == 1) AddVertAndTrisOneDir();
}

// Foot vertices go under the unsmoothed corner, so call before SmoothFilter.
void Node::addFoot(int cornerIndex) {
    Vec3 c = vertices[cornerIndex];
    vertices.push_back({c.x, c.y, float(Down)});
}

// A wall without a top. Feet take indices 4 and 5 in call order: for NR, 4 lies under corner 1 and
// 5 under corner 3, on the edge at x + 1.
void Node::AddVertAndTrisOneDir() {
    if (NR) {
        addFoot(1);
        addFoot(3);
        setTris({4, 3, 1, 4, 5, 3});
    } else if (NL) {
        addFoot(0);
        addFoot(2);
        setTris({0, 2, 4, 2, 5, 4});
    } else if (NU) {
        addFoot(0);
        addFoot(1);
        setTris({4, 1, 0, 4, 5, 1});
    } else if (ND) {
        addFoot(2);
        addFoot(3);
        setTris({2, 3, 4, 4, 3, 5});
    }
}

void Node::CreateTrisFull() { setTris({0, 2, 1, 2, 3, 1}); }

// The flat half 2 3 0 holds corner 2, where the two dug sides meet; the wall drops along the
// diagonal from 0 to 3. The other three corner shapes follow the same plan.
void Node::CreateTrisNDL() {
    addFoot(0);
    addFoot(3);
    setTris({2, 3, 0, 4, 0, 3, 4, 3, 5});
}

void Node::CreateTrisNLU() {
    addFoot(2);
    addFoot(1);
    setTris({0, 2, 1, 4, 1, 2, 5, 1, 4});
}

void Node::CreateTrisNDR() {
    addFoot(2);
    addFoot(1);
    setTris({2, 3, 1, 2, 1, 4, 1, 5, 4});
}

void Node::CreateTrisNUR() {
    addFoot(0);
    addFoot(3);
    setTris({3, 1, 0, 4, 3, 0, 4, 5, 3});
}

void Node::SmoothFilter() {
    if (vertices.size() < 4) return;  // never recalculated: nothing to smooth
    // The neighbours cannot change during smoothing; look them up once.
    const Node* around[8];
    // Holds the locked neighbours so that the raw pointers in around stay valid through the loop.
    std::shared_ptr<Node> keep[8];
    int count = 0;
    for (const auto& weak : Neighborns) {
        if (count == 8) break;
        if ((keep[count] = weak.lock())) {
            around[count] = keep[count].get();
            ++count;
        }
    }
    for (int k = 0; k < 4; ++k) {
        Vec3 p = vertices[k];  // still unsmoothed: each pass moves only its own corner
        connected.clear();
        for (int n = 0; n < count; ++n) around[n]->AddConectionVert(connected, p);
        AddConectionVert(connected, p);
        if (!connected.empty()) {
            Vec3 sum{};
            for (const Vec3& q : connected) sum += q;
            // A lone full square at (0, 0) has one triangle at corner 0, with points (0,0), (0,1)
            // and (1,0), so the corner moves to (1/3, 1/3). Feet are not moved.
            vertices[k] = sum / float(connected.size());
        }
    }
}

void Node::AddConectionVert(std::vector<Vec3>& vert, Vec3 curentVertis) const {
    // Far from this cell no corner can match: skip the search (most neighbours share no corner).
    float dx = curentVertis.x - float(Position.x), dy = curentVertis.y - float(Position.y);
    if (dx < -0.5f || dx > float(size) + 0.5f || dy < -0.5f || dy > float(size) + 0.5f) return;
    std::array<GridPoint, 4> full = GetVerticesFull();
    int i = -1;
    for (int c = 0; c < 4; ++c) {
        if (approximately(float(full[c].x), curentVertis.x) && approximately(float(full[c].y), curentVertis.y)) {
            i = c;
            break;
        }
    }
    if (i < 0) return;
    if (tris.empty()) return;
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        // Only triangles that touch the matched corner contribute.
        if (tris[t] != i && tris[t + 1] != i && tris[t + 2] != i) continue;
        for (size_t j = t; j < t + 3; ++j) {
            if (tris[j] > 3) continue;  // a foot vertex
            Vec3 point{float(full[tris[j]].x), float(full[tris[j]].y), 0};
            bool known = false;
            // Each point counts once in the mean: corner 1 of a full square touches both
            // triangles, yet adds four points, not six.
            for (const Vec3& q : vert) known = known || q == point;
            if (!known) vert.push_back(point);
        }
    }
}
