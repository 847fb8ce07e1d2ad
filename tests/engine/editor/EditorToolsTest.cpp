// The editor over the game as the player gets it (the main scene playing a
// shipped level, copied to a scratch content folder), driven as the window
// loop drives it: the pump's pointer into Input, the same press into the
// editor, the editor's routing, the frame, the panels. Picking, painting,
// undo and redo of each kind of edit, live crowd sizes and a new level.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/EditorMode.h"
#include "app/EditorTools.h"
#include "board/MeshCreator.h"
#include "board/MeshPartRenderer.h"
#include "board/Node.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "crowds/CharacterCell.h"
#include "crowds/CharactersController.h"
#include "digging/CreatorUtilityMesh.h"
#include "engine/content/ContentLoader.h"
#include "engine/content/ContentWriter.h"
#include "engine/core/Time.h"
#include "engine/editor/Editor.h"
#include "engine/editor/LogPanel.h"
#include "engine/input/Input.h"
#include "engine/physics/SceneCamera.h"
#include "engine/platform/MemoryPrefStore.h"
#include "engine/platform/ScopedCurrent.h"
#include "flow/DragHint.h"
#include "flow/GameManager.h"
#include "flow/LevelManager.h"
#include "flow/UIManager.h"
#include "prefs/GamePrefs.h"
#include "tests/engine/editor/EditorProbe.h"
#include "tests/engine/editor/ScratchFiles.h"
#include "tests/support/SceneFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Tests here run the headless editor over a loaded game scene and check three things after each
// action: the live scene, the editor's own state and the files on disk. The constructor prepares a
// scratch content folder, loads the scene and then opens the editor on it, an order the later
// steps depend on. Pointer helpers feed the game and the editor together and run a frame, while
// the key helper hands its event straight to the editor and runs none. Helpers that look up cells,
// the board or the brush search again on each call, because a restart or a new level replaces
// those objects.
class EditorToolsTest : public testsupport::SceneFixture {
protected:
    // The environment variable, the scene loader and the level number have to be set before
    // LoadScene, which reads content and picks the level. The editor comes after the load, and the
    // settling frames run last so that tests start from a scene at rest.
    EditorToolsTest() {
        root = editortest::FreshTestFolder("burrow-editor-tools");
        fs::create_directories(root);
        // The tests save levels, boards and the scene list, so they work on copies and the shipped
        // content stays as it was.
        for (const char* dir : {"templates", "scenes", "boards"})
            fs::copy(ContentLoader::DefaultContentRoot() + "/" + dir, root / dir, fs::copy_options::recursive);
        // Board data is found through the same folder.
        const char* was = std::getenv("BURROW_CONTENT");
        // The value is copied into a string because the pointer from getenv may no longer be valid
        // after the setenv below.
        oldContent = was ? was : "";
        // Kept apart from the text so that the destructor can tell a variable that was unset from
        // one that was set but empty.
        hadContent = was != nullptr;
        ::setenv("BURROW_CONTENT", root.c_str(), 1);
        ContentLoader::InstallSceneLoader(*scene, root.string());
        // The number counts from zero: 3 opens level04, just as 10 stands for level11 in the new
        // level test.
        GamePrefs::SetCurrentLevel(3);  // level04: two collectable crowds and an enemy
        scene->ActiveSceneName = "main";
        scene->LoadScene("main");
        editor = Editor::CreateHeadless(*scene, {1920, 1080});
        burrow::ConfigureEditor(*editor);
        editor->ContentRoot = root.string();
        burrow::InstallAuthoringBrush(*scene);
        settle();
    }
    // The editor was created over the scene, so it goes first, while the scene still exists. The
    // environment is then put back for later tests in the same process.
    ~EditorToolsTest() override {
        editor.reset();
        scene->Clear(true);
        if (hadContent)
            ::setenv("BURROW_CONTENT", oldContent.c_str(), 1);
        else
            ::unsetenv("BURROW_CONTENT");
        // With an error code remove_all reports a failure instead of throwing, and an exception
        // leaving a destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // One frame of the window loop.
    void frame() {
        // EditorMode does this after a load.
        if (!editor->Brush() && burrow::InstallAuthoringBrush(*scene) > 0) editor->ForgetBrush();
        // Routing runs before the scene's frame so that the game already sees the decision about
        // who owns the press. Drawing comes after it, so the panels show the state the frame left
        // behind.
        editor->RoutePointer();
        scene->Frame(editor->FrameDelta(kStep));
        editor->Draw();
    }
    void settle(int n = 90) {
        for (int i = 0; i < n; ++i) frame();
    }
    // The pointer at a window point: the pump feeds the game, the editor sees the same press.
    void pointer(Vec2 at, bool held) {
        // The two sides use different coordinates: the game gets the point converted to its own
        // screen, the editor gets the window point unchanged. Both receive the press, and the
        // routing in frame() settles which of them keeps it.
        Input::SetPointer(held, editor->WindowToGame(at));
        editor->FeedPointer(at, held);
        frame();
    }
    // Press and release take a frame each, so both the UI and the game can notice the change
    // between them.
    void click(Vec2 at) {
        pointer(at, true);
        pointer(at, false);
    }
    // Both ends are included: 12 steps give 13 held frames and then one frame for the release at
    // the end point.
    void drag(Vec2 from, Vec2 to, int steps = 12) {
        // The casts matter, since whole-number division would keep the pointer at the start until
        // the last step.
        for (int i = 0; i <= steps; ++i) pointer(from + (to - from) * (float(i) / float(steps)), true);
        pointer(to, false);
    }
    // Where a point of the level shows in the window.
    Vec2 onScreen(Vec3 world) {
        // The camera answers in the game's screen coordinates, which start at the viewport and not
        // at the window, so a second conversion is needed before the point can be clicked.
        Vec3 s = SceneCamera::Main()->WorldToScreenPoint(world);
        return editor->GameToWindow({s.x, s.y});
    }
    void key(SDL_Keycode sym, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        // The event skips SDL's queue and no frame follows, so a test that depends on the next
        // frame's work has to call frame() itself.
        editor->HandleEvent(&e);
    }
    void undoKey() { key(SDLK_z, KMOD_LCTRL); }
    void redoKey() { key(SDLK_z, KMOD_LCTRL | KMOD_LSHIFT); }

    GameObject* byId(const char* id) { return scene->FindById(id); }
    // The id has to name a live object, because the result of the lookup is used without a check.
    CharacterCell* cell(const char* id) { return byId(id)->GetComponent<CharacterCell>(); }
    TestCreateMultipleNodeRenderer* board() { return TestCreateMultipleNodeRenderer::Instance.Get(); }
    CreatorUtilityMesh* brush() { return static_cast<CreatorUtilityMesh*>(editor->Brush()); }
    // The brush turns the world point into grid coordinates and the board turns those into an
    // index into its flat list of cells. The point must lie on the board, as the index is not
    // checked here.
    MeshCreator* cellAt(Vec3 world) {
        GridPoint p = brush()->CalculatePoint(world);
        return board()->Meshes[size_t(board()->GetNormalIndex(p.x, p.y))].Get();
    }
    // The level counts as started once the main UI is active; before a UIManager exists the answer
    // is simply false.
    bool playing() { return UIManager::Instance && UIManager::Instance->MainUI->ActiveSelf(); }
    // Counts characters found in the scene by the content entry they were repeated from, not the
    // cell's own list. A character dropped from the list but left standing in the scene would
    // therefore still show up.
    int liveCopies(const std::string& entry) {
        int n = 0;
        for (auto* c : scene->FindObjectsOfType<CharactersController>())
            n += ContentWriter::RepeatedEntryId(c->gameObject()) == entry;
        return n;
    }

    // Declared before the scope that takes its address, since members are built in this order.
    // Both exist by the time the constructor body sets the current level.
    MemoryPrefStore store;
    ScopedCurrent<PrefStore> storeScope{&store};
    fs::path root;
    std::string oldContent;
    bool hadContent = false;
    std::unique_ptr<Editor> editor;
};

// Open ground between the crowds of level 4, on the board.
const Vec3 kOpenA{20, 0, 18}, kOpenB{44, 0, 18};

}  // namespace

TEST_F(EditorToolsTest, TheGameViewIsAPhoneBesideThePanels) {
    struct Case {
        int Aspect;
        float Ratio;
    };
    std::vector<EditorRect> firstPanels;
    for (Case c : {Case{0, 9.f / 16.f}, Case{1, 9.f / 19.5f}, Case{2, 3.f / 4.f}}) {
        editor->AspectIndex = c.Aspect;
        frame();
        // Another phone shape moves no panel: nothing slides under the pointer.
        if (firstPanels.empty()) firstPanels = editor->PanelRects();
        std::vector<EditorRect> now = editor->PanelRects();
        for (size_t i = 0; i < firstPanels.size() && i < now.size(); ++i) {
            const EditorRect &p = now[i], &q = firstPanels[i];
            EXPECT_TRUE(p.X == q.X && p.Y == q.Y && p.W == q.W && p.H == q.H) << "panel " << i;
        }
        EditorRect v = editor->GameViewport();
        EXPECT_NEAR(v.W / v.H, c.Ratio, c.Ratio * 0.02f) << EditorLayout::Aspects()[size_t(c.Aspect)].Name;
        EXPECT_EQ(v.H, 1080) << "as tall as the window";
        ASSERT_EQ(editor->PanelRects().size(), 4u) << "tree, inspector, control panel, log";
        for (const EditorRect& p : editor->PanelRects()) EXPECT_FALSE(p.Intersects(v));
        EXPECT_EQ(Input::ScreenWidth(), int(v.W)) << "the game's screen is the viewport";
        EXPECT_EQ(Input::ScreenHeight(), int(v.H));
    }
    // A narrow window keeps the side columns usable and the view a phone.
    EditorLayout narrow = EditorLayout::For({1000, 1000}, 9.f / 16.f);
    EXPECT_GE(narrow.Tree.W, EditorLayout::MinSide);
    EXPECT_GE(narrow.Control.W, EditorLayout::MinSide);
    EXPECT_NEAR(narrow.Game.W / narrow.Game.H, 9.f / 16.f, 0.01f);
    for (const EditorRect& p : {narrow.Tree, narrow.Inspector, narrow.Control, narrow.Log})
        EXPECT_FALSE(p.Intersects(narrow.Game));
}

TEST_F(EditorToolsTest, AClickInTheViewPicksACellThenItsCharacterThenTheBoard) {
    ASSERT_EQ(editor->Tool, EditorTool::Select) << "a new editor picks; it does not paint";
    Vec2 crowd = onScreen(cell("cell3")->PointPosition());
    click(crowd);
    EXPECT_EQ(editor->Selected(), byId("cell3")) << editor->StatusLine;
    EXPECT_FALSE(playing()) << "a pick is no tap";
    // The tree opens down to the pick.
    EXPECT_NE(std::find(editor->TreeRows().begin(), editor->TreeRows().end(), "EnemyCell3"), editor->TreeRows().end());
    Overlay outline;
    burrow::OutlineSelection(outline, editor->Selected());
    EXPECT_FALSE(outline.Commands().empty()) << "the selection is outlined in the view";

    CharactersController* someone = cell("cell3")->CurentCharacters.at(0).Get();
    click(onScreen(someone->transform()->Position()));
    ASSERT_NE(editor->Selected(), nullptr);
    EXPECT_NE(editor->Selected()->GetComponent<CharactersController>(), nullptr) << "again: a character of the crowd";
    click(onScreen(someone->transform()->Position()));
    EXPECT_EQ(editor->Selected(), board()->gameObject()) << "and again: the board under it";

    click(onScreen(kOpenA));
    EXPECT_EQ(editor->Selected(), board()->gameObject()) << "open ground is the board";
    click(onScreen(cell("cell1")->PointPosition()));
    EXPECT_EQ(editor->Selected(), byId("cell1"));
    // Beside the view: nothing changes.
    EditorRect v = editor->GameViewport();
    ASSERT_FALSE(v.Contains({v.X - 20, 500}));
    click({v.X - 20, 500});
    EXPECT_EQ(editor->Selected(), byId("cell1"));
}

TEST_F(EditorToolsTest, PaintingNeverReachesTheGameAndShowsWhatItBlocks) {
    // The test sets no tool, yet the drag below paints, so choosing a brush mode also has to leave
    // the Select tool a new editor starts with.
    ASSERT_TRUE(editor->SetBrushMode("Block"));
    EXPECT_TRUE(editor->BlockedShown()) << "painting blocks shows the blocked cells";
    EXPECT_TRUE(editor->DugShown());
    // The editor's choice of what to show reaches the brush during a frame, not at the moment the
    // mode is set.
    frame();
    EXPECT_TRUE(brush()->ShowBlocked);
    ASSERT_FALSE(cellAt(kOpenA)->Blocked);
    Vec2 from = onScreen(kOpenA), to = onScreen(kOpenB);
    // The stroke is written out instead of calling drag() because the game's pointer has to be
    // checked after each held frame.
    for (int i = 0; i <= 12; ++i) {
        pointer(from + (to - from) * (float(i) / 12.f), true);
        EXPECT_FALSE(Input::PointerHeld()) << "the game never sees a painting press";
    }
    pointer(to, false);
    // The 13 samples split 24 units into 12 steps, about 2 units each, while this loop looks at
    // each whole unit from 20 to 44. A stroke that left gaps between its samples would fail here.
    for (float x = kOpenA.x; x <= kOpenB.x; x += 1) EXPECT_TRUE(cellAt({x, 0, kOpenA.z})->Blocked) << x;
    settle(30);
    EXPECT_FALSE(playing()) << "painting does not start the level";
    EXPECT_GT(editor->PendingEdits(), 20) << "painted cells count as edited values";

    ASSERT_TRUE(editor->SetBrushMode("Drow"));
    EXPECT_FALSE(editor->BlockedShown());
    // The toggle works apart from the brush mode: with "Drow" chosen the blocked cells are hidden
    // by default, and this flag shows them anyway, also under the Select tool.
    editor->ShowBlocked = true;
    EXPECT_TRUE(editor->BlockedShown()) << "the toggle on the control panel";
    editor->Tool = EditorTool::Select;
    frame();
    EXPECT_TRUE(brush()->ShowBlocked);

    // With the Play tool the view is the phone: the finger digs, a tap starts the level.
    ASSERT_TRUE(editor->SetBrushMode("Block"));
    // Play borrows the brush for digging and has to remember the designer's mode, which returns
    // with the Paint tool. Each switch takes effect in the next frame, hence the frame() after
    // each change of tool.
    editor->Tool = EditorTool::Play;
    frame();
    EXPECT_EQ(editor->BrushMode(), "Drow") << "in play the brush digs";
    editor->Tool = EditorTool::Paint;
    frame();
    EXPECT_EQ(editor->BrushMode(), "Block") << "and paints as before once the Paint tool is back";
    editor->Tool = EditorTool::Play;
    frame();
    pointer(onScreen(kOpenA), true);
    EXPECT_TRUE(Input::PointerHeld());
    pointer(onScreen(kOpenA), false);
    settle(5);
    EXPECT_TRUE(playing());
}

TEST_F(EditorToolsTest, EveryKindOfEditUndoesAndRedoesFromTheKeyboard) {
    // A field, through its widget in the inspector.
    click(onScreen(cell("cell3")->PointPosition()));
    ASSERT_EQ(editor->Selected(), byId("cell3"));
    // A widget can be found only after the inspector has drawn the new selection, so a frame has
    // to pass before WidgetCenter.
    frame();
    Vec2 at;
    ASSERT_TRUE(editor->WidgetCenter(cell("cell3"), "BossCell", at));
    click(at);
    ASSERT_TRUE(cell("cell3")->BossCell);
    // Pending edits are compared with the loaded values, not counted as steps taken: the flag on
    // is one edit, undone it is none, redone it is one again.
    EXPECT_EQ(editor->PendingEdits(), 1);
    ASSERT_TRUE(editor->History().CanUndo()) << editor->History().Size();
    undoKey();
    EXPECT_FALSE(cell("cell3")->BossCell) << editor->StatusLine;
    EXPECT_EQ(editor->PendingEdits(), 0) << "a value set back is not an edit";
    redoKey();
    EXPECT_TRUE(cell("cell3")->BossCell);
    EXPECT_EQ(editor->PendingEdits(), 1);
    // Leaves the flag as it was loaded, so the crowd steps below start from an unedited cell.
    undoKey();

    // A crowd's size.
    const int enemies = cell("cell3")->CharacterCount();
    ASSERT_GT(enemies, 1);
    ASSERT_TRUE(editor->SetCrowdSize(byId("cell3"), enemies + 3));
    undoKey();
    EXPECT_EQ(cell("cell3")->CharacterCount(), enemies);
    // The cell's count is right at once, but destroyed characters are swept from the scene at the
    // end of a frame, so the live copies are counted after one.
    frame();
    EXPECT_EQ(liveCopies("cell3_crowd"), enemies) << "the characters added went again";
    redoKey();
    EXPECT_EQ(cell("cell3")->CharacterCount(), enemies + 3);

    // A stroke of the brush.
    ASSERT_TRUE(editor->SetBrushMode("Block"));
    // The whole drag, from press to release, has to be one step of the history: a single undo
    // below clears both ends of the stroke.
    drag(onScreen(kOpenA), onScreen(kOpenB));
    ASSERT_TRUE(cellAt(kOpenA)->Blocked);
    ASSERT_TRUE(cellAt(kOpenB)->Blocked);
    undoKey();
    EXPECT_FALSE(cellAt(kOpenA)->Blocked);
    EXPECT_FALSE(cellAt(kOpenB)->Blocked);
    redoKey();
    EXPECT_TRUE(cellAt(kOpenB)->Blocked);
    ASSERT_TRUE(editor->SetBrushMode("Drow"));
    Vec3 dig{30, 0, 50};
    drag(onScreen(dig), onScreen(dig + Vec3{4, 0, 0}), 4);
    ASSERT_TRUE(cellAt(dig)->Drowed);
    undoKey();
    EXPECT_FALSE(cellAt(dig)->Drowed) << "a dug stroke fills in again";

    // A long session: far more than a hundred steps come back.
    const int collectable = cell("cell1")->CharacterCount();
    // The sizes run from one to seven above the original and then start over, so neighbouring
    // calls always differ, as do the first size and the original.
    auto sizeAt = [&](int i) { return collectable + 1 + i % 7; };  // never the size it has: each is a step
    for (int i = 0; i < 120; ++i) ASSERT_TRUE(editor->SetCrowdSize(byId("cell1"), sizeAt(i)));
    // Exactly as many undos as there were changes, which brings back the original size and leaves
    // the earlier steps of this test alone. The single redo after it must give the first size of
    // the series, one above the original.
    for (int i = 0; i < 120; ++i) ASSERT_TRUE(editor->Undo()) << i;
    EXPECT_EQ(cell("cell1")->CharacterCount(), collectable);
    EXPECT_TRUE(editor->Redo());
    EXPECT_EQ(cell("cell1")->CharacterCount(), sizeAt(0));
}

TEST_F(EditorToolsTest, ACellsCrowdChangesLiveAndIsSaved) {
    editor->Select(byId("cell1"));
    frame();
    Vec2 at;
    // A null owner asks for a widget that belongs to no component, here the crowd size row that
    // the inspector adds for a cell.
    ASSERT_TRUE(editor->WidgetCenter(nullptr, "crowd size", at)) << "the cell's inspector shows its crowd";
    EXPECT_EQ(editor->CrowdSize(byId("cell1")), cell("cell1")->CharacterCount());
    // An object that has no crowd of its own answers -1, which cannot be mistaken for a size.
    EXPECT_EQ(editor->CrowdSize(byId("cell1_point")), -1);
    ASSERT_TRUE(editor->SetCrowdSize(byId("cell1"), 7));
    EXPECT_EQ(cell("cell1")->CharacterCount(), 7) << "at once, in the running scene";
    EXPECT_EQ(liveCopies("cell1_crowd"), 7);
    // Copies are numbered from zero, so the last of seven is number 6.
    GameObject* added = byId("cell1_crowd/6");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetComponent<CharactersController>()->Cells.Get(), cell("cell1")) << "the newcomer is the cell's";
    ASSERT_TRUE(editor->SetCrowdSize(byId("cell1"), 3));
    frame();
    EXPECT_EQ(liveCopies("cell1_crowd"), 3);
    EXPECT_FALSE(editor->SetCrowdSize(byId("cell1"), 0));
    // The base crowd has a lead besides its copies: at least the lead and one copy.
    ASSERT_GE(editor->CrowdSize(byId("base")), 2);
    // One would leave the lead without a copy. The refusal returns false and puts the smallest
    // size allowed in the status line.
    EXPECT_FALSE(editor->SetCrowdSize(byId("base"), 1));
    EXPECT_NE(editor->StatusLine.find("at least 2"), std::string::npos) << editor->StatusLine;
    ASSERT_TRUE(editor->SetCrowdSize(byId("base"), 8));
    // Characters the base crowd collected in play come after its own: they are
    // not what its size in the file counts.
    auto* base = cell("base");
    CharactersController* collected = cell("cell2")->CurentCharacters.at(0).Get();
    // The character joins the base's list but stays in its first cell's list too, so this imitates
    // a collected character without playing the level.
    base->CurentCharacters.push_back(collected);
    ASSERT_TRUE(editor->SetCrowdSize(byId("base"), 10));
    // Ten members are the lead, the one collected character and eight copies from the base's own
    // entry. The lead is no repeated copy, so it is not in this count.
    EXPECT_EQ(liveCopies("base_crowd"), 8);
    EXPECT_EQ(liveCopies("cell2_crowd"), cell("cell2")->CharacterCount()) << "the other crowd keeps its characters";
    // The borrowed character has to leave the list before the size is set back to 8, so that the
    // save below sees just the lead and seven copies.
    std::erase_if(base->CurentCharacters, [&](const auto& r) { return r.Get() == collected; });
    ASSERT_TRUE(editor->SetCrowdSize(byId("base"), 8));

    Status saved = editor->SaveAll();
    ASSERT_TRUE(saved) << saved.Error();
    fs::path level = root / "templates" / "levels" / "level04.json";
    EXPECT_NE(editor->StatusLine.find(level.string()), std::string::npos) << editor->StatusLine;
    EXPECT_EQ(editor->PendingEdits(), 0);
    // The level is loaded again from the scratch folder, so the sizes checked after it come from
    // the saved file and not from the live edits.
    ASSERT_TRUE(editor->Restart());
    settle();
    EXPECT_EQ(cell("cell1")->CharacterCount(), 3);
    EXPECT_EQ(cell("base")->CharacterCount(), 8);
}

TEST_F(EditorToolsTest, ANewLevelIsMadeFromTheOneOnScreenPaintedSavedAndPlayed) {
    fs::path shippedLevel = root / "templates" / "levels" / "level04.json",
             shippedBoard = root / "boards" / "level04.json";
    std::string levelBefore = editortest::ReadText(shippedLevel), boardBefore = editortest::ReadText(shippedBoard);
    // The new level takes the first number after the listed ones.
    const std::string listed = editortest::ReadText(root / "scenes" / "main.json");
    int shipped = 0, highest = 0;
    for (size_t at = listed.find("\"@levels/level"); at != std::string::npos; at = listed.find("\"@levels/level", at + 1)) {
        ++shipped;
        highest = std::max(highest, std::atoi(listed.c_str() + at + 14));
    }
    char nameBuf[32];
    std::snprintf(nameBuf, sizeof nameBuf, "level%02d", highest + 1);
    const std::string name = nameBuf;
    Status made = editor->Game.NewLevel();
    ASSERT_TRUE(made) << made.Error();
    settle();
    fs::path newLevel = root / "templates" / "levels" / (name + ".json"), newBoard = root / "boards" / (name + ".json");
    EXPECT_TRUE(fs::exists(newLevel)) << editor->StatusLine;
    EXPECT_TRUE(fs::exists(newBoard));
    EXPECT_NE(editortest::ReadText(root / "scenes" / "main.json").find("\"@levels/" + name + "\""), std::string::npos)
        << "listed after the others";
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), shipped);
    std::string copied = editortest::ReadText(newLevel);
    EXPECT_EQ(copied.find("\"level04\""), std::string::npos) << "no board data of the template is named any more";
    ASSERT_NE(scene->FindByName("levels/" + name), nullptr) << "the new level is open";
    EXPECT_NE(editor->StatusLine.find(name), std::string::npos);

    // Paint it and change a crowd, save, and play it again.
    ASSERT_TRUE(editor->SetBrushMode("Block"));
    drag(onScreen(kOpenA), onScreen(kOpenB));
    ASSERT_TRUE(cellAt(kOpenA)->Blocked);
    ASSERT_TRUE(editor->SetCrowdSize(byId("cell2"), 9));
    Status saved = editor->SaveAll();
    ASSERT_TRUE(saved) << saved.Error();
    EXPECT_NE(editor->StatusLine.find(newBoard.string()), std::string::npos) << editor->StatusLine;
    EXPECT_NE(editor->StatusLine.find(newLevel.string()), std::string::npos) << editor->StatusLine;
    bool logged = false;
    for (const LogEntry& e : editor->Log().Entries())
        logged = logged || e.Text.find(newBoard.string()) != std::string::npos;
    EXPECT_TRUE(logged) << "the log panel tells where the board went";
    EXPECT_EQ(editortest::ReadText(shippedLevel), levelBefore) << "the template level is left as it was";
    EXPECT_EQ(editortest::ReadText(shippedBoard), boardBefore);

    ASSERT_TRUE(editor->Restart());
    settle();
    ASSERT_NE(scene->FindByName("levels/" + name), nullptr);
    EXPECT_TRUE(cellAt(kOpenA)->Blocked) << "the saved board";
    EXPECT_TRUE(cellAt(kOpenB)->Blocked);
    EXPECT_EQ(cell("cell2")->CharacterCount(), 9) << "the saved crowd";
    EXPECT_EQ(editor->BrushMode(), "Block") << "the brush of the level loaded again paints as before";
    Status play = editor->Game.PlayFromHere();
    ASSERT_TRUE(play) << play.Error();
    settle(5);
    EXPECT_TRUE(playing());

    // Another new level takes the next number and leaves the first alone.
    std::string first = editortest::ReadText(newLevel);
    ASSERT_TRUE(editor->Game.NewLevel());
    settle(5);
    std::snprintf(nameBuf, sizeof nameBuf, "level%02d.json", highest + 2);
    EXPECT_TRUE(fs::exists(root / "templates" / "levels" / nameBuf));
    EXPECT_EQ(editortest::ReadText(newLevel), first);
}

// A level file with the largest number there is: no number comes after it,
// and New level says so rather than counting past the int range.
TEST_F(EditorToolsTest, NewLevelStopsAtTheLargestNumber) {
    fs::path levels = root / "templates" / "levels";
    fs::copy_file(levels / "level04.json", levels / "level2147483647.json");
    auto before = std::distance(fs::directory_iterator(levels), fs::directory_iterator());
    Status made = editor->Game.NewLevel();
    ASSERT_FALSE(made);
    EXPECT_NE(made.Error().find("level numbers stop at 2147483647"), std::string::npos) << made.Error();
    EXPECT_EQ(std::distance(fs::directory_iterator(levels), fs::directory_iterator()), before) << "nothing made";
    // A number too long for an int counts as the largest too.
    fs::rename(levels / "level2147483647.json", levels / "level99999999999.json");
    made = editor->Game.NewLevel();
    ASSERT_FALSE(made);
    EXPECT_NE(made.Error().find("level numbers stop at"), std::string::npos) << made.Error();
}

TEST_F(EditorToolsTest, TheTreeListsOnlyLiveObjects) {
    GameObject* gone = scene->CreateObject("ShortLived");
    frame();
    auto listed = [&](const char* name) {
        return std::count(editor->TreeRows().begin(), editor->TreeRows().end(), name);
    };
    EXPECT_EQ(listed("ShortLived"), 1);
    scene->Destroy(gone);
    // Draw is called without a scene frame on purpose: the destroyed object is still waiting to be
    // swept, and the tree has to leave it out already.
    editor->Draw();  // before the frame's end sweeps it away
    EXPECT_EQ(listed("ShortLived"), 0);
    EXPECT_EQ(listed("FacebookInit"), 1);
    ASSERT_TRUE(editor->Restart());
    settle(3);
    // The service's object from the first load lives on, the newcomer stays empty.
    EXPECT_EQ(listed("FacebookInit"), 2);
}

TEST_F(EditorToolsTest, HookBindingsAreAddedInTheInspectorAndUndone) {
    GameObject* o = scene->CreateObject("probe");
    // The binding set further down refers to this object, and content files name objects by id.
    o->Id = "probe";
    auto* probe = o->AddComponent<EditorProbe>();
    editor->Select(o);
    frame();
    Vec2 at;
    ASSERT_TRUE(editor->WidgetCenter(probe, "Hook", at));
    ASSERT_TRUE(editor->IsOverPanel(at));
    click(at);  // "+ binding"
    ASSERT_EQ(probe->Hook.Bindings.size(), 1u);
    // An unfinished row is not written: the level would not load with it.
    ContentDocument doc = ContentDocument::ForScene(root.string(), "x", {o});
    // The field is encoded on its own, so the rule for unfinished rows can be checked without
    // saving a file: an empty row encodes to nothing, a complete one to one entry.
    auto json = ContentWriter::EncodeField(*probe, *probe->Type().FindField("Hook"), doc);
    ASSERT_TRUE(json) << json.Error();
    EXPECT_TRUE(json.Value().empty());
    // A complete binding names the object, the component type and the method. It is written
    // straight into the field, so the only step in the history is still the click that added the
    // row.
    probe->Hook.Bindings[0] = {RefBase(o), "EditorProbe", "Bump"};
    auto bound = ContentWriter::EncodeField(*probe, *probe->Type().FindField("Hook"), doc);
    ASSERT_TRUE(bound) << bound.Error();
    EXPECT_EQ(bound.Value().size(), 1u);
    probe->Hook.Invoke();
    EXPECT_EQ(probe->Bumps, 1);
    ASSERT_TRUE(editor->Undo());
    EXPECT_TRUE(probe->Hook.Bindings.empty()) << "the added binding goes";
    ASSERT_TRUE(editor->Redo());
    EXPECT_EQ(probe->Hook.Bindings.size(), 1u);
}

TEST_F(EditorToolsTest, ClosingTheWindowWithUnsavedEditsAsksFirst) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // The result tells whether the editor kept the event: false lets the quit go on, true holds it
    // back.
    EXPECT_FALSE(editor->HandleEvent(&quit)) << "nothing to lose: the window closes";
    ASSERT_TRUE(editor->SetCrowdSize(byId("cell1"), 6));
    EXPECT_TRUE(editor->HandleEvent(&quit)) << "the quit waits for the designer's answer";
    frame();
    frame();  // a dialog sizes itself in its first frame
    Vec2 middle{960, 540};
    EXPECT_TRUE(editor->IsOverPanel(middle)) << "the dialog is up";
    ASSERT_TRUE(editor->SaveAll());
    EXPECT_FALSE(editor->HandleEvent(&quit)) << "all saved";

    // Restart and New level ask the same; the level goes only once the designer says so.
    bool restarted = false;
    // With nothing unsaved the action runs inside this call; with unsaved edits it is kept until
    // the dialog is answered.
    editor->AskBeforeLeaving("restart", [&] { restarted = true; });
    EXPECT_TRUE(restarted) << "nothing to lose";
    restarted = false;
    ASSERT_TRUE(editor->SetCrowdSize(byId("cell1"), 5));
    editor->AskBeforeLeaving("restart", [&] { restarted = true; });
    frame();
    frame();
    EXPECT_FALSE(restarted);
    Vec2 dontSave;
    ASSERT_TRUE(editor->WidgetCenter(nullptr, "Don't save", dontSave));
    // Answering "Don't save" runs the kept action while the crowd edit is still unsaved.
    click(dontSave);
    EXPECT_TRUE(restarted);
}

// The board joins from its own copies of its cells' pieces: a cell's flag changed in the
// inspector, undone and redone, must reach those copies at once, as it reaches the cell.
TEST_F(EditorToolsTest, ACellsFlagEditedInTheInspectorReachesTheBoardsJoins) {
    MeshCreator* wall = nullptr;
    // Takes the first cell that is in neighbour mode, is not dug and has triangles, since
    // switching off a cell without geometry would not change the join.
    for (const auto& ref : board()->Meshes)
        if (MeshCreator* c = ref.Get(); c && c->NeighbornMode && !c->Drowed && c->node && !c->node->tris.empty()) {
            wall = c;
            break;
        }
    ASSERT_NE(wall, nullptr) << "level 4 has dug ground with walls";
    // Joins the pieces twice, once from the board's own copies and once directly from the cells,
    // and expects the same vertices and triangles. It returns the vertex count of the cells'
    // version, so callers can also check how far the join shrank or grew.
    auto joinsAgree = [&](const char* when) {
        std::vector<Vec3> pv, cv;
        std::vector<int> pt, ct;
        board()->JoinPieces(0, board()->Meshes.size(), pv, pt);
        JoinCellPieces(board()->Meshes, cv, ct);
        EXPECT_TRUE(pv == cv && pt == ct) << when;
        return cv.size();
    };
    size_t shown = joinsAgree("before the edit");
    editor->Select(wall->gameObject());
    frame();
    Vec2 at;
    ASSERT_TRUE(editor->WidgetCenter(wall, "NeighbornMode", at));
    click(at);
    ASSERT_FALSE(wall->NeighbornMode);
    // The join must lose exactly this wall's vertices: if the wall had 8 of 100, then 92 remain.
    // Agreement alone would also pass if neither side had noticed the edit.
    EXPECT_EQ(joinsAgree("the edit"), shown - wall->node->vertices.size()) << "the wall left the join";
    undoKey();
    ASSERT_TRUE(wall->NeighbornMode);
    EXPECT_EQ(joinsAgree("the undo"), shown);
    redoKey();
    ASSERT_FALSE(wall->NeighbornMode);
    joinsAgree("the redo");
}

TEST_F(EditorToolsTest, PaintingOnTheStartScreenNeitherPlaysNorStoresProgress) {
    ASSERT_TRUE(GameManager::Instance);
    ASSERT_TRUE(GameManager::Instance->WaitsForStart()) << "loaded, on the start screen";
    frame();
    EXPECT_TRUE(editor->LevelWaiting());
    // Dig the whole board open: every crowd could walk to every other.
    ASSERT_TRUE(editor->SetBrushMode("Drow"));
    ASSERT_TRUE(editor->SetBrushRadius(16));
    for (float z = 4; z <= 60; z += 8) drag(onScreen({4, 0, z}), onScreen({60, 0, z}), 24);
    ASSERT_GT(editor->PendingEdits(), 500) << "the board is painted open";
    std::vector<std::pair<Ref<CharactersController>, Vec3>> standing;
    for (auto* c : scene->FindObjectsOfType<CharactersController>())
        standing.push_back({Ref<CharactersController>(c), c->transform()->Position()});
    ASSERT_FALSE(standing.empty());
    float t0 = Time::GameTime();
    settle(600);  // ten seconds of painting
    EXPECT_FALSE(playing()) << "the start screen stays";
    EXPECT_FALSE(GameManager::Instance->HasWon());
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 3) << "no progress stored";
    EXPECT_EQ(Time::GameTime(), t0) << "the clock is held";
    for (auto& [ref, at] : standing) {
        ASSERT_TRUE(ref.Get()) << "nobody fought";
        EXPECT_EQ(ref->transform()->Position(), at) << "nobody walked";
    }
    EXPECT_NE(board()->gameObject(), nullptr);
    // The designer starts it with a tap of the Play tool, as a player would: now it plays.
    editor->Tool = EditorTool::Play;
    EditorRect v = editor->GameViewport();
    click({v.X + v.W / 2, v.Y + v.H * 0.7f});
    settle(30);
    EXPECT_TRUE(playing());
    EXPECT_FALSE(editor->LevelWaiting());
    EXPECT_GT(Time::GameTime(), t0);
}

TEST_F(EditorToolsTest, AFailedSaveLeavesThePaintingUnsavedAndSaysWhy) {
    fs::path boardFile = root / "boards" / "level04.json";
    std::string before = editortest::ReadText(boardFile);
    ASSERT_TRUE(editor->SetBrushMode("Block"));
    drag(onScreen(kOpenA), onScreen(kOpenB));
    int pending = editor->PendingEdits();
    ASSERT_GT(pending, 0);
    // The save's temporary file cannot be made (as on a read-only folder or a full disk).
    fs::path blocker = boardFile.string() + ".tmp";
    fs::create_directories(blocker);
    Status failed = editor->SaveAll();
    EXPECT_FALSE(failed);
    EXPECT_EQ(editor->StatusLine.rfind("SAVE FAILED", 0), 0u) << editor->StatusLine;
    EXPECT_NE(editor->StatusLine.find("cannot create"), std::string::npos) << editor->StatusLine;
    EXPECT_EQ(editor->PendingEdits(), pending) << "the painting is still unsaved";
    EXPECT_EQ(editortest::ReadText(boardFile), before);
    bool left = false;
    editor->AskBeforeLeaving("restart", [&] { left = true; });
    EXPECT_FALSE(left) << "Restart asks before it drops the painting";
    // The board's own save button says the same.
    auto alone = editor->RunSaveCommand({"BoardSaverSeter", "Save"});
    EXPECT_FALSE(alone);
    EXPECT_EQ(editor->PendingEdits(), pending);

    // Once the file can be written, the same painting is saved.
    fs::remove_all(blocker);
    Status saved = editor->SaveAll();
    ASSERT_TRUE(saved) << saved.Error();
    EXPECT_EQ(editor->PendingEdits(), 0);
    std::string after = editortest::ReadText(boardFile);
    EXPECT_NE(after, before);
    // The file keeps its shape: the same lines, the header as it was, and
    // only the painted rows changed (no border ring, nothing of the level's play).
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::string line;
        for (char c : text) {
            if (c != '\n') {
                line += c;
                continue;
            }
            out.push_back(line);
            line.clear();
        }
        return out;
    };
    auto a = lines(before), b = lines(after);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(a[i], b[i]) << "line " << i;
    // Map row r is board x = r; the stroke ran along x from kOpenA to kOpenB.
    GridPoint from = brush()->CalculatePoint(kOpenA), to = brush()->CalculatePoint(kOpenB);
    int r = editor->BrushRadius(), changed = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        ++changed;
        int x = int(i) - 3;
        EXPECT_TRUE(x >= from.x - r && x <= to.x + r) << "line " << i << " is no row the stroke crossed";
    }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(a[3], b[3]) << "the map's first row, the board's border, is as authored";
}

TEST_F(EditorToolsTest, ABoardSavedWithNothingPaintedIsByteForByteTheSame) {
    fs::path boardFile = root / "boards" / "level04.json";
    std::string before = editortest::ReadText(boardFile);
    ASSERT_TRUE(editor->SaveAll()) << editor->StatusLine;
    EXPECT_EQ(editortest::ReadText(boardFile), before);
    // After play too: the obstacles' cells and the border ring are the board's own.
    ASSERT_TRUE(editor->Game.PlayFromHere());
    settle(120);
    ASSERT_TRUE(editor->SaveAll()) << editor->StatusLine;
    EXPECT_EQ(editortest::ReadText(boardFile), before);
    EXPECT_FALSE(fs::exists(boardFile.string() + ".bak")) << "nothing was rewritten";
}

TEST_F(EditorToolsTest, TheInspectorShowsTheLevelsCrowdSizeAfterAFight) {
    GameObject* o = byId("cell2");
    int authored = editor->AuthoredCrowdSize(o);
    ASSERT_GT(authored, 2);
    ASSERT_TRUE(editor->Game.PlayFromHere());
    settle(2);
    // What a fight takes from the crowd.
    for (int k = 0; k < 2; ++k) scene->Destroy(cell("cell2")->CurentCharacters.at(size_t(k))->gameObject());
    settle(2);
    EXPECT_EQ(editor->CrowdSize(o), authored - 2) << "live";
    EXPECT_EQ(editor->AuthoredCrowdSize(o), authored) << "what Save keeps";
}

TEST_F(EditorToolsTest, TheStartScreensFingerStepsAsideWhilePainting) {
    auto hints = scene->FindObjectsOfType<DragHint>();
    ASSERT_FALSE(hints.empty());
    GameObject* hint = hints.front()->gameObject();
    ASSERT_TRUE(hint->ActiveInHierarchy()) << "the start screen shows its finger";
    ASSERT_TRUE(editor->SetBrushMode("Drow"));
    frame();
    EXPECT_FALSE(hint->ActiveSelf()) << "it would cover the cells being painted";
    editor->Tool = EditorTool::Select;
    frame();
    EXPECT_TRUE(hint->ActiveSelf()) << "back once the brush is put down";
    EXPECT_TRUE(editor->Edits().empty()) << "hiding it is no edit of the level";
}
