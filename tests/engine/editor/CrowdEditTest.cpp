// A shipped level opened in the editor as the game opens it (a level manager
// instantiating its template), a crowd's size and fight time changed, saved,
// and the scene loaded again as the Restart button does.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "crowds/CharacterCell.h"
#include "crowds/FightController.h"
#include "engine/content/ContentLoader.h"
#include "engine/content/ContentWriter.h"
#include "engine/editor/Editor.h"
#include "engine/nav/NavAgent.h"
#include "engine/platform/MemoryPrefStore.h"
#include "engine/platform/ScopedCurrent.h"
#include "flow/LevelManager.h"
#include "prefs/GamePrefs.h"
#include "tests/engine/editor/ScratchFiles.h"
#include "tests/support/SceneFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Each test runs on a scratch copy of the shipped templates, so a save never writes to the real
// content. The scene written here gives the level manager a single level, level02, so levelFile()
// names the file in which crowd edits have to land.
class CrowdEditTest : public testsupport::SceneFixture {
protected:
    CrowdEditTest() {
        root = editortest::FreshTestFolder("burrow-crowd-edit");
        fs::create_directories(root / "templates" / "levels");
        fs::create_directories(root / "scenes");
        fs::copy(ContentLoader::DefaultContentRoot() + "/templates", root / "templates",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before LoadScene reads the file.
        std::ofstream(root / "scenes" / "play.json") << R"({"objects": [{"id": "game", "components": [
            {"type": "GameManager"}, {"type": "LevelManager", "AutoInit": true, "Levels": ["@levels/level02"]}]}]})";
        // The loader and the level index have to be in place before LoadScene. The list has one
        // level, so 0 is the only index that fits it.
        ContentLoader::InstallSceneLoader(*scene, root.string());
        GamePrefs::SetCurrentLevel(0);
        scene->LoadScene("play");
        Frame();
        editor = Editor::CreateHeadless(*scene, {1400, 1400});
        editor->ContentRoot = root.string();
    }
    // The editor works on the scene, so it goes first, and the scene is emptied while the
    // in-memory preferences are still current. The error code overload keeps a failed removal from
    // throwing out of a destructor.
    ~CrowdEditTest() override {
        editor.reset();
        scene->Clear(true);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path levelFile() const { return root / "templates" / "levels" / "level02.json"; }
    // There is no null check, so the id must be in the scene; a wrong one crashes the test instead
    // of failing it.
    CharacterCell* cell(const char* id) { return scene->FindById(id)->GetComponent<CharacterCell>(); }
    // The editor's Restart loads the scene again as the game's Restart button does.
    void restart() {
        // The scene's objects are made anew here, so pointers taken before the call must be looked
        // up again afterwards, as the tests do by id or by type.
        EXPECT_TRUE(editor->Restart());
        Frame();
        Frame();
    }

    MemoryPrefStore store;
    // Declared after the store, so it is destroyed before it and the current store never dangles.
    // Both exist before the constructor's body sets the current level.
    ScopedCurrent<PrefStore> storeScope{&store};
    fs::path root;
    std::unique_ptr<Editor> editor;
};

}  // namespace

TEST_F(CrowdEditTest, ACrowdsNewSizeAndFightTimeAreSavedAndPlayedAfterARestart) {
    ASSERT_NE(scene->FindById("cell1_crowd/0"), nullptr) << "the level is in the scene";
    ASSERT_EQ(cell("cell1")->CharacterCount(), 6);
    GameObject* copy = scene->FindById("cell1_crowd/2");
    EXPECT_EQ(editor->Copies(copy), 6) << "the entry's count, as the file says";
    EXPECT_EQ(editor->Copies(scene->FindById("cell1")), -1) << "not a copy";
    EXPECT_EQ(editor->Copies(scene->FindById("cell1_point")), -1);

    // The inspector shows the control for a copy.
    editor->Select(copy);
    editor->Draw();
    editor->Draw();
    Vec2 at;
    // A widget has a place only once it has been drawn, hence the draws above. The null component
    // asks for a control that belongs to the object as a whole and not to one of its components.
    EXPECT_TRUE(editor->WidgetCenter(nullptr, "copies", at));
    EXPECT_TRUE(editor->IsOverPanel(at));

    EXPECT_FALSE(editor->SetCopies(copy, 0));
    EXPECT_FALSE(editor->SetCopies(copy, Editor::MaxCopies + 1));
    EXPECT_FALSE(editor->SetCopies(scene->FindById("cell1"), 4));
    // The count belongs to the entry and not to the copy: 9 is set through copy 2, then 2 through
    // copy 0, and the later value is the one read back through copy 2.
    ASSERT_TRUE(editor->SetCopies(copy, 9));
    ASSERT_TRUE(editor->SetCopies(scene->FindById("cell1_crowd/0"), 2)) << "another copy: the same entry";
    EXPECT_EQ(editor->Copies(copy), 2);
    ASSERT_TRUE(editor->SetCopies(scene->FindById("cell2_crowd/1"), 11));
    EXPECT_EQ(cell("cell1")->CharacterCount(), 6) << "the live crowd stays until the level loads again";

    auto* fight = scene->FindObjectsOfType<FightController>().at(0);
    fight->FightTimeMin = 0.5f;
    fight->FightTimeMax = 1.25f;
    // The fields were assigned directly, so the editor has to be told which ones to save.
    editor->MarkEdited(fight->gameObject(), fight, "FightTimeMin");
    editor->MarkEdited(fight->gameObject(), fight, "FightTimeMax");
    // A field of one copy is a field of its entry: every copy walks at the new speed.
    auto* agent = scene->FindById("cell2_crowd/3")->GetComponent<NavAgent>();
    agent->Speed = 6.5f;
    editor->MarkEdited(agent->gameObject(), agent, "Speed");
    // Game time passes and the crowd fights in the meantime: the copy the size was set on dies.
    Destroy(scene->FindById("cell1_crowd/0"));
    Frame();

    Status saved = editor->SaveFields();
    ASSERT_TRUE(saved) << saved.Error();
    // Five values: two counts, two fight times and one speed. The two accepted sizes for
    // cell1_crowd are one edit, since they share an entry.
    EXPECT_NE(editor->StatusLine.find("wrote 5 to " + levelFile().string()), std::string::npos) << editor->StatusLine;
    EXPECT_NE(editor->StatusLine.find("Restart"), std::string::npos) << editor->StatusLine;
    EXPECT_EQ(editor->StatusLine.find("not saved"), std::string::npos) << editor->StatusLine;

    // The ordered variant keeps the keys in the file's order and dump() adds no spaces, so the
    // searches below can match several neighbouring keys as one string.
    auto file = nlohmann::ordered_json::parse(editortest::ReadText(levelFile()));
    std::string text = file.dump();
    EXPECT_NE(text.find(R"("id":"cell1_crowd","template":"character_collectable","count":2,)"), std::string::npos);
    EXPECT_NE(text.find(R"("count":11,)"), std::string::npos);
    EXPECT_NE(text.find(R"("arrange":{"disc":{"spacing":1.2}})"), std::string::npos) << "the arrangement stays";
    EXPECT_NE(text.find(R"("cell1_crowd/*")"), std::string::npos);

    auto* levels = scene->FindObjectsOfType<LevelManager>().at(0);
    EXPECT_NE(levels->Levels.at(0).Get(), nullptr) << "the level list still names a template until the restart";
    restart();
    editor->Draw();
    for (auto& t : scene->Templates())
        EXPECT_EQ(t->Name.find("before save"), std::string::npos) << "the replaced template is dropped";
    EXPECT_EQ(cell("cell1")->CharacterCount(), 2);
    EXPECT_EQ(cell("cell2")->CharacterCount(), 11);
    EXPECT_EQ(cell("base")->CharacterCount(), 5) << "the crowd not edited: its lead and 4 copies";
    // Copies are numbered from 0, so a count of 2 leaves only cell1_crowd/0 and cell1_crowd/1.
    EXPECT_EQ(scene->FindById("cell1_crowd/2"), nullptr);
    auto* fightAgain = scene->FindObjectsOfType<FightController>().at(0);
    // 0.5, 1.25, 6.5 and 4.5 are exact in binary, so they survive the trip through text and can be
    // compared without a tolerance.
    EXPECT_EQ(fightAgain->FightTimeMin, 0.5f);
    EXPECT_EQ(fightAgain->FightTimeMax, 1.25f);
    for (int k = 0; k < 11; ++k)
        EXPECT_EQ(scene->FindById("cell2_crowd/" + std::to_string(k))->GetComponent<NavAgent>()->Speed, 6.5f) << k;
    // The speed was edited on cell2's entry, so cell1's crowd keeps its own.
    EXPECT_EQ(scene->FindById("cell1_crowd/0")->GetComponent<NavAgent>()->Speed, 4.5f);
    EXPECT_EQ(editor->Copies(scene->FindById("cell1_crowd/1")), 2);

    // Edits after the restart land in the same file again.
    ASSERT_TRUE(editor->SetCopies(scene->FindById("cell1_crowd/1"), 5));
    ASSERT_TRUE(editor->SaveFields());
    restart();
    EXPECT_EQ(cell("cell1")->CharacterCount(), 5);
}

TEST_F(CrowdEditTest, ACountThatWouldBreakTheFileIsNotWritten) {
    // A reference to one copy by its id: fewer copies would leave it dangling.
    std::string text = editortest::ReadText(levelFile());
    size_t at = text.find("\"cell1_crowd/*\"");
    ASSERT_NE(at, std::string::npos);
    // The shipped count is 6, with ids 0 to 5, so both of these names resolve when the level
    // loads.
    text.replace(at, std::string("\"cell1_crowd/*\"").size(), "\"cell1_crowd/4\", \"cell1_crowd/5\"");
    std::ofstream(levelFile(), std::ios::binary | std::ios::trunc) << text;
    scene->Clear(true);
    restart();
    // The cell now lists two copies by name in place of the whole crowd, which also shows that the
    // rewritten file was the one loaded.
    ASSERT_EQ(cell("cell1")->CharacterCount(), 2);

    GameObject* copy = scene->FindById("cell1_crowd/0");
    // Five copies would have ids 0 to 4, leaving cell1_crowd/5 without a target. SetCopies accepts
    // the number, as it is within the range; the clash is found when saving.
    ASSERT_TRUE(editor->SetCopies(copy, 5));
    std::string before = editortest::ReadText(levelFile());
    // A refused edit does not make the save fail: the status is still good, and the reason is
    // given in the status line.
    ASSERT_TRUE(editor->SaveFields());
    EXPECT_NE(editor->StatusLine.find("not saved: 'cell1_crowd/0' count: the file names 'cell1_crowd/5'"),
              std::string::npos)
        << editor->StatusLine;
    EXPECT_EQ(editortest::ReadText(levelFile()), before);
    // With 6 copies the last id is 5 again, so the reference holds and nothing is refused.
    ASSERT_TRUE(editor->SetCopies(copy, 6));
    ASSERT_TRUE(editor->SaveFields());
    EXPECT_EQ(editor->StatusLine.find("not saved"), std::string::npos) << editor->StatusLine;
}
