#pragma once
/// @file A copy of one registered field's value, to put back later: what the
/// editor's undo keeps of a field edit.

#include <string>
#include <variant>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class FieldValue {
public:
    /// The field's value now; empty (Valid false) for a kind it cannot copy.
    static FieldValue Read(Component& c, const FieldInfo& f);
    /// Puts the copy back into the field of c.
    void Write(Component& c, const FieldInfo& f) const;
    bool Valid() const { return value.index() != 0; }
    bool operator==(const FieldValue& o) const;

private:
    struct Refs {
        std::vector<RefBase> Items;
    };
    using Bindings = std::vector<EventHook::Binding>;
    std::variant<std::monostate, bool, int, float, std::string, Vec2, Vec3, Color, GridPoint, RefBase, Refs,
                 std::vector<int>, std::vector<float>, std::vector<std::string>, std::vector<Vec3>, Bindings>
        value;
};

}  // namespace engine
