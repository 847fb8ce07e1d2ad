#pragma once
/// @file Objects that can be destroyed, and references to them that read as
/// absent once their target is gone.

#include <cassert>
#include <memory>
#include <string>

namespace engine {

/// Shared between an object and every Ref to it; the object clears it when it
/// is destroyed, so a Ref never touches freed memory.
struct Lifetime {
    bool Alive = true;
};

/// Base of GameObject and Component: something the scene owns and can destroy.
class Object {
public:
    Object() : life(std::make_shared<Lifetime>()) {}
    /// Copies (templates cloned into the scene) get a lifetime of their own.
    Object(const Object&) : life(std::make_shared<Lifetime>()) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() { life->Alive = false; }

    /// False from the moment the object is destroyed (even before its memory
    /// is released at the end of the frame).
    bool IsAlive() const { return life->Alive; }
    const std::shared_ptr<Lifetime>& LifetimeToken() const { return life; }

protected:
    friend class Scene;
    void MarkDestroyed() { life->Alive = false; }

private:
    std::shared_ptr<Lifetime> life;
};

/// A target made on first use: a template a list names, read only when the
/// game asks for it, so a long list costs nothing until one entry is played.
class DeferredTarget {
public:
    virtual ~DeferredTarget() = default;
    /// The target, made at most once; null if it cannot be made (the maker
    /// has reported why).
    virtual Object* Make() = 0;
    /// The content name it stands for, so a writer can name it unread.
    virtual const std::string& Label() const = 0;
    virtual bool Failed() const = 0;
};

/// Non-generic part of Ref<T>, so content loading and template cloning can
/// rewrite references without knowing T.
class RefBase {
public:
    RefBase() = default;
    explicit RefBase(Object* o) { Reset(o); }
    void Reset(Object* o) {
        ptr = o;
        life = o ? o->LifetimeToken() : nullptr;
        deferred = nullptr;
    }
    /// Points at what d makes, made the first time the target is asked for.
    void Defer(std::shared_ptr<DeferredTarget> d) {
        Reset(nullptr);
        deferred = std::move(d);
    }
    /// The target if it still exists, otherwise null.
    Object* GetObject() const {
        if (!life && deferred) make();
        return (life && life->Alive) ? ptr : nullptr;
    }
    /// The target even after destruction was requested; for identity tests
    /// only (a target not made yet reads as null: compare Pending() too).
    Object* RawObject() const { return ptr; }
    explicit operator bool() const { return GetObject() != nullptr; }
    /// Not made yet: what it will be made from (null once made or if never deferred).
    const DeferredTarget* Pending() const { return life ? nullptr : deferred.get(); }
    /// A deferred target was asked for and could not be made (already reported).
    bool MakeFailed() const { return !life && deferred && deferred->Failed(); }

protected:
    mutable Object* ptr = nullptr;
    mutable std::shared_ptr<Lifetime> life;
    mutable std::shared_ptr<DeferredTarget> deferred;

private:
    void make() const {
        if (Object* o = deferred->Make()) {
            ptr = o;
            life = o->LifetimeToken();
        }
    }
};

/// A reference to a scene object or component that reads as absent once the
/// target is destroyed: `if (Instance) Instance->Win();`.
template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* o) : RefBase(o) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& o) : RefBase(static_cast<T*>(o.Get())) {}

    Ref& operator=(T* o) {
        Reset(o);
        return *this;
    }
    T* Get() const { return static_cast<T*>(GetObject()); }
    T* operator->() const {
        T* p = Get();
        assert(p && "Ref used after its target was destroyed");
        return p;
    }
    T& operator*() const { return *operator->(); }
    /// Same target (also when both are absent).
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* o) const { return Get() == o; }
};

}  // namespace engine
