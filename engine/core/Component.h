#pragma once
/// @file Base of every component: the steps the scene calls, its routines and
/// its delayed calls.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Overlay.h"
#include "engine/core/Registry.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Scene;

enum StepFlags : uint8_t { StepUpdate = 1, StepFixed = 2, StepLate = 4 };

/// A component attached to a scene object. Subclasses put BURROW_COMPONENT(T)
/// in their body, register with BURROW_REGISTER(T) and override the steps
/// they use. Step timing (see Scene::Frame): Awake when the object first is
/// active in the scene; Start at the next start point, before any other step
/// of the component; then FixedUpdate per physics step, Update and LateUpdate
/// per frame, while the object is active and the component enabled.
class Component : public Object {
public:
    Component() = default;
    /// A copy keeps the authored values; runtime links start empty.
    Component(const Component& o) : Object(o), Enabled(o.Enabled) {}
    Component& operator=(const Component&) = delete;
    ~Component() override;

    /// Disabled components get no steps.
    bool Enabled = true;

    GameObject* gameObject() const { return owner; }
    Transform* transform() const;
    /// Enabled and its object active in the scene.
    bool IsActiveAndEnabled() const;
    bool HasStarted() const { return started; }

    template <class T>
    T* GetComponent() const;

    /// Starts r on this component; its first step runs before this returns.
    RoutineId StartRoutine(Routine r);
    void StopRoutine(RoutineId id);
    /// Ends every routine of this component (see Routine.h for the timing).
    void StopAllRoutines();
    int RunningRoutineCount() const { return int(routines.size()); }

    /// Calls method on this component after delay seconds of game time, with
    /// the routines that wait for seconds. Skipped if the component is gone.
    template <class T>
    void Invoke(void (T::*method)(), float delay) {
        static_assert(std::is_base_of_v<Component, T>);
        scheduleCall(static_cast<void (Component::*)()>(method), delay);
    }
    /// Drops every delayed call of this component that has not run yet.
    void CancelInvoke();

    virtual const ComponentType& Type() const = 0;
    virtual std::unique_ptr<Component> Clone() const = 0;
    virtual uint8_t StepMask() const = 0;

    /// Lets the component add its debug shapes to the editor overlay.
    void DrawOverlay(Overlay& overlay) { OnDrawOverlay(overlay); }
    /// The editor wrote one of its authored fields (an edit, an undo or a redo).
    void FieldEdited(const std::string& field) { OnFieldEdited(field); }

protected:
    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDestroy() {}
    /// At once when the component or its object is destroyed, while Refs to it
    /// already read absent; OnDestroy follows at the end of the frame.
    virtual void OnDestroyRequested() {}
    virtual void OnFieldEdited(const std::string&) {}
    virtual void OnDrawOverlay(Overlay&) {}

private:
    friend class Scene;
    friend class GameObject;
    void scheduleCall(void (Component::*method)(), float delay);

    GameObject* owner = nullptr;
    bool awoken = false;
    bool started = false;
    bool destroyRequested = false;
    std::vector<uint32_t> routines;  // scheduler slots of running routines
};

}  // namespace engine
