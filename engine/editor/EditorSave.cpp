/*
 * Writes the designer's changes back to the content files the live objects came from. documents()
 * maps the scene's roots to files, SaveFields writes field values and copy counts through
 * ContentWriter, and SaveAll follows it with the components' own save commands. Crowd sizes travel
 * as copy counts: SetCrowdSize changes the live crowd at once and, where the game names a copy,
 * files the number through SetCopies. StatusLine carries the latest result and is overwritten by
 * the next, so code that chains saves must collect it as it goes.
 */
#include <algorithm>

#include "engine/content/ContentWriter.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/editor/Editor.h"
#include "engine/editor/EditorInternal.h"
#include "engine/editor/FieldValue.h"
#include "engine/editor/FieldWidgets.h"

// Saving: which files the live objects came from, the numbers of copies and
// crowd sizes, and writing the edited values back.
namespace engine {

using namespace editorinternal;

// A root whose name and id match a loaded template goes to that template's file; the other live
// roots share the scene's document, which is put first. The match is remembered in templateRoots
// by object, because SaveFields renames the template after writing it and a lookup by name would
// then miss, sending the root to the scene's document on the next save.
std::vector<Editor::NamedDocument> Editor::documents() const {
    std::vector<NamedDocument> docs;
    std::vector<GameObject*> sceneRoots;
    std::erase_if(templateRoots, [](auto& t) { return !t.first.Get(); });
    for (auto& r : scene.Roots()) {
        if (!r->IsAlive()) continue;
        std::string name;
        for (auto& [root, templateName] : templateRoots)
            if (root.Get() == r.get()) name = templateName;
        if (name.empty()) {
            GameObject* t = scene.FindTemplate(r->Name);
            if (t && t->Id == r->Id) {
                name = r->Name;
                templateRoots.push_back({Ref<GameObject>(r.get()), name});
            }
        }
        if (!name.empty()) {
            docs.push_back({ContentDocument::ForTemplate(ContentRoot, name, r.get()), name});
            continue;
        }
        sceneRoots.push_back(r.get());
    }
    if (!scene.ActiveSceneName.empty())
        docs.insert(docs.begin(), {ContentDocument::ForScene(ContentRoot, scene.ActiveSceneName, sceneRoots), ""});
    return docs;
}

std::vector<ContentDocument> Editor::Documents() const {
    std::vector<ContentDocument> out;
    for (auto& d : documents()) out.push_back(std::move(d.Doc));
    return out;
}

Editor::CopiesEdit* Editor::findCopiesEdit(GameObject* copy) {
    // An edit belongs to an entry under one parent, so any copy of the entry there finds the same
    // edit, and equal entry ids under different live parents stay apart.
    std::string entry = ContentWriter::RepeatedEntryId(copy);
    for (CopiesEdit& e : copiesEdits)
        if (e.Entry == entry && e.Parent.Get() == copy->Parent() && (e.Parent.Get() || !copy->Parent())) return &e;
    return nullptr;
}

GameObject* Editor::liveCopy(CopiesEdit& e) const {
    if (GameObject* c = e.Copy.Get()) return c;
    // The copy it was set on died in play: any copy of the same entry finds the entry.
    auto match = [&](const std::unique_ptr<GameObject>& o) {
        return o->IsAlive() && ContentWriter::RepeatedEntryId(o.get()) == e.Entry;
    };
    // RawObject below tells an edit made on a root from one whose parent has died: only the former
    // searches the scene's roots, the latter ends in null.
    if (GameObject* parent = e.Parent.Get()) {
        for (auto& ch : parent->Children())
            if (match(ch)) return ch.get();
    } else if (!e.Parent.RawObject()) {
        for (auto& r : scene.Roots())
            if (match(r)) return r.get();
    }
    return nullptr;
}

// Answers from the nearest source: the pending edit, then the cached count, then the file. -1
// stands for no count, which hides the inspector's row and makes SetCopies refuse.
int Editor::Copies(GameObject* copy) {
    if (!copy || !copy->IsAlive() || ContentWriter::RepeatedEntryId(copy).empty()) return -1;
    if (CopiesEdit* e = findCopiesEdit(copy)) return e->Count;
    for (auto& d : documents()) {
        if (!d.Doc.Contains(copy)) continue;
        std::string key = d.Doc.Path + "|" + copy->Id;
        if (auto it = authoredCounts.find(key); it != authoredCounts.end()) return it->second;
        auto n = ContentWriter::AuthoredCount(d.Doc, copy);
        // Remembered either way: the inspector asks every frame and the file is read once.
        authoredCounts[key] = n ? n.Value() : -1;
        return n ? n.Value() : -1;
    }
    return -1;
}

bool Editor::SetCopies(GameObject* copy, int count) {
    if (count < 1 || count > MaxCopies || Copies(copy) < 0) return false;
    if (CopiesEdit* e = findCopiesEdit(copy)) {
        e->Copy = copy;
        e->Count = count;
        // A new number is not in play yet. applyCrowdSize sets Live to true afterwards when the
        // game has already changed the crowd, and SaveFields asks for a restart only for counts
        // that are not Live.
        e->Live = false;
    } else {
        copiesEdits.push_back(
            {ContentWriter::RepeatedEntryId(copy), Ref<GameObject>(copy), Ref<GameObject>(copy->Parent()), count});
    }
    return true;
}

bool Editor::Restart() {
    if (scene.ActiveSceneName.empty()) {
        StatusLine = "no scene file to load again";
        return false;
    }
    scene.LoadScene(scene.ActiveSceneName);
    StatusLine = "loaded " + scene.ActiveSceneName + " again";
    return true;
}

Result<int> Editor::RunSaveCommand(const EditorSaveCommand& sc) {
    const ComponentType* type = Registry::Find(sc.Component);
    const CommandInfo* cmd = type ? type->FindCommand(sc.Command) : nullptr;
    if (!cmd) {
        StatusLine = sc.Component + " has no command " + sc.Command;
        return Result<int>::Fail(StatusLine);
    }
    std::vector<Component*> targets;
    auto look = [&](GameObject* o) {
        for (auto& c : o->Components())
            if (c->IsAlive() && type->Matches(c.get())) targets.push_back(c.get());
    };
    for (auto& r : scene.Roots()) WalkObjects(r.get(), look);
    // Saving runs before the commands, and Saved only after a run without a logged error; neither
    // runs when there is no target. That case is a success with 0, unlike an unknown component or
    // command, which fails.
    if (Game.Saving && !targets.empty()) Game.Saving(sc);
    // The command tells what it did in the log: its lines go into the status line,
    // and an error there means that it did not save.
    std::string message;
    bool failed = false;
    {
        // The inner block ends the capture before the result is put together. One Error entry from
        // any target fails the whole command, though the other targets have run too.
        LogCapture capture;
        for (Component* c : targets) cmd->Run(c);
        for (const LogEntry& e : capture.Entries()) {
            if (e.Text == "LoaderStart") continue;
            message += (message.empty() ? "" : "\n") + e.Text;
            failed = failed || e.Level == LogLevel::Error;
        }
    }
    std::string name = sc.Component + "." + sc.Command;
    if (targets.empty()) message = name + ": no " + sc.Component + " in the scene, nothing to run it on";
    if (message.empty())
        message =
            "ran " + name + " on " + std::to_string(targets.size()) + " component" + (targets.size() == 1 ? "" : "s");
    StatusLine = failed ? "not saved: " + name + " failed:\n" + message : message;
    if (failed) return Result<int>::Fail(StatusLine);
    if (!targets.empty() && Game.Saved) Game.Saved(sc);
    return int(targets.size());
}

void Editor::dropStaleTemplates() {
    std::erase_if(staleTemplates, [&](auto& stale) {
        // The pair is a renamed template and the root of the level made from it. While that root
        // lives the template must stay; once it is gone the template is discarded and the pair
        // dropped.
        if (stale.second.Get()) return false;
        if (GameObject* t = stale.first.Get()) scene.DiscardTemplate(t);
        return true;
    });
}

Status Editor::SaveFields() {
    dropStaleTemplates();
    std::string message;
    int written = 0;
    std::vector<std::string> problems;
    std::vector<ContentEdit> kept;
    std::vector<CopiesEdit> keptCopies;
    auto docs = documents();
    // The numbers of copies go with the field edits, each on a live copy of its entry.
    std::vector<ContentEdit> all = edits;
    // Each pair ties a copies edit to its row in all: with 3 field edits, the first copy count
    // sits at index 3. After a failed write the pair leads back to the edit to keep.
    std::vector<std::pair<size_t, CopiesEdit>> copiesAt;  // index in all
    for (CopiesEdit& c : copiesEdits) {
        GameObject* copy = liveCopy(c);
        if (!copy) {
            problems.push_back("copies of '" + c.Entry +
                               "': no copy is left in the scene to find its entry by; set it again after a restart");
            continue;
        }
        copiesAt.push_back({all.size(), c});
        all.push_back({Ref<GameObject>(copy), "", 0, "count", c.Count});
    }
    for (const ContentEdit& e : all) {
        GameObject* o = e.Object.Get();
        bool inSome = false;
        for (auto& d : docs) inSome = inSome || (o && d.Doc.Contains(o));
        if (!inSome)
            problems.push_back((o ? editorui::ObjectLabel(o) : std::string("(gone)")) + " " + e.Field +
                               ": not loaded from a content file");
    }
    bool failed = false;
    bool copiesWritten = false;
    for (auto& nd : docs) {
        const ContentDocument& d = nd.Doc;
        bool has = false;
        for (const ContentEdit& e : all) has = has || (e.Object.Get() && d.Contains(e.Object.Get()));
        if (!has) continue;
        // Save gets the whole list for each document, and documents that hold none of the edited
        // objects were skipped above. A failed document does not stop the others; its edits and
        // counts go to kept and keptCopies.
        auto r = ContentWriter::Save(d, all);
        if (!r) {
            failed = true;
            problems.push_back(r.Error());
            for (const ContentEdit& e : edits)
                if (e.Object.Get() && d.Contains(e.Object.Get())) kept.push_back(e);  // try again later
            for (auto& [index, c] : copiesAt)
                if (d.Contains(all[index].Object.Get())) keptCopies.push_back(c);
            continue;
        }
        written += r.Value().Written;
        for (auto& s : r.Value().Skipped) problems.push_back(s);
        if (r.Value().Written) {
            message += "wrote " + std::to_string(r.Value().Written) + " to " + d.Path + ". ";
            for (auto& [index, c] : copiesAt)
                copiesWritten = copiesWritten || (!c.Live && d.Contains(all[index].Object.Get()));
            // The scene keeps loaded templates across loads: this one steps
            // aside so the next load of the level reads what was just written.
            // It stays (renamed) while the level made from it lives, as the
            // level list still refers to it.
            if (!nd.Template.empty())
                if (GameObject* t = scene.FindTemplate(nd.Template)) {
                    t->Name += " (before save)";
                    staleTemplates.push_back({Ref<GameObject>(t), Ref<GameObject>(d.Roots.front())});
                }
        }
    }
    edits = std::move(kept);
    copiesEdits = std::move(keptCopies);
    authoredCounts.clear();
    // originals stays when a document failed, since PendingEdits still compares the edits kept for
    // it against these values. The cached counts go in either case, because files may have been
    // rewritten.
    if (!failed) originals.clear();
    if (written == 0 && !failed) message += "nothing to save. ";
    if (copiesWritten) message += "Restart to play the new crowd sizes. ";
    for (auto& p : problems) {
        message += "\nnot saved: " + p;
        Log::Warning("editor: not saved: " + p);
    }
    StatusLine = message;
    if (!message.empty()) Log::Info("editor: " + message);
    if (failed) return Status::Fail(message);
    return {};
}

int Editor::CrowdSize(GameObject* cell) {
    if (!cell || !cell->IsAlive() || !Game.CrowdSize) return -1;
    return Game.CrowdSize(cell);
}

void Editor::rememberCrowd(GameObject* cell, int size) {
    std::erase_if(authoredCrowds, [](auto& a) { return !a.first.Get(); });
    for (auto& [ref, n] : authoredCrowds)
        if (ref.Get() == cell) {
            n = size;
            return;
        }
    authoredCrowds.push_back({Ref<GameObject>(cell), size});
}

void Editor::rememberCrowds() {
    if (!Game.CrowdSize) return;
    auto look = [&](GameObject* o) {
        if (int n = Game.CrowdSize(o); n >= 0) rememberCrowd(o, n);
    };
    for (auto& r : scene.Roots()) WalkObjects(r.get(), look);
}

int Editor::AuthoredCrowdSize(GameObject* cell) {
    int live = CrowdSize(cell);
    if (live < 0) return -1;
    // Nothing has played yet: the live crowd is the authored one.
    if (waiting) {
        // Recorded again on each call while waiting, so the last size seen before play starts is
        // the one that later calls return.
        rememberCrowd(cell, live);
        return live;
    }
    for (auto& [ref, n] : authoredCrowds)
        if (ref.Get() == cell) return n;
    return live;
}

bool Editor::applyCrowdSize(GameObject* cell, int size) {
    // Shared by SetCrowdSize and its undo steps. It pushes nothing to history itself, so undoing
    // or redoing a crowd size creates no further steps.
    if (!Game.SetCrowdSize) return false;
    EditorGame::CrowdChange change = Game.SetCrowdSize(cell, size);
    if (!change.Done) {
        crowdError = change.Error;
        return false;
    }
    rememberCrowd(cell, size);
    if (change.Copy && SetCopies(change.Copy, change.Count)) {
        // SetCopies has just reset Live to false on an existing edit, so this must come after it.
        // The lookup finds the edit that SetCopies made or updated under the same entry and
        // parent.
        findCopiesEdit(change.Copy)->Live = true;
    } else if (change.Copy)
        StatusLine = "crowd of " + editorui::ObjectLabel(cell) + ": " + std::to_string(change.Count) +
                     " copies cannot be kept in the file (1 .. " + std::to_string(MaxCopies) + ")";
    return true;
}

bool Editor::SetCrowdSize(GameObject* cell, int size) {
    int old = CrowdSize(cell);
    if (old < 0 || size < 1 || size > MaxCopies) return false;
    if (size == old) return true;
    crowdError.clear();
    if (!applyCrowdSize(cell, size)) {
        StatusLine = "the crowd of " + editorui::ObjectLabel(cell) + " cannot be " + std::to_string(size) +
                     (crowdError.empty() ? std::string() : ": " + crowdError);
        return false;
    }
    Ref<GameObject> r(cell);
    auto set = [this, r](int n) {
        return [this, r, n] {
            GameObject* c = r.Get();
            return c && applyCrowdSize(c, n);
        };
    };
    history.Push(
        {"crowd of " + editorui::ObjectLabel(cell) + ": " + std::to_string(old) + " to " + std::to_string(size),
         set(old), set(size), ""});
    StatusLine = "crowd of " + editorui::ObjectLabel(cell) + " is " + std::to_string(size) + " (Save keeps it)";
    return true;
}

int Editor::PendingEdits() {
    int n = 0;
    for (const ContentEdit& e : edits) {
        GameObject* o = e.Object.Get();
        // Values of the object itself, such as its position, and a component's enabled flag have
        // no entry in originals, so they count as long as their object lives. Edits on destroyed
        // objects count nothing.
        if (!o || e.Component.empty() || e.Field == "enabled") {
            n += o != nullptr;
            continue;
        }
        // A value edited and then undone (or set back by hand) is not pending.
        Component* c = nullptr;
        // k counts live components of the wanted type, as IndexOfType does: with Index 1 the first
        // match sees k at 0 and the second is taken.
        int k = 0;
        for (auto& comp : o->Components())
            if (comp->IsAlive() && comp->Type().Name == e.Component && k++ == e.Index) c = comp.get();
        const FieldInfo* f = c ? c->Type().FindField(e.Field) : nullptr;
        auto original = f ? originals.find(EditKey(o, c, e.Field)) : originals.end();
        if (original == originals.end() || !(original->second == FieldValue::Read(*c, *f))) ++n;
    }
    n += int(copiesEdits.size());
    if (Game.PaintedCells) n += Game.PaintedCells();
    return n;
}

Status Editor::SaveAll() {
    Status fields = SaveFields();
    std::string message = StatusLine;
    bool failed = !fields;
    // The commands all run even after a failure, so one that cannot write does not hold back the
    // others. Each run overwrites StatusLine, hence the copy added to message after each.
    for (const EditorSaveCommand& sc : SaveCommands) {
        auto r = RunSaveCommand(sc);
        failed = failed || !r;
        if (StatusLine.empty()) continue;
        message += (message.empty() || message.back() == '\n' ? "" : "\n") + StatusLine;
    }
    // The first line says it: a designer must not read a partial save as done.
    if (failed) message = "SAVE FAILED: what could not be written is still unsaved.\n" + message;
    StatusLine = message;
    return failed ? Status::Fail(message) : Status{};
}

}  // namespace engine
