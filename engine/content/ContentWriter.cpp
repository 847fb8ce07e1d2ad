/*
 * Puts values edited on live objects back into the JSON file they were loaded from, changing the
 * edited keys and keeping the order of the rest. Save parses the file; Apply finds the entry that
 * made an edit's object by walking down from the document's root, encodes the live value and
 * stores it there; WriteFileAtomically then replaces the file. An edit the file cannot express is
 * reported as skipped with a reason while the others go on, but a file that cannot be read, parsed
 * or replaced fails the whole save. The codec table, for field types without a built-in kind, is
 * the one state shared between calls.
 */
#include "engine/content/ContentWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/content/ContentLoader.h"

namespace engine {

using ojson = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

// The table is a function-local static, made on first call, so a codec can be registered during
// static initialization (as GridPoint's is just below) whatever order the source files are
// initialized in.
std::map<std::type_index, ContentWriter::Codec>& codecs() {
    static std::map<std::type_index, ContentWriter::Codec> c;
    return c;
}

// GridPoint fields (a board offset) are authored as [x, y], as the loader reads them.
[[maybe_unused]] const bool gridPointCodecs = [] {
    codecs()[typeid(GridPoint)] = [](const void* field, ojson& out) {
        auto& p = *static_cast<const GridPoint*>(field);
        out = ojson::array({p.x, p.y});
        return true;
    };
    return true;
}();

/// The shortest decimal that reads back as the same float, so 0.444444f is
/// written as 0.444444 and not as its double expansion.
bool number(float v, ojson& out) {
    // JSON has no form for NaN or infinity. On false, out is left as it was and the caller must
    // report the value.
    if (!std::isfinite(v)) return false;
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating zero, so the text is cut at r.ptr first. The detour through
    // text matters because 0.1f cast straight to double would be written as 0.10000000149011612,
    // while "0.1" read as a double is written as 0.1.
    out = std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
    return true;
}

// One bad part fails the whole list, so a vector is not written with an axis missing.
Result<ojson> vec(std::initializer_list<float> values) {
    ojson a = ojson::array();
    for (float v : values) {
        ojson n;
        if (!number(v, n)) return Result<ojson>::Fail("not a finite number");
        a.push_back(n);
    }
    return a;
}

/// "#rrggbb(aa)" when every channel is a whole step of 1/255 (as the loader
/// reads the hex form), the list form otherwise.
Result<ojson> color(Color c) {
    float ch[4] = {c.r, c.g, c.b, c.a};
    bool bytes = true;
    int b[4];
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(ch[i]) || ch[i] < 0 || ch[i] > 1)
            return Result<ojson>::Fail("colour channel outside 0 .. 1");
        b[i] = int(std::lround(ch[i] * 255.f));
        // Hex is chosen only if reading it back gives the very same float. 0.2f gives step 51, and
        // 51/255 is 0.2f again, so it becomes "33"; 0.3f falls between steps 76 and 77, so the
        // whole colour takes the list form.
        if (float(b[i]) / 255.f != ch[i]) bytes = false;
    }
    if (!bytes) return c.a == 1 ? vec({c.r, c.g, c.b}) : vec({c.r, c.g, c.b, c.a});
    char buf[16];
    if (b[3] == 255)
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x", b[0], b[1], b[2]);
    else
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", b[0], b[1], b[2], b[3]);
    return ojson(buf);
}

// Gathers the ids that references may name. An entry with id "enemy" and count 3 yields "enemy/0",
// "enemy/1" and "enemy/2" but not "enemy" itself. The cap of 100000 bounds the work when the file
// holds an absurd count.
void collectIds(const ojson& entries, std::set<std::string>& out) {
    if (!entries.is_array()) return;
    for (auto& e : entries) {
        if (!e.is_object()) continue;
        if (auto it = e.find("id"); it != e.end() && it->is_string()) {
            std::string id = it->get<std::string>();
            if (auto c = e.find("count"); c != e.end() && c->is_number_integer()) {
                for (long long k = 0; k < c->get<long long>() && k < 100000; ++k)
                    out.insert(id + "/" + std::to_string(k));
            } else {
                out.insert(id);
            }
        }
        if (auto ch = e.find("children"); ch != e.end()) collectIds(*ch, out);
    }
}

// Turns one live field into JSON as seen from one document: the same target may be an id, an
// "@name" or an error depending on doc. It holds doc by reference, so it must not outlive it.
struct Encoder {
    const ContentDocument& doc;
    std::set<std::string> ids;  // ids the loader can resolve in this file (empty: not checked)
    // This flag alone turns the check on; when it is set and ids is empty, references by id are
    // refused.
    bool checkIds = false;

    // Yields null, an id or "@name". Errors are worded to follow a subject, since callers put the
    // field's label or "element 2" in front. A reference to a component is written as the id of
    // its object.
    Result<ojson> ref(const RefBase& r) const {
        // Tested before GetObject so that a template not yet read is written by its label.
        if (const DeferredTarget* d = r.Pending()) return ojson("@" + d->Label());  // named unread
        Object* target = r.GetObject();
        if (!target) return ojson(nullptr);
        GameObject* g = dynamic_cast<GameObject*>(target);
        if (!g)
            if (auto* c = dynamic_cast<Component*>(target)) g = c->gameObject();
        if (!g) return Result<ojson>::Fail("refers to something that is not a scene object");
        // Being inside the document is settled before the template test: a reference within the
        // document being edited must be written as an id even if its objects are marked as a
        // template.
        bool inside = doc.Contains(g);
        if (!inside && g->IsTemplate()) {
            // "@name" can stand for a template's root alone; there is no notation for an object
            // below it.
            if (g->Parent()) return Result<ojson>::Fail("refers inside the template '" + g->Name + "'");
            return ojson("@" + g->Name);
        }
        if (g->Id.empty()) return Result<ojson>::Fail("refers to '" + g->Name + "', an object made at run time");
        if (!inside) return Result<ojson>::Fail("refers to '" + g->Id + "', an object of another file");
        if (checkIds && !ids.count(g->Id))
            return Result<ojson>::Fail("refers to '" + g->Id + "', which comes from a template, not from this file");
        return ojson(g->Id);
    }

    // The pointer from Access is cast by Kind alone, so a field registered with a Kind that does
    // not match its C++ type would be read as the wrong type.
    Result<ojson> field(Component& c, const FieldInfo& f) const {
        void* p = f.Access(&c);
        switch (f.Kind) {
            case FieldKind::Bool:
                return ojson(*static_cast<bool*>(p));
            case FieldKind::Int:
                return ojson(*static_cast<int*>(p));
            case FieldKind::Float: {
                ojson n;
                if (!number(*static_cast<float*>(p), n)) return Result<ojson>::Fail("not a finite number");
                return n;
            }
            case FieldKind::String:
                return ojson(*static_cast<std::string*>(p));
            case FieldKind::Vec2: {
                auto& v = *static_cast<Vec2*>(p);
                return vec({v.x, v.y});
            }
            case FieldKind::Vec3: {
                auto& v = *static_cast<Vec3*>(p);
                return vec({v.x, v.y, v.z});
            }
            case FieldKind::Color:
                return color(*static_cast<Color*>(p));
            case FieldKind::Enum: {
                // The enum is read through an int. If two names share a value the first registered
                // one is written, and a value without a name is written as its number.
                int v = *static_cast<int*>(p);
                for (auto& [name, value] : f.EnumNames)
                    if (value == v) return ojson(name);
                return ojson(v);
            }
            case FieldKind::Ref:
                return ref(*static_cast<RefBase*>(p));
            case FieldKind::RefList: {
                ojson a = ojson::array();
                size_t n = f.ListSize(p);
                for (size_t i = 0; i < n; ++i) {
                    auto r = ref(*f.ListAt(p, i));
                    // One element that cannot be written fails the whole list; dropping it would
                    // shift the later elements.
                    if (!r) return Result<ojson>::Fail("element " + std::to_string(i) + " " + r.Error());
                    a.push_back(r.Value());
                }
                return a;
            }
            case FieldKind::IntList:
                return ojson(*static_cast<std::vector<int>*>(p));
            case FieldKind::FloatList: {
                ojson a = ojson::array();
                for (float v : *static_cast<std::vector<float>*>(p)) {
                    ojson n;
                    if (!number(v, n)) return Result<ojson>::Fail("not a finite number");
                    a.push_back(n);
                }
                return a;
            }
            case FieldKind::StringList:
                return ojson(*static_cast<std::vector<std::string>*>(p));
            case FieldKind::Vec3List: {
                ojson a = ojson::array();
                for (const Vec3& v : *static_cast<std::vector<Vec3>*>(p)) {
                    auto e = vec({v.x, v.y, v.z});
                    if (!e) return e;
                    a.push_back(e.Value());
                }
                return a;
            }
            case FieldKind::Hook: {
                ojson a = ojson::array();
                for (auto& b : static_cast<EventHook*>(p)->Bindings) {
                    // A row the editor is still filling in would not load: it waits.
                    if (b.Component.empty() || b.Method.empty()) continue;
                    auto target = ref(b.Target);
                    if (!target) return target;
                    if (target.Value().is_null()) continue;  // the bound object is gone
                    // ref yields null or a string, so after the null test above this get cannot
                    // throw.
                    if (target.Value().get<std::string>().starts_with("@"))
                        return Result<ojson>::Fail("a hook cannot target a template");
                    a.push_back({{"target", target.Value()}, {"component", b.Component}, {"method", b.Method}});
                }
                return a;
            }
            case FieldKind::Value: {
                auto it = codecs().find(f.Type);
                ojson out;
                // A codec can refuse a value by returning false, which is reported the same way as
                // having no codec for the type.
                if (it == codecs().end() || !it->second(p, out))
                    return Result<ojson>::Fail("this field's type cannot be written to content");
                return out;
            }
        }
        return Result<ojson>::Fail("unknown field kind");
    }
};

/// The name the loader gives an entry's object when it has no id.
std::string entryName(const ojson& e) {
    // findEntry compares this with the live Name of objects that have no id, so the order of
    // precedence here decides which entry they are matched to.
    if (auto it = e.find("name"); it != e.end() && it->is_string()) return it->get<std::string>();
    if (auto it = e.find("template"); it != e.end() && it->is_string()) return it->get<std::string>();
    return "GameObject";
}

// Entry points into the parsed file held by the caller and is valid only while the array it sits
// in is not resized. Repeated says that the object, or an ancestor of it, is a copy made by
// "count".
struct Found {
    ojson* Entry = nullptr;
    bool Repeated = false;
};

/// The entry of entries that made o, one of siblings.
Found findEntry(ojson& entries, const GameObject* o, const std::vector<const GameObject*>& siblings) {
    if (!entries.is_array()) return {};
    if (!o->Id.empty()) {
        for (auto& e : entries) {
            if (!e.is_object() || !e.contains("id") || !e["id"].is_string()) continue;
            std::string id = e["id"];
            if (e.contains("count")) {
                // A repeated entry is matched by its copies' ids: "enemy/2" belongs to the entry
                // "enemy", while "enemy/a" does not. The number is not compared with the count in
                // the file.
                if (!o->Id.starts_with(id + "/")) continue;
                std::string k = o->Id.substr(id.size() + 1);
                if (!k.empty() && k.find_first_not_of("0123456789") == std::string::npos) return {&e, true};
            } else if (id == o->Id) {
                return {&e, false};
            }
        }
        // An object with an id is not retried by name, which could pick an unrelated entry.
        return {};
    }
    // Without an id: the k-th object of that name among its id-less siblings
    // is the k-th id-less entry of that name.
    int k = 0;
    // For the third id-less "Wall" among the siblings k becomes 2; the loop below passes two
    // matching entries while k falls to 0 and returns the third.
    for (const GameObject* s : siblings) {
        if (s == o) break;
        if (s->Id.empty() && s->Name == o->Name) ++k;
    }
    for (auto& e : entries) {
        if (!e.is_object() || e.contains("id") || entryName(e) != o->Name) continue;
        if (k-- == 0) return {&e, false};
    }
    return {};
}

// Keeps the children's order, which findEntry needs when it counts siblings by name.
std::vector<const GameObject*> liveChildren(const GameObject* parent) {
    std::vector<const GameObject*> out;
    for (auto& c : parent->Children())
        if (c->IsAlive()) out.push_back(c.get());
    return out;
}

// Names the edit in skip messages, such as 'board' position for an object key or 'board'
// Type.Field for a component. It must cope with an object that is already gone.
std::string label(const ContentEdit& e) {
    const GameObject* o = e.Object.Get();
    std::string who = o ? (o->Id.empty() ? o->Name : o->Id) : "(gone)";
    if (e.Component.empty()) return "'" + who + "' " + e.Field;
    return "'" + who + "' " + e.Component + "." + e.Field;
}

Component* nthOfType(GameObject* o, const std::string& type, int index) {
    // The decrement stands last in the condition, so index counts down only on live components of
    // exactly this type: index 1 gives the second one.
    for (auto& c : o->Components())
        if (c->IsAlive() && c->Type().Name == type && index-- == 0) return c.get();
    return nullptr;
}

/// The entry of file that made o (an object of doc), or none with the reason in missing.
Found locate(ojson& file, const ContentDocument& doc, GameObject* o, std::string& missing) {
    // The chain of objects from the document's root down to o, and the entry of each.
    std::vector<GameObject*> chain;
    // Inserting at the front puts the root first. The climb stops at a document root; for an
    // object outside the document it would run on to the top, so callers check Contains
    // beforehand.
    for (GameObject* p = o; p; p = p->Parent()) {
        chain.insert(chain.begin(), p);
        if (std::find(doc.Roots.begin(), doc.Roots.end(), p) != doc.Roots.end()) break;
    }
    Found at;
    for (size_t i = 0; i < chain.size(); ++i) {
        if (i == 0) {
            // A template file has a single root, so it is taken by position. The live instance may
            // carry another id or name than the file gives.
            if (doc.IsTemplate) {
                at = {file["objects"].empty() ? nullptr : &file["objects"][0], false};
            } else {
                std::vector<const GameObject*> roots(doc.Roots.begin(), doc.Roots.end());
                at = findEntry(file["objects"], chain[0], roots);
            }
        } else {
            // at.Entry is set here, because an earlier step without an entry has already returned.
            ojson& parent = *at.Entry;
            bool fromTemplate = parent.contains("template");
            Found next;
            // Only children listed in this file are searched. Under a template instance, a child
            // missing here is taken to belong to the template's own file, and the reason says so.
            if (parent.contains("children")) next = findEntry(parent["children"], chain[i], liveChildren(chain[i - 1]));
            if (!next.Entry) {
                missing = fromTemplate ? "comes from the template '" + entryName(parent) + "', not from this file"
                                       : "was made at run time, not loaded from this file";
                return {};
            }
            // Inherited downwards: whatever lies below a repeated copy counts as repeated too,
            // since its entry serves several live objects.
            next.Repeated = next.Repeated || at.Repeated;
            at = next;
        }
        if (!at.Entry) {
            missing = "was made at run time, not loaded from this file";
            return {};
        }
    }
    return at;
}

/// Where the file names the k-th copy ("<id>/<k>") of the repeated entry id
/// for some k >= count: such a file would not load with count copies.
std::string copyNamedBeyond(const ojson& v, const std::string& id, int count, const std::string& key = "") {
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        // An "id" key declares a name and does not refer to a copy, so it is passed over. Any
        // other string of the form "<id>/<number>" counts, whatever key it stands under.
        if (key == "id" || !s.starts_with(id + "/")) return {};
        std::string k = s.substr(id.size() + 1);
        if (k.empty() || k.size() > 9 || k.find_first_not_of("0123456789") != std::string::npos) return {};
        // With count 3, "enemy/2" is still made and "enemy/3" is the first name returned.
        return std::stoi(k) >= count ? s : std::string();
    }
    if (v.is_array())
        for (auto& e : v)
            if (auto found = copyNamedBeyond(e, id, count); !found.empty()) return found;
    if (v.is_object())
        for (auto& [k, e] : v.items())
            if (auto found = copyNamedBeyond(e, id, count, k); !found.empty()) return found;
    return {};
}

}  // namespace

// A later registration for the same type replaces the earlier one, the built-in GridPoint codec
// included.
void ContentWriter::RegisterCodec(std::type_index type, Codec codec) { codecs()[type] = std::move(codec); }

ContentDocument ContentDocument::ForScene(const std::string& contentRoot, const std::string& sceneName,
                                          std::vector<GameObject*> roots) {
    return {(fs::path(contentRoot) / "scenes" / (sceneName + ".json")).string(), std::move(roots), false};
}

// The instance becomes the document's one root, and IsTemplate makes locate pair it with the
// file's first object.
ContentDocument ContentDocument::ForTemplate(const std::string& contentRoot, const std::string& templateName,
                                             GameObject* instance) {
    return {(fs::path(contentRoot) / "templates" / (templateName + ".json")).string(), {instance}, true};
}

// Walks from o up through its parents until one is a root. Null gives false.
bool ContentDocument::Contains(const GameObject* o) const {
    for (; o; o = o->Parent())
        for (const GameObject* r : Roots)
            if (r == o) return true;
    return false;
}

Result<ojson> ContentWriter::EncodeField(Component& c, const FieldInfo& f, const ContentDocument& doc) {
    // No file is read here, so there are no ids to check against: a reference that encodes here
    // can still be refused by Apply.
    Encoder enc{doc, {}, false};
    return enc.field(c, f);
}

Result<SaveReport> ContentWriter::Apply(ojson& file, const ContentDocument& doc,
                                        const std::vector<ContentEdit>& edits) {
    if (!file.is_object() || !file.contains("objects") || !file["objects"].is_array())
        return Result<SaveReport>::Fail(doc.Path + ": expected {\"objects\": [...]} at the top; left as it is");
    Encoder enc{doc, {}, false};
    collectIds(file["objects"], enc.ids);
    enc.checkIds = true;
    SaveReport report;
    auto skip = [&](const ContentEdit& e, const std::string& why) { report.Skipped.push_back(label(e) + ": " + why); };

    // An edit says what changed, not to what: the value is read from the live object now, with
    // "count" as the one exception.
    for (const ContentEdit& e : edits) {
        GameObject* o = e.Object.Get();
        if (!o) {
            skip(e, "the object is gone");
            continue;
        }
        // Passed over without a report, so one list of edits can be applied to several documents
        // in turn.
        if (!doc.Contains(o)) continue;

        std::string missing;
        Found at = locate(file, doc, o, missing);
        if (!at.Entry) {
            skip(e, missing);
            continue;
        }
        // For a repeated copy this is the entry shared by all its copies, so what is written to it
        // holds for the whole group.
        ojson& entry = *at.Entry;

        if (e.Component.empty()) {
            Transform* t = o->transform();
            // Starts as a failure, so a key matched by no branch below ends up as a skipped edit.
            Result<ojson> v = Result<ojson>::Fail("unknown object key");
            if (e.Field == "position") {
                // The entry's position is the one the copies are arranged around; writing a single
                // copy's place there would move the whole group.
                if (at.Repeated) {
                    skip(e, "is a copy of a repeated entry; its position comes from the arrangement");
                    continue;
                }
                Vec3 p = t->LocalPosition();
                v = vec({p.x, p.y, p.z});
            } else if (e.Field == "rotation") {
                Vec3 r = t->LocalEulerAngles();
                // Quaternion round trips leave 89.99999 for 90; authored angles are not that fine.
                for (float* c : {&r.x, &r.y, &r.z}) {
                    // Rounds to thousandths of a degree: 12.34567 becomes 12.346.
                    float rounded = std::round(*c * 1000.f) / 1000.f;
                    // The zero case turns -0 into 0, which would otherwise be written as -0.0. NaN
                    // and infinity fail this comparison, stay as they are and are refused by vec.
                    if (std::fabs(rounded - *c) < 1e-3f) *c = rounded == 0 ? 0.f : rounded;
                }
                v = vec({r.x, r.y, r.z});
            } else if (e.Field == "scale") {
                Vec3 s = t->LocalScale();
                v = vec({s.x, s.y, s.z});
            } else if (e.Field == "active") {
                v = ojson(o->ActiveSelf());
            } else if (e.Field == "count") {
                // The edit carries the number: copies may have died or been eaten in play.
                if (!entry.contains("count")) {
                    skip(e, "is not a copy of a repeated entry");
                    continue;
                }
                // This is the default limit; a loader whose Limits were changed is not consulted.
                // Zero copies is allowed.
                int limit = ContentLimits{}.MaxCount;
                if (e.Count < 0 || e.Count > limit) {
                    skip(e, std::to_string(e.Count) + " copies is outside 0 .. " + std::to_string(limit));
                    continue;
                }
                std::string id = entry.value("id", "");
                // Searches the whole file, with the edits already applied in this call. Lowering
                // "enemy" to 3 is refused while something still names "enemy/5".
                if (std::string named = copyNamedBeyond(file, id, e.Count); !named.empty()) {
                    skip(e,
                         "the file names '" + named + "', which " + std::to_string(e.Count) + " copies would not make");
                    continue;
                }
                v = ojson(e.Count);
            }
            if (!v) {
                skip(e, v.Error());
                continue;
            }
            // An existing key keeps its place in the entry; a new one is added at the end.
            entry[e.Field] = v.Value();
            ++report.Written;
            continue;
        }

        Component* c = nthOfType(o, e.Component, e.Index);
        if (!c) {
            skip(e, "the component is gone");
            continue;
        }
        // "enabled" is a member of Component and not a registered field, so it is recognised by
        // name before the type is asked.
        const FieldInfo* f = e.Field == "enabled" ? nullptr : c->Type().FindField(e.Field);
        if (!f && e.Field != "enabled") {
            skip(e, "not a registered field");
            continue;
        }
        // The value is encoded before the entry's component list is touched, so a value that
        // cannot be written leaves the entry as it was.
        ojson value;
        if (f) {
            auto v = enc.field(*c, *f);
            if (!v) {
                skip(e, v.Error());
                continue;
            }
            value = v.Value();
        } else {
            value = c->Enabled;
        }

        // The component's entry: the Index-th of its type; on a template
        // instance the one override entry of its type, made if missing.
        bool isInstance = entry.contains("template");
        if (!entry.contains("components")) entry["components"] = ojson::array();
        ojson& list = entry["components"];
        ojson* ce = nullptr;
        int k = isInstance ? 0 : e.Index;
        if (isInstance && e.Index > 0) {
            skip(e, "a template instance can only override the first " + e.Component + " of its root");
            continue;
        }
        for (auto& cj : list)
            if (cj.is_object() && cj.value("type", "") == e.Component && k-- == 0) {
                ce = &cj;
                break;
            }
        if (!ce) {
            if (!isInstance) {
                skip(e, "the component was added at run time, not loaded from this file");
                continue;
            }
            // The new override starts with its type alone and gains just the edited field, so the
            // other fields still come from the template.
            list.push_back({{"type", e.Component}});
            // Taken after push_back, which may move the elements of the list.
            ce = &list.back();
        }
        (*ce)[e.Field] = value;
        ++report.Written;
    }
    return report;
}

// The whole document is printed afresh, so a hand-made layout such as a vector on one line is not
// kept. dump ends without a line break, hence the one added.
std::string ContentWriter::Format(const ojson& file, int indent) { return file.dump(indent) + "\n"; }

// Takes the spaces before the first key on the second line: "{", a line break, four spaces and a
// quote give 4. Text on one line, tabs, no indent or more than 8 spaces fall back to 2.
int ContentWriter::DetectIndent(std::string_view text) {
    size_t nl = text.find('\n');
    if (nl == std::string_view::npos) return 2;
    size_t start = nl + 1, end = text.find_first_not_of(' ', start);
    if (end == std::string_view::npos || text[end] != '"') return 2;
    int n = int(end - start);
    return n >= 1 && n <= 8 ? n : 2;
}

Status ContentWriter::WriteFileAtomically(const std::string& path, const std::string& text) {
    // The temporary file sits beside the target, so the rename stays within one file system and
    // can replace the target in a single step. One left behind by an interrupted run is truncated
    // and reused.
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Status::Fail(tmp + ": cannot create the file; " + path + " is unchanged");
    size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than asked, so the loop resumes at done. A result of 0 counts
        // as failure, or the loop might not end.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            return Status::Fail(tmp + ": writing failed; " + path + " is unchanged");
        }
        done += size_t(n);
    }
    // On disk before the rename, so a crash leaves the old file or the new one.
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) {
        ::unlink(tmp.c_str());
        return Status::Fail(tmp + ": cannot be flushed to disk; " + path + " is unchanged");
    }
    std::error_code ec;
    if (fs::exists(path, ec)) {
        // Copied and not renamed, so path holds a complete file throughout. There is one backup,
        // which the next write overwrites; a file that does not exist yet gets none.
        fs::copy_file(path, path + ".bak", fs::copy_options::overwrite_existing, ec);
        if (ec) {
            ::unlink(tmp.c_str());
            return Status::Fail(path + ".bak: cannot keep the backup (" + ec.message() + "); " + path +
                                " is unchanged");
        }
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        ::unlink(tmp.c_str());
        return Status::Fail(path + ": cannot replace the file (" + ec.message() + "); it is unchanged");
    }
    return {};
}

// Judges by the spelling of the id alone: "enemy/2" gives "enemy" and "a/b/2" gives "a/b", while
// "enemy", "/2", "enemy/" and "enemy/x" give an empty string, as does null.
std::string ContentWriter::RepeatedEntryId(const GameObject* o) {
    if (!o) return {};
    size_t slash = o->Id.rfind('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == o->Id.size()) return {};
    if (o->Id.find_first_not_of("0123456789", slash + 1) != std::string::npos) return {};
    return o->Id.substr(0, slash);
}

// Reads the count from the file and does not count live copies, as some may have been destroyed
// since loading.
Result<int> ContentWriter::AuthoredCount(const ContentDocument& doc, GameObject* copy) {
    using R = Result<int>;
    if (RepeatedEntryId(copy).empty() || !doc.Contains(copy)) return R::Fail("not a copy of a repeated entry");
    std::ifstream in(doc.Path, std::ios::binary);
    if (!in) return R::Fail(doc.Path + ": cannot be read");
    ojson file;
    try {
        file = ojson::parse(in);
    } catch (const nlohmann::json::exception& e) {
        return R::Fail(doc.Path + ": not valid JSON (" + e.what() + ")");
    }
    if (!file.is_object() || !file.contains("objects") || !file["objects"].is_array())
        return R::Fail(doc.Path + ": expected {\"objects\": [...]} at the top");
    std::string missing;
    Found at = locate(file, doc, copy, missing);
    if (!at.Entry) return R::Fail(missing);
    auto it = at.Entry->find("count");
    // The id only looked like a copy's; a count on the entry itself confirms it.
    if (it == at.Entry->end() || !it->is_number_integer()) return R::Fail("not a copy of a repeated entry");
    return int(it->get<long long>());
}

Result<SaveReport> ContentWriter::Save(const ContentDocument& doc, const std::vector<ContentEdit>& edits) {
    std::ifstream in(doc.Path, std::ios::binary);
    if (!in) return Result<SaveReport>::Fail(doc.Path + ": cannot be read; nothing saved");
    std::ostringstream ss;
    // The raw text is kept because it is needed twice: for parsing and for detecting the indent.
    ss << in.rdbuf();
    ojson file;
    try {
        file = ojson::parse(ss.str());
    } catch (const nlohmann::json::exception& e) {
        return Result<SaveReport>::Fail(doc.Path + ": not valid JSON (" + e.what() + "); left as it is");
    }
    auto report = Apply(file, doc, edits);
    // When no edit was applied, neither the file nor its backup is touched, and the report still
    // carries the reasons for what was skipped.
    if (!report || report.Value().Written == 0) return report;
    if (Status s = WriteFileAtomically(doc.Path, Format(file, DetectIndent(ss.str()))); !s)
        return Result<SaveReport>::Fail(s.Error());
    return report;
}

}  // namespace engine
