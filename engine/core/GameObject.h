#pragma once
/// @file A scene object: name, id, active flag, layer, transform, components
/// and children.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

class GameObject : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string Name;
    /// Content id (unique within its file); empty for objects made at run time.
    std::string Id;
    int Layer = 0;
    /// Survives loading a new scene.
    bool DontDestroyOnLoad = false;

    Transform* transform() { return &placement; }
    const Transform* transform() const { return &placement; }

    bool ActiveSelf() const { return activeSelf; }
    /// Active itself and all its parents (always false for templates).
    bool ActiveInHierarchy() const { return activeInHierarchy; }
    void SetActive(bool active);
    bool IsTemplate() const { return isTemplate; }
    Scene* GetScene() const { return scene; }

    /// Adds a component made by the caller; it wakes at once if the object is active.
    Component* AddComponent(std::unique_ptr<Component> c);
    template <class T>
    T* AddComponent() {
        return static_cast<T*>(AddComponent(std::make_unique<T>()));
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsAlive()) return t;
        return nullptr;
    }
    Component* GetComponent(const ComponentType& type) const;
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsAlive()) out.push_back(t);
    }
    /// This object's component or the first one found depth-first among its children.
    template <class T>
    T* GetComponentInChildren() const {
        if (T* t = GetComponent<T>()) return t;
        for (auto& ch : children)
            if (T* t = ch->GetComponentInChildren<T>()) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out) const {
        GetComponents(out);
        for (auto& ch : children) ch->GetComponentsInChildren(out);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

    GameObject* Parent() const { return parent; }
    const std::vector<std::unique_ptr<GameObject>>& Children() const { return children; }
    /// Direct child by name, or null.
    GameObject* FindChild(std::string_view name) const;

private:
    friend class Scene;
    friend class Transform;
    void Reparent(GameObject* newParent);
    void refreshActive(bool parentActive);

    Transform placement{this};
    bool activeSelf = true;
    bool activeInHierarchy = false;
    bool isTemplate = false;
    bool destroyRequested = false;
    Scene* scene = nullptr;
    GameObject* parent = nullptr;
    std::vector<std::unique_ptr<Component>> components;
    std::vector<std::unique_ptr<GameObject>> children;
};

template <class T>
T* Component::GetComponent() const {
    return owner ? owner->GetComponent<T>() : nullptr;
}

}  // namespace engine
