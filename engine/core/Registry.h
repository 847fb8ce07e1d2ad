#pragma once
/// @file The component registry: each component class registers its name, its
/// authored fields (name -> member) and its editor commands once. The content
/// loader, template cloning and the editor read these tables.
///
/// In the class:      class Board : public engine::Component { BURROW_COMPONENT(Board) ... };
/// In one .cpp file:  BURROW_REGISTER(Board) {
///                        type.Field("AmountOnRow", &Board::AmountOnRow, {1, 1024});
///                        type.Command("Init", &Board::Init);
///                    }

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Component;
class GameObject;
class ComponentType;
template <class T>
class TypeBuilder;

/// Sane limits for an authored number; content outside them is refused.
struct FieldLimits {
    double Min = -1e9;
    double Max = 1e9;
};

/// How an authored field is stored.
enum class FieldKind {
    Bool, Int, Float, String, Vec2, Vec3, Color, Enum,
    Ref,      ///< Ref<GameObject> or Ref<SomeComponent>
    RefList,  ///< std::vector<Ref<...>>
    IntList, FloatList, StringList, Vec3List,
    Hook,     ///< EventHook: authored bindings to commands
    Value,    ///< any other type: a codec registered by type (see engine/content)
};

struct FieldInfo {
    std::string Name;
    FieldKind Kind = FieldKind::Int;
    std::type_index Type = typeid(void);
    /// Address of the field in a component of the owning type.
    std::function<void*(Component*)> Access;
    FieldLimits Limits;
    /// Ref/RefList: the component type referred to; null for GameObject.
    /// A function, since a type may refer to itself while it registers.
    const ComponentType* (*RefTargetOf)() = nullptr;
    const ComponentType* RefTarget() const { return RefTargetOf ? RefTargetOf() : nullptr; }
    /// RefList: element access on the vector.
    std::function<size_t(void*)> ListSize;
    std::function<void(void*, size_t)> ListResize;
    std::function<RefBase*(void*, size_t)> ListAt;
    /// Enum: names and values.
    std::vector<std::pair<std::string, int>> EnumNames;
    /// Int fields that size what their component builds when it starts (a
    /// board's cells per row): the content loader counts value^SizesObjects
    /// objects against a load's object budget. 0: the field builds nothing.
    int SizesObjects = 0;
    /// String fields that name a content file their component needs (a
    /// level's board data): the content loader reads each named file once per
    /// load with ReadAsset, hands the same copy to every field naming it with
    /// StoreAsset, and fails the load when the file cannot be read.
    std::type_index AssetType = typeid(void);
    std::function<std::shared_ptr<void>(const std::string& name, std::string& error)> ReadAsset;
    std::function<void(Component*, std::shared_ptr<void>)> StoreAsset;
};

struct CommandInfo {
    std::string Name;
    std::function<void(Component*)> Run;
};

/// What a type's whole-component check found wrong with authored values that
/// each pass their own limits (a list too short, prices that fall): the field
/// to name and why. An empty Field means all is well.
struct FieldProblem {
    std::string Field;
    std::string Message;
    explicit operator bool() const { return !Field.empty(); }
};

class ComponentType {
public:
    std::string Name;
    /// Makes a new component with the class's defaults; null for abstract classes.
    std::function<std::unique_ptr<Component>()> Create;
    /// The component as this type, or null (works for subclasses).
    std::function<Component*(Component*)> Cast;
    std::vector<FieldInfo> Fields;
    std::vector<CommandInfo> Commands;
    /// Runs once the content loader has set a component's fields; a problem
    /// fails the load naming the field. Null: nothing beyond the limits.
    std::function<FieldProblem(const Component*)> CheckFields;

    const FieldInfo* FindField(std::string_view name) const;
    const CommandInfo* FindCommand(std::string_view name) const;
    bool Matches(Component* c) const { return c && Cast(c) != nullptr; }
};

class Registry {
public:
    static const ComponentType* Find(std::string_view name);
    static std::vector<const ComponentType*> All();
    /// Runs a registered command by name; false when there is none.
    [[nodiscard]] static bool RunCommand(Component* c, std::string_view command);

    template <class T>
    static const ComponentType& Build(const char* name, void (*describe)(TypeBuilder<T>&));

private:
    static ComponentType& NewType(const char* name);
};

namespace detail {
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };
template <class T> struct IsRefList : std::false_type {};
template <class T> struct IsRefList<std::vector<Ref<T>>> : std::true_type { using Target = T; };

template <class T>
const ComponentType* RefTargetType() {
    if constexpr (std::is_same_v<T, GameObject>) return nullptr;
    else return &T::StaticType();
}
template <class T>
constexpr auto RefTargetFn() -> const ComponentType* (*)() {
    if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Object>) return nullptr;
    else return &RefTargetType<T>;
}
}  // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& t) : type(t) {}

    /// Registers an authored field (a member of T or of one of its bases).
    template <class C, class M>
    TypeBuilder& Field(const char* name, M C::*member, FieldLimits limits = {}) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.Name = name;
        f.Type = typeid(M);
        f.Limits = limits;
        f.Access = [member](Component* c) -> void* { return &(static_cast<C*>(static_cast<T*>(c))->*member); };
        if constexpr (std::is_same_v<M, bool>) f.Kind = FieldKind::Bool;
        else if constexpr (std::is_same_v<M, int>) f.Kind = FieldKind::Int;
        else if constexpr (std::is_same_v<M, float>) f.Kind = FieldKind::Float;
        else if constexpr (std::is_same_v<M, std::string>) f.Kind = FieldKind::String;
        else if constexpr (std::is_same_v<M, Vec2>) f.Kind = FieldKind::Vec2;
        else if constexpr (std::is_same_v<M, Vec3>) f.Kind = FieldKind::Vec3;
        else if constexpr (std::is_same_v<M, Color>) f.Kind = FieldKind::Color;
        else if constexpr (std::is_same_v<M, std::vector<int>>) f.Kind = FieldKind::IntList;
        else if constexpr (std::is_same_v<M, std::vector<float>>) f.Kind = FieldKind::FloatList;
        else if constexpr (std::is_same_v<M, std::vector<std::string>>) f.Kind = FieldKind::StringList;
        else if constexpr (std::is_same_v<M, std::vector<Vec3>>) f.Kind = FieldKind::Vec3List;
        else if constexpr (std::is_base_of_v<EventHook, M>) f.Kind = FieldKind::Hook;
        else if constexpr (detail::IsRef<M>::value) {
            f.Kind = FieldKind::Ref;
            f.RefTargetOf = detail::RefTargetFn<typename detail::IsRef<M>::Target>();
        } else if constexpr (detail::IsRefList<M>::value) {
            f.Kind = FieldKind::RefList;
            f.RefTargetOf = detail::RefTargetFn<typename detail::IsRefList<M>::Target>();
            f.ListSize = [](void* v) { return static_cast<M*>(v)->size(); };
            f.ListResize = [](void* v, size_t n) { static_cast<M*>(v)->resize(n); };
            f.ListAt = [](void* v, size_t i) -> RefBase* { return &(*static_cast<M*>(v))[i]; };
        } else if constexpr (std::is_enum_v<M>) {
            static_assert(sizeof(M) == sizeof(int), "authored enums are int-sized");
            f.Kind = FieldKind::Enum;
        } else {
            f.Kind = FieldKind::Value;
        }
        type.Fields.push_back(std::move(f));
        return *this;
    }

    /// Registers an enum field with the names content may use for its values.
    template <class C, class E>
    TypeBuilder& Enum(const char* name, E C::*member, std::initializer_list<std::pair<const char*, E>> names) {
        Field(name, member);
        for (auto& [n, v] : names) type.Fields.back().EnumNames.emplace_back(n, int(v));
        return *this;
    }

    /// Marks the field registered last as sizing what the component builds:
    /// its value to this power is the number of objects (2 for rows of a square).
    TypeBuilder& SizesObjects(int power) {
        type.Fields.back().SizesObjects = power;
        return *this;
    }

    /// Registers a String field that names a content file, and the member that
    /// receives the file as `read` (name -> Result<A>) gives it; see
    /// FieldInfo::ReadAsset.
    template <class C, class A, class Read>
    TypeBuilder& Asset(const char* name, std::string C::*nameMember, std::shared_ptr<A> C::*assetMember, Read read) {
        Field(name, nameMember);
        FieldInfo& f = type.Fields.back();
        f.AssetType = typeid(A);
        f.ReadAsset = [read](const std::string& n, std::string& error) -> std::shared_ptr<void> {
            auto r = read(n);
            if (!r) {
                error = r.Error();
                return nullptr;
            }
            return std::make_shared<A>(std::move(r.Value()));
        };
        f.StoreAsset = [assetMember](Component* c, std::shared_ptr<void> p) {
            static_cast<C*>(static_cast<T*>(c))->*assetMember = std::static_pointer_cast<A>(std::move(p));
        };
        return *this;
    }

    /// Registers an editor command: a parameterless method.
    template <class C>
    TypeBuilder& Command(const char* name, void (C::*method)()) {
        static_assert(std::is_base_of_v<C, T>);
        type.Commands.push_back({name, [method](Component* c) { (static_cast<C*>(static_cast<T*>(c))->*method)(); }});
        return *this;
    }

    /// Registers the check of values that only make sense together (see
    /// ComponentType::CheckFields): `check(const T&)` returns a FieldProblem.
    template <class F>
    TypeBuilder& Check(F check) {
        type.CheckFields = [check](const Component* c) -> FieldProblem { return check(*static_cast<const T*>(c)); };
        return *this;
    }

    /// Takes over the fields and commands registered by a base class.
    template <class B>
    TypeBuilder& Inherit() {
        static_assert(std::is_base_of_v<B, T>);
        const ComponentType& b = B::StaticType();
        for (auto f : b.Fields) type.Fields.push_back(std::move(f));
        for (auto c : b.Commands) type.Commands.push_back(std::move(c));
        return *this;
    }

private:
    ComponentType& type;
};

template <class T>
const ComponentType& Registry::Build(const char* name, void (*describe)(TypeBuilder<T>&)) {
    ComponentType& t = NewType(name);
    if constexpr (!std::is_abstract_v<T>) t.Create = [] { return std::unique_ptr<Component>(new T()); };
    t.Cast = [](Component* c) -> Component* { return dynamic_cast<T*>(c); };
    TypeBuilder<T> builder(t);
    describe(builder);
    return t;
}

}  // namespace engine

#define BURROW_CONCAT_INNER(a, b) a##b
#define BURROW_CONCAT(a, b) BURROW_CONCAT_INNER(a, b)

/// Inside a component class: type identity, cloning and which steps it uses
/// (only components that override a step are called for it).
#define BURROW_COMPONENT(T)                                                                               \
public:                                                                                                   \
    static const ::engine::ComponentType& StaticType();                                                   \
    const ::engine::ComponentType& Type() const override { return StaticType(); }                         \
    std::unique_ptr<::engine::Component> Clone() const override { return std::make_unique<T>(*this); }   \
    uint8_t StepMask() const override {                                                                      \
        using Base = ::engine::Component;                                                                 \
        return uint8_t((std::is_same_v<decltype(&T::Update), void (Base::*)()> ? 0 : ::engine::StepUpdate) | \
                       (std::is_same_v<decltype(&T::FixedUpdate), void (Base::*)()> ? 0                   \
                                                                                    : ::engine::StepFixed) | \
                       (std::is_same_v<decltype(&T::LateUpdate), void (Base::*)()> ? 0 : ::engine::StepLate)); \
    }                                                                                                     \
                                                                                                          \
private:

/// In one .cpp file: registers T under its class name; the block that follows
/// describes its fields and commands through `type`.
#define BURROW_REGISTER(T) BURROW_REGISTER_AS(T, #T)
#define BURROW_REGISTER_AS(T, NAME) BURROW_REGISTER_IMPL(T, NAME, BURROW_CONCAT(burrowDescribe, __LINE__))
#define BURROW_REGISTER_IMPL(T, NAME, FN)                                                             \
    static void FN(::engine::TypeBuilder<T>& type);                                                   \
    const ::engine::ComponentType& T::StaticType() {                                                  \
        static const ::engine::ComponentType& registered = ::engine::Registry::Build<T>(NAME, &FN);   \
        return registered;                                                                            \
    }                                                                                                 \
    [[maybe_unused]] static const bool BURROW_CONCAT(FN, Registered) = (T::StaticType(), true);       \
    static void FN([[maybe_unused]] ::engine::TypeBuilder<T>& type)
