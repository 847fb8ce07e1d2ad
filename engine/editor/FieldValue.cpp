/*
 * Copies one field of a component into a variant, puts the copy back and compares two copies. Read
 * picks the alternative from the field's Kind; Write goes by the alternative held and does not
 * look at Kind, so a copy must go back through a FieldInfo of the same field type. A kind Read
 * cannot copy leaves std::monostate, for which Write does nothing.
 */
#include "engine/editor/FieldValue.h"

namespace engine {

namespace {
// The cast is unchecked: T must be the type behind the pointer Access returns. Read picks it by
// Kind, Write by the stored alternative.
template <class T>
T& at(Component& c, const FieldInfo& f) {
    return *static_cast<T*>(f.Access(&c));
}

// Both parts must agree: two references with the same object but different Pending values differ.
bool same(const RefBase& a, const RefBase& b) { return a.RawObject() == b.RawObject() && a.Pending() == b.Pending(); }
bool same(const EventHook::Binding& a, const EventHook::Binding& b) {
    return same(a.Target, b.Target) && a.Component == b.Component && a.Method == b.Method;
}
template <class T>
bool same(const T& a, const T& b) {
    return a == b;
}
// More specialised than the template above, so lists land here and their elements go through same
// again, bindings reaching their own overload.
template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}
}  // namespace

FieldValue FieldValue::Read(Component& c, const FieldInfo& f) {
    FieldValue v;
    switch (f.Kind) {
        case FieldKind::Bool:
            v.value = at<bool>(c, f);
            break;
        case FieldKind::Int:
        case FieldKind::Enum:
            v.value = at<int>(c, f);
            break;
        case FieldKind::Float:
            v.value = at<float>(c, f);
            break;
        case FieldKind::String:
            v.value = at<std::string>(c, f);
            break;
        case FieldKind::Vec2:
            v.value = at<Vec2>(c, f);
            break;
        case FieldKind::Vec3:
            v.value = at<Vec3>(c, f);
            break;
        case FieldKind::Color:
            v.value = at<Color>(c, f);
            break;
        case FieldKind::Ref:
            v.value = at<RefBase>(c, f);
            break;
        case FieldKind::RefList: {
            Refs refs;
            void* p = f.Access(&c);
            for (size_t i = 0, n = f.ListSize(p); i < n; ++i) refs.Items.push_back(*f.ListAt(p, i));
            v.value = std::move(refs);
            break;
        }
        case FieldKind::IntList:
            v.value = at<std::vector<int>>(c, f);
            break;
        case FieldKind::FloatList:
            v.value = at<std::vector<float>>(c, f);
            break;
        case FieldKind::StringList:
            v.value = at<std::vector<std::string>>(c, f);
            break;
        case FieldKind::Vec3List:
            v.value = at<std::vector<Vec3>>(c, f);
            break;
        case FieldKind::Hook:
            v.value = at<EventHook>(c, f).Bindings;
            break;
        case FieldKind::Value:
            // Other types under Value leave the copy empty, so Valid returns false.
            if (f.Type == typeid(GridPoint)) v.value = at<GridPoint>(c, f);
            break;
    }
    return v;
}

void FieldValue::Write(Component& c, const FieldInfo& f) const {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return;
            } else if constexpr (std::is_same_v<T, Refs>) {
                void* p = f.Access(&c);
                // Resizing comes first because the loop assigns to existing elements; a list of 5
                // whose copy holds 3 goes back to 3.
                f.ListResize(p, x.Items.size());
                for (size_t i = 0; i < x.Items.size(); ++i) *f.ListAt(p, i) = x.Items[i];
            } else if constexpr (std::is_same_v<T, Bindings>) {
                at<EventHook>(c, f).Bindings = x;
            } else {
                at<T>(c, f) = x;
            }
        },
        value);
}

bool FieldValue::operator==(const FieldValue& o) const {
    // Copies of different alternatives are unequal, even int 1 and float 1. Past this test
    // std::get cannot throw.
    if (value.index() != o.value.index()) return false;
    return std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            const T& y = std::get<T>(o.value);
            if constexpr (std::is_same_v<T, std::monostate>)
                return true;
            else if constexpr (std::is_same_v<T, Refs>)
                return same(x.Items, y.Items);
            else
                return same(x, y);
        },
        value);
}

}  // namespace engine
