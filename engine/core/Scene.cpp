/*
 * Holds a scene's object tree and templates and runs them frame by frame. New objects are built or
 * cloned, attached, then woken, and woken components queue for Start at the beginning of the next
 * frame. Routines live in reusable slots, while their waits and delayed calls sit in queues that
 * Frame drains at fixed points. Destruction has two phases: marking takes effect at once, but
 * memory under the roots is freed only in the sweep. The step lists hold raw component pointers,
 * so they must be purged before the components are freed.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// Waits compare against clocks summed from float frame steps; the slack keeps
// a 0.1 s wait at 60 frames per second at 6 frames instead of 7.
constexpr float kTimeSlack = 1e-5f;
}  // namespace

namespace detail {
// Awaiters know only their coroutine handle, so the wait goes to the current scene, which is the
// one constructed last. The routine's slot number is an index into that same scene's slots.
void ScheduleWait(Routine::Handle h, WaitKind kind, float seconds) {
    Scene* s = Scene::Current();
    assert(s && "a routine waits without a scene");
    s->ScheduleWait(h, kind, seconds);
}
}  // namespace detail

Scene::Scene() { current = this; }

Scene::~Scene() {
    Clear(true);
    // Clear has already stopped routines through their owners; this destroys frames still held by
    // a slot.
    for (auto& s : slots)
        if (s.InUse && s.Handle) s.Handle.destroy();
    if (current == this) current = nullptr;
}

// ---- objects ----------------------------------------------------------------

void Scene::attach(std::unique_ptr<GameObject> o, GameObject* parent) {
    // The raw pointer is taken first because ownership moves into the parent's children or the
    // roots. The whole subtree gets its scene and template flag before refreshActive works out its
    // activity; a root counts as having an active parent.
    GameObject* raw = o.get();
    raw->parent = parent;
    if (parent) parent->children.push_back(std::move(o));
    else roots.push_back(std::move(o));
    // Recursion rather than a work list: a board attaches thousands of one-object clones.
    const bool isTemplate = parent ? parent->isTemplate : false;
    // A lambda cannot name itself, so it receives itself as an argument to recurse.
    auto enter = [this, isTemplate](auto& self, GameObject* g) -> void {
        g->scene = this;
        g->isTemplate = isTemplate;
        for (auto& c : g->children) self(self, c.get());
    };
    enter(enter, raw);
    raw->refreshActive(parent ? parent->activeInHierarchy : true);
}

GameObject* Scene::CreateObject(std::string name, GameObject* parent) {
    auto o = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = o.get();
    attach(std::move(o), parent);
    return raw;
}

// Skips attach so the template never enters the roots, which keeps it out of sweeps. Passing false
// as the parent's activity keeps it inactive, and wake ignores inactive objects.
GameObject* Scene::CreateTemplate(std::string name) {
    auto o = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = o.get();
    raw->scene = this;
    raw->isTemplate = true;
    raw->refreshActive(false);
    templates.push_back(std::move(o));
    return raw;
}

GameObject* Scene::CreateTemplateChild(std::string name, GameObject* parent) {
    assert(parent && parent->isTemplate);
    return CreateObject(std::move(name), parent);
}

// Only top-level templates match; any other pointer is ignored. The tree is marked first, which
// stops its routines, and is then freed at once without waiting for a sweep or calling OnDestroy.
void Scene::DiscardTemplate(GameObject* t) {
    auto it = std::find_if(templates.begin(), templates.end(), [&](auto& p) { return p.get() == t; });
    if (it == templates.end()) return;
    markDestroyed(t);
    templates.erase(it);
}

GameObject* Scene::FindTemplate(std::string_view name) const {
    for (auto& t : templates)
        if (t->Name == name || t->Id == name) return t.get();
    return nullptr;
}

GameObject* Scene::FindById(std::string_view id) const {
    GameObject* found = nullptr;
    walk([&](GameObject* o) {
        // The visitor has no way to end the walk, so the test on found keeps the first match when
        // ids repeat.
        if (!found && o->Id == id) found = o;
    });
    return found;
}

GameObject* Scene::FindByName(std::string_view name) const {
    GameObject* found = nullptr;
    walk([&](GameObject* o) {
        if (!found && o->Name == name) found = o;
    });
    return found;
}

// Copies the live part of a tree, parents before children, and records each original with its copy
// in map. References in the copied components may still point into the original until rewire has
// run.
std::unique_ptr<GameObject> Scene::cloneTree(const GameObject* src, GameObject* parent,
                                             std::vector<std::pair<Object*, Object*>>& map) {
    auto o = std::make_unique<GameObject>(src->Name);
    GameObject* raw = o.get();
    raw->Id = src->Id;
    raw->Layer = src->Layer;
    raw->activeSelf = src->activeSelf;
    raw->placement.SetLocalPosition(src->placement.LocalPosition());
    raw->placement.SetLocalRotation(src->placement.LocalRotation());
    raw->placement.SetLocalScale(src->placement.LocalScale());
    raw->scene = this;
    raw->parent = parent;
    map.emplace_back(const_cast<GameObject*>(src), raw);
    for (auto& c : src->components) {
        if (!c->IsAlive()) continue;
        auto copy = c->Clone();
        copy->owner = raw;
        map.emplace_back(c.get(), copy.get());
        raw->components.push_back(std::move(copy));
    }
    for (auto& ch : src->children) {
        if (!ch->IsAlive()) continue;
        raw->children.push_back(cloneTree(ch.get(), raw, map));
    }
    return o;
}

// Redirects references that point inside the original to the matching copies; targets missing from
// map stay as they are. For example, a cloned button's reference to its own label moves to the
// cloned label, while one to a shared board still names that board. Only registered Ref, RefList
// and Hook fields are visited.
void Scene::rewire(GameObject* clone, const std::vector<std::pair<Object*, Object*>>& map) {
    auto lookup = [&](RefBase& r) {
        Object* target = r.RawObject();
        if (!target) return;
        for (auto& [from, to] : map)
            if (from == target) {
                r.Reset(to);
                return;
            }
    };
    auto visit = [&](auto& self, GameObject* g) -> void {
        for (auto& c : g->components) {
            for (const FieldInfo& f : c->Type().Fields) {
                if (f.Kind != FieldKind::Ref && f.Kind != FieldKind::RefList && f.Kind != FieldKind::Hook) continue;
                void* field = f.Access(c.get());
                if (f.Kind == FieldKind::Ref) {
                    lookup(*static_cast<RefBase*>(field));
                } else if (f.Kind == FieldKind::RefList) {
                    size_t n = f.ListSize(field);
                    for (size_t i = 0; i < n; ++i) lookup(*f.ListAt(field, i));
                } else if (f.Kind == FieldKind::Hook) {
                    for (auto& b : static_cast<EventHook*>(field)->Bindings) lookup(b.Target);
                }
            }
        }
        for (auto& ch : g->children) self(self, ch.get());
    };
    visit(visit, clone);
}

GameObject* Scene::Instantiate(const GameObject* original, GameObject* parent) {
    if (!original) {
        Log::Error("Instantiate: no template");
        return nullptr;
    }
    std::vector<std::pair<Object*, Object*>> map;
    map.reserve(8);  // the object and a few components: one allocation for most templates
    std::unique_ptr<GameObject> clone = cloneTree(original, nullptr, map);
    // Must come before waking, so that Awake already sees references into the copy.
    rewire(clone.get(), map);
    GameObject* raw = clone.get();
    attach(std::move(clone), parent);
    if (!holdAwake && raw->activeInHierarchy) wake(raw);
    return raw;
}

GameObject* Scene::Instantiate(const GameObject* original, Vec3 position, Quat rotation, GameObject* parent) {
    // Waking is held back until position and rotation are set, so Awake sees the final placement.
    // The earlier value is restored, not cleared, because a caller may itself be holding Awake.
    bool hold = holdAwake;
    holdAwake = true;
    GameObject* o = Instantiate(original, parent);
    holdAwake = hold;
    if (!o) return nullptr;
    o->transform()->SetPosition(position);
    o->transform()->SetRotation(rotation);
    if (!holdAwake && o->activeInHierarchy) wake(o);
    return o;
}

void Scene::wakeComponent(Component* c) {
    if (c->awoken || !c->IsAlive()) return;
    // Set before the call so that re-entry cannot run Awake twice. Queueing before Awake also puts
    // this component's Start ahead of those it wakes from inside Awake.
    c->awoken = true;
    pendingStart.push_back(c);
    c->Awake();
}

void Scene::wake(GameObject* o) {
    if (!o->IsAlive() || !o->activeInHierarchy) return;
    // Awake may add components or children: walk by index.
    for (size_t i = 0; i < o->components.size(); ++i) wakeComponent(o->components[i].get());
    for (size_t i = 0; i < o->children.size(); ++i) wake(o->children[i].get());
}

void Scene::AwakeAll(GameObject* root) {
    if (root) wake(root);
}

// While holdAwake is set, nothing wakes here; whoever holds it has to wake the objects later, for
// instance through AwakeAll.
void Scene::ComponentAdded(Component* c) {
    if (!holdAwake && c->owner->activeInHierarchy) wakeComponent(c);
}

void Scene::ObjectActivated(GameObject* o) {
    if (!holdAwake) wake(o);
}

// ---- destruction ------------------------------------------------------------

void Scene::Destroy(Object* target, float delay) {
    if (!target || !target->IsAlive()) return;
    if (delay > 0) {
        Waiter w;
        w.Kind = detail::WaitKind::GameSeconds;
        // This slot value marks a waiter that is a call or a delayed destroy, not a routine;
        // runQueue and WaitingRoutineCount both rely on it.
        w.Slot = UINT32_MAX;
        w.Frame = Time::FrameCount();
        w.Due = Time::GameTime() + delay;
        w.Target.Reset(target);
        w.IsDestroy = true;
        frameQueue.push_back(std::move(w));
        return;
    }
    destroyNow(target);
}

void Scene::destroyNow(Object* target) {
    if (auto* o = dynamic_cast<GameObject*>(target)) markDestroyed(o);
    else if (auto* c = dynamic_cast<Component*>(target)) markDestroyed(c);
}

void Scene::markDestroyed(GameObject* o) {
    if (o->destroyRequested) return;
    // Set before any callback, so a nested request for the same object returns at the guard above.
    o->destroyRequested = true;
    o->MarkDestroyed();
    destructionPending = true;
    for (auto& c : o->components) markDestroyed(c.get());
    for (auto& ch : o->children) markDestroyed(ch.get());
}

// Routines end and OnDestroyRequested runs right away, whereas OnDestroy waits for the sweep. A
// routine that is executing at this moment is only flagged as cancelled.
void Scene::markDestroyed(Component* c) {
    if (c->destroyRequested) return;
    c->destroyRequested = true;
    c->MarkDestroyed();
    destructionPending = true;
    StopAllRoutines(c);
    c->OnDestroyRequested();
}

// Living objects are walked too, since a single component may be destroyed on its own. Components
// that never woke get no OnDestroy.
void Scene::callOnDestroy(GameObject* o) {
    for (size_t i = 0; i < o->components.size(); ++i) {
        Component* c = o->components[i].get();
        if (c->destroyRequested && c->awoken) {
            c->awoken = false;  // OnDestroy runs once
            c->OnDestroy();
        }
    }
    for (size_t i = 0; i < o->children.size(); ++i) callOnDestroy(o->children[i].get());
}

void Scene::sweepChildren(std::vector<std::unique_ptr<GameObject>>& list) {
    // Erasing an object frees its whole subtree, so only survivors are descended into.
    std::erase_if(list, [](auto& o) { return o->destroyRequested; });
    for (auto& o : list) {
        std::erase_if(o->components, [](auto& c) { return c->destroyRequested; });
        sweepChildren(o->children);
    }
}

void Scene::sweep() {
    // OnDestroy may destroy more objects, which raises the flag again and causes another round.
    // The cap stops endless chains; if the flag is still set after 16 rounds, the rest waits for
    // the next sweep.
    for (int round = 0; destructionPending && round < 16; ++round) {
        destructionPending = false;
        for (size_t i = 0; i < roots.size(); ++i) callOnDestroy(roots[i].get());
        auto dead = [](Component* c) { return c->destroyRequested; };
        // These lists do not own their components, so dead entries must go before sweepChildren
        // frees the memory.
        std::erase_if(updateList, dead);
        std::erase_if(fixedList, dead);
        std::erase_if(lateList, dead);
        std::erase_if(pendingStart, dead);
        sweepChildren(roots);
    }
}

void Scene::Clear(bool withTemplates) {
    for (auto& r : roots) markDestroyed(r.get());
    destructionPending = true;
    sweep();
    if (withTemplates) {
        // Templates are outside the roots, so they are marked and freed here without OnDestroy.
        for (auto& t : templates) markDestroyed(t.get());
        templates.clear();
    }
}

// ---- routines ---------------------------------------------------------------

RoutineId Scene::StartRoutine(Component* owner, Routine r) {
    Routine::Handle h = r.Release();
    if (!h) return {};
    uint32_t slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slot = uint32_t(slots.size());
        slots.emplace_back();
    }
    Slot& s = slots[slot];
    s.Handle = h;
    s.Owner = owner;
    s.Running = false;
    s.Cancelled = false;
    s.InUse = true;
    h.promise().Slot = slot;
    owner->routines.push_back(slot);
    // Copied before the first step, which may finish the routine and free the slot. If slot 3 at
    // generation 0 ends immediately, the slot moves to generation 1 and the returned id {3, 0}
    // matches nothing.
    RoutineId id{slot, s.Generation};
    resume(slot);
    return id;
}

void Scene::resume(uint32_t slot) {
    Routine::Handle h = slots[slot].Handle;
    // While this is set, stop requests only flag the slot, because destroying a coroutine frame
    // that is executing is undefined behaviour.
    slots[slot].Running = true;
    h.resume();
    Slot& s = slots[slot];  // the vector may have grown meanwhile
    s.Running = false;
    if (h.done() || s.Cancelled) freeSlot(slot);
}

void Scene::freeSlot(uint32_t slot) {
    Slot& s = slots[slot];
    if (!s.InUse) return;
    // Handle and owner are copied out and the slot is released before the frame is destroyed: a
    // destructor that starts a routine may reuse this slot or grow the vector, leaving s dangling.
    Routine::Handle h = s.Handle;
    Component* owner = s.Owner;
    s.InUse = false;
    s.Handle = {};
    s.Owner = nullptr;
    // Invalidates old ids as well as waiters still queued for this slot, which runQueue then
    // skips.
    ++s.Generation;
    freeSlots.push_back(slot);
    if (owner) std::erase(owner->routines, slot);
    if (h) h.destroy();  // may run destructors that start or stop routines
}

void Scene::StopRoutine(Component* owner, RoutineId id) {
    if (id.Slot >= slots.size()) return;
    Slot& s = slots[id.Slot];
    // A stale id or another component's routine is ignored, so a reused slot is not stopped by
    // mistake.
    if (!s.InUse || s.Generation != id.Generation || s.Owner != owner) return;
    if (s.Running) s.Cancelled = true;
    else freeSlot(id.Slot);
}

void Scene::StopAllRoutines(Component* owner) {
    // A copy, because freeSlot erases entries from owner->routines during the loop.
    auto list = owner->routines;
    for (uint32_t slot : list) {
        Slot& s = slots[slot];
        if (!s.InUse) continue;
        if (s.Running) s.Cancelled = true;
        else freeSlot(slot);
    }
}

void Scene::ScheduleWait(Routine::Handle h, detail::WaitKind kind, float seconds) {
    uint32_t slot = h.promise().Slot;
    Slot& s = slots[slot];
    if (s.Cancelled) return;  // stopped from inside: freed when its step returns
    Waiter w;
    w.Kind = kind;
    w.Slot = slot;
    w.Generation = s.Generation;
    // The starting frame is kept so that even a wait of zero seconds cannot resume in the frame
    // that began it.
    w.Frame = Time::FrameCount();
    if (kind == detail::WaitKind::GameSeconds) w.Due = Time::GameTime() + seconds;
    else if (kind == detail::WaitKind::RealSeconds) w.Due = Time::RealTimeSinceStartup() + seconds;
    switch (kind) {
        case detail::WaitKind::EndOfFrame: endQueue.push_back(std::move(w)); break;
        case detail::WaitKind::PhysicsStep: physicsQueue.push_back(std::move(w)); break;
        default: frameQueue.push_back(std::move(w)); break;
    }
}

void Scene::ScheduleCall(Component* target, void (Component::*method)(), float delay) {
    Waiter w;
    w.Kind = detail::WaitKind::GameSeconds;
    w.Slot = UINT32_MAX;
    w.Frame = Time::FrameCount();
    w.Due = Time::GameTime() + delay;
    w.Target.Reset(target);
    w.Method = method;
    frameQueue.push_back(std::move(w));
}

// Delayed destroys stay in force. Entries in queueScratch are emptied instead of erased because
// runQueue may be iterating over that vector.
void Scene::CancelCalls(Component* target) {
    auto match = [&](const Waiter& w) { return w.Method && !w.IsDestroy && w.Target.RawObject() == target; };
    std::erase_if(frameQueue, match);
    std::erase_if(queueKeep, match);
    // A call still in the batch being run is dropped when its turn comes.
    for (auto& w : queueScratch)
        if (match(w)) w.Target.Reset(nullptr);
}

// Waiters of a stopped routine still count until their queue next runs and drops them.
size_t Scene::WaitingRoutineCount() const {
    size_t n = 0;
    for (auto* q : {&frameQueue, &physicsQueue, &endQueue})
        for (auto& w : *q)
            if (w.Slot != UINT32_MAX) ++n;
    return n;
}

void Scene::runQueue(std::vector<Waiter>& queue, std::vector<Waiter>& scratch, bool isFrameQueue) {
    scratch.swap(queue);  // waits begun from here on land in queue, for a later round
    long frame = Time::FrameCount();
    float game = Time::GameTime(), real = Time::RealTimeSinceStartup();
    for (auto& w : scratch) {
        bool due = true;
        if (isFrameQueue) {
            // A wait begun in frame 10 is first considered in frame 11. The other queues have no
            // such test: all they hold at the swap is due.
            due = w.Frame < frame;
            if (due && w.Kind == detail::WaitKind::GameSeconds) due = game + kTimeSlack >= w.Due;
            if (due && w.Kind == detail::WaitKind::RealSeconds) due = real + kTimeSlack >= w.Due;
        }
        if (w.Slot == UINT32_MAX) {
            if (!w.Target.GetObject()) continue;  // its component is gone or the call was cancelled
            if (!due) {
                queueKeep.push_back(std::move(w));
                continue;
            }
            Object* target = w.Target.GetObject();
            if (w.IsDestroy) destroyNow(target);
            else (static_cast<Component*>(target)->*w.Method)();
            continue;
        }
        Slot& s = slots[w.Slot];
        if (!s.InUse || s.Generation != w.Generation) continue;
        if (!due) {
            queueKeep.push_back(std::move(w));
            continue;
        }
        resume(w.Slot);
    }
    scratch.clear();
    // Kept waits are older than those begun during this round.
    for (auto& w : queue) queueKeep.push_back(std::move(w));
    // Keeps waits in the order they began. If A is not yet due and B resumes and waits again as C,
    // the next round sees A, then C.
    queue.swap(queueKeep);
    queueKeep.clear();
}

// ---- the frame --------------------------------------------------------------

void Scene::runStarts() {
    // Components woken during a Start land in the emptied pendingStart and start next frame.
    startScratch.swap(pendingStart);
    for (Component* c : startScratch) {
        if (c->destroyRequested || c->started) continue;
        if (!c->IsActiveAndEnabled()) {
            pendingStart.push_back(c);  // starts the first time it is active
            continue;
        }
        c->started = true;
        uint8_t steps = c->StepMask();
        // Joining the lists before Start lets the component take part in this same frame's steps.
        // It stays listed while disabled; runSteps checks that on every call.
        if (steps & StepUpdate) updateList.push_back(c);
        if (steps & StepFixed) fixedList.push_back(c);
        if (steps & StepLate) lateList.push_back(c);
        c->Start();
    }
    startScratch.clear();
}

void Scene::runSteps(std::vector<Component*>& list, void (Component::*step)()) {
    // The lists change only at the start point and in the sweep, so walking
    // them by index is walking a snapshot.
    for (size_t i = 0, n = list.size(); i < n; ++i) {
        Component* c = list[i];
        // Checked for each call, since an earlier component's step may have destroyed or disabled
        // this one. Its memory remains until the sweep.
        if (!c->destroyRequested && c->Enabled && c->owner->activeInHierarchy) (c->*step)();
    }
}

void Scene::Frame(float realDelta) {
    Time::BeginFrame(realDelta);
    if (FrameStartHook) FrameStartHook();
    runStarts();

    // Unspent time carries over. With a fixed step of 0.02, a delta of 0.05 and no earlier debt,
    // two steps run and 0.01 remains for the next frame.
    physicsDebt += Time::deltaTime;
    int steps = 0;
    float fixed = Time::fixedDeltaTime;
    while (fixed > 0 && physicsDebt + kTimeSlack >= fixed && steps < MaxPhysicsStepsPerFrame) {
        Time::inPhysics = true;
        runSteps(fixedList, &Component::FixedUpdate);
        runQueue(physicsQueue, queueScratch, false);
        Time::inPhysics = false;
        physicsDebt -= fixed;
        ++steps;
    }
    // After a long stall, 0.3 s of leftover debt at a 0.02 step is cut to 0.02, so slow frames
    // cannot pile up ever more physics work.
    if (steps == MaxPhysicsStepsPerFrame && physicsDebt > fixed) physicsDebt = fixed;  // drop the backlog

    runSteps(updateList, &Component::Update);
    runQueue(frameQueue, queueScratch, true);
    runSteps(lateList, &Component::LateUpdate);
    if (RenderHook) RenderHook();
    runQueue(endQueue, queueScratch, false);
    // Comes after every step and queue, so components destroyed during the frame stay in memory
    // while those still run.
    sweep();
    doPendingLoad();
    for (auto& hook : FrameEndHooks) hook();
}

void Scene::doPendingLoad() {
    if (!hasPendingLoad) return;
    // Cleared before the loader runs, so a load requested meanwhile is kept for a later frame.
    hasPendingLoad = false;
    std::string name = std::move(pendingLoad);
    for (auto& r : roots)
        if (!r->DontDestroyOnLoad) markDestroyed(r.get());
    destructionPending = true;
    sweep();
    // Set before the loader is called, and it keeps the new name even when loading fails.
    ActiveSceneName = name;
    if (!SceneLoader) {
        Log::Error("LoadScene: no scene loader for " + name);
        return;
    }
    if (!SceneLoader(*this, name)) Log::Error("LoadScene: could not load " + name);
}

}  // namespace engine
