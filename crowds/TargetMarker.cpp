/*
 * Draws the marker afresh each frame straight through Graphics, without scene objects, so an early
 * return is enough to make it vanish. LateUpdate follows the base cell to the cell it is heading
 * to, places the ring there and lines up chevrons between the lead character and the ring. The two
 * shapes are unit meshes made through flat and sized by their placement matrices, with the lead
 * figure's height as the measure.
 */
#include "crowds/TargetMarker.h"

#include <algorithm>
#include <cmath>

#include "crowds/BaseCellController.h"
#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "engine/core/Time.h"
#include "engine/mesh/Mesh.h"
#include "engine/render/FigureRenderer.h"
#include "engine/render/Graphics.h"

using namespace engine;

BURROW_REGISTER(TargetMarker) {
    type.Field("RingColor", &TargetMarker::RingColor);
    type.Field("ArrowColor", &TargetMarker::ArrowColor);
    type.Field("RingRadius", &TargetMarker::RingRadius, {0.01, 100});
    type.Field("GroundTop", &TargetMarker::GroundTop, {-1e4, 1e4});
}

namespace {
constexpr float kPi = 3.14159265f;

// Flat shapes on y = 0, each side with vertices of its own: seen from above
// and lit whatever the placement's handedness (culling keeps one side).
std::shared_ptr<Mesh> flat(const std::vector<Vec3>& points, const std::vector<int>& triangles) {
    std::vector<Vec3> vertices = points;
    vertices.insert(vertices.end(), points.begin(), points.end());
    std::vector<int> both = triangles;
    int n = int(points.size());
    // The second side uses the copied vertices with two corners swapped: with 6 points, triangle
    // (0, 1, 2) gains the partner (6, 8, 7), which faces the other way. Shared vertices would need
    // two opposite normals at once.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        both.insert(both.end(), {triangles[i] + n, triangles[i + 2] + n, triangles[i + 1] + n});
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(vertices);
    mesh->SetTriangles(both);
    mesh->RecalculateNormals();
    return mesh;
}
}  // namespace

// Built on the first call and then shared by all markers, so size belongs in the placement matrix
// and not in the mesh.
std::shared_ptr<Mesh> TargetMarker::ring() {
    // A unit ring, a fifth of its radius wide.
    static std::shared_ptr<Mesh> mesh = [] {
        const int n = 40;
        std::vector<Vec3> p;
        std::vector<int> t;
        for (int i = 0; i < n; ++i) {
            float a = 2 * kPi * float(i) / n;
            p.push_back({0.8f * std::cos(a), 0, 0.8f * std::sin(a)});
            p.push_back({std::cos(a), 0, std::sin(a)});
            // Wraps to 0 after the last step, so the final quad closes the ring onto its first two
            // vertices. Even indexes lie on the inner edge, odd ones on the outer.
            int j = (i + 1) % n;
            t.insert(t.end(), {2 * i, 2 * i + 1, 2 * j + 1, 2 * i, 2 * j + 1, 2 * j});
        }
        return flat(p, t);
    }();
    return mesh;
}

// Each arm is a quad of two triangles, points 0, 1, 2, 5 on the left and 2, 3, 4, 5 on the right;
// they meet along the line from 2 to 5.
std::shared_ptr<Mesh> TargetMarker::chevron() {
    // A "V" pointing along +z, one unit wide.
    static std::shared_ptr<Mesh> mesh = flat(
        {{-0.5f, 0, -0.35f}, {-0.28f, 0, -0.35f}, {0, 0, 0.05f}, {0.28f, 0, -0.35f}, {0.5f, 0, -0.35f}, {0, 0, 0.35f}},
        {0, 1, 2, 0, 2, 5, 2, 3, 4, 2, 4, 5});
    return mesh;
}

void TargetMarker::LateUpdate() {
    // Cleared first, so each early return below leaves Marked() empty.
    marked = {};
    BaseCellController* controller = BaseCellController::Instance.Get();
    CharacterCell* base = controller ? controller->BaseCell.Get() : nullptr;
    if (!base || base->curentStatus != CharacterCell::CurentStatus::Move || !base->HeadingTo) return;
    CharacterCell* target = base->HeadingTo.Get();
    if (target->CellType == CharacterType::None || base->CurentCharacters.empty() || !base->CurentCharacters[0]) return;
    marked = base->HeadingTo;

    GameObject* lead = base->CurentCharacters[0]->gameObject();
    auto* figure = lead->GetComponent<FigureRenderer>();
    float h = figure ? figure->Height : 1;
    float t = Time::GameTime();
    // On the ground's top, not down on a trench's floor where the walls would hide it.
    Vec3 at = target->PointPosition();
    at.y = std::max(at.y, GroundTop) + 0.02f * h;
    // The pulse swings by a tenth: a RingRadius of 1.2 at height 1 moves between 1.08 and 1.32.
    float radius = RingRadius * h * (1 + 0.1f * std::sin(t * 6));
    Graphics::DrawMesh(ring(), RingColor, Mat4::TRS(at, Quat::Identity(), Vec3{radius, 1, radius}));

    // Chevrons from just ahead of the crowd to the ring's edge, drifting towards it.
    Vec3 from = lead->transform()->Position();
    Vec3 d{at.x - from.x, 0, at.z - from.z};
    float length = d.Length();
    // The row stops at 1.2 ring radii, just outside the widest pulse of 1.1. With height 1,
    // RingRadius 1.2 and a distance of 5, it runs from 0.9 to 3.56 and holds chevrons at 0.9, 1.8
    // and 2.7 when drift is 0.
    float start = 0.9f * h, end = length - RingRadius * h * 1.2f;
    // Leaves out the chevrons when the crowd is close. With a positive height and radius it also
    // keeps a zero length from reaching the division below.
    if (end <= start) return;
    Vec3 dir = d * (1 / length);
    // The arguments are x then z because the chevron points along +z at zero yaw; a direction
    // along +x gives 90 degrees.
    Quat facing = Quat::Euler({0, std::atan2(dir.x, dir.z) * 180 / kPi, 0});
    const float spacing = 0.9f * h;
    // Wrapping at exactly one spacing puts each chevron where the next one stood, so the row seems
    // to flow on without a jump.
    float drift = std::fmod(t * 0.8f * h, spacing);
    placements.clear();
    for (float s = start + drift; s < end; s += spacing) {
        Vec3 p = from + dir * s;
        p.y = at.y;
        placements.push_back(Mat4::TRS(p, facing, Vec3{0.6f * h, 1, 0.6f * h}));
    }
    if (!placements.empty()) Graphics::DrawMeshInstanced(chevron(), ArrowColor, placements);
}
