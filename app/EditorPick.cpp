/*
 * Finds which objects lie under a screen point and draws the outline of the selected one.
 * PickObjects mixes two measures: markers and characters are matched by their distance on the
 * screen, crowds and the board by where the pointer's ray meets the ground. The order in which it
 * adds objects is their priority. Picking and outlining share crowdRadius, so the ring around a
 * cell grows with the area that picks it.
 */
#include <algorithm>
#include <cmath>

#include "app/EditorTools.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "digging/AddBlockingGameObject.h"
#include "digging/DrowPatchController.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SceneCamera.h"

namespace burrow {

using namespace engine;

namespace {

constexpr Color kOutline{1, 0.85f, 0.1f, 1};

// Objects that are destroyed or inactive in the scene can be neither picked nor counted in a
// crowd's spread.
bool live(const Component* c) { return c && c->Object::IsAlive() && c->gameObject()->ActiveInHierarchy(); }

/// How far the crowd of a cell spreads around its point (at least a pit's half width).
float crowdRadius(const CharacterCell* cell) {
    // Distance is measured flat on the ground, plus a margin for the body: a character 3 along x
    // and 4 along z from the point gives 5 + 0.8 = 5.8. An empty crowd keeps 2.5.
    Vec3 p = cell->PointPosition();
    float r = 2.5f;
    for (const auto& ref : cell->CurentCharacters)
        if (const CharactersController* c = ref.Get(); live(c)) {
            Vec3 d = c->transform()->Position() - p;
            r = std::max(r, std::sqrt(d.x * d.x + d.z * d.z) + 0.8f);
        }
    return r;
}

// The character's own link is tried first; the scan of the cells' lists covers characters whose
// link is empty. Null means no cell claims it.
CharacterCell* cellOf(Scene& scene, const CharactersController* ch) {
    if (CharacterCell* c = ch->Cells.Get()) return c;
    for (CharacterCell* cell : scene.FindObjectsOfType<CharacterCell>())
        for (const auto& ref : cell->CurentCharacters)
            if (ref.Get() == ch) return cell;
    return nullptr;
}

float screenDistance(const SceneCamera* camera, Vec3 world, Vec2 screen) {
    Vec3 s = camera->WorldToScreenPoint(world);
    // A point behind the camera has no usable screen position; Infinity makes it fail any reach
    // test.
    if (s.z <= 0) return Infinity;
    float dx = s.x - screen.x, dy = s.y - screen.y;
    return std::sqrt(dx * dx + dy * dy);
}

void ring(Overlay& overlay, Vec3 centre, float radius) {
    constexpr int kSegments = 40;
    for (int i = 0; i < kSegments; ++i) {
        // Each segment spans 9 degrees and starts where the last one ended; the final one ends at
        // a full turn, which closes the circle.
        float a0 = 6.2831853f * float(i) / kSegments, a1 = 6.2831853f * float(i + 1) / kSegments;
        overlay.DrawLine(centre + Vec3{radius * std::cos(a0), 0, radius * std::sin(a0)},
                         centre + Vec3{radius * std::cos(a1), 0, radius * std::sin(a1)});
    }
}

}  // namespace

std::vector<GameObject*> PickObjects(Scene& scene, Vec2 screen) {
    std::vector<GameObject*> out;
    SceneCamera* camera = SceneCamera::Main();
    if (!camera) return out;
    RaycastHit hit;
    bool onGround = Physics::Raycast(camera->ScreenPointToRay(screen), hit, Infinity, Layers::GetMask("Ground"));
    // Skips null and repeats, so an object found in two ways keeps its first, higher place in the
    // list.
    auto add = [&](GameObject* o) {
        if (o && std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
    };
    // A finger's width on the phone's screen, about.
    constexpr float reach = 18;

    for (AddBlockingGameObject* m : scene.FindObjectsOfType<AddBlockingGameObject>())
        if (live(m) && screenDistance(camera, m->transform()->Position(), screen) < reach) add(m->gameObject());

    CharactersController* nearest = nullptr;
    // Starting from reach means a character 18 or more away on the screen is never taken, even
    // when it is the closest.
    float best = reach;
    for (CharactersController* c : scene.FindObjectsOfType<CharactersController>()) {
        if (!live(c)) continue;
        float d = screenDistance(camera, c->transform()->Position() + Vec3{0, 0.5f, 0}, screen);
        if (d < best) {
            best = d;
            nearest = c;
        }
    }
    // A crowd's cell first: its inspector holds the crowd's size. The same
    // spot again gives the character, then the board.
    if (nearest)
        if (CharacterCell* cell = cellOf(scene, nearest)) add(cell->gameObject());
    // Clicking the ground between the characters also picks their cell. Where crowds overlap, each
    // cell whose radius holds the point is added.
    if (onGround)
        for (CharacterCell* cell : scene.FindObjectsOfType<CharacterCell>()) {
            if (!live(cell)) continue;
            Vec3 d = hit.Point - cell->PointPosition();
            if (std::sqrt(d.x * d.x + d.z * d.z) < crowdRadius(cell)) add(cell->gameObject());
        }
    if (nearest) add(nearest->gameObject());
    if (onGround)
        if (DrowPatchController* brush = DrowPatchController::Instance.Get())
            if (TestCreateMultipleNodeRenderer* board = brush->TestNode.Get()) {
                // The ray can meet ground beyond the board, so the cell must lie within the square
                // grid, 0 to AmountOnRow - 1 on both axes.
                GridPoint p = brush->CalculatePoint(hit.Point);
                if (p.x >= 0 && p.y >= 0 && p.x < board->AmountOnRow && p.y < board->AmountOnRow)
                    add(board->gameObject());
            }
    return out;
}

void OutlineSelection(Overlay& overlay, GameObject* o) {
    if (!o || !o->IsAlive()) return;
    overlay.CurrentColor = kOutline;
    if (auto* cell = o->GetComponent<CharacterCell>()) {
        // Above the pit's overlay marks, thick enough to read from the game's camera.
        Vec3 p = cell->PointPosition() + Vec3{0, 1.1f, 0};
        // For the smallest radius, 2.5, the loop below draws six rings, from 3.7 out to 4.3.
        float r = crowdRadius(cell);
        // Outside the pit, a band of rings reads as one thick line.
        for (float d = 1.2f; d < 1.9f; d += 0.12f) ring(overlay, p, r + d);
        return;
    }
    if (o->GetComponent<CharactersController>()) {
        Vec3 p = o->transform()->Position();
        overlay.DrawWireCube(p + Vec3{0, 0.6f, 0}, {1.1f, 1.4f, 1.1f});
        for (float d : {0.f, 0.15f}) ring(overlay, p + Vec3{0, 1.1f, 0}, 0.8f + d);
        return;
    }
    if (auto* board = o->GetComponent<TestCreateMultipleNodeRenderer>()) {
        DrowPatchController* brush = DrowPatchController::Instance.Get();
        // The cells are laid out from the brush's RenderTransform, so the frame starts there;
        // without one, the board object's own transform is used.
        GameObject* rt = brush && brush->RenderTransform ? brush->RenderTransform.Get() : o;
        Vec3 a = rt->transform()->Position(), s = rt->transform()->LocalScale();
        float n = float(board->AmountOnRow);
        Vec3 b{a.x + s.x * n, 0.1f, a.z + s.y * n};
        a.y = 0.1f;
        overlay.DrawLine(a, {b.x, 0.1f, a.z});
        overlay.DrawLine({b.x, 0.1f, a.z}, b);
        overlay.DrawLine(b, {a.x, 0.1f, b.z});
        overlay.DrawLine({a.x, 0.1f, b.z}, a);
        return;
    }
    // Anything else, such as an obstacle marker, gets a sphere, a ring near ground level whatever
    // the object's height, and a 2-unit mast.
    Vec3 p = o->transform()->Position();
    overlay.DrawWireSphere(p, 0.6f);
    ring(overlay, {p.x, 0.08f, p.z}, 1.0f);
    overlay.DrawLine(p, p + Vec3{0, 2, 0});
}

}  // namespace burrow
