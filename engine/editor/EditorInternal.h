#pragma once
// Helpers shared by the editor's own files; not for other code.
#include <cstdio>
#include <string>

#include "engine/core/GameObject.h"

namespace engine::editorinternal {

/// The position of c among the live components of its type on its object.
inline int IndexOfType(const Component* c) {
    int k = 0;
    for (auto& other : c->gameObject()->Components()) {
        if (other.get() == c) return k;
        if (other->IsAlive() && other->Type().Name == c->Type().Name) ++k;
    }
    return k;
}

/// Calls f on o and every live object below it, parents first.
template <class F>
void WalkObjects(GameObject* o, F& f) {
    if (!o->IsAlive()) return;
    f(o);
    for (auto& ch : o->Children()) WalkObjects(ch.get(), f);
}

/// Names one edited value of one live object for the editor's own books.
inline std::string EditKey(const GameObject* o, const Component* c, const std::string& field) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%p/%p/", static_cast<const void*>(o), static_cast<const void*>(c));
    return buf + field;
}

}  // namespace engine::editorinternal
