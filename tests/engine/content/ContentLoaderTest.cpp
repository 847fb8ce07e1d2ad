// Scene and template files: a round trip through the loader and a table of hostile files.
#include <filesystem>
#include <fstream>

#include "engine/content/ContentLoader.h"
#include "engine/core/Layers.h"
#include "engine/input/SceneInput.h"
#include "tests/support/SceneFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
// The hostile table quotes these names with their numbers (Drow = 0, Block = 1), so a change of
// order or a new value changes the expected messages there.
enum class Mode { Drow, Block };

// A component to be filled from JSON: plain values, an enum, references, lists and an event hook.
// The defaults of Count, Speed, Boss and Kind differ from what the round trip loads, so a field
// the loader skipped shows up as its default.
class Crowd : public Component {
    BURROW_COMPONENT(Crowd)
public:
    int Count = 3;
    float Speed = 1.5f;
    bool Boss = false;
    std::string Label;
    Vec3 Offset;
    Color Tint;
    Mode Kind = Mode::Drow;
    Ref<GameObject> Target;
    // Written in JSON as the id of an object, like Target, but it resolves to the Crowd on that
    // object; an object without one is a load error.
    Ref<Crowd> Rival;
    std::vector<Ref<GameObject>> Members;
    std::vector<int> Steps;
    GridPoint Cell;
    int Rows = 0;  // builds Rows x Rows objects when it starts, as a board does
    EventHook OnWin;
    // Wins and Woken are not registered as fields: code alone sets them, and the tests read them
    // to see that Win and Awake have run.
    int Wins = 0;
    bool Woken = false;
    void Win() { ++Wins; }

protected:
    void Awake() override { Woken = true; }
};
}  // namespace

// The names given here are the keys and command names that scene files use. A key without an entry
// is refused as an unknown field, so renaming one breaks the JSON in the tests below, and several
// of the expected errors with it.
BURROW_REGISTER(Crowd) {
    // The pair is the range a file may give: 5000 is refused in the hostile table, while the 5 and
    // 7 used elsewhere pass.
    type.Field("Count", &Crowd::Count, {0, 1000});
    type.Field("Speed", &Crowd::Speed);
    type.Field("Boss", &Crowd::Boss);
    type.Field("Label", &Crowd::Label);
    type.Field("Offset", &Crowd::Offset);
    type.Field("Tint", &Crowd::Tint);
    type.Enum("Kind", &Crowd::Kind, {{"Drow", Mode::Drow}, {"Block", Mode::Block}});
    type.Field("Target", &Crowd::Target);
    type.Field("Rival", &Crowd::Rival);
    type.Field("Members", &Crowd::Members);
    type.Field("Steps", &Crowd::Steps);
    type.Field("Cell", &Crowd::Cell);
    // The value raised to the power 2 counts as objects against the budget of one load. Rows 400
    // stands for 160000 objects and 1024 for 1048576; the range by itself would let both through.
    type.Field("Rows", &Crowd::Rows, {0, 100000}).SizesObjects(2);
    type.Field("OnWin", &Crowd::OnWin);
    // Makes Win callable by name from an event hook in a file. A hook naming a method that is not
    // registered, such as Lose, fails the load.
    type.Command("Win", &Crowd::Win);
}

class ContentLoaderTest : public testsupport::SceneFixture {
protected:
    // The process id in the folder name keeps test processes running side by side out of each
    // other's files. Both subfolders are made here because write() creates none.
    ContentLoaderTest() {
        root = fs::temp_directory_path() / ("burrow-content-" + std::to_string(::getpid()));
        fs::create_directories(root / "templates");
        fs::create_directories(root / "scenes");
        // The template's Target names its own id, "m", which is how the round trip can tell that
        // references are resolved within each copy.
        write("templates/member.json",
              R"({"objects":[{"id":"m","name":"Member","components":[{"type":"Crowd","Count":1,"Target":"m"}]}]})");
    }
    ~ContentLoaderTest() override { fs::remove_all(root); }
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // a loader reads it. The folder in rel must already exist; a failed open goes unreported.
    void write(const std::string& rel, const std::string& text) { std::ofstream(root / rel, std::ios::binary) << text; }
    // Each call makes a new loader on the fixture's current scene. "level.json" is only a label
    // for the text, which is never written to disk; the expected errors start with it.
    Result<std::vector<GameObject*>> load(const std::string& text) {
        ContentLoader loader(*scene, root.string());
        return loader.LoadSceneText(text, "level.json");
    }
    fs::path root;
};

TEST_F(ContentLoaderTest, SceneFileBuildsObjectsFieldsAndReferences) {
    auto r = load(R"({"objects":[
      {"id":"base","name":"Base","position":[1,2,3],"layer":"Ground","components":[
        {"type":"Crowd","Count":5,"Speed":2.5,"Boss":true,"Label":"hi","Offset":[0,1,0],"Tint":"#ff000080",
         "Kind":"Block","Target":"enemy","Rival":"enemy","Members":["crowd/*","enemy"],"Steps":[1,2],"Cell":[3,4],
         "OnWin":[{"target":"enemy","component":"Crowd","method":"Win"}]}],
       "children":[{"id":"child","position":[1,0,0]}]},
      {"id":"enemy","components":[{"type":"Crowd"}]},
      {"id":"crowd","template":"member","count":4,"arrange":{"ring":{"radius":2}},"position":[10,0,0]}
    ]})");
    ASSERT_TRUE(r) << r.Error();
    GameObject* base = scene->FindById("base");
    GameObject* enemy = scene->FindById("enemy");
    ASSERT_TRUE(base && enemy);
    auto* c = base->GetComponent<Crowd>();
    // No frame has run since the load, so Awake must have been called by the time the load
    // returned.
    EXPECT_TRUE(c->Woken);
    EXPECT_EQ(c->Count, 5);
    EXPECT_FLOAT_EQ(c->Speed, 2.5f);
    EXPECT_TRUE(c->Boss);
    EXPECT_EQ(c->Label, "hi");
    EXPECT_EQ(c->Kind, Mode::Block);
    EXPECT_EQ(c->Cell, GridPoint(3, 4));
    // The last pair of digits in "#ff000080" is the alpha: 0x80 is 128, about 0.502 of 255.
    EXPECT_NEAR(c->Tint.a, 128 / 255.f, 1e-6);
    EXPECT_EQ(base->Layer, Layers::NameToLayer("Ground"));
    EXPECT_EQ(c->Target.Get(), enemy);
    EXPECT_EQ(c->Rival.Get(), enemy->GetComponent<Crowd>());
    ASSERT_EQ(c->Members.size(), 5u);
    EXPECT_EQ(c->Members[0]->Id, "crowd/0");
    EXPECT_EQ(c->Members[3]->Id, "crowd/3");
    EXPECT_EQ(c->Members[4].Get(), enemy);
    EXPECT_NEAR(c->Members[0]->transform()->Position().x, 12.f, 1e-4);  // ring of radius 2 around x = 10
    // A reference inside a template points at its own copy.
    EXPECT_EQ(c->Members[2]->GetComponent<Crowd>()->Target.Get(), c->Members[2].Get());
    // A child's position is relative to its parent: 1 for base plus 1 for the child puts it at x =
    // 2.
    EXPECT_NEAR(base->FindChild("child")->transform()->Position().x, 2.f, 1e-5);
    // The hook on base targets enemy, so it is enemy's counter that must go up.
    c->OnWin.Invoke();
    EXPECT_EQ(enemy->GetComponent<Crowd>()->Wins, 1);
}

TEST_F(ContentLoaderTest, SceneLoaderRestartsFromTheFile) {
    write("scenes/main.json", R"({"objects":[{"id":"a","components":[{"type":"Crowd","Count":7}]}]})");
    ContentLoader::InstallSceneLoader(*scene, root.string());
    scene->LoadScene("main");
    Frame();
    // A Ref rather than a plain pointer: after the second load it can still be tested and must
    // read as empty, where a pointer would dangle.
    Ref<Crowd> first = scene->FindObjectOfType<Crowd>();
    ASSERT_TRUE(first);
    // Moves the value away from the file's 7, so that finding 7 again proves the scene was rebuilt
    // and not merely kept.
    first->Count = 1;
    scene->LoadScene("main");
    Frame();
    EXPECT_FALSE(first);
    EXPECT_EQ(scene->FindObjectOfType<Crowd>()->Count, 7);
}

TEST_F(ContentLoaderTest, HostileFilesAreRefusedWithOneClearError) {
    std::string deep = R"({"objects":[)";
    // Forty levels of children, past the limit of 32. The brackets are closed again below, so the
    // text is valid JSON and only its depth of objects can be refused.
    for (int i = 0; i < 40; ++i) deep += R"({"children":[)";
    deep += "{}";
    for (int i = 0; i < 40; ++i) deep += "]}";
    deep += "]}";
    // Five thousand open brackets and no close: the expected error is about depth, so the parser
    // has to stop at its nesting limit before it meets the missing end.
    std::string deepJson(5000, '[');
    struct Case {
        const char* name;
        std::string text;
        // A fragment looked for anywhere in the error, so a row may leave out the file name in
        // front or the details behind.
        std::string expected;
    } cases[] = {
        {"empty file", "", "level.json: the file is empty"},
        {"cut short", R"({"objects":[{"id":"a","components":[{"type":"Cr)", "not valid JSON"},
        {"byte-order mark", "\xEF\xBB\xBF{\"objects\":[]}", "byte-order mark"},
        {"not an object list", R"({"things":[]})", "expected {\"objects\": [...]}"},
        {"unknown component", R"({"objects":[{"id":"a","components":[{"type":"Nope"}]}]})",
         "object 'a': component 'Nope': unknown component type"},
        {"unknown field", R"({"objects":[{"id":"a","components":[{"type":"Crowd","Cuont":1}]}]})",
         "object 'a': component 'Crowd': field 'Cuont': unknown field"},
        {"wrong type", R"({"objects":[{"id":"a","components":[{"type":"Crowd","Count":"five"}]}]})",
         "field 'Count': expected an integer"},
        {"float for int", R"({"objects":[{"id":"a","components":[{"type":"Crowd","Count":2.5}]}]})",
         "field 'Count': expected an integer"},
        {"huge number", R"({"objects":[{"id":"a","components":[{"type":"Crowd","Speed":1e400}]}]})",
         "number out of range"},
        {"beyond the field's limit", R"({"objects":[{"id":"a","components":[{"type":"Crowd","Count":5000}]}]})",
         "field 'Count': number 5000 is outside"},
        {"missing reference", R"({"objects":[{"id":"a","components":[{"type":"Crowd","Target":"ghost"}]}]})",
         "field 'Target': no object with id 'ghost'"},
        {"reference without the component", R"({"objects":[{"id":"a","components":[{"type":"Crowd","Rival":"b"}]},{"id":"b"}]})",
         "field 'Rival': object 'b' has no Crowd component"},
        {"unknown enum", R"({"objects":[{"id":"a","components":[{"type":"Crowd","Kind":"Dig"}]}]})",
         "field 'Kind': unknown value \"Dig\" (expected one of: Drow, Block)"},
        {"enum number too large", R"({"objects":[{"id":"a","components":[{"type":"Crowd","Kind":99}]}]})",
         "field 'Kind': value 99 is not one of the enum's values (Drow = 0, Block = 1)"},
        {"enum number negative", R"({"objects":[{"id":"a","components":[{"type":"Crowd","Kind":-7}]}]})",
         "field 'Kind': value -7 is not one of the enum's values"},
        {"hook to a missing command", R"({"objects":[{"id":"a","components":[{"type":"Crowd","OnWin":[{"target":"a","component":"Crowd","method":"Lose"}]}]}]})",
         "field 'OnWin': Crowd has no command 'Lose'"},
        {"count beyond the limit", R"({"objects":[{"id":"c","template":"member","count":100000}]})",
         "object 'c': count: number 100000 is outside"},
        {"grid point of floats", R"({"objects":[{"id":"a","components":[{"type":"Crowd","Cell":[1.5,2]}]}]})",
         "field 'Cell': expected [x, y] integers"},
        {"duplicate id", R"({"objects":[{"id":"a"},{"id":"a"}]})", "id 'a' is used twice"},
        {"unknown key", R"({"objects":[{"id":"a","postion":[0,0,0]}]})", "object 'a': unknown key 'postion'"},
        {"missing template", R"({"objects":[{"id":"a","template":"nothing"}]})", "templates/nothing.json: cannot be read"},
        {"unsafe template name", R"({"objects":[{"id":"a","template":"../../etc/passwd"}]})", "not a plain content name"},
        {"nesting too deep", deep, "nested deeper than 32"},
        {"JSON nesting too deep", deepJson, "nested deeper than"},
        {"repeated field", "{\"objects\":[{\"id\":\"a\",\"components\":[{\"type\":\"Crowd\",\n\"Count\":64,\"Count\":8}]}]}",
         "level.json: line 2: the key \"Count\" appears twice"},
        {"repeated id key", R"({"objects":[{"id":"a","id":"b"}]})", "level.json: line 1: the key \"id\" appears twice"},
        {"repeated top key", "{\"objects\":[],\n\n\"objects\":[{\"id\":\"a\"}]}", "line 3: the key \"objects\" appears twice"},
    };
    // The cases share one scene, so anything a failed load left in it would still be there for the
    // next case. The log capture is new for each case and counts that load alone.
    for (auto& c : cases) {
        LogCapture log;
        auto r = load(c.text);
        EXPECT_FALSE(r) << c.name;
        EXPECT_NE(r.Error().find(c.expected), std::string::npos) << c.name << ": " << r.Error();
        EXPECT_EQ(log.Count(LogLevel::Error, ""), 1) << c.name;
        Frame();
        EXPECT_TRUE(scene->Roots().empty()) << c.name << ": a failed load leaves nothing behind";
    }
}

TEST_F(ContentLoaderTest, CopiesMultipliedThroughTemplatesStayWithinOneBudget) {
    // 10,001 objects, each copy of "many" as many again.
    write("templates/many.json", R"({"objects":[{"id":"many","children":[{"id":"kid","template":"member","count":10000}]}]})");
    // Rows 400 builds 400 x 400 = 160000 objects, and the one that carries the field makes 160001.
    // One copy fits into 200000; a second does not.
    write("templates/rows.json", R"({"objects":[{"id":"rows","components":[{"type":"Crowd","Rows":400}]}]})");
    // 1024 lies within the field's own range of 0 to 100000, so only the budget can refuse it:
    // 1024 x 1024 is 1048576 objects.
    write("templates/huge_rows.json", R"({"objects":[{"id":"rows","components":[{"type":"Crowd","Rows":1024}]}]})");
    struct Case {
        const char* name;
        std::string text;
        std::string expected;  // empty: the load succeeds
    } cases[] = {
        {"copies of a template of copies", R"({"objects":[{"id":"many","template":"many","count":10000}]})",
         "level.json: object 'many': count: 10000 copies of 10001 objects each would make 1.0001e+08 objects; one load "
         "may make at most 200000 objects"},
        {"a few copies fit", R"({"objects":[{"id":"many","template":"many","count":3}]})", ""},
        {"copies of an entry with children",
         R"({"objects":[{"id":"p","count":100,"children":[{"id":"c","template":"member","count":5000}]}]})",
         "object 'p': count: 100 copies of 5001 objects each"},
        {"a field that sizes what it builds", R"({"objects":[{"id":"a","components":[{"type":"Crowd","Rows":1024}]}]})",
         "object 'a': component 'Crowd': field 'Rows': 1024 builds 1.04858e+06 objects"},
        {"a template whose field builds too much", R"({"objects":[{"id":"a","template":"huge_rows"}]})",
         "templates/huge_rows.json: object 'rows': component 'Crowd': field 'Rows': 1024 builds"},
        {"one sized template fits", R"({"objects":[{"id":"a","template":"rows"}]})", ""},
        {"two sized copies do not", R"({"objects":[{"id":"a","template":"rows"},{"id":"b","template":"rows"}]})",
         "object 'b': a copy of template 'rows' builds 160001 objects; one load may make at most 200000"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene = std::make_unique<Scene>(); engine::LatchInputEachFrame(*scene);  // no templates cached from the case before
        LogCapture log;
        auto r = load(c.text);
        if (c.expected.empty()) {
            EXPECT_TRUE(r) << r.Error();
            continue;
        }
        // A load that wrongly succeeds has no error to read, so the test stops here, and the
        // remaining cases do not run.
        ASSERT_FALSE(r);
        EXPECT_NE(r.Error().find(c.expected), std::string::npos) << r.Error();
        EXPECT_EQ(log.Count(LogLevel::Error, ""), 1);
        Frame();
        EXPECT_TRUE(scene->Roots().empty()) << "a failed load leaves nothing behind";
    }
}

TEST_F(ContentLoaderTest, UnsafeSceneNamesAreRefusedAloud) {
    // Two names climb out of the scenes folder, one of them only after a harmless start, and one
    // is absolute. "sp ace" leads nowhere odd, so the rule is about which characters a name may
    // hold, not just where the path ends.
    for (const char* name : {"../x", "/etc/passwd", "a/../../b", "sp ace"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        ContentLoader loader(*scene, root.string());
        auto r = loader.LoadScene(name);
        ASSERT_FALSE(r);
        // The refusal must reach the log as well as the result, quoting the name exactly as it was
        // given.
        EXPECT_EQ(log.Count(LogLevel::Error, std::string("scene name '") + name + "' refused"), 1);
        EXPECT_EQ(log.Count(LogLevel::Error, ""), 1);
    }
}
