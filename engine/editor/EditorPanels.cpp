/*
 * Draws the control panel, the scene tree and the inspector in ImGui's immediate mode, so widgets
 * are built anew from live state on each draw and a click is handled where its button is drawn.
 * The tree sets selected and the inspector works on that object. A field, transform or flag
 * changed there goes straight into the live object, is noted with MarkEdited, and reaches history
 * as a pair of closures that find their target again through a Ref. Changes from one held widget
 * share an EditKey; activeEdit names that widget during a draw, and the inspector closes the open
 * step when none claimed it.
 */
#include <SDL.h>

#include <algorithm>
#include <cfloat>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/editor/Editor.h"
#include "engine/editor/EditorInternal.h"
#include "engine/editor/FieldValue.h"
#include "engine/editor/FieldWidgets.h"

// The editor's panels: the control panel, the scene tree and the inspector.
namespace engine {

using namespace editorinternal;

namespace {

/// A heading between groups of controls.
void section(const char* name) {
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::TextColored({0.55f, 0.75f, 1, 1}, "%s", name);
}

/// An undo step's half for a transform value of o.
std::function<bool()> placeAs(Ref<GameObject> o, int which, Vec3 v) {
    // Holds a Ref, so a step whose object has since been destroyed returns false instead of
    // touching a dead pointer. The value of which follows the inspector's rows: 0 is position, 1
    // is rotation in Euler angles, anything else is scale.
    return [o, which, v] {
        GameObject* g = o.Get();
        if (!g) return false;
        Transform* t = g->transform();
        if (which == 0)
            t->SetLocalPosition(v);
        else if (which == 1)
            t->SetLocalEulerAngles(v);
        else
            t->SetLocalScale(v);
        return true;
    };
}

}  // namespace

void Editor::controlPanel() {
    if (ImGui::Button(Paused ? "Resume" : "Pause", {80, 0})) Paused = !Paused;
    ImGui::SameLine();
    ImGui::BeginDisabled(!Paused);
    if (ImGui::Button("Step")) RequestStep();
    ImGui::EndDisabled();
    ImGui::SameLine();
    // On the same line either way, so nothing below moves when play starts.
    ImGui::Text("frame %ld  t %.2f s%s", Time::FrameCount(), double(Time::GameTime()),
                waiting && !Paused ? "  (held: the level waits for Play)" : "");
    ImGui::TextDisabled("space: pause  .: step  Ctrl+Z: undo  Ctrl+Shift+Z: redo");

    section("View");
    ImGui::TextUnformatted("phone");
    const auto& aspects = EditorLayout::Aspects();
    for (size_t i = 0; i < aspects.size(); ++i) {
        ImGui::SameLine();
        ImGui::RadioButton(aspects[i].Name.c_str(), &AspectIndex, int(i));
    }
    ImGui::Checkbox("Overlay", &ShowOverlay);
    ImGui::SameLine();
    bool forced = BlockedShown() && !ShowBlocked;
    // The checkboxes work on copies because the cells can be shown while the designer's own
    // setting is off. With ShowBlocked false during block painting the box is ticked, yet
    // ShowBlocked is written only on a click, so merely showing the forced state does not store
    // it.
    bool blocked = BlockedShown(), dug = DugShown();
    if (ImGui::Checkbox("Blocked cells", &blocked)) ShowBlocked = blocked;
    ImGui::SameLine();
    if (ImGui::Checkbox("Dug cells", &dug)) ShowDug = dug;
    // Always one line, so the buttons below never move under the pointer.
    if (forced)
        ImGui::TextDisabled("(shown while painting %s)", BrushMode().c_str());
    else
        ImGui::TextDisabled("blocked and dug cells show by themselves while painting blocks");

    toolBar();
    levelButtons();
}

void Editor::toolBar() {
    section("Tool");
    // One row: pick, play, or one of the brush's modes (which paints).
    if (ImGui::RadioButton("Select", Tool == EditorTool::Select)) Tool = EditorTool::Select;
    ImGui::SameLine();
    if (ImGui::RadioButton("Play", Tool == EditorTool::Play)) Tool = EditorTool::Play;
    Component* b = Brush();
    if (!b) {
        if (!brush.Component.empty())
            ImGui::TextDisabled("no %s in the scene: nothing to paint with", brush.Component.c_str());
        return;
    }
    ImGui::PushID(b);
    ImGui::TextUnformatted("Paint");
    if (const FieldInfo* mode = brushField(brush.ModeField); mode && mode->Kind == FieldKind::Enum) {
        // Access gives the address of the field inside the live component, and the Kind check
        // above is what makes the cast to int valid. The write goes past MarkEdited and history,
        // so changing the mode is neither a pending edit nor an undo step; the radius below works
        // the same way.
        int& v = *static_cast<int*>(mode->Access(b));
        for (size_t i = 0; i < mode->EnumNames.size(); ++i) {
            ImGui::SameLine();
            // A mode lights up only while painting, although the component keeps its value under
            // the other tools. With v at 2 and Tool at Select no mode is lit; clicking the mode
            // whose value is 2 then only switches Tool to Paint.
            bool on = Tool == EditorTool::Paint && v == mode->EnumNames[i].second;
            if (ImGui::RadioButton(mode->EnumNames[i].first.c_str(), on)) {
                v = mode->EnumNames[i].second;
                Tool = EditorTool::Paint;
            }
            rememberWidget(nullptr, "mode " + mode->EnumNames[i].first);
        }
    }
    if (const FieldInfo* radius = brushField(brush.RadiusField); radius && radius->Kind == FieldKind::Int) {
        int& r = *static_cast<int*>(radius->Access(b));
        ImGui::SetNextItemWidth(200);
        ImGui::SliderInt("radius", &r, 0, brush.MaxRadius);
    }
    ImGui::PopID();
    const char* hint = Tool == EditorTool::Select
                           ? "a click in the view picks what is under it (again: what lies below)"
                       : Tool == EditorTool::Paint ? "drag in the view to paint; the level does not start"
                                                   : "the view is the phone: a tap starts the level, a drag digs";
    ImGui::TextDisabled("%s", hint);
}

void Editor::levelButtons() {
    section("Level");
    // A failed save says what failed in the status line and keeps its edits pending.
    if (ImGui::Button("Save") && !SaveAll()) Log::Warning("editor: the save failed; the edits stay unsaved");
    rememberWidget(nullptr, "Save");
    ImGui::SameLine();
    if (ImGui::Button("Restart"))
        AskBeforeLeaving("restart", [this] { (void)Restart(); });  // a failure is in the status line
    ImGui::SameLine();
    if (ImGui::Button("Play from here")) {
        // A game that leaves PlayFromHere unset gets a failed Status, so both kinds of failure end
        // in the same status line. The tool and the pause change only on success; a refusal leaves
        // them as they were.
        Status s = Game.PlayFromHere ? Game.PlayFromHere() : Status::Fail("this game has no play start");
        if (s) {
            Tool = EditorTool::Play;
            Paused = false;
        }
        StatusLine = s ? "playing the level as it stands (nothing saved)" : s.Error();
    }
    ImGui::SameLine();
    if (ImGui::Button("Grade")) {
        if (Game.Grade) {
            Game.Grade();
            StatusLine = "grading the level as it stands (nothing saved)...";
        } else {
            StatusLine = "this game cannot grade levels";
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("New level"))
        AskBeforeLeaving("open a new level", [this] {
            Status s = Game.NewLevel ? Game.NewLevel() : Status::Fail("this game cannot make levels");
            if (!s) StatusLine = s.Error();
        });
    for (const std::string& line : GradeLines) ImGui::TextWrapped("%s", line.c_str());
    int pending = PendingEdits();
    ImGui::Text("%d edited value%s not saved", pending, pending == 1 ? "" : "s");
    // CanUndo is asked again after the button because Undo may just have taken the last step;
    // NextUndo is then not called on an empty history. Redo follows the same pattern.
    ImGui::BeginDisabled(!history.CanUndo());
    if (ImGui::Button("Undo")) (void)Undo();  // the status line says what it did
    ImGui::EndDisabled();
    if (history.CanUndo()) {
        ImGui::SameLine();
        ImGui::TextDisabled("%s", history.NextUndo().c_str());
    }
    ImGui::BeginDisabled(!history.CanRedo());
    if (ImGui::Button("Redo")) (void)Redo();
    ImGui::EndDisabled();
    if (history.CanRedo()) {
        ImGui::SameLine();
        ImGui::TextDisabled("%s", history.NextRedo().c_str());
    }
    // Each part of Save on its own, for a designer who wants only one written.
    ImGui::TextDisabled("save only:");
    ImGui::SameLine();
    if (ImGui::Button("fields and crowds") && !SaveFields())
        Log::Warning("editor: the save of fields and crowds failed; they stay unsaved");
    for (size_t i = 0; i < SaveCommands.size(); ++i) {
        ImGui::PushID(int(i));
        ImGui::SameLine();
        std::string label = SaveCommands[i].Component + "." + SaveCommands[i].Command;
        if (ImGui::Button(label.c_str()) && !RunSaveCommand(SaveCommands[i]))
            Log::Warning("editor: " + label + " failed; what it was to write stays unsaved");
        ImGui::PopID();
    }
}

void Editor::sceneTree() {
    treeRows.clear();
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputTextWithHint("##treefilter", "find by name or id", &treeFilter);
    ImGui::BeginChild("tree");
    if (!treeFilter.empty()) {
        // A flat list of matches: a board's thousands of cells make a deep tree slow to browse.
        int shown = 0;
        auto match = [&](GameObject* o) {
            // The limit of 300 rows keeps a short filter cheap to draw. The walk itself goes on,
            // but later objects return here before any string search. A match is a case-sensitive
            // substring of the name or the id.
            if (shown >= 300) return;
            if (o->Name.find(treeFilter) == std::string::npos && o->Id.find(treeFilter) == std::string::npos) return;
            ImGui::PushID(o);
            treeRows.push_back(o->Name);
            if (ImGui::Selectable(editorui::ObjectLabel(o).c_str(), selected.Get() == o)) selected = o;
            ImGui::PopID();
            ++shown;
        };
        for (auto& r : scene.Roots()) WalkObjects(r.get(), match);
    } else {
        for (auto& r : scene.Roots())
            if (r->IsAlive()) treeNode(r.get());
    }
    ImGui::EndChild();
    revealSelection = false;
}

// Draws o and, when its node is open, its live children by recursion, so closed branches cost
// nothing and add no rows to treeRows. While revealSelection is set, the ancestors of the
// selection are forced open on the way down; sceneTree clears the flag after the draw, so the user
// can close those nodes again.
void Editor::treeNode(GameObject* o) {
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (o->Children().empty()) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected.Get() == o) flags |= ImGuiTreeNodeFlags_Selected;
    treeRows.push_back(o->Name);
    // A pick in the view opens the tree down to what it picked.
    if (GameObject* s = selected.Get(); s && s != o && revealSelection)
        for (GameObject* p = s->Parent(); p; p = p->Parent())
            if (p == o) ImGui::SetNextItemOpen(true);
    // The push here and the pop below test the same condition and must stay in step, or ImGui's
    // style stack goes out of balance.
    if (!o->ActiveInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    bool open = ImGui::TreeNodeEx(o, flags, "%s", o->Name.c_str());
    if (selected.Get() == o && revealSelection) ImGui::SetScrollHereY(0.4f);
    if (!o->ActiveInHierarchy()) ImGui::PopStyleColor();
    if (o->DontDestroyOnLoad && !o->Parent()) {
        // Such an object outlives Restart: the reloaded scene may hold another of its name.
        ImGui::SameLine();
        ImGui::TextDisabled("(kept across loads)");
    }
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected = o;
    if (open) {
        for (auto& ch : o->Children())
            if (ch->IsAlive()) treeNode(ch.get());
        ImGui::TreePop();
    }
}

void Editor::inspector() {
    GameObject* o = selected.Get();
    if (!o) {
        ImGui::TextDisabled("select an object in the scene tree or click it in the view");
        return;
    }
    ImGui::PushID(o);
    ImGui::Text("%s", o->Name.c_str());
    if (!o->Id.empty()) {
        ImGui::SameLine();
        ImGui::TextDisabled("id %s", o->Id.c_str());
    }
    bool active = o->ActiveSelf();
    if (ImGui::Checkbox("active", &active)) {
        o->SetActive(active);
        MarkEdited(o, nullptr, "active");
        Ref<GameObject> r(o);
        // set(v) builds one half of the step. The checkbox has already flipped active, so !active
        // is the old value for undo and active the new one for redo.
        auto set = [this, r](bool v) {
            return [this, r, v] {
                GameObject* g = r.Get();
                if (!g) return false;
                g->SetActive(v);
                MarkEdited(g, nullptr, "active");
                return true;
            };
        };
        history.Push({"active of " + editorui::ObjectLabel(o), set(!active), set(active), ""});
    }
    Transform* t = o->transform();
    const char* names[] = {"position", "rotation", "scale"};
    Vec3 values[] = {t->LocalPosition(), t->LocalEulerAngles(), t->LocalScale()};
    float speeds[] = {0.05f, 0.5f, 0.01f};
    for (int k = 0; k < 3; ++k) {
        // before is read afresh each frame, but only the frame that starts a drag gets to store
        // it. Dragging x from 1 to 1.05 and then to 1.1 pushes a step that undoes to 1; Merge then
        // gives that step the redo for 1.1, so one undo returns to 1 and not to 1.05.
        Vec3 before = values[k], v = before;
        if (!ImGui::DragFloat3(names[k], &v.x, speeds[k], 0, 0, "%.4g")) continue;
        placeAs(Ref<GameObject>(o), k, v)();
        MarkEdited(o, nullptr, names[k]);
        std::string key = EditKey(o, nullptr, names[k]);
        if (!history.Merge(key, placeAs(Ref<GameObject>(o), k, v)))
            history.Push({std::string(names[k]) + " of " + editorui::ObjectLabel(o),
                          placeAs(Ref<GameObject>(o), k, before), placeAs(Ref<GameObject>(o), k, v), key});
        if (ImGui::IsItemActive()) activeEdit = key;
    }
    crowdRow(o);
    // Copies is -1 for an object that is no repeated entry of a content file, and the row is left
    // out. The box may hold any typed number, so it is clamped both for SetCopies and for the redo
    // half: typing 0 asks for 1 and redoes to 1.
    if (int copies = Copies(o); copies >= 0) {
        ImGui::SetNextItemWidth(120);
        int before = copies;
        if (ImGui::InputInt("copies", &copies, 1, 5) && SetCopies(o, std::clamp(copies, 1, MaxCopies))) {
            Ref<GameObject> r(o);
            auto set = [this, r](int n) {
                return [this, r, n] {
                    GameObject* g = r.Get();
                    return g && SetCopies(g, n);
                };
            };
            history.Push({"copies of " + ContentWriter::RepeatedEntryId(o), set(before),
                          set(std::clamp(copies, 1, MaxCopies)), ""});
        }
        rememberWidget(nullptr, "copies");
        ImGui::SameLine();
        ImGui::TextDisabled("of %s in the file", ContentWriter::RepeatedEntryId(o).c_str());
    }

    const auto& components = o->Components();
    for (size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        if (!c->IsAlive()) continue;
        const ComponentType& type = c->Type();
        ImGui::PushID(c);
        bool open = ImGui::CollapsingHeader(type.Name.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
        if (open) {
            // ImGui writes the flag directly, so Enabled already holds the new value when the step
            // is built, and undo takes its negation.
            if (ImGui::Checkbox("enabled", &c->Enabled)) {
                MarkEdited(o, c, "enabled");
                Ref<Component> r(c);
                auto set = [this, r](bool v) {
                    return [this, r, v] {
                        Component* x = r.Get();
                        if (!x) return false;
                        x->Enabled = v;
                        MarkEdited(x->gameObject(), x, "enabled");
                        return true;
                    };
                };
                history.Push({"enabled of " + type.Name, set(!c->Enabled), set(c->Enabled), ""});
            }
            if (ImGui::BeginTable("fields", 2, ImGuiTableFlags_SizingStretchProp)) {
                ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed, 130);
                ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
                for (const FieldInfo& f : type.Fields) {
                    ImGui::PushID(f.Name.c_str());
                    ImGui::TableNextRow();
                    ImGui::TableSetColumnIndex(0);
                    ImGui::AlignTextToFramePadding();
                    ImGui::TextUnformatted(f.Name.c_str());
                    ImGui::TableSetColumnIndex(1);
                    editField(o, c, f);
                    rememberWidget(c, f.Name);
                    ImGui::PopID();
                }
                ImGui::EndTable();
            }
            for (size_t k = 0; k < type.Commands.size(); ++k) {
                const CommandInfo& cmd = type.Commands[k];
                // Three buttons to a row: k of 0, 3 and 6 start a new line. Running a command
                // pushes no undo step and marks no edit here.
                if (k % 3) ImGui::SameLine();
                if (ImGui::Button(cmd.Name.c_str())) {
                    cmd.Run(c);
                    StatusLine = "ran " + type.Name + "." + cmd.Name;
                }
                rememberWidget(c, cmd.Name);
            }
        }
        ImGui::PopID();
    }
    ImGui::PopID();
    // A drag or a typed value stays one undo step while its widget is held.
    if (activeEdit.empty()) history.Close();
    // Cleared after the test so that the next draw must claim it again; a widget released
    // meanwhile leaves it empty and the step closes.
    activeEdit.clear();
}

void Editor::editField(GameObject* o, Component* c, const FieldInfo& f) {
    // The value must be read before the widget runs, since EditField writes into the component in
    // the same call.
    FieldValue before = FieldValue::Read(*c, f);
    if (!editorui::EditField(*c, f, scene)) {
        // A held widget that did not change this frame still claims its step, so a pause in the
        // middle of a drag does not split it in two.
        if (ImGui::IsItemActive()) activeEdit = EditKey(o, c, f.Name);
        return;
    }
    std::string key = EditKey(o, c, f.Name);
    // try_emplace keeps the first value seen since originals was last cleared: editing 5 to 7 to 9
    // leaves 5. PendingEdits compares against it, so setting the field back to 5 by hand makes it
    // no longer pending.
    originals.try_emplace(key, before);
    MarkEdited(o, c, f.Name);
    c->FieldEdited(f.Name);
    if (ImGui::IsItemActive()) activeEdit = key;
    if (!before.Valid()) return;  // a kind without a copy (a codec's value): saved, not undoable
    FieldValue after = FieldValue::Read(*c, f);
    Ref<Component> r(c);
    // The step keeps a bare pointer to the FieldInfo, so the type's Fields list must outlive the
    // history and must not be reallocated.
    const FieldInfo* field = &f;
    auto set = [this, r, field, key](FieldValue v) {
        return [this, r, field, key, v] {
            Component* x = r.Get();
            if (!x) return false;
            // A save without failures clears originals. Undoing after it therefore records the
            // value that was just saved, before Write replaces it, and the undone value counts as
            // pending.
            originals.try_emplace(key, FieldValue::Read(*x, *field));
            v.Write(*x, *field);
            MarkEdited(x->gameObject(), x, field->Name);
            x->FieldEdited(field->Name);
            return true;
        };
    };
    if (!history.Merge(key, set(after)))
        history.Push(
            {f.Name + " of " + editorui::ObjectLabel(o) + " (" + c->Type().Name + ")", set(before), set(after), key});
}

void Editor::crowdRow(GameObject* o) {
    // The level's size, not what a fight left of it: that is what Save keeps.
    int size = AuthoredCrowdSize(o);
    if (size < 0) return;
    // size is what a save keeps and live is what stands in play: a crowd authored as 20 with 12
    // remaining shows 20 in the box and "12 in play now; Restart plays 20" beside it.
    int live = CrowdSize(o);
    section("Crowd");
    int edit = size;
    ImGui::SetNextItemWidth(140);
    // A size that cannot be set says why in the status line.
    if (ImGui::InputInt("crowd size", &edit, 1, 5) && edit != size)
        (void)SetCrowdSize(o, std::clamp(edit, 1, MaxCopies));
    rememberWidget(nullptr, "crowd size");
    ImGui::SameLine();
    if (live == size)
        ImGui::TextDisabled("live, and saved with Save");
    else
        ImGui::TextDisabled("%d in play now; Restart plays %d", live, size);
}

}  // namespace engine
