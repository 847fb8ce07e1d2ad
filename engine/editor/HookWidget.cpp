/*
 * Edits the bindings of an event hook in place, one row of three dependent choices each. A change
 * to an earlier choice clears the later ones, because a component name means something only for
 * its target and a command only for its component. The lists to choose from are rebuilt for each
 * row in each frame from the target's live components and the registry. The target itself is
 * chosen with PickRef, without templates.
 */
#include "engine/editor/HookWidget.h"

#include <cfloat>
#include <string>
#include <vector>

#include <imgui.h>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/editor/FieldWidgets.h"

namespace engine::editorui {

namespace {

/// The component types on o that have commands a binding can call.
std::vector<const ComponentType*> commandTypes(const GameObject* o) {
    // Lists each type once, in the order of the components, however many components of that type
    // the object has. A null object gives an empty list.
    std::vector<const ComponentType*> out;
    if (!o) return out;
    for (const auto& c : o->Components()) {
        if (!c->IsAlive() || c->Type().Commands.empty()) continue;
        const ComponentType* t = &c->Type();
        bool seen = false;
        for (auto* x : out) seen = seen || x == t;
        if (!seen) out.push_back(t);
    }
    return out;
}

bool pickName(const char* id, std::string& value, const std::vector<std::string>& names, const char* none) {
    bool changed = false;
    // Shows the stored name even when it is not among names, so a binding whose component is gone
    // from the target still displays what it holds.
    if (ImGui::BeginCombo(id, value.empty() ? none : value.c_str())) {
        for (const std::string& n : names)
            if (ImGui::Selectable(n.c_str(), n == value)) {
                value = n;
                changed = true;
            }
        if (names.empty()) ImGui::TextDisabled("(nothing to choose)");
        ImGui::EndCombo();
    }
    return changed;
}

}  // namespace

bool EditHook(EventHook& hook, Scene& scene) {
    bool changed = false;
    if (hook.Bindings.empty()) ImGui::TextDisabled("(no bindings)");
    for (size_t i = 0; i < hook.Bindings.size(); ++i) {
        EventHook::Binding& b = hook.Bindings[i];
        ImGui::PushID(int(i));
        // Target, then one of its components with commands, then the command.
        if (PickRef("##target", b.Target, nullptr, scene, false)) {
            changed = true;
            b.Component.clear();
            b.Method.clear();
            auto types = commandTypes(dynamic_cast<GameObject*>(b.Target.GetObject()));
            // With a single candidate there is nothing to choose, so the row goes straight on to
            // the command.
            if (types.size() == 1) b.Component = types[0]->Name;
        }
        std::vector<std::string> typeNames, commandNames;
        // Asked again after the target picker, so that the combos already match a target chosen in
        // this frame.
        for (auto* t : commandTypes(dynamic_cast<GameObject*>(b.Target.GetObject()))) typeNames.push_back(t->Name);
        // An empty or unregistered component name finds no type, which leaves the command list
        // empty.
        if (const ComponentType* t = Registry::Find(b.Component))
            for (const CommandInfo& c : t->Commands) commandNames.push_back(c.Name);
        // Splits the row between two combos after reserving a frame height and 8 pixels for the
        // "x" button: 408 pixels with a frame height of 20 give (408 - 20 - 8) / 2 = 190 each.
        float half = (ImGui::GetContentRegionAvail().x - ImGui::GetFrameHeight() - 8) / 2;
        ImGui::PushItemWidth(half);
        ImGui::BeginGroup();
        if (pickName("##component", b.Component, typeNames, "(component)")) {
            changed = true;
            b.Method.clear();
        }
        ImGui::SameLine();
        changed |= pickName("##method", b.Method, commandNames, "(command)");
        ImGui::EndGroup();
        ImGui::PopItemWidth();
        ImGui::SameLine();
        bool remove = ImGui::SmallButton("x");
        if (!b.Target.GetObject() || b.Component.empty() || b.Method.empty())
            ImGui::TextColored({1, 0.7f, 0.3f, 1}, "unfinished: not saved until it names a command");
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("remove this binding");
        ImGui::PopID();
        if (remove) {
            // Erasing shifts the later bindings and leaves b referring to the wrong one or to
            // none, so the loop stops here; the rows that follow are drawn again next frame. The
            // ID was popped before, which keeps ImGui's stack balanced.
            hook.Bindings.erase(hook.Bindings.begin() + long(i));
            changed = true;
            break;
        }
    }
    if (ImGui::SmallButton("+ binding")) {
        // Added after the loop, since growing the vector may move its elements and would
        // invalidate the reference b.
        hook.Bindings.push_back({});
        changed = true;
    }
    if (hook.ListenerList::HasListeners()) {
        ImGui::SameLine();
        ImGui::TextDisabled("+ %zu run-time listeners", hook.Count());
    }
    return changed;
}

}  // namespace engine::editorui
