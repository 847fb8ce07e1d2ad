/*
 * Checks that changes made to live objects can be saved into their JSON content files and read
 * back. A test writes a small scene and template into a scratch folder, loads them with
 * ContentLoader, changes the objects and names each change in a ContentEdit. ContentWriter::Save
 * gets these edits with a ContentDocument that ties the loaded roots to their file, and takes the
 * new values from the objects themselves. The result is judged by the file's text or by loading it
 * into a second Scene, so loading has to come before editing, and editing before saving.
 */
#include "engine/content/ContentWriter.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/content/ContentLoader.h"
#include "tests/engine/editor/EditorProbe.h"
#include "tests/engine/editor/ScratchFiles.h"
#include "tests/support/SceneFixture.h"

using namespace engine;
namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

namespace {

// The folders must exist first, as a stream does not create them. Binary mode keeps line ends as
// given, so texts can be compared exactly, and the temporary stream closes at the end of its
// statement, before anyone reads the file.
void writeText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

constexpr const char* kScene = R"({
  "objects": [
    {
      "id": "holder",
      "name": "Holder",
      "position": [1, 2, 3],
      "components": [{"type": "EditorProbe", "B": true, "I": 7, "C": "#336699"}]
    },
    {"id": "target", "components": [{"type": "EditorProbe"}]},
    {"id": "crowd", "count": 3, "arrange": {"ring": {"radius": 2}}, "components": [{"type": "EditorProbe", "I": 1}]},
    {"id": "inst", "template": "probe_part", "components": [{"type": "EditorProbe", "I": 5}]},
    {
      "name": "Plain",
      "children": [{"name": "Leaf", "components": [{"type": "EditorProbe", "C": "#a9804f", "Many": ["crowd/*"]}]}]
    }
  ]
})";

// The outer part gets an override from the scene's "inst" entry, while "inner" is described only
// here, so the scene file has no entry for it.
constexpr const char* kTemplate = R"({"objects": [{"id": "part", "name": "Part",
  "components": [{"type": "EditorProbe", "S": "from template"}],
  "children": [{"id": "inner", "components": [{"type": "EditorProbe"}]}]}]})";

/// Every field of every component of the tree under a and b encodes the same
/// (references by id), and the trees have the same shape and placement.
void expectSameTree(GameObject* a, const ContentDocument& da, GameObject* b, const ContentDocument& db,
                    const std::string& path) {
    // The checks that the code below depends on use ASSERT, which leaves only this call and not
    // the whole test. The path in the messages tells which object differed.
    ASSERT_EQ(a->Name, b->Name) << path;
    EXPECT_EQ(a->Id, b->Id) << path;
    EXPECT_EQ(a->ActiveSelf(), b->ActiveSelf()) << path;
    EXPECT_EQ(a->transform()->LocalPosition(), b->transform()->LocalPosition()) << path;
    EXPECT_EQ(a->transform()->LocalScale(), b->transform()->LocalScale()) << path;
    // Both loops index the two trees side by side, so the counts have to agree before the first
    // access.
    ASSERT_EQ(a->Components().size(), b->Components().size()) << path;
    for (size_t i = 0; i < a->Components().size(); ++i) {
        Component* ca = a->Components()[i].get();
        Component* cb = b->Components()[i].get();
        // The field list of ca is also used on cb, which is only valid when both are of the same
        // type.
        ASSERT_EQ(ca->Type().Name, cb->Type().Name) << path;
        EXPECT_EQ(ca->Enabled, cb->Enabled) << path;
        for (const FieldInfo& f : ca->Type().Fields) {
            // Fields are compared in encoded form, each with its own document: the two trees hold
            // different pointers, but equal references encode to the same ids.
            auto va = ContentWriter::EncodeField(*ca, f, da);
            auto vb = ContentWriter::EncodeField(*cb, f, db);
            // A field that cannot be encoded has to fail on both sides; only successful results
            // have a value to compare.
            ASSERT_EQ(va.Ok(), vb.Ok()) << path << " " << f.Name;
            if (va) {
                EXPECT_EQ(va.Value(), vb.Value()) << path << " " << ca->Type().Name << "." << f.Name;
            }
        }
    }
    ASSERT_EQ(a->Children().size(), b->Children().size()) << path;
    for (size_t i = 0; i < a->Children().size(); ++i)
        expectSameTree(a->Children()[i].get(), da, b->Children()[i].get(), db, path + "/" + a->Children()[i]->Name);
}

// Gives each test its own content folder with one scene and one template, and helpers to load them
// and describe edits.
class ContentWriterTest : public testsupport::SceneFixture {
protected:
    // The files are written anew for each test, so a test may break or delete them.
    ContentWriterTest() {
        root = editortest::FreshTestFolder("burrow-writer");
        writeText(root / "scenes" / "probe.json", kScene);
        writeText(root / "templates" / "probe_part.json", kTemplate);
    }
    ~ContentWriterTest() override {
        // With an error code the removal does not throw on a file error, which in a destructor
        // would end the program.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
    // load the caller gets an empty list.
    std::vector<GameObject*> load(Scene& s) {
        ContentLoader loader(s, root.string());
        auto r = loader.LoadScene("probe");
        EXPECT_TRUE(r) << r.Error();
        return r ? r.Value() : std::vector<GameObject*>{};
    }
    // The roots must be those that load returned for the same scene, since the document relates
    // live objects to the entries of the file.
    ContentDocument sceneDoc(const std::vector<GameObject*>& roots) {
        return ContentDocument::ForScene(root.string(), "probe", roots);
    }
    // Does not check its lookups: the id has to exist in the scene and its object has to carry an
    // EditorProbe.
    static EditorProbe* probe(Scene& s, const char* id) { return s.FindById(id)->GetComponent<EditorProbe>(); }
    // One edit for each registered field. The 0 picks the first EditorProbe on the object.
    static std::vector<ContentEdit> allFields(GameObject* o) {
        std::vector<ContentEdit> edits;
        for (const FieldInfo& f : EditorProbe::StaticType().Fields) edits.push_back({o, "EditorProbe", 0, f.Name});
        return edits;
    }

    // Stands for the content root: scenes and templates are looked up in the subfolders of those
    // names.
    fs::path root;
};

}  // namespace

// Changes each kind of field on one object together with its placement and flags, saves, and
// compares a second load with the live tree.
TEST_F(ContentWriterTest, EveryFieldKindAndPlacementSurvivesSaveAndLoad) {
    auto roots = load(*scene);
    GameObject* holder = scene->FindById("holder");
    GameObject* target = scene->FindById("target");
    EditorProbe* p = probe(*scene, "holder");
    p->B = false;
    p->I = -42;
    // Compared exactly after loading, so the file must carry enough digits to give back the same
    // float.
    p->F = 0.444444f;
    // Quotes and a line break need escaping in JSON.
    p->S = "dig \"here\"\nand there";
    p->V2 = {0.5f, -1.25f};
    p->V3 = {1e-3f, 2, -3.75f};
    p->C = {0.2f, 0.4f, 0.6f, 0.8f};  // not whole steps of 1/255: the list form
    p->M = EditorProbe::Mode::Auto;
    p->Obj = target;
    p->Peer = target->GetComponent<EditorProbe>();
    // References to single copies of a repeated entry, which have to be written by their numbered
    // ids.
    p->Many = {scene->FindById("crowd/0"), scene->FindById("crowd/2")};
    p->Ints = {3, -1, 123456789};
    p->Floats = {0.1f, 1e6f};
    p->Strings = {"a", ""};
    p->Points = {{1, 2, 3}, {-0.5f, 0, 0.25f}};
    p->Hook.Bindings = {{RefBase(target), "EditorProbe", "Bump"}};
    p->Grid = {-3, 12};
    p->Enabled = false;
    holder->transform()->SetLocalPosition({4, 5, 6});
    holder->transform()->SetLocalEulerAngles({0, 45, 90});
    holder->transform()->SetLocalScale({2, 2, 0.5f});
    holder->SetActive(false);
    auto edits = allFields(holder);
    // An empty component name means that the key belongs to the object itself.
    for (const char* key : {"position", "rotation", "scale", "active"}) edits.push_back({holder, "", 0, key});
    // The enabled flag is added by hand because allFields lists only EditorProbe's registered
    // fields.
    edits.push_back({holder, "EditorProbe", 0, "enabled"});

    // Read before saving, so that the backup can be compared with the text the save replaced.
    std::string before = editortest::ReadText(root / "scenes" / "probe.json");
    auto saved = ContentWriter::Save(sceneDoc(roots), edits);
    ASSERT_TRUE(saved) << saved.Error();
    EXPECT_EQ(saved.Value().Written, int(edits.size()));
    EXPECT_TRUE(saved.Value().Skipped.empty());
    EXPECT_EQ(editortest::ReadText(root / "scenes" / "probe.json.bak"), before) << "the previous file is kept";

    // A second scene shares no objects with the first, so what it holds can only have come from
    // the files.
    Scene again;
    auto roots2 = load(again);
    EditorProbe* q = probe(again, "holder");
    EXPECT_EQ(q->F, 0.444444f);
    EXPECT_EQ(q->C, (Color{0.2f, 0.4f, 0.6f, 0.8f}));
    EXPECT_EQ(q->Grid, (GridPoint{-3, 12}));
    EXPECT_EQ(q->Obj.Get(), again.FindById("target"));
    EXPECT_EQ(q->Hook.Bindings.size(), 1u);
    EXPECT_FALSE(again.FindById("holder")->ActiveSelf());
    // Rotation is checked here because expectSameTree compares only position and scale. The
    // tolerance allows for rounding in the angles.
    Vec3 euler = again.FindById("holder")->transform()->LocalEulerAngles();
    EXPECT_NEAR(euler.y, 45, 1e-3);
    EXPECT_NEAR(euler.z, 90, 1e-3);
    // Goes over the untouched roots too, so a save that damaged a neighbouring entry would show
    // up.
    for (size_t i = 0; i < roots.size(); ++i)
        expectSameTree(roots[i], sceneDoc(roots), roots2[i], sceneDoc(roots2), roots[i]->Name);
}

// Seven edits, of which three can be written and four must be refused with a reason, without the
// refusals stopping the rest.
TEST_F(ContentWriterTest, EditsLandInTheEntryThatMadeTheObjectOrSayWhyNot) {
    auto roots = load(*scene);
    GameObject* leaf = scene->FindByName("Leaf");
    GameObject* copy = scene->FindById("crowd/1");
    GameObject* inst = scene->FindById("inst");
    GameObject* inner = inst->FindChild("inner");
    // The lines below use these pointers, so a failed lookup has to end the test here.
    ASSERT_TRUE(leaf && copy && inst && inner);
    leaf->GetComponent<EditorProbe>()->I = 9;
    copy->GetComponent<EditorProbe>()->I = 11;
    inst->GetComponent<EditorProbe>()->S = "overridden";
    inner->GetComponent<EditorProbe>()->I = 3;
    // Created after loading, so no entry in the file stands for it, although its parent has one.
    GameObject* runtime = scene->CreateObject("Made", leaf);
    runtime->AddComponent<EditorProbe>()->I = 4;
    inst->GetComponent<EditorProbe>()->Obj = runtime;  // a reference the loader could not resolve

    std::vector<ContentEdit> edits{{leaf, "EditorProbe", 0, "I"},  {copy, "EditorProbe", 0, "I"},
                                   {copy, "", 0, "position"},      {inst, "EditorProbe", 0, "S"},
                                   {inner, "EditorProbe", 0, "I"}, {runtime, "EditorProbe", 0, "I"},
                                   {inst, "EditorProbe", 0, "Obj"}};
    auto saved = ContentWriter::Save(sceneDoc(roots), edits);
    ASSERT_TRUE(saved) << saved.Error();
    EXPECT_EQ(saved.Value().Written, 3);
    std::string skipped;
    for (auto& s : saved.Value().Skipped) skipped += s + "\n";
    EXPECT_EQ(saved.Value().Skipped.size(), 4u) << skipped;
    EXPECT_NE(skipped.find("'crowd/1' position: is a copy of a repeated entry"), std::string::npos) << skipped;
    EXPECT_NE(skipped.find("'inner' EditorProbe.I: comes from the template 'probe_part'"), std::string::npos)
        << skipped;
    EXPECT_NE(skipped.find("'Made' EditorProbe.I: was made at run time"), std::string::npos) << skipped;
    EXPECT_NE(skipped.find("an object made at run time"), std::string::npos) << skipped;

    std::string text = editortest::ReadText(root / "scenes" / "probe.json");
    // Untouched values keep the author's forms.
    EXPECT_NE(text.find("\"#a9804f\""), std::string::npos);
    EXPECT_NE(text.find("\"crowd/*\""), std::string::npos);
    EXPECT_NE(text.find("\"#336699\""), std::string::npos);

    Scene again;
    load(again);
    // Looked up by name, as this entry has no id.
    EXPECT_EQ(again.FindByName("Leaf")->GetComponent<EditorProbe>()->I, 9);
    for (const char* id : {"crowd/0", "crowd/1", "crowd/2"})
        EXPECT_EQ(probe(again, id)->I, 11) << "an edit of one copy is an edit of its entry";
    EXPECT_EQ(probe(again, "inst")->S, "overridden");
    EXPECT_EQ(probe(again, "inst")->I, 5) << "the earlier override stays";
    EXPECT_EQ(again.FindById("inst")->FindChild("inner")->GetComponent<EditorProbe>()->I, 0);
}

// The save has to take the indent from the file itself, as the test never passes it to Save.
TEST_F(ContentWriterTest, ASaveChangesOnlyTheEditedLinesOfAFileInAnyIndent) {
    for (int indent : {1, 2, 4}) {
        SCOPED_TRACE(indent);
        // The ordered JSON type keeps the keys in the order of the text; the default type would
        // sort them and move lines.
        ojson doc = ojson::parse(kScene);
        // The starting file is already in the writer's own layout, so any difference after the
        // save comes from the edit and not from reformatting.
        std::string original = ContentWriter::Format(doc, indent);
        writeText(root / "scenes" / "probe.json", original);
        Scene s;
        auto roots = load(s);
        probe(s, "holder")->I = 8;
        auto saved = ContentWriter::Save(sceneDoc(roots), {{s.FindById("holder"), "EditorProbe", 0, "I"}});
        ASSERT_TRUE(saved) << saved.Error();
        std::string now = editortest::ReadText(root / "scenes" / "probe.json");
        std::istringstream a(original), b(now);
        std::string la, lb;
        int changed = 0, lines = 0;
        while (std::getline(a, la) && std::getline(b, lb)) {
            ++lines;
            if (la != lb) {
                ++changed;
                // The key sits five levels deep: the root, the objects list, the entry, the
                // components list and the component. With an indent of 2 that makes 10 spaces. The
                // comma is there because "C" follows.
                EXPECT_EQ(lb, std::string(size_t(indent) * 5, ' ') + "\"I\": 8,");
            }
        }
        EXPECT_EQ(changed, 1);
        // Makes sure that the loop really compared a whole file, and did not end early on a short
        // or empty one.
        EXPECT_GT(lines, 50);
    }
}

// Goes through three cases in turn on one loaded scene: no edits, a file that no longer parses and
// a file that is gone.
TEST_F(ContentWriterTest, ABrokenFileOrNothingToWriteLeavesTheFileAsItIs) {
    auto roots = load(*scene);
    fs::path file = root / "scenes" / "probe.json";
    std::string text = editortest::ReadText(file);
    auto none = ContentWriter::Save(sceneDoc(roots), {});
    ASSERT_TRUE(none);
    EXPECT_EQ(none.Value().Written, 0);
    EXPECT_FALSE(fs::exists(root / "scenes" / "probe.json.bak")) << "nothing written, nothing backed up";

    // Half of the text leaves brackets open, so it cannot be parsed. The scene loaded earlier
    // stays usable for the edit.
    std::string broken = text.substr(0, text.size() / 2);
    writeText(file, broken);
    probe(*scene, "holder")->I = 1;
    auto r = ContentWriter::Save(sceneDoc(roots), {{scene->FindById("holder"), "EditorProbe", 0, "I"}});
    ASSERT_FALSE(r);
    EXPECT_NE(r.Error().find(file.string() + ": not valid JSON"), std::string::npos) << r.Error();
    // A failed save must leave the file byte for byte as it was, with neither a backup nor a
    // temporary file beside it.
    EXPECT_EQ(editortest::ReadText(file), broken);
    EXPECT_FALSE(fs::exists(root / "scenes" / "probe.json.bak"));
    EXPECT_FALSE(fs::exists(root / "scenes" / "probe.json.tmp"));

    fs::remove(file);
    // Without the file there is nothing to merge the edit into, so Save reports an error and does
    // not start a new file.
    auto missing = ContentWriter::Save(sceneDoc(roots), {{scene->FindById("holder"), "EditorProbe", 0, "I"}});
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.Error().find("cannot be read"), std::string::npos);
}

TEST_F(ContentWriterTest, GridPointsAreReadAndWrittenAsPairs) {
    // One number too few, a fraction, a string in place of a list, and a whole number that is
    // refused for its size.
    const char* bad[] = {R"([1])", R"([1.5, 2])", R"("1,2")", R"([1, 2000000])"};
    for (const char* v : bad) {
        std::string text =
            std::string(R"({"objects": [{"id": "a", "components": [{"type": "EditorProbe", "Grid": )") + v + "}]}]}";
        Scene s;
        ContentLoader loader(s, root.string());
        LogCapture cap;
        // The text is loaded from memory; "grid.json" is only the name that the error message has
        // to start with.
        auto r = loader.LoadSceneText(text, "grid.json");
        EXPECT_FALSE(r) << v;
        if (!r) {
            // The message must lead an author to the spot: file, object, component and field.
            EXPECT_NE(r.Error().find("grid.json: object 'a': component 'EditorProbe': field 'Grid'"), std::string::npos)
                << r.Error();
        }
    }
}

// A shipped level, loaded as the game loads it, every authored number and
// flag changed, saved and loaded again: the same level.
TEST_F(ContentWriterTest, AShippedLevelRoundTripsThroughTheWriter) {
    // Works on a copy, since the saves below write into the content folder and must not touch the
    // real one.
    fs::copy(ContentLoader::DefaultContentRoot(), root / "content", fs::copy_options::recursive);
    std::string contentRoot = (root / "content").string();
    std::vector<std::string> levels{"level_test"};
    // The second level is tested only where it is present, so the test also runs on content
    // without it.
    if (fs::exists(root / "content" / "templates" / "levels" / "level01.json")) levels.push_back("levels/level01");
    for (const std::string& name : levels) {
        SCOPED_TRACE(name);
        Scene s;
        ContentLoader loader(s, contentRoot);
        auto t = loader.LoadTemplate(name);
        ASSERT_TRUE(t) << t.Error();
        GameObject* level = t.Value();
        // Levels are loaded as templates, so the document is made for a template and not for a
        // scene.
        auto doc = ContentDocument::ForTemplate(contentRoot, name, level);

        // Objects this file made (not those inside its template instances).
        std::set<std::string> ids;
        // Gathers the ids the loaded objects will have: an entry "x" with a count of 3 gives x/0,
        // x/1 and x/2. It is a std::function because a lambda cannot call itself by name.
        std::function<void(const ojson&)> collect = [&](const ojson& entries) {
            for (auto& e : entries) {
                if (e.contains("id")) {
                    std::string id = e["id"];
                    if (e.contains("count"))
                        for (int k = 0; k < e["count"].get<int>(); ++k) ids.insert(id + "/" + std::to_string(k));
                    else
                        ids.insert(id);
                }
                if (e.contains("children")) collect(e["children"]);
            }
        };
        collect(ojson::parse(editortest::ReadText(root / "content" / "templates" / (name + ".json")))["objects"]);

        std::vector<ContentEdit> edits;
        std::function<void(GameObject*)> change = [&](GameObject* o) {
            // Children come first and are visited even when this object is skipped below, since an
            // object without a listed id may have children that are listed.
            for (auto& ch : o->Children()) change(ch.get());
            // Objects not listed in this file, such as the inside of a template instance, would
            // have their edits refused, and the test expects no refusals.
            if (!ids.count(o->Id)) return;
            std::map<std::string, int> seen;
            for (auto& c : o->Components()) {
                // Numbers components of the same type on one object: with two of a type, the first
                // gets 0 and the second 1. An edit needs this index to name the right one.
                int index = seen[c->Type().Name]++;
                for (const FieldInfo& f : c->Type().Fields) {
                    // The address comes without a type; the field's kind decides which cast is
                    // valid. Other kinds are passed over and get no edit.
                    void* v = f.Access(c.get());
                    // Flags are flipped and numbers moved by 1 or 0.5, then held within the
                    // field's limits. The sum is made in double, so adding to the largest int does
                    // not overflow. A value already at its upper limit stays, but is still saved.
                    if (f.Kind == FieldKind::Bool)
                        *static_cast<bool*>(v) = !*static_cast<bool*>(v);
                    else if (f.Kind == FieldKind::Int)
                        *static_cast<int*>(v) =
                            int(std::clamp(double(*static_cast<int*>(v)) + 1, f.Limits.Min, f.Limits.Max));
                    else if (f.Kind == FieldKind::Float)
                        *static_cast<float*>(v) =
                            float(std::clamp(double(*static_cast<float*>(v)) + 0.5, f.Limits.Min, f.Limits.Max));
                    else
                        continue;
                    edits.push_back({o, c->Type().Name, index, f.Name});
                }
            }
            if (o->Id.find('/') != std::string::npos) return;  // a copy's position comes from its arrangement
            // Both offsets are exact in binary. The position is read and set in local terms, the
            // form that expectSameTree compares.
            o->transform()->SetLocalPosition(o->transform()->LocalPosition() + Vec3{0.25f, 0, -0.5f});
            edits.push_back({o, "", 0, "position"});
        };
        change(level);
        // Guards against passing on an empty list, which would happen if the ids did not match the
        // loaded objects.
        ASSERT_GT(edits.size(), 20u);

        auto saved = ContentWriter::Save(doc, edits);
        ASSERT_TRUE(saved) << saved.Error();
        std::string skipped;
        for (auto& sk : saved.Value().Skipped) skipped += sk + "\n";
        EXPECT_TRUE(saved.Value().Skipped.empty()) << skipped;
        // Edits of several copies count one by one here, even though they end in the same entry.
        EXPECT_EQ(saved.Value().Written, int(edits.size()));

        // Reads the saved copy from disk into an empty scene, then compares the whole level,
        // including the parts that were not edited.
        Scene again;
        ContentLoader reloader(again, contentRoot);
        auto t2 = reloader.LoadTemplate(name);
        ASSERT_TRUE(t2) << t2.Error();
        expectSameTree(level, doc, t2.Value(), ContentDocument::ForTemplate(contentRoot, name, t2.Value()), name);
    }
}
