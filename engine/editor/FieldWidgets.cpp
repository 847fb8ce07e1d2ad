/*
 * Draws an ImGui widget for a component field and writes the user's edit straight into the field's
 * memory. EditField switches on the field's kind, hands references to PickRef and hooks to
 * EditHook, and reports a change through its return value. PickRef gathers candidates by walking
 * the scene tree on each frame its combo is open, and ObjectLabel supplies the text for both the
 * candidates and the current choice. Number edits go through a local copy and are clamped to the
 * field's limits before they are stored.
 */
#include "engine/editor/FieldWidgets.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/editor/HookWidget.h"

namespace engine::editorui {

namespace {

// Pickers list at most this many candidates: a board has thousands of cells,
// the filter narrows them down.
constexpr int kMaxCandidates = 300;

// Narrows the field's limits to the range of int before clamping, so that the final cast is always
// representable. With Min 0 and Max 100 a typed 150 becomes 100; with a Max of 1e12 the upper
// bound used is INT_MAX. Min must not be above Max, as std::clamp requires.
int clampInt(double v, const FieldLimits& l) {
    double lo = std::max(l.Min, double(INT_MIN)), hi = std::min(l.Max, double(INT_MAX));
    return int(std::clamp(v, lo, hi));
}

// Compares in double, the type of the limits, and narrows to float only at the end.
float clampFloat(float v, const FieldLimits& l) { return float(std::clamp(double(v), l.Min, l.Max)); }

// Target is what gets stored in the reference: the object itself, or one of its components when a
// type is asked for.
struct Candidate {
    Object* Target;
    std::string Label;
};

// Walks the tree depth first, a parent before its children. A dead object hides its whole subtree,
// and once out is full each further call returns at once.
void collect(GameObject* o, const ComponentType* type, const std::string& filter, std::vector<Candidate>& out) {
    if (!o->IsAlive() || int(out.size()) >= kMaxCandidates) return;
    std::string label = ObjectLabel(o);
    // The label shows the id where there is one, so the name is tested as well: an object can be
    // found by either. The search is case-sensitive.
    bool match = filter.empty() || label.find(filter) != std::string::npos || o->Name.find(filter) != std::string::npos;
    if (match) {
        if (!type) {
            out.push_back({o, label});
        } else if (Component* c = o->GetComponent(*type)) {
            // An object without a component of the wanted type is not listed, though its children
            // are still searched below.
            out.push_back({c, label});
        }
    }
    for (auto& ch : o->Children()) collect(ch.get(), type, filter, out);
}

}  // namespace

/// A combo that picks a reference from the scene (and, for objects, the
/// loaded templates as "@name"); true when r changed.
bool PickRef(const char* id, RefBase& r, const ComponentType* type, Scene& scene, bool templates) {
    static std::string filter;  // one picker is open at a time
    std::string current = r.GetObject() ? ObjectLabel(r.GetObject()) : "(none)";
    bool changed = false;
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (ImGui::BeginCombo(id, current.c_str(), ImGuiComboFlags_HeightLarge)) {
        if (ImGui::IsWindowAppearing()) {
            // The text is static and shared by all pickers, so without this a newly opened one
            // would start with the filter typed into the last.
            filter.clear();
            // Applies to the next widget, the filter box, so the user can type as soon as the list
            // opens.
            ImGui::SetKeyboardFocusHere();
        }
        ImGui::InputTextWithHint("##filter", "filter", &filter);
        if (ImGui::Selectable("(none)", !r.GetObject())) {
            // The entry for no reference stands outside the candidates, so it stays available
            // whatever the filter says.
            r.Reset(nullptr);
            changed = true;
        }
        std::vector<Candidate> candidates;
        for (auto& root : scene.Roots()) collect(root.get(), type, filter, candidates);
        // Templates are offered only when any object will do, and they share the limit with the
        // scene's objects, which come first.
        if (!type && templates)
            for (auto& t : scene.Templates())
                if (int(candidates.size()) < kMaxCandidates &&
                    (filter.empty() || t->Name.find(filter) != std::string::npos))
                    candidates.push_back({t.get(), "@" + t->Name});
        for (size_t i = 0; i < candidates.size(); ++i) {
            // Different objects can have the same label; the index keeps their ImGui IDs apart.
            ImGui::PushID(int(i));
            if (ImGui::Selectable(candidates[i].Label.c_str(), candidates[i].Target == r.GetObject())) {
                r.Reset(candidates[i].Target);
                changed = true;
            }
            ImGui::PopID();
        }
        if (int(candidates.size()) >= kMaxCandidates) ImGui::TextDisabled("... more: narrow the filter");
        ImGui::EndCombo();
    }
    return changed;
}

namespace {

/// Add and remove buttons under a list; true when the size changed.
template <class V>
bool listButtons(V& list, typename V::value_type fresh) {
    bool changed = false;
    if (ImGui::SmallButton("+")) {
        list.push_back(fresh);
        changed = true;
    }
    // Asked after the "+" button, so an element added in this frame already counts. Removal always
    // takes the last element.
    if (!list.empty()) {
        ImGui::SameLine();
        if (ImGui::SmallButton("-")) {
            list.pop_back();
            changed = true;
        }
    }
    return changed;
}

}  // namespace

// A component is named after its owner with its type in brackets: type Door on an object with id
// "gate" gives "gate (Door)". A template's root is shown as "@" and its name, while objects below
// that root are named like others. Null, or a component without an owner, gives "?".
std::string ObjectLabel(const Object* o) {
    const GameObject* g = dynamic_cast<const GameObject*>(o);
    std::string suffix;
    if (!g)
        if (auto* c = dynamic_cast<const Component*>(o)) {
            g = c->gameObject();
            suffix = " (" + c->Type().Name + ")";
        }
    if (!g) return "?";
    if (g->IsTemplate() && !g->Parent()) return "@" + g->Name + suffix;
    return (g->Id.empty() ? g->Name : g->Id) + suffix;
}

bool EditField(Component& c, const FieldInfo& f, Scene& scene) {
    void* p = f.Access(&c);
    // The same ID serves each field and each list element, so they are told apart only by the ID
    // scope around them: the caller's for the field, PushID for the elements.
    const char* id = "##value";
    ImGui::SetNextItemWidth(-FLT_MIN);
    switch (f.Kind) {
        case FieldKind::Bool:
            return ImGui::Checkbox(id, static_cast<bool*>(p));
        case FieldKind::Int: {
            int& v = *static_cast<int*>(p);
            // The widget edits a copy, so the field itself never holds a value outside its limits
            // while the user types.
            int edit = v;
            if (!ImGui::InputInt(id, &edit)) return false;
            v = clampInt(edit, f.Limits);
            return true;
        }
        case FieldKind::Float: {
            float& v = *static_cast<float*>(p);
            float edit = v;
            // Equal bounds of 0 and 0 mean no limit to ImGui; the field's own limits are applied
            // by clampFloat afterwards.
            if (!ImGui::DragFloat(id, &edit, 0.01f, 0, 0, "%.4g")) return false;
            v = clampFloat(edit, f.Limits);
            return true;
        }
        case FieldKind::String:
            return ImGui::InputText(id, static_cast<std::string*>(p));
        case FieldKind::Vec2:
            // ImGui gets a pointer to the first component and treats it as an array, so x and y
            // must stay adjacent floats. The same holds for the three of Vec3, the four of Color
            // and the two ints of GridPoint below.
            return ImGui::DragFloat2(id, &static_cast<Vec2*>(p)->x, 0.01f, 0, 0, "%.4g");
        case FieldKind::Vec3:
            return ImGui::DragFloat3(id, &static_cast<Vec3*>(p)->x, 0.01f, 0, 0, "%.4g");
        case FieldKind::Color:
            return ImGui::ColorEdit4(id, &static_cast<Color*>(p)->r, ImGuiColorEditFlags_Float);
        case FieldKind::Enum: {
            int& v = *static_cast<int*>(p);
            // The number is shown when no registered name has this value, so an unknown value
            // stays visible and unchanged until the user picks another.
            std::string current = std::to_string(v);
            for (auto& [name, value] : f.EnumNames)
                if (value == v) current = name;
            bool changed = false;
            if (ImGui::BeginCombo(id, current.c_str())) {
                for (auto& [name, value] : f.EnumNames)
                    if (ImGui::Selectable(name.c_str(), value == v)) {
                        v = value;
                        changed = true;
                    }
                ImGui::EndCombo();
            }
            return changed;
        }
        case FieldKind::Ref:
            return PickRef(id, *static_cast<RefBase*>(p), f.RefTarget(), scene);
        case FieldKind::RefList: {
            bool changed = false;
            // The size is taken once: the buttons below resize from n only after the loop has
            // drawn the n elements.
            size_t n = f.ListSize(p);
            for (size_t i = 0; i < n; ++i) {
                ImGui::PushID(int(i));
                changed |= PickRef(id, *f.ListAt(p, i), f.RefTarget(), scene);
                ImGui::PopID();
            }
            if (ImGui::SmallButton("+")) {
                // The field's own resize function is used because the list's element type is not
                // known here; listButtons needs a real vector.
                f.ListResize(p, n + 1);
                changed = true;
            }
            if (n > 0) {
                ImGui::SameLine();
                if (ImGui::SmallButton("-")) {
                    f.ListResize(p, n - 1);
                    changed = true;
                }
            }
            return changed;
        }
        case FieldKind::IntList: {
            auto& list = *static_cast<std::vector<int>*>(p);
            bool changed = false;
            for (size_t i = 0; i < list.size(); ++i) {
                ImGui::PushID(int(i));
                ImGui::SetNextItemWidth(-FLT_MIN);
                int edit = list[i];
                if (ImGui::InputInt(id, &edit)) {
                    list[i] = clampInt(edit, f.Limits);
                    changed = true;
                }
                ImGui::PopID();
            }
            // listButtons must stay on the left of ||. On the right it would be skipped in a frame
            // where an element changed, and the buttons would not be drawn.
            return listButtons(list, 0) || changed;
        }
        case FieldKind::FloatList: {
            auto& list = *static_cast<std::vector<float>*>(p);
            bool changed = false;
            for (size_t i = 0; i < list.size(); ++i) {
                ImGui::PushID(int(i));
                ImGui::SetNextItemWidth(-FLT_MIN);
                float edit = list[i];
                if (ImGui::DragFloat(id, &edit, 0.01f, 0, 0, "%.4g")) {
                    list[i] = clampFloat(edit, f.Limits);
                    changed = true;
                }
                ImGui::PopID();
            }
            return listButtons(list, 0.f) || changed;
        }
        case FieldKind::StringList: {
            auto& list = *static_cast<std::vector<std::string>*>(p);
            bool changed = false;
            for (size_t i = 0; i < list.size(); ++i) {
                ImGui::PushID(int(i));
                ImGui::SetNextItemWidth(-FLT_MIN);
                changed |= ImGui::InputText(id, &list[i]);
                ImGui::PopID();
            }
            return listButtons(list, std::string()) || changed;
        }
        case FieldKind::Vec3List: {
            auto& list = *static_cast<std::vector<Vec3>*>(p);
            bool changed = false;
            for (size_t i = 0; i < list.size(); ++i) {
                ImGui::PushID(int(i));
                ImGui::SetNextItemWidth(-FLT_MIN);
                changed |= ImGui::DragFloat3(id, &list[i].x, 0.01f, 0, 0, "%.4g");
                ImGui::PopID();
            }
            return listButtons(list, Vec3{}) || changed;
        }
        case FieldKind::Hook:
            return EditHook(*static_cast<EventHook*>(p), scene);
        case FieldKind::Value:
            if (f.Type == typeid(GridPoint)) return ImGui::InputInt2(id, &static_cast<GridPoint*>(p)->x);
            ImGui::TextDisabled("(not editable here)");
            return false;
    }
    return false;
}

}  // namespace engine::editorui
