/*
 * Keeps the tree of scene objects: a parent owns its children and components, and the scene's
 * roots own the objects at the top. The active state is cached in each object and pushed down the
 * tree when a flag or a parent changes. The scene hears of it when the object changed goes from
 * inactive to active.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Scene.h"

namespace engine {

GameObject::GameObject(std::string name) : Name(std::move(name)) {}

GameObject::~GameObject() {
    // Children first, then components, so a component's destructor still finds its object.
    children.clear();
    components.clear();
}

void GameObject::SetActive(bool active) {
    if (activeSelf == active) return;
    activeSelf = active;
    bool was = activeInHierarchy;
    refreshActive(parent ? parent->activeInHierarchy : true);
    if (!was && activeInHierarchy && scene) scene->ObjectActivated(this);
}

void GameObject::refreshActive(bool parentActive) {
    // With its own flag set but an inactive parent, an object gets true && false = false and hands
    // false on to its children.
    activeInHierarchy = activeSelf && parentActive && !isTemplate;
    for (auto& c : children) c->refreshActive(activeInHierarchy);
}

Component* GameObject::AddComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner = this;
    components.push_back(std::move(c));
    // The owner link and the list entry come first, so code the scene runs from here can already
    // find the component.
    if (scene) scene->ComponentAdded(raw);
    return raw;
}

Component* GameObject::GetComponent(const ComponentType& type) const {
    for (auto& c : components)
        if (c->IsAlive())
            if (Component* t = type.Cast(c.get())) return t;
    return nullptr;
}

GameObject* GameObject::FindChild(std::string_view name) const {
    for (auto& c : children)
        if (c->IsAlive() && c->Name == name) return c.get();
    return nullptr;
}

void GameObject::Reparent(GameObject* newParent) {
    if (newParent == parent) return;
    // An object without a parent is looked up in the scene's roots, so scene must be set by then.
    auto& from = parent ? parent->children : scene->roots;
    auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
    if (it == from.end()) return;
    std::unique_ptr<GameObject> self = std::move(*it);
    from.erase(it);
    parent = newParent;
    auto& to = newParent ? newParent->children : scene->roots;
    to.push_back(std::move(self));
    bool was = activeInHierarchy;
    refreshActive(parent ? parent->activeInHierarchy : true);
    if (!was && activeInHierarchy) scene->ObjectActivated(this);
}

}  // namespace engine
