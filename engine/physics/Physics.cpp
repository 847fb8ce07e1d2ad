/*
 * Holds the shared list of colliders and answers raycasts by testing them one after another.
 * Entries are weak in effect: each use checks the reference, and dead ones are swept out when a
 * collider registers or unregisters.
 */
#include "engine/physics/Physics.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

namespace engine {

std::vector<Ref<Collider>>& Physics::colliders() {
    static std::vector<Ref<Collider>> list;
    return list;
}

void Physics::Register(Collider* c) {
    auto& list = colliders();
    // Drop entries of colliders that went without OnDestroy (a scene torn down
    // as a whole), so the list does not grow from scene to scene.
    std::erase_if(list, [](const Ref<Collider>& r) { return !r; });
    list.emplace_back(c);
}

void Physics::Unregister(Collider* c) {
    std::erase_if(colliders(), [c](const Ref<Collider>& r) { return !r || r.RawObject() == c; });
}

std::vector<Collider*> Physics::ActiveColliders() {
    std::vector<Collider*> out;
    for (auto& r : colliders())
        if (Collider* c = r.Get(); c && c->IsQueryable()) out.push_back(c);
    return out;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask) {
    if (!(maxDistance >= 0)) return false;  // also refuses NaN
    bool found = false;
    RaycastHit best;
    float bestDistance = maxDistance;
    for (auto& r : colliders()) {
        Collider* c = r.Get();
        if (!c || !c->IsQueryable()) continue;
        int layer = c->gameObject()->Layer;
        // The range check comes first because shifting a 32-bit value by a negative count or by 32
        // or more is undefined.
        if (layer < 0 || layer >= 32 || !(layerMask & (1u << layer))) continue;
        RaycastHit h;
        // Passing the best distance so far lets a collider reject farther hits itself. On equal
        // distances the earlier registered collider wins.
        if (c->IntersectRay(ray, bestDistance, h) && (!found || h.Distance < best.Distance)) {
            best = h;
            best.HitCollider = c;
            bestDistance = h.Distance;
            found = true;
        }
    }
    // Written just on success, so a miss leaves the caller's record untouched.
    if (found) hit = best;
    return found;
}

}  // namespace engine
