#pragma once
/// @file The scene: owns every scene object and template, runs the frame.
///
/// One frame (Scene::Frame), in this order:
///  1. the clock advances (Time::BeginFrame), then FrameStartHook runs (where
///     the app latches input: the frame's pointer holds from here to the end);
///  2. start point: Start of every woken component whose object is active and
///     that has not started (a component made during the frame starts at the
///     next start point, before any step of its own);
///  3. 0..n physics steps, as many as the game time owes (none at time scale
///     0, at most MaxPhysicsStepsPerFrame): FixedUpdate of the components,
///     then the routines waiting for a physics step;
///  4. Update of the components;
///  5. routines waiting for a frame or for seconds, and due delayed calls and
///     delayed destructions, in the order they were scheduled;
///  6. LateUpdate of the components;
///  7. render (RenderHook);
///  8. routines waiting for the end of the frame;
///  9. deferred destruction: OnDestroy, then the memory is released;
/// 10. a requested scene load; then the frame-end hooks (saving the store).
/// Every list is walked over a snapshot; components of inactive objects,
/// disabled or destroyed components get no steps.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace engine {

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// The scene the game runs in: the one constructed last and still alive.
    static Scene* Current() { return current; }

    /// A new empty, active object at the root or under parent.
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    /// A template root: kept outside the running scene (never woken, never
    /// stepped), survives scene loads; content loading fills it.
    GameObject* CreateTemplate(std::string name);
    /// An empty object under a template, for building template trees.
    GameObject* CreateTemplateChild(std::string name, GameObject* parent);
    /// Drops a template root at once (a template file that failed to load).
    void DiscardTemplate(GameObject* root);

    /// Clones a template (or any object) with its children and components.
    /// References between objects of the clone are rewired to the clone.
    /// Without a parent it is placed at the template's own position and rotation;
    /// with a parent it keeps the template's local placement under it.
    GameObject* Instantiate(const GameObject* original, GameObject* parent = nullptr);
    GameObject* Instantiate(const GameObject* original, Vec3 position, Quat rotation, GameObject* parent = nullptr);

    /// Destroys an object (with its children) or a component: every Ref to it
    /// reads absent at once; OnDestroy and the release follow at the end of the
    /// frame. With a delay, that happens after delay seconds of game time.
    void Destroy(Object* target, float delay = 0);

    template <class T>
    T* FindObjectOfType() const {
        T* found = nullptr;
        walk([&](GameObject* o) {
            if (!found) found = o->GetComponent<T>();
        });
        return found;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        walk([&](GameObject* o) { o->GetComponents(out); });
        return out;
    }
    /// First live object in the scene with this content id or name.
    GameObject* FindById(std::string_view id) const;
    GameObject* FindByName(std::string_view name) const;
    /// The template loaded under this name, or null.
    GameObject* FindTemplate(std::string_view name) const;
    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots; }
    const std::vector<std::unique_ptr<GameObject>>& Templates() const { return templates; }

    /// Runs one whole frame that lasted realDelta seconds of real time.
    void Frame(float realDelta);
    /// Wakes the components of objects added by a loader that built the tree
    /// with waking held back (see HoldAwake), in tree order.
    void AwakeAll(GameObject* root);
    /// While held, new objects are not woken; content loading builds a whole
    /// file first and resolves references, then wakes it.
    void HoldAwake(bool hold) { holdAwake = hold; }

    /// Asks for the scene of this name to be loaded at the end of the frame:
    /// every object not marked DontDestroyOnLoad goes, then SceneLoader runs.
    void LoadScene(std::string name) { pendingLoad = std::move(name); hasPendingLoad = true; }
    std::function<bool(Scene&, const std::string&)> SceneLoader;
    std::string ActiveSceneName;
    /// Destroys every object at once (templates too when withTemplates).
    void Clear(bool withTemplates = false);

    /// Run at the start of every frame, after the clock advances and before anything
    /// else (step 1); the app latches input here (see LatchInputEachFrame).
    std::function<void()> FrameStartHook;
    std::function<void()> RenderHook;
    /// Run after every frame, in the order added.
    std::vector<std::function<void()>> FrameEndHooks;
    int MaxPhysicsStepsPerFrame = 8;

    // For routines and delayed calls (Component, awaitables).
    RoutineId StartRoutine(Component* owner, Routine r);
    void StopRoutine(Component* owner, RoutineId id);
    void StopAllRoutines(Component* owner);
    void ScheduleWait(Routine::Handle h, detail::WaitKind kind, float seconds);
    void ScheduleCall(Component* target, void (Component::*method)(), float delay);
    void CancelCalls(Component* target);
    size_t WaitingRoutineCount() const;

    /// Wakes a component added to an object (GameObject::AddComponent).
    void ComponentAdded(Component* c);
    void ObjectActivated(GameObject* o);

private:
    friend class GameObject;
    struct Slot {
        Routine::Handle Handle;
        Component* Owner = nullptr;
        uint32_t Generation = 0;
        bool Running = false;
        bool Cancelled = false;
        bool InUse = false;
    };
    struct Waiter {
        detail::WaitKind Kind;
        uint32_t Slot = 0;
        uint32_t Generation = 0;
        long Frame = 0;     // frame in which the wait began
        float Due = 0;
        // delayed calls and destructions (Slot == UINT32_MAX)
        RefBase Target;
        void (Component::*Method)() = nullptr;
        bool IsDestroy = false;
    };

    template <class F>
    void walk(F&& f) const {
        for (auto& r : roots) walkFrom(r.get(), f);
    }
    template <class F>
    static void walkFrom(GameObject* o, F& f) {
        if (!o->IsAlive()) return;
        f(o);
        for (auto& c : o->children) walkFrom(c.get(), f);
    }

    void runStarts();
    void runSteps(std::vector<Component*>& list, void (Component::*step)());
    void runFrameQueue();
    void runQueue(std::vector<Waiter>& queue, std::vector<Waiter>& scratch, bool isFrameQueue);
    void resume(uint32_t slot);
    void freeSlot(uint32_t slot);
    void wake(GameObject* o);
    void wakeComponent(Component* c);
    void markDestroyed(GameObject* o);
    void markDestroyed(Component* c);
    void destroyNow(Object* target);
    void sweep();
    void sweepChildren(std::vector<std::unique_ptr<GameObject>>& list);
    void callOnDestroy(GameObject* o);
    void doPendingLoad();
    std::unique_ptr<GameObject> cloneTree(const GameObject* src, GameObject* parent,
                                          std::vector<std::pair<Object*, Object*>>& map);
    void rewire(GameObject* clone, const std::vector<std::pair<Object*, Object*>>& map);
    void attach(std::unique_ptr<GameObject> o, GameObject* parent);

    static inline Scene* current = nullptr;

    std::vector<std::unique_ptr<GameObject>> roots;
    std::vector<std::unique_ptr<GameObject>> templates;
    std::vector<Component*> pendingStart, startScratch;
    std::vector<Component*> updateList, fixedList, lateList, stepScratch;
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    std::vector<Waiter> frameQueue, physicsQueue, endQueue, queueScratch, queueKeep;
    bool destructionPending = false;
    bool holdAwake = false;
    bool hasPendingLoad = false;
    std::string pendingLoad;
    float physicsDebt = 0;
};

/// Shorthands on the current scene, as game code reads them.
inline GameObject* Instantiate(const GameObject* original, GameObject* parent = nullptr) {
    return Scene::Current()->Instantiate(original, parent);
}
inline GameObject* Instantiate(const GameObject* original, Vec3 position, Quat rotation, GameObject* parent = nullptr) {
    return Scene::Current()->Instantiate(original, position, rotation, parent);
}
inline void Destroy(Object* target, float delay = 0) {
    if (target && Scene::Current()) Scene::Current()->Destroy(target, delay);
}

}  // namespace engine
