#pragma once
/// @file Parameterless callbacks with listeners compared by value, and event
/// hook lists attached to components.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

/// One listener: a method on an object (comparable: same method on the same
/// object), or a free function object (equal only to itself).
class Listener {
public:
    Listener() = default;

    template <class T>
    static Listener Of(T* target, void (T::*method)()) {
        Listener l;
        l.target = target;
        static_assert(sizeof(method) <= sizeof(l.methodBytes));
        std::memcpy(l.methodBytes, &method, sizeof(method));
        l.call = [target, method] { (target->*method)(); };
        if constexpr (std::is_base_of_v<Object, T>) l.guard.Reset(target);
        l.guarded = std::is_base_of_v<Object, T>;
        return l;
    }
    static Listener Of(std::function<void()> fn) {
        Listener l;
        static int nextId = 0;
        l.functionId = ++nextId;
        l.call = std::move(fn);
        return l;
    }

    /// Runs the listener; a method on a destroyed object is skipped.
    void operator()() const {
        if (guarded && !guard) return;
        if (call) call();
    }
    bool operator==(const Listener& o) const {
        return target == o.target && functionId == o.functionId &&
               std::memcmp(methodBytes, o.methodBytes, sizeof(methodBytes)) == 0;
    }

private:
    void* target = nullptr;
    unsigned char methodBytes[16] = {};
    int functionId = 0;
    std::function<void()> call;
    RefBase guard;
    bool guarded = false;
};

/// A list of parameterless listeners, invoked in order. Invoking it with no
/// listener does nothing. A listener added or removed while the list runs
/// takes effect from the next invocation.
class ListenerList {
public:
    void AddListener(Listener l) { listeners.push_back(std::move(l)); }
    template <class T>
    void AddListener(T* target, void (T::*method)()) { AddListener(Listener::Of(target, method)); }
    void AddListener(std::function<void()> fn) { AddListener(Listener::Of(std::move(fn))); }

    /// Removes the first listener equal to l (same method on the same object).
    void RemoveListener(const Listener& l) {
        for (auto it = listeners.begin(); it != listeners.end(); ++it)
            if (*it == l) {
                listeners.erase(it);
                return;
            }
    }
    template <class T>
    void RemoveListener(T* target, void (T::*method)()) { RemoveListener(Listener::Of(target, method)); }
    void RemoveAllListeners() { listeners.clear(); }

    void Invoke() const {
        auto snapshot = listeners;
        for (auto& l : snapshot) l();
    }
    bool HasListeners() const { return !listeners.empty(); }
    size_t Count() const { return listeners.size(); }

private:
    std::vector<Listener> listeners;
};

/// Holder of the game's parameterless callback type.
class FSTCallback {
public:
    /// The parameterless callback: a list of listeners invoked in order.
    class CalbackIe : public ListenerList {
    public:
        CalbackIe() = default;
        /// A callback holding a single listener, as callers pass one around.
        template <class T>
        CalbackIe(T* target, void (T::*method)()) { AddListener(target, method); }
        CalbackIe(std::function<void()> fn) { AddListener(std::move(fn)); }
    };
};
using CalbackIe = FSTCallback::CalbackIe;

/// An event hook list on a component (BoardCreated, OnDead, ...): listeners
/// bound in the level's content or added at run time.
class EventHook : public ListenerList {
public:
    /// A binding authored in content: call the named command of a component
    /// of the given type on the object with the given id.
    struct Binding {
        RefBase Target;  ///< a GameObject
        std::string Component;
        std::string Method;
    };
    std::vector<Binding> Bindings;

    /// Runs the authored bindings, then the listeners added at run time. A
    /// binding whose object, component or command is gone is skipped.
    void Invoke() const;
    bool HasListeners() const { return !Bindings.empty() || ListenerList::HasListeners(); }
};

}  // namespace engine
