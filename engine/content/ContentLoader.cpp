/*
 * Turns JSON scene and template text into live objects. A load parses the text into a document,
 * builds objects from it and sets their plain fields on the way, then connects references and
 * event hooks once the file's last object exists; a scene's objects wake after that. The first
 * fault is thrown out of this work, and the entry points turn it into a failed Result after
 * removing what the file made. Templates nest through the same path and share the outermost load's
 * object budget and caches, while templates named in lists can stay unread until asked for.
 */
#include "engine/content/ContentLoader.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "engine/content/JsonText.h"

#include "engine/core/Files.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"

namespace engine {

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {
// The map lives inside the function so that it is built on first use. Codecs are registered from
// static initialisers, whose order across source files is not fixed, and a plain global could
// still be unbuilt then.
std::map<std::type_index, ContentLoader::Codec>& codecs() {
    static std::map<std::type_index, ContentLoader::Codec> c;
    return c;
}

// Thrown by Impl::fail to leave any depth of nested build calls at once. It does not cross from a
// template into the file using it: LoadTemplateText turns it into a Result, and the using file
// fails again with its own location in front.
struct LoadFailure {
    std::string Message;
};

// Counts template texts that reach parsing. Requests answered from the scene and refused cycles do
// not count; a text that then fails to load does.
std::atomic<size_t> templatesRead{0};

// While a scene load wakes its objects, the first template that cannot be made
// on demand is kept here: the load then fails with it, as if it had been read
// with the file. Outside a load it is logged where it happens.
thread_local std::string* wakeFailure = nullptr;

// A template a list names, read the first time the game asks for it.
class DeferredTemplate final : public DeferredTarget {
public:
    // Holds the scene by reference, so the scene must outlive this target. The strings and limits
    // are copies, because the loader that made them may be gone when Make runs.
    DeferredTemplate(Scene& s, std::string contentRoot, ContentLimits l, std::string n, std::string w)
        : scene(s), root(std::move(contentRoot)), limits(l), name(std::move(n)), where(std::move(w)) {}

    // Goes through LoadTemplate each time, which returns the scene's template if it is already
    // there. After one failure it answers null without reading the file again, so the same fault
    // is reported once.
    Object* Make() override {
        if (failed) return nullptr;
        // Not cached here: the scene keeps the template, and a copy of the
        // reference made before it was read must not see a discarded one.
        ContentLoader loader(scene, root);
        // The fresh loader starts with its own default limits, so the limits of the load that
        // deferred this template are carried over by hand.
        loader.Limits = limits;
        auto t = loader.LoadTemplate(name);
        if (t) return t.Value();
        failed = true;
        std::string message = where + ": " + t.Error();
        // During a scene wake only the first message is kept, since one is enough to fail the
        // load; a later one is dropped. With no wake under way the message goes to the log here.
        if (!wakeFailure) Log::Error(message);
        else if (wakeFailure->empty()) *wakeFailure = message;
        return nullptr;
    }
    const std::string& Label() const override { return name; }
    bool Failed() const override { return failed; }

private:
    Scene& scene;
    std::string root;
    ContentLimits limits;
    std::string name, where;
    bool failed = false;
};

// Builds the document as the library's own reader does, but refuses a key
// that its object already has (the library would silently keep the last) and
// nesting beyond the limit, each the moment it is read, with its line.
class DocumentReader {
public:
    // The false tells the library's builder not to throw on parse errors. They are collected in
    // error instead, through parse_error below.
    DocumentReader(std::string_view t, json& root, int depthLimit) : text(t), dom(root, false), maxDepth(depthLimit) {}

    // Parse drives the callbacks below, and one that returns false stops it. Reached is handed
    // along because fail turns it into a line number.
    bool Run() { return jsontext::Parse(text, *this, reached) && error.empty(); }

    bool null() { return dom.null(); }
    bool boolean(bool v) { return dom.boolean(v); }
    bool number_integer(json::number_integer_t v) { return dom.number_integer(v); }
    bool number_unsigned(json::number_unsigned_t v) { return dom.number_unsigned(v); }
    bool number_float(json::number_float_t v, const std::string& s) { return dom.number_float(v, s); }
    bool string(std::string& v) { return dom.string(v); }
    bool binary(json::binary_t& v) { return dom.binary(v); }
    // Depth is checked before the key set is pushed. Each accepted object has one set on the
    // stack, which end_object pops again.
    bool start_object(size_t n) {
        if (!deeper()) return false;
        keys.emplace_back();
        return dom.start_object(n);
    }
    // Only the innermost object's set is consulted. {"id": "a", "id": "b"} is refused at the
    // second "id", while a child object may reuse its parent's keys.
    bool key(std::string& k) {
        if (!keys.back().insert(k).second) return fail("the key \"" + k + "\" appears twice in one object");
        return dom.key(k);
    }
    bool end_object() {
        keys.pop_back();
        --depth;
        return dom.end_object();
    }
    // Arrays count towards the depth like objects but have no keys, so they push no set.
    bool start_array(size_t n) { return deeper() && dom.start_array(n); }
    bool end_array() {
        --depth;
        return dom.end_array();
    }
    // Id 406 is the library's number overflow error. Such text is well-formed JSON, so the "not
    // valid JSON" prefix is left out for it.
    bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& e) {
        reached = position;
        return fail((e.id == 406 ? "" : "not valid JSON: ") + jsontext::PlainMessage(e));
    }

    std::string error;

private:
    // Counts first and compares after: with a limit of 4 the fourth open container is accepted and
    // the fifth refused. The depth is not wound back on refusal, because reading ends there.
    bool deeper() {
        if (++depth <= maxDepth) return true;
        return fail("values nested deeper than " + std::to_string(maxDepth));
    }
    // The first message wins, so a follow-up error cannot hide the real cause. The false return is
    // what the callbacks pass on to stop the parse.
    bool fail(const std::string& what) {
        if (error.empty()) error = "line " + std::to_string(jsontext::LineAt(text, reached)) + ": " + what;
        return false;
    }

    std::string_view text;
    nlohmann::detail::json_sax_dom_parser<json> dom;
    int maxDepth;
    int depth = 0;
    size_t reached = 0;
    std::vector<std::unordered_set<std::string>> keys;
};

// Quotes a value in an error message in at most 40 characters: longer text is cut to 37 and given
// three dots, so a huge array cannot flood the log.
std::string describe(const json& v) {
    std::string s = v.dump();
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return s;
}

// %g keeps six significant digits and drops trailing zeros, so 0.5 stays "0.5" and a million reads
// "1e+06".
std::string shortNumber(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
}

// The phrases are worded to follow "expected " in the messages of setField, resolveOne and
// resolve.
const char* kindName(FieldKind k) {
    switch (k) {
        case FieldKind::Bool: return "true or false";
        case FieldKind::Int: return "an integer";
        case FieldKind::Float: return "a number";
        case FieldKind::String: return "a string";
        case FieldKind::Vec2: return "[x, y]";
        case FieldKind::Vec3: return "[x, y, z]";
        case FieldKind::Color: return "[r, g, b] or [r, g, b, a] in 0..1, or \"#rrggbb\"";
        case FieldKind::Enum: return "one of the enum's names";
        case FieldKind::Ref: return "an object id, \"@template\" or null";
        case FieldKind::RefList: return "a list of object ids";
        case FieldKind::IntList: return "a list of integers";
        case FieldKind::FloatList: return "a list of numbers";
        case FieldKind::StringList: return "a list of strings";
        case FieldKind::Vec3List: return "a list of [x, y, z]";
        case FieldKind::Hook: return "a list of {\"target\", \"component\", \"method\"}";
        case FieldKind::Value: return "a value of the field's type";
    }
    return "?";
}
}  // namespace

// The state of loading one file. Each scene or template text gets its own Impl, so ids, pending
// references and created roots never mix between files; budget, caches and limits are reached
// through the shared loader.
struct ContentLoader::Impl {
    Impl(ContentLoader& l, std::string f, bool tmpl = false) : loader(l), file(std::move(f)), isTemplate(tmpl) {}
    ContentLoader& loader;
    std::string file;
    bool isTemplate = false;
    // Ids of this file only. Objects inside a template it uses are not listed here, so the file
    // can refer to the instance but not to the parts the template gave it.
    std::map<std::string, GameObject*> ids;
    std::map<std::string, std::vector<GameObject*>> repeated;
    std::vector<GameObject*> created;  // roots made by this file
    // A reference seen while building and connected by resolve later. The value is a copy, whereas
    // field points into the component type's own field table.
    struct Pending {
        Component* component;
        const FieldInfo* field;
        json value;
        std::string where;
    };
    std::vector<Pending> pending;
    // Shared by all Impl objects, because a cycle runs through several files and each of them has
    // its own Impl.
    static inline std::set<std::string> loadingTemplates;  // cycle guard
    size_t cost = 0;  // objects this file builds once it is woken (or one copy of it, for a template)

    // Objects made count for the whole load; what the file would build counts
    // for the file, so that one copy of a template stays within bounds too.
    void charge(double made, double builds, const std::string& where, const std::string& what) {
        // The sums are done in double since builds may come from a power that would not fit a
        // size_t; wrapping round could slip under the limit. Neither counter moves unless both
        // checks pass.
        const double max = double(loader.Limits.MaxObjects);
        if (double(loader.objectsMade) + made > max || double(cost) + builds > max)
            fail(where, what + "; one load may make at most " + std::to_string(loader.Limits.MaxObjects) + " objects");
        loader.objectsMade += size_t(made);
        cost += size_t(builds);
    }

    // Does not return, so the code after a failed check may rely on the check having held, and
    // functions with a result need no dummy return after it.
    [[noreturn]] void fail(const std::string& where, const std::string& what) {
        throw LoadFailure{file + ": " + where + (where.empty() ? "" : ": ") + what};
    }

    /// "id", else "name", else the entry's position under its parent ("base/#2").
    static std::string objectPath(const json& o, const std::string& fallback) {
        // Build calls this before it has checked the entry's type, so anything that is not an
        // object has to be tolerated. A non-string "id" or "name" is passed over here and reported
        // by build.
        if (o.is_object()) {
            if (auto it = o.find("id"); it != o.end() && it->is_string()) return it->get<std::string>();
            if (auto it = o.find("name"); it != o.end() && it->is_string()) return it->get<std::string>();
        }
        return fallback;
    }

    // The common gate for numbers. Both bounds are inclusive, and callers that narrow to int rely
    // on them to keep the cast in range.
    double number(const json& v, const std::string& where, double lo, double hi) {
        if (!v.is_number()) fail(where, "expected a number, got " + describe(v));
        double d = v.get<double>();
        if (!std::isfinite(d)) fail(where, "number out of range: " + describe(v));
        if (d < lo || d > hi)
            fail(where, "number " + describe(v) + " is outside " + shortNumber(lo) + " .. " + shortNumber(hi));
        return d;
    }

    Vec3 vec3(const json& v, const std::string& where) {
        if (!v.is_array() || v.size() != 3) fail(where, "expected [x, y, z], got " + describe(v));
        return {float(number(v[0], where, -1e6, 1e6)), float(number(v[1], where, -1e6, 1e6)),
                float(number(v[2], where, -1e6, 1e6))};
    }

    // Accepts hex text or a list of 3 or 4 numbers in 0..1. "#ff8000" gives 1, 128/255 (about
    // 0.5), 0 and alpha 1; two further digits set the alpha.
    Color color(const json& v, const std::string& where) {
        if (v.is_string()) {
            std::string s = v.get<std::string>();
            if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
                // The character test above has already established that only hex digits follow the
                // '#', so stoi finds a number at each offset.
                auto byte = [&](size_t i) { return float(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.f; };
                return {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.f};
            }
            fail(where, "expected a colour \"#rrggbb\", got " + describe(v));
        }
        if (!v.is_array() || v.size() < 3 || v.size() > 4) fail(where, "expected [r, g, b(, a)], got " + describe(v));
        Color c{float(number(v[0], where, 0, 1)), float(number(v[1], where, 0, 1)), float(number(v[2], where, 0, 1)),
                v.size() == 4 ? float(number(v[3], where, 0, 1)) : 1.f};
        return c;
    }

    // Checks a value against the field's kind and writes it through the address Access returns.
    // The casts rely on the kind matching the member's real type. References and hooks are only
    // noted here, and other kinds are complete on return.
    void setField(Component* c, const FieldInfo& f, const json& v, const std::string& where) {
        void* p = f.Access(c);
        // Ends in fail and so throws; the statements after a call to wrong run only with a value
        // of the right JSON type.
        auto wrong = [&] { fail(where, std::string("expected ") + kindName(f.Kind) + ", got " + describe(v)); };
        switch (f.Kind) {
            case FieldKind::Bool:
                if (!v.is_boolean()) wrong();
                *static_cast<bool*>(p) = v.get<bool>();
                break;
            case FieldKind::Int: {
                if (!v.is_number_integer()) {
                    // A fraction outside the field's range is reported as out of range, one inside
                    // it as not an integer. Even 5.0 is refused, because the library holds it as a
                    // float.
                    if (v.is_number_float()) number(v, where, f.Limits.Min, f.Limits.Max);  // names the range first
                    wrong();
                }
                // The field's limits are narrowed to what an int can hold, so the cast below stays
                // defined however wide the limits are.
                double d = number(v, where, std::max(f.Limits.Min, -2147483648.0), std::min(f.Limits.Max, 2147483647.0));
                // Such a field makes its component create objects later, as the given power of its
                // value. With SizesObjects 2 a value of 64 charges 4096. The number made now is 0,
                // so only this file's build cost rises.
                if (f.SizesObjects > 0) {
                    double builds = std::pow(std::abs(d), f.SizesObjects);
                    charge(0, builds, where, describe(v) + " builds " + shortNumber(builds) + " objects");
                }
                *static_cast<int*>(p) = int(d);
                break;
            }
            case FieldKind::Float:
                *static_cast<float*>(p) = float(number(v, where, f.Limits.Min, f.Limits.Max));
                break;
            case FieldKind::String:
                if (!v.is_string()) wrong();
                *static_cast<std::string*>(p) = v.get<std::string>();
                // The field keeps the name, and the asset read under that name is stored beside
                // it. An empty name stores a null asset.
                if (f.ReadAsset) f.StoreAsset(c, asset(f, v.get<std::string>(), where));
                break;
            case FieldKind::Vec2:
                if (!v.is_array() || v.size() != 2) wrong();
                *static_cast<Vec2*>(p) = {float(number(v[0], where, -1e6, 1e6)), float(number(v[1], where, -1e6, 1e6))};
                break;
            case FieldKind::Vec3: *static_cast<Vec3*>(p) = vec3(v, where); break;
            case FieldKind::Color: *static_cast<Color*>(p) = color(v, where); break;
            case FieldKind::Enum: {
                if (v.is_string()) {
                    // Names must match exactly, including case. Success returns straight away, so
                    // reaching the code below means no name fitted, and the message lists the
                    // valid ones.
                    for (auto& [n, val] : f.EnumNames)
                        if (n == v.get<std::string>()) {
                            *static_cast<int*>(p) = val;
                            return;
                        }
                    std::string names;
                    for (auto& [n, val] : f.EnumNames) names += (names.empty() ? "" : ", ") + n;
                    fail(where, "unknown value " + describe(v) + " (expected one of: " + names + ")");
                }
                if (!v.is_number_integer()) wrong();
                // An enum with no listed names accepts any integer in this range, as there is
                // nothing to compare it with.
                int n = int(number(v, where, -1e9, 1e9));
                // A number must still be one of the enum's values: any other
                // value leaves the component in a state no code expects.
                if (!f.EnumNames.empty()) {
                    std::string names;
                    for (auto& [name, val] : f.EnumNames) {
                        if (val == n) {
                            *static_cast<int*>(p) = n;
                            return;
                        }
                        names += (names.empty() ? "" : ", ") + name + " = " + std::to_string(val);
                    }
                    fail(where, "value " + describe(v) + " is not one of the enum's values (" + names + ")");
                }
                *static_cast<int*>(p) = n;
                break;
            }
            case FieldKind::IntList: {
                if (!v.is_array()) wrong();
                auto& out = *static_cast<std::vector<int>*>(p);
                // Emptied first so that the authored list replaces what the component already had,
                // such as defaults or values from a template, instead of growing it. The other
                // list kinds do the same.
                out.clear();
                for (auto& e : v) {
                    if (!e.is_number_integer()) fail(where, "expected integers, got " + describe(e));
                    out.push_back(int(number(e, where, std::max(f.Limits.Min, -2147483648.0),
                                             std::min(f.Limits.Max, 2147483647.0))));
                }
                break;
            }
            case FieldKind::FloatList: {
                if (!v.is_array()) wrong();
                auto& out = *static_cast<std::vector<float>*>(p);
                out.clear();
                for (auto& e : v) out.push_back(float(number(e, where, f.Limits.Min, f.Limits.Max)));
                break;
            }
            case FieldKind::StringList: {
                if (!v.is_array()) wrong();
                auto& out = *static_cast<std::vector<std::string>*>(p);
                out.clear();
                for (auto& e : v) {
                    if (!e.is_string()) fail(where, "expected strings, got " + describe(e));
                    out.push_back(e.get<std::string>());
                }
                break;
            }
            case FieldKind::Vec3List: {
                if (!v.is_array()) wrong();
                auto& out = *static_cast<std::vector<Vec3>*>(p);
                out.clear();
                for (auto& e : v) out.push_back(vec3(e, where));
                break;
            }
            case FieldKind::Ref:
            case FieldKind::RefList:
            case FieldKind::Hook:
                // The target may stand further down in the file, so nothing is looked up yet. Run
                // resolves these once its objects are built.
                pending.push_back({c, &f, v, where});
                break;
            case FieldKind::Value: {
                // Types the engine's kinds do not cover are read by a codec registered for the
                // field's C++ type. The codec writes the field itself and returns false with a
                // message on bad input.
                auto it = codecs().find(f.Type);
                if (it == codecs().end()) fail(where, "this field's type cannot be read from content");
                std::string err;
                if (!it->second(v, p, err)) fail(where, err);
                break;
            }
        }
    }

    // The file an asset field names, read at most once per load.
    std::shared_ptr<void> asset(const FieldInfo& f, const std::string& name, const std::string& where) {
        // An empty name means no asset and is not an error. Otherwise assets handed in through
        // ProvideAsset win over the file, then come those this load has read. The type is part of
        // the key, so one name can serve two asset types.
        if (name.empty()) return nullptr;
        auto key = std::make_pair(std::type_index(f.AssetType), name);
        if (auto it = loader.provided.find(key); it != loader.provided.end()) return it->second;
        if (auto it = loader.assets.find(key); it != loader.assets.end()) return it->second;
        std::string error;
        std::shared_ptr<void> a = f.ReadAsset(name, error);
        if (!a) fail(where, error.empty() ? "'" + name + "' cannot be read" : error);
        // Only successful reads are kept. Nested templates share the cache, so two components
        // naming the same asset get the same object.
        loader.assets.emplace(key, a);
        return a;
    }

    // Turns one reference into the object it names: null stays null, "@name" loads a template, and
    // other text is an id in this file. The result is the GameObject, or its component if the
    // field asks for a component type.
    Object* resolveOne(const json& v, const FieldInfo& f, const std::string& where) {
        if (v.is_null()) return nullptr;
        if (!v.is_string()) fail(where, std::string("expected ") + kindName(f.Kind) + ", got " + describe(v));
        std::string s = v.get<std::string>();
        GameObject* obj = nullptr;
        if (!s.empty() && s[0] == '@') {
            // May read another file in the middle of resolving. That load works on its own Impl,
            // so this one's ids and pending list stay as they are.
            auto t = loader.LoadTemplate(s.substr(1));
            if (!t) fail(where, t.Error());
            obj = t.Value();
        } else {
            auto it = ids.find(s);
            if (it == ids.end()) {
                // With "post" repeated three times, "post/1" is found above but plain "post" is
                // not. It gets this hint instead of the plain message that the id is missing.
                if (repeated.count(s)) fail(where, "'" + s + "' is a repeated entry: name one copy ('" + s + "/0') or all ('" + s + "/*')");
                fail(where, "no object with id '" + s + "'");
            }
            obj = it->second;
        }
        // Checking the component now makes a reference to the wrong kind of object fail the load,
        // with the object and the type named.
        const ComponentType* target = f.RefTarget();
        if (!target) return obj;
        Component* c = obj->GetComponent(*target);
        if (!c) fail(where, "object '" + s + "' has no " + target->Name + " component");
        return c;
    }

    // A list of templates (a level list may name a hundred) reads each one
    // only when it is first asked for; that the file is there is checked now,
    // so a missing one is still reported at the start.
    std::shared_ptr<DeferredTarget> deferTemplate(const std::string& s, const FieldInfo& f, const std::string& where) {
        // Null means "resolve this entry now", not failure. A field that wants a component is not
        // deferred, since finding that component needs the template to be read.
        if (s.size() < 2 || s[0] != '@' || f.RefTarget()) return nullptr;
        std::string name = s.substr(1);
        if (loader.scene.FindTemplate(name)) return nullptr;  // already read: point at it now
        if (!IsSafeName(name)) fail(where, "template name '" + name + "' is not a plain content name");
        fs::path path = fs::path(loader.root) / "templates" / (name + ".json");
        std::error_code ec;
        // The read here is wanted for its error message. Should it succeed after all, the entry is
        // deferred like the others.
        if (!fs::is_regular_file(path, ec)) {
            auto text = ReadRegularFile(path, loader.Limits.MaxFileBytes);
            if (!text) fail(where, text.Error());
        }
        return std::make_shared<DeferredTemplate>(loader.scene, loader.root, loader.Limits, name,
                                                  file + ": " + where);
    }

    // Connects one noted field. It needs ids and repeated to be complete, which is why run calls
    // it only after the build loop.
    void resolve(const Pending& p) {
        const FieldInfo& f = *p.field;
        void* field = f.Access(p.component);
        if (f.Kind == FieldKind::Ref) {
            static_cast<RefBase*>(field)->Reset(resolveOne(p.value, f, p.where));
        } else if (f.Kind == FieldKind::RefList) {
            if (!p.value.is_array()) fail(p.where, std::string("expected ") + kindName(f.Kind) + ", got " + describe(p.value));
            std::vector<Object*> targets;
            std::vector<std::shared_ptr<DeferredTarget>> later;  // by index in targets
            for (auto& e : p.value) {
                if (e.is_string()) {
                    std::string s = e.get<std::string>();
                    if (auto d = deferTemplate(s, f, p.where)) {
                        // Later grows only as far as the last deferred entry. For ["a", "@b", "c"]
                        // with b unread, targets holds a, null, c and later holds null, b; the
                        // loop at the end therefore tests the index against its size.
                        later.resize(targets.size() + 1);
                        later.back() = std::move(d);
                        targets.push_back(nullptr);
                        continue;
                    }
                    if (s.size() > 2 && s.ends_with("/*")) {
                        auto it = repeated.find(s.substr(0, s.size() - 2));
                        if (it == repeated.end()) fail(p.where, "no repeated entry '" + s.substr(0, s.size() - 2) + "'");
                        for (GameObject* g : it->second) {
                            // Each copy goes through resolveOne by its own id, so the component
                            // lookup and its error apply to it as to a single reference.
                            json id = g->Id;
                            targets.push_back(resolveOne(id, f, p.where));
                        }
                        continue;
                    }
                }
                targets.push_back(resolveOne(e, f, p.where));
            }
            // The list gets its final length before anything is stored, and is then filled by
            // index, so entries it had before are replaced.
            f.ListResize(field, targets.size());
            for (size_t i = 0; i < targets.size(); ++i) {
                if (i < later.size() && later[i]) f.ListAt(field, i)->Defer(later[i]);
                else f.ListAt(field, i)->Reset(targets[i]);
            }
        } else if (f.Kind == FieldKind::Hook) {
            if (!p.value.is_array()) fail(p.where, std::string("expected ") + kindName(f.Kind) + ", got " + describe(p.value));
            auto& hook = *static_cast<EventHook*>(field);
            // The authored bindings replace those already on the hook, including ones an instance
            // has from its template.
            hook.Bindings.clear();
            for (auto& b : p.value) {
                if (!b.is_object() || !b.contains("target") || !b.contains("component") || !b.contains("method") ||
                    !b["target"].is_string() || !b["component"].is_string() || !b["method"].is_string())
                    fail(p.where, std::string("expected ") + kindName(f.Kind) + ", got " + describe(b));
                std::string target = b["target"], comp = b["component"], method = b["method"];
                auto it = ids.find(target);
                if (it == ids.end()) fail(p.where, "no object with id '" + target + "'");
                // The binding keeps the component and command as text. Checking type, command and
                // presence here makes a misspelt name fail the load instead of surfacing when the
                // hook is used.
                const ComponentType* type = Registry::Find(comp);
                if (!type) fail(p.where, "unknown component type '" + comp + "'");
                if (!type->FindCommand(method)) fail(p.where, comp + " has no command '" + method + "'");
                if (!it->second->GetComponent(*type)) fail(p.where, "object '" + target + "' has no " + comp + " component");
                hook.Bindings.push_back({RefBase(it->second), comp, method});
            }
        }
    }

    // Overrides is true for an entry made from a template: a listed component the object has is
    // then edited, and one it lacks is added. Otherwise each list item adds a component, even when
    // two share a type.
    void applyComponents(GameObject* o, const json& list, const std::string& where, bool overrides) {
        if (!list.is_array()) fail(where, "\"components\" must be a list");
        for (size_t i = 0; i < list.size(); ++i) {
            const json& cj = list[i];
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                fail(where, "component " + std::to_string(i) + " needs a \"type\"");
            std::string typeName = cj["type"];
            std::string cwhere = where + ": component '" + typeName + "'";
            const ComponentType* type = Registry::Find(typeName);
            if (!type) fail(cwhere, "unknown component type");
            Component* c = overrides ? o->GetComponent(*type) : nullptr;
            if (!c) {
                if (!type->Create) fail(cwhere, "this component type cannot be created from content");
                c = o->AddComponent(type->Create());
            }
            // The library keeps object keys sorted, so fields are set in alphabetical order and
            // not as written in the file. A field must not depend on another having been set
            // before it.
            for (auto& [key, value] : cj.items()) {
                if (key == "type") continue;
                if (key == "enabled") {
                    if (!value.is_boolean()) fail(cwhere + ": field 'enabled'", "expected true or false");
                    c->Enabled = value.get<bool>();
                    continue;
                }
                const FieldInfo* f = type->FindField(key);
                if (!f) fail(cwhere + ": field '" + key + "'", "unknown field");
                setField(c, *f, value, cwhere + ": field '" + key + "'");
            }
            // Runs once the item's plain fields are set, so a check can compare several of them.
            // References from this item are still pending at this point.
            if (type->CheckFields) {
                if (FieldProblem problem = type->CheckFields(c))
                    fail(cwhere + ": field '" + problem.Field + "'", problem.Message);
            }
        }
    }

    // Offset of copy k out of n on the ground plane, with y left at 0. Without "arrange" the
    // offset is zero and the copies share one place.
    Vec3 arrangement(const json& arrange, int k, int n, const std::string& where) {
        if (arrange.is_null()) return {};
        if (!arrange.is_object() || arrange.size() != 1) fail(where, "\"arrange\" must be {\"ring\": {...}}, {\"grid\": {...}} or {\"disc\": {...}}");
        auto first = arrange.begin();
        const std::string kind = first.key();
        const json& a = first.value();
        auto param = [&](const char* name, double def, double lo, double hi) {
            if (!a.is_object() || !a.contains(name)) return def;
            return number(a[name], where + ": arrange " + kind + " " + name, lo, hi);
        };
        if (kind == "ring") {
            double r = param("radius", 1.0, 0, 1e4);
            // The copies are spread evenly over a full turn. With radius 2 and four copies, k = 1
            // has a quarter turn and lands at about (0, 0, 2).
            double ang = 2 * 3.14159265358979 * k / std::max(n, 1);
            return {float(r * std::cos(ang)), 0, float(r * std::sin(ang))};
        }
        if (kind == "grid") {
            // By default the grid is about as wide as deep. Five copies give 3 columns and (5 + 2)
            // / 3 = 2 rows; k = 4 is row 1, column 1, which at spacing 1 is x = 0, z = 0.5. A
            // short last row fills from the left and is not centred.
            int cols = int(param("columns", std::ceil(std::sqrt(double(n))), 1, 10000));
            double s = param("spacing", 1.0, 0, 1e4);
            int rows = (n + cols - 1) / cols;
            int row = k / cols, col = k % cols;
            return {float((col - (cols - 1) / 2.0) * s), 0, float((row - (rows - 1) / 2.0) * s)};
        }
        if (kind == "disc") {
            // A sunflower spiral: even spacing for any count.
            double s = param("spacing", 1.0, 0, 1e4);
            // The radius grows with the square root of k, so each copy adds the same disc area.
            // The half keeps copy 0 off the exact centre: at spacing 1 it sits about 0.42 out.
            double r = s * std::sqrt(k + 0.5) * 0.6;
            double ang = k * 2.39996322972865;
            return {float(r * std::cos(ang)), 0, float(r * std::sin(ang))};
        }
        fail(where, "unknown arrangement '" + kind + "'");
    }

    // Touches only what the entry names, so an instance keeps its template's value for each key
    // left out.
    void placement(GameObject* o, const json& j, const std::string& where, bool overrideOnly) {
        Transform* t = o->transform();
        if (j.contains("position")) t->SetLocalPosition(vec3(j["position"], where + ": position"));
        if (j.contains("rotation")) t->SetLocalRotation(Quat::Euler(vec3(j["rotation"], where + ": rotation")));
        if (j.contains("scale")) {
            const json& s = j["scale"];
            // A single number scales the three axes alike; a list sets them one by one.
            if (s.is_number()) {
                float f = float(number(s, where + ": scale", -1e6, 1e6));
                t->SetLocalScale({f, f, f});
            } else {
                t->SetLocalScale(vec3(s, where + ": scale"));
            }
        }
        if (j.contains("layer")) {
            const json& l = j["layer"];
            if (l.is_string()) {
                // A layer may be given by name or number. A negative result means the name got no
                // layer, and the load fails instead of storing an invalid index.
                int layer = Layers::NameToLayer(l.get<std::string>());
                if (layer < 0) fail(where + ": layer", "no free layer for " + describe(l));
                o->Layer = layer;
            } else {
                o->Layer = int(number(l, where + ": layer", 0, 31));
            }
        }
        if (j.contains("active")) {
            if (!j["active"].is_boolean()) fail(where + ": active", "expected true or false");
            o->SetActive(j["active"].get<bool>());
        }
        if (j.contains("dontDestroyOnLoad")) {
            if (!j["dontDestroyOnLoad"].is_boolean()) fail(where + ": dontDestroyOnLoad", "expected true or false");
            o->DontDestroyOnLoad = j["dontDestroyOnLoad"].get<bool>();
        }
        (void)overrideOnly;
    }

    // An entry without an id is allowed but cannot be referred to. Ids are unique across the whole
    // file, and copies count too: an entry called "a/0" clashes with the first copy of a repeated
    // "a".
    void registerId(const std::string& id, GameObject* o, const std::string& where) {
        if (id.empty()) return;
        if (!ids.emplace(id, o).second) fail(where, "id '" + id + "' is used twice");
    }

    // Build refuses other keys, so a misspelt "postion" is an error and not silently ignored. A
    // new key has to be added here as well as read in build or placement.
    static const std::set<std::string>& objectKeys() {
        static const std::set<std::string> k{"id", "name", "position", "rotation", "scale", "layer", "active",
                                             "dontDestroyOnLoad", "components", "children", "template", "count",
                                             "arrange"};
        return k;
    }

    /// Builds one entry (maybe repeated) under parent; returns the objects made.
    void build(const json& j, GameObject* parent, int depth, const std::string& fallbackPath, bool root) {
        // The path is worked out first so that even the complaint about a wrong type can say which
        // entry it means.
        std::string path = objectPath(j, fallbackPath);
        std::string where = "object '" + path + "'";
        if (!j.is_object()) fail(where, "expected an object, got " + describe(j));
        // Top-level entries are depth 0, so an object may have up to MaxDepth ancestors.
        if (depth > loader.Limits.MaxDepth) fail(where, "objects nested deeper than " + std::to_string(loader.Limits.MaxDepth));
        for (auto& [key, value] : j.items())
            if (!objectKeys().count(key)) fail(where, "unknown key '" + key + "'");
        // The comma expressions exist only to give both branches a string type; fail throws before
        // the empty text could be used.
        std::string id = j.contains("id") ? (j["id"].is_string() ? j["id"].get<std::string>() : (fail(where, "\"id\" must be a string"), "")) : "";
        std::string name = j.contains("name") ? (j["name"].is_string() ? j["name"].get<std::string>() : (fail(where, "\"name\" must be a string"), "")) : (id.empty() ? "GameObject" : id);
        int count = 1;
        // The presence of "count" decides, not its value: an entry with count 1 is still repeated,
        // gets the id "id/0" and is reached that way.
        bool isRepeated = j.contains("count");
        if (isRepeated) {
            if (!j["count"].is_number_integer()) fail(where + ": count", "expected an integer, got " + describe(j["count"]));
            count = int(number(j["count"], where + ": count", 0, loader.Limits.MaxCount));
            if (id.empty()) fail(where, "a repeated entry needs an \"id\"");
        }
        const json arrange = j.contains("arrange") ? j["arrange"] : json();
        GameObject* tmpl = nullptr;
        TemplateCost perCopy;
        if (j.contains("template")) {
            if (!j["template"].is_string()) fail(where + ": template", "expected a template name");
            // The instance path below uses Instantiate and not CreateTemplate, so a template's
            // root going through it would not be created as a template.
            if (root && isTemplate) fail(where, "a template's root object cannot itself be a template instance");
            auto t = loader.LoadTemplate(j["template"].get<std::string>());
            if (!t) fail(where + ": template", t.Error());
            tmpl = t.Value();
            perCopy = loader.costOf(tmpl);
        }
        // Copies multiply: refuse before making any of them.
        auto checkCopies = [&](size_t each) {
            // Computed in double so that the product cannot wrap. 200 copies of 60 objects are
            // refused as 12000 under a limit of 10000. A single copy is left to charge.
            double total = double(count) * double(each);
            if (count > 1 && total > double(loader.Limits.MaxObjects))
                fail(where + ": count", std::to_string(count) + " copies of " + std::to_string(each) +
                                            " objects each would make " + shortNumber(total) +
                                            " objects; one load may make at most " +
                                            std::to_string(loader.Limits.MaxObjects) + " objects");
        };
        // A template's cost is known before the first copy, so too many copies are refused with
        // none made.
        if (tmpl) checkCopies(perCopy.Builds);
        const size_t costBefore = cost;
        std::vector<GameObject*> copies;
        for (int k = 0; k < count; ++k) {
            GameObject* o = nullptr;
            // Without a template the cost of a copy is not known in advance. The first is built
            // and what it added to cost, children included, is multiplied out before the second
            // starts.
            if (k == 1 && !tmpl) checkCopies(cost - costBefore);
            if (tmpl) {
                // The objects the copy consists of count for the load; what it will build once
                // woken counts for this file. The charge comes before Instantiate so that a
                // refused copy is never made.
                charge(double(perCopy.Objects), double(perCopy.Builds), where,
                       "a copy of template '" + j["template"].get<std::string>() + "' builds " +
                           std::to_string(perCopy.Builds) + " objects");
                o = loader.scene.Instantiate(tmpl, parent);
                // Without a "name" key a single instance keeps the name Instantiate gave it,
                // because the fallback name worked out above would be less useful.
                if (j.contains("name")) o->Name = name;
            } else {
                charge(1, 1, where, "one more object");
                // Only the root of a template file is created as a template. Its children are
                // ordinary objects placed under it through parent.
                o = (root && isTemplate) ? loader.scene.CreateTemplate(name) : loader.scene.CreateObject(name, parent);
            }
            // Children are left out, since discard removes them together with their root.
            if (!parent) created.push_back(o);
            std::string oid = isRepeated ? id + "/" + std::to_string(k) : id;
            // Assigned even when empty, so an instance does not keep an id it may have come with.
            o->Id = oid;
            if (isRepeated) o->Name = name + " " + std::to_string(k);
            registerId(oid, o, where);
            placement(o, j, where, j.contains("template"));
            // The offset is added to the position placement has just set, so "position" is the
            // centre of the arrangement. With position [10, 0, 0] and a ring of radius 2, copy 0
            // stands at x = 12. Swapping the two steps would lose the offset.
            if (isRepeated) o->transform()->SetLocalPosition(o->transform()->LocalPosition() + arrangement(arrange, k, count, where));
            if (j.contains("components")) applyComponents(o, j["components"], where, j.contains("template"));
            if (j.contains("children")) {
                const json& ch = j["children"];
                if (!ch.is_array()) fail(where, "\"children\" must be a list");
                // Children are built afresh for each copy. One with its own id inside an entry of
                // two or more copies therefore registers that id twice, which registerId refuses.
                for (size_t i = 0; i < ch.size(); ++i)
                    build(ch[i], o, depth + 1, path + "/#" + std::to_string(i), false);
            }
            copies.push_back(o);
        }
        if (isRepeated) repeated[id] = copies;
    }

    // Works from cheap checks to costly ones: size, byte-order mark and blank text before parsing,
    // then the top-level shape, then objects, then references. Failures leave by exception, and
    // the caller must call discard.
    void run(std::string_view text) {
        if (text.size() > loader.Limits.MaxFileBytes) fail("", "file is larger than " + std::to_string(loader.Limits.MaxFileBytes) + " bytes");
        if (text.size() >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB && (unsigned char)text[2] == 0xBF)
            fail("", "starts with a UTF-8 byte-order mark; save it as plain UTF-8");
        if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) fail("", "the file is empty");
        json doc;
        // One level of objects takes two JSON containers, the "children" list and the object in
        // it. Four per level leaves room for component values and lets build report objects that
        // are nested too deep in its own words.
        DocumentReader reader(text, doc, loader.Limits.MaxDepth * 4);
        if (!reader.Run()) fail("", reader.error);
        if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
            fail("", "expected {\"objects\": [...]} at the top");
        // "comment" is accepted at the top with any value and ignored. Other unknown keys are
        // refused, as they are on objects.
        for (auto& [key, value] : doc.items())
            if (key != "objects" && key != "comment") fail("", "unknown key '" + key + "' at the top");
        const json& objects = doc["objects"];
        if (isTemplate && objects.size() != 1) fail("", "a template file holds exactly one root object");
        for (size_t i = 0; i < objects.size(); ++i) build(objects[i], nullptr, 0, "#" + std::to_string(i), true);
        // Resolving may load further templates, but those fill the pending list of their own Impl,
        // so this list does not change while it is walked.
        for (auto& p : pending) resolve(p);
    }

    // Undoes what this file made after a failure. Templates that other files supplied and that
    // loaded successfully are not in created, so they stay in the scene. Clearing the list makes a
    // second call do nothing.
    void discard() {
        for (GameObject* o : created) {
            if (o->IsTemplate() && !o->Parent()) loader.scene.DiscardTemplate(o);
            else loader.scene.Destroy(o);
        }
        created.clear();
    }
};

namespace {
// Engine value types that components author directly.
const bool builtInCodecs = [] {
    ContentLoader::RegisterCodec(typeid(GridPoint), [](const json& v, void* field, std::string& error) {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer()) {
            error = "expected [x, y] integers, got " + describe(v);
            return false;
        }
        // Read as 64-bit and range-checked before narrowing, so a value too big for an int is
        // refused and not cut down to a wrong point.
        int64_t x = v[0].get<int64_t>(), y = v[1].get<int64_t>();
        if (x < -1000000 || x > 1000000 || y < -1000000 || y > 1000000) {
            error = "grid point " + describe(v) + " is out of range";
            return false;
        }
        *static_cast<GridPoint*>(field) = {int(x), int(y)};
        return true;
    });
    return true;
}();
}  // namespace

ContentLoader::ContentLoader(Scene& s, std::string contentRoot) : scene(s), root(std::move(contentRoot)) {
    (void)builtInCodecs;
}

// The environment variable wins if it is not empty. Next comes a "content" folder beside or above
// the executable, and last the directory fixed at build time.
std::string ContentLoader::DefaultContentRoot() {
    if (const char* env = std::getenv("BURROW_CONTENT"); env && *env) return env;
    std::error_code ec;
    // This link exists on Linux. If it cannot be read, ec is set and the search is skipped in
    // favour of the built-in path.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
            // Looks for "content/scenes" and not just "content", so an unrelated folder of that
            // name is not taken. The walk ends before the file system root.
            if (fs::is_directory(dir / "content" / "scenes", ec)) return (dir / "content").string();
            if (fs::exists(dir / "CMakeCache.txt", ec)) break;  // a build folder: use the source tree's
        }
    }
    return BURROW_CONTENT_DIR;
}

// Names become paths below the content root, with ".json" added by the loader. "forest/level_1"
// passes; "/x", "a//b", "../x" and "a.json" do not, the last because a dot is not an allowed
// character.
bool ContentLoader::IsSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    if (name.find("..") != std::string_view::npos || name.find("//") != std::string_view::npos) return false;
    // The cast matters: isalnum is undefined for negative values, which a plain char has for bytes
    // above 127 where char is signed.
    for (char c : name)
        if (!(std::isalnum((unsigned char)c) || c == '_' || c == '-' || c == '/')) return false;
    return true;
}

size_t ContentLoader::TemplatesRead() { return templatesRead.load(); }

// Provided assets are kept apart from the per-load cache, so they outlast the end of a load.
// Providing the same type and name again replaces the earlier one.
void ContentLoader::ProvideAsset(std::type_index type, const std::string& name, std::shared_ptr<void> asset) {
    provided[std::make_pair(type, name)] = std::move(asset);
}

// A later registration for the same type replaces the earlier one.
void ContentLoader::RegisterCodec(std::type_index type, Codec codec) { codecs()[type] = std::move(codec); }

// Loads nest when a scene pulls in templates. Only the outermost one resets the object budget and
// the caches, so what nested templates make counts against the same limit. Each call must be
// paired with endLoad.
void ContentLoader::beginLoad() {
    if (loadDepth++ == 0) {
        objectsMade = 0;
        templateCosts.clear();
        assets.clear();
    }
}

void ContentLoader::endLoad() { --loadDepth; }

// Objects counts what the template consists of; Builds adds what its sizing fields will create.
// Three objects, one with a field of 8 at power 2, give Objects 3 and Builds 3 + 64 = 67. Results
// are remembered by address until the next outermost load.
ContentLoader::TemplateCost ContentLoader::costOf(const GameObject* t) {
    if (auto it = templateCosts.find(t); it != templateCosts.end()) return it->second;
    TemplateCost c;
    const double max = double(Limits.MaxObjects) + 1;
    double builds = 0;
    std::vector<const GameObject*> open{t};
    while (!open.empty()) {
        const GameObject* o = open.back();
        open.pop_back();
        ++c.Objects;
        builds += 1;
        for (auto& comp : o->Components())
            for (const FieldInfo& f : comp->Type().Fields)
                if (f.SizesObjects > 0 && f.Kind == FieldKind::Int)
                    builds += std::pow(std::abs(double(*static_cast<int*>(f.Access(comp.get())))), f.SizesObjects);
        for (auto& ch : o->Children()) open.push_back(ch.get());
    }
    // Capped at one above the limit: small enough to convert to size_t, yet still large enough for
    // charge to refuse it.
    c.Builds = size_t(std::min(builds, max));
    templateCosts[t] = c;
    return c;
}

Result<std::vector<GameObject*>> ContentLoader::LoadSceneText(std::string_view text, const std::string& label) {
    // The destructor pairs beginLoad with endLoad on each way out, failures included. A missed
    // call would leave the depth above zero, and later loads would never reset their budget.
    struct Scope {
        ContentLoader& l;
        ~Scope() { l.endLoad(); }
    } scope{*this};
    beginLoad();
    Impl impl{*this, label};
    bool hold = false;
    // Objects must not wake while the file is still being read, because their references are not
    // connected until run ends.
    scene.HoldAwake(true);
    try {
        impl.run(text);
    } catch (const LoadFailure& f) {
        scene.HoldAwake(hold);
        impl.discard();
        Log::Error(f.Message);
        return Result<std::vector<GameObject*>>::Fail(f.Message);
    } catch (const json::exception& e) {
        // Reached when the JSON library itself throws while values are used, for example on a
        // wrong type. The message lacks an object path, so the label is put in front.
        scene.HoldAwake(hold);
        impl.discard();
        std::string msg = label + ": " + e.what();
        Log::Error(msg);
        return Result<std::vector<GameObject*>>::Fail(msg);
    }
    scene.HoldAwake(hold);
    std::string wakeError;
    // Waking may run code that loads another scene on this thread. The outer load's pointer is put
    // back afterwards so that each load collects its own failure.
    std::string* outer = wakeFailure;
    wakeFailure = &wakeError;
    for (GameObject* o : impl.created) scene.AwakeAll(o);
    wakeFailure = outer;
    if (!wakeError.empty()) {
        // Some objects may already have woken by now. The file's roots are removed all the same,
        // so the caller gets either the whole scene or none of it.
        impl.discard();
        Log::Error(wakeError);
        return Result<std::vector<GameObject*>>::Fail(wakeError);
    }
    return impl.created;
}

// Refusals and read errors are logged here, and LoadSceneText logs its own, so a failed scene load
// is reported once. Template loads only return their error, for the caller to report with its
// location.
Result<std::vector<GameObject*>> ContentLoader::LoadScene(const std::string& name) {
    if (!IsSafeName(name)) {
        std::string msg = "scene name '" + name +
                          "' refused: not a plain content name (letters, digits, '_', '-', '/'; no '..', not absolute)";
        Log::Error(msg);
        return Result<std::vector<GameObject*>>::Fail(msg);
    }
    fs::path path = fs::path(root) / "scenes" / (name + ".json");
    // Looked at before it is read (a FIFO would hang the load, a link to a
    // device fill the memory): anything but a regular file under the cap is refused.
    auto text = ReadRegularFile(path, Limits.MaxFileBytes);
    if (!text) {
        Log::Error(text.Error());
        return Result<std::vector<GameObject*>>::Fail(text.Error());
    }
    return LoadSceneText(text.Value(), path.string());
}

Result<GameObject*> ContentLoader::LoadTemplateText(std::string_view text, const std::string& name) {
    // If the scene already has a template of this name it is returned and the text is not looked
    // at.
    if (GameObject* t = scene.FindTemplate(name)) return t;
    // While template a is being read its name is in the set. If a uses b and b uses a, the second
    // request for a ends here instead of recursing without end.
    if (Impl::loadingTemplates.count(name)) return Result<GameObject*>::Fail("template '" + name + "' includes itself");
    Impl::loadingTemplates.insert(name);
    ++templatesRead;
    struct Scope {
        ContentLoader& l;
        ~Scope() { l.endLoad(); }
    } scope{*this};
    beginLoad();
    Impl impl{*this, "templates/" + name + ".json", true};
    std::string error;
    try {
        impl.run(text);
    } catch (const LoadFailure& f) {
        error = f.Message;
    } catch (const json::exception& e) {
        error = impl.file + ": " + e.what();
    }
    // Erased whether the load worked or not. A name left behind would make later attempts at this
    // template fail as a cycle.
    Impl::loadingTemplates.erase(name);
    if (!error.empty()) {
        impl.discard();
        return Result<GameObject*>::Fail(error);
    }
    GameObject* t = impl.created.front();
    t->Name = name;  // found again by this name
    return t;
}

Result<GameObject*> ContentLoader::LoadTemplate(const std::string& name) {
    // Asked before the name is checked or the disk touched, so a template the scene holds is not
    // read again however many entries use it.
    if (GameObject* t = scene.FindTemplate(name)) return t;
    if (!IsSafeName(name)) return Result<GameObject*>::Fail("template name '" + name + "' is not a plain content name");
    fs::path path = fs::path(root) / "templates" / (name + ".json");
    auto text = ReadRegularFile(path, Limits.MaxFileBytes);
    if (!text) return Result<GameObject*>::Fail(text.Error());
    return LoadTemplateText(text.Value(), name);
}

void ContentLoader::InstallSceneLoader(Scene& scene, std::string contentRoot) {
    // The root is captured by value because the callback outlives this call. Each scene load gets
    // a fresh loader with default limits, and only success or failure is passed back, the message
    // having been logged already.
    scene.SceneLoader = [contentRoot](Scene& s, const std::string& name) {
        ContentLoader loader(s, contentRoot);
        return loader.LoadScene(name).Ok();
    };
}

}  // namespace engine
