/*
 * Drives a headless editor over a small dig board and checks painting, pausing, commands, the
 * inspector, saving and the brush cursor. The fixture builds the scene, swaps the brush and draws
 * once, so that panels have places before a test asks what lies under a point. Painting tests send
 * world points through Step, which takes each one through input, routing, a game frame and a draw.
 * The others call the editor directly and look at the edits, documents or overlay it produces.
 * Panel and widget positions come from an earlier draw, so a test that looks them up has to draw
 * first.
 */
#include "engine/editor/Editor.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/EditorMode.h"
#include "digging/CreatorUtilityMesh.h"
#include "digging/DrowPatchController.h"
#include "engine/content/ContentLoader.h"
#include "tests/digging/DiggingFixture.h"
#include "tests/engine/editor/EditorProbe.h"

#include <cmath>

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr float kWidth = 1920, kHeight = 1080;

// A board under a camera looking straight down, a plain dig brush swapped for
// the authoring brush as the editor does, and a headless editor on a
// landscape desktop, the game in its portrait viewport.
class EditorTest : public DiggingFixture {
protected:
    EditorTest() {
        MakeCamera();
        camera->transform()->SetPosition({32, 60, 32});  // the board fills the screen, under the panels too
        MakeGround();
        MakeBoard(64);
        MakeRenderTransform();
        GameObject* b = Make("brush");
        auto* plain = b->AddComponent<DrowPatchController>();
        plain->TestNode = board;
        plain->RenderTransform = renderTransform;
        plain->PixelSize = 1;
        // The number of brushes replaced. The plain brush has to be set up before this call,
        // because its board is expected on the authoring brush afterwards.
        swapped = burrow::InstallAuthoringBrush(*scene);
        editor = Editor::CreateHeadless(*scene, {kWidth, kHeight});
        burrow::ConfigureEditor(*editor);
        editor->Draw();          // lays the panels out
        editor->RoutePointer();  // the game's screen is the viewport
    }

    // What the window loop does with one pointer sample: the pump feeds Input
    // and the UI sees the event, the editor routes, the frame runs, the UI draws.
    void Step(Vec3 world, bool held) {
        // One world point goes out in two forms: game pixels for Input and window pixels for the
        // editor. Both have to name the same spot, or the panel test and the brush would disagree.
        Vec3 s = camera->WorldToScreenPoint(world);
        Input::SetPointer(held, {s.x, s.y});
        editor->FeedPointer(TopLeft(world), held);
        // Has to run after the pointer is fed and before the frame: this is where the editor can
        // claim a press, so that the game's components see the pointer up.
        editor->RoutePointer();
        scene->Frame(editor->FrameDelta(kStep));
        editor->Draw();
    }
    // Where a world point shows in the window (pixels from its top-left).
    Vec2 TopLeft(Vec3 world) const {
        Vec3 s = camera->WorldToScreenPoint(world);
        return editor->GameToWindow({s.x, s.y});
    }
    // Press and release are separate samples with a frame each, so one stroke is over before the
    // next click begins.
    void Click(Vec3 world) {
        Step(world, true);
        Step(world, false);
    }
    MeshCreator* CellAt(Vec3 world) {
        // Uses the brush's own conversion from world to grid, so a test asks about the very cell a
        // stroke at that point would mark.
        GridPoint p = Brush()->CalculatePoint(world);
        return Cell(p.x, p.y);
    }
    // The cast is unchecked and relies on the swap having installed this type. A null brush stays
    // null, which the first test checks for.
    CreatorUtilityMesh* Brush() const { return static_cast<CreatorUtilityMesh*>(editor->Brush()); }

    int swapped = 0;
    std::unique_ptr<Editor> editor;
};

}  // namespace

TEST_F(EditorTest, TheLevelIsPaintedWithTheAuthoringBrushInTheModeTheEditorPicks) {
    EXPECT_EQ(swapped, 1);
    ASSERT_NE(Brush(), nullptr);
    EXPECT_EQ(DrowPatchController::Instance.Get(), Brush()) << "obstacle markers use the authoring brush";
    EXPECT_FALSE(scene->FindByName("brush")->GetComponent<DrowPatchController>()->Enabled) << "the plain brush rests";
    EXPECT_EQ(Brush()->TestNode.Get(), board);
    EXPECT_EQ(burrow::InstallAuthoringBrush(*scene), 0) << "swapped once";

    struct Case {
        const char* Mode;
        bool DugBefore, BlockedBefore, DugAfter, BlockedAfter;
    };
    // Columns are dug and blocked before the click, then after it. Each erasing mode clears only
    // its own flag: on a cell with both set, Erase leaves it blocked, EraseBlock leaves it dug and
    // EraseFull leaves neither.
    const Case cases[] = {
        {"Drow", false, false, true, false},     {"Block", true, false, true, true},
        {"Erase", true, true, false, true},      {"EraseBlock", true, true, true, false},
        {"EraseFull", true, true, false, false},
    };
    // The .3 keeps the point off the border between cells, which are one unit apart.
    Vec3 spot{14.3f, 0, 30.3f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mode);
        ASSERT_FALSE(editor->IsOverPanel(TopLeft(spot)));
        GridPoint p = Brush()->CalculatePoint(spot);
        int i = board->GetNormalIndex(p.x, p.y);
        // Both flags are cleared and then set as the case asks, so neither the board's initial
        // state nor an earlier stroke affects the result.
        board->Erase(i);
        board->SetBlocked(i, false);
        if (c.DugBefore) board->SetDrowed(p.x, p.y);
        if (c.BlockedBefore) board->SetBlocked(i, true);
        ASSERT_TRUE(editor->SetBrushMode(c.Mode));
        EXPECT_EQ(editor->BrushMode(), c.Mode);
        Click(spot);
        EXPECT_EQ(Cell(p.x, p.y)->Drowed, c.DugAfter);
        EXPECT_EQ(Cell(p.x, p.y)->Blocked, c.BlockedAfter);
        // Moves to fresh cells, from 14.3 to 19.3 and so on up to 34.3; a brush of size 1 does not
        // reach from one spot to the next.
        spot.x += 5;
    }
    EXPECT_FALSE(editor->SetBrushMode("Paint"));
    EXPECT_TRUE(editor->SetBrushRadius(3));
    EXPECT_EQ(Brush()->PixelSize, 3);
    EXPECT_FALSE(editor->SetBrushRadius(17)) << "beyond the slider's limit";
    EXPECT_FALSE(editor->SetBrushRadius(-1));
}

TEST_F(EditorTest, APressOnAPanelDoesNotDigButADragFromTheGroundGoesOn) {
    ASSERT_TRUE(editor->SetBrushMode("Drow"));
    // A cell of the board under a panel and one in the open, as the panels lie.
    Vec3 underPanel{-1, 0, -1}, open{-1, 0, -1};
    // Tries points from 4.3 to 58.3 in steps of 2 on both axes. The last match wins, and x stays
    // -1 if there was none, which the asserts below catch.
    for (int x = 4; x < 60; x += 2)
        for (int z = 4; z < 60; z += 2) {
            Vec3 p{float(x) + 0.3f, 0, float(z) + 0.3f};
            Vec2 at = TopLeft(p);
            // Well inside a panel: a press on its title bar would move it.
            if (editor->IsOverPanel(at) && editor->IsOverPanel({at.x, at.y - 40}))
                underPanel = p;
            else if (!editor->IsOverPanel(at) && editor->GameViewport().Contains(at))
                open = p;
        }
    ASSERT_GE(underPanel.x, 0) << "no panel over the board";
    ASSERT_GE(open.x, 0);

    // The place where a press begins decides who owns it until release. This one starts on a
    // panel, so dragging it over open ground digs nothing.
    Step(underPanel, true);
    EXPECT_TRUE(editor->WantsPointer());
    EXPECT_FALSE(Input::PointerHeld()) << "the game sees the pointer up";
    Step(open, true);  // dragged off the panel: still the editor's press
    Step(open, false);
    EXPECT_FALSE(editor->WantsPointer());
    EXPECT_FALSE(CellAt(underPanel)->Drowed);
    EXPECT_FALSE(CellAt(open)->Drowed);

    ASSERT_FALSE(editor->IsOverPanel(TopLeft(open))) << TopLeft(open).x << "," << TopLeft(open).y;
    Step(open, true);
    // Painting is the editor's: the game never sees the press (no tap starts the level).
    EXPECT_TRUE(editor->WantsPointer());
    EXPECT_FALSE(Input::PointerHeld()) << TopLeft(open).x << "," << TopLeft(open).y;
    // The opposite case: the stroke began on the ground, so the cell under the panel is dug too.
    Step(underPanel, true);  // a dig that began on the ground crosses the panel
    Step(underPanel, false);
    EXPECT_TRUE(CellAt(open)->Drowed);
    EXPECT_TRUE(CellAt(underPanel)->Drowed);
}

TEST_F(EditorTest, PausedPlayStandsStillButStillPaintsAndStepsOneFrameAtATime) {
    ASSERT_TRUE(editor->SetBrushMode("Drow"));
    editor->Paused = true;
    float t0 = Time::GameTime();
    Vec3 spot{20.3f, 0, 40.3f};
    ASSERT_FALSE(editor->IsOverPanel(TopLeft(spot)));
    // Runs two whole frames, each with a delta of 0, so the game time can be compared exactly.
    Click(spot);
    EXPECT_EQ(Time::GameTime(), t0);
    EXPECT_TRUE(CellAt(spot)->Drowed) << "the brush paints a paused level";
    editor->RequestStep();
    // The requested step lasts 1/60 s whatever real time has passed, here 0.1 s. Asking for the
    // delta uses the request up, so the second call returns 0; once unpaused, the delta passes
    // through unchanged.
    EXPECT_FLOAT_EQ(editor->FrameDelta(0.1f), 1.f / 60.f);
    EXPECT_EQ(editor->FrameDelta(0.1f), 0.f) << "one step per request";
    editor->Paused = false;
    EXPECT_EQ(editor->FrameDelta(0.1f), 0.1f);
}

TEST_F(EditorTest, EveryRegisteredCommandIsReachableByItsName) {
    int commands = 0;
    for (const ComponentType* t : Registry::All()) {
        // Looking a type up by name must lead back to the same entry; two types sharing a name
        // would fail here for one of them.
        ASSERT_EQ(Registry::Find(t->Name), t);
        for (const CommandInfo& c : t->Commands) {
            ++commands;
            EXPECT_EQ(t->FindCommand(c.Name), &c)
                << t->Name << "." << c.Name << " is shadowed by a command of the same name";
            ASSERT_TRUE(c.Run) << t->Name << "." << c.Name;
        }
    }
    // An empty registry would pass the loop above without checking anything, so a minimum is
    // required.
    EXPECT_GT(commands, 15);
    for (const char* name : {"Init", "Refresh"})
        EXPECT_NE(TestCreateMultipleNodeRenderer::StaticType().FindCommand(name), nullptr) << name;

    GameObject* o = Make("probe");
    auto* probe = o->AddComponent<EditorProbe>();
    EXPECT_TRUE(editor->RunCommand(o, "EditorProbe", "Bump"));
    EXPECT_EQ(probe->Bumps, 1);
    // An unknown command, an unknown type and a null object are each answered with false.
    EXPECT_FALSE(editor->RunCommand(o, "EditorProbe", "Nope"));
    EXPECT_FALSE(editor->RunCommand(o, "NoSuchType", "Bump"));
    EXPECT_FALSE(editor->RunCommand(nullptr, "EditorProbe", "Bump"));
    EXPECT_TRUE(editor->RunCommand(board->gameObject(), "TestCreateMultipleNodeRenderer", "Refresh"));
}

// Every registered component type in the inspector at once, on a template
// (never woken): each field kind gets its widget without a fault.
TEST_F(EditorTest, TheInspectorShowsEveryRegisteredComponent) {
    GameObject* all = scene->CreateTemplate("everything");
    int shown = 0;
    for (const ComponentType* t : Registry::All())
        if (t->Create) {
            all->AddComponent(t->Create());
            ++shown;
        }
    editor->Select(all);
    for (int i = 0; i < 3; ++i) editor->Draw();
    EXPECT_GT(shown, 40);
    EXPECT_EQ(editor->Selected(), all);
}

TEST_F(EditorTest, SavingWritesTheEditedValuesIntoTheFilesTheyCameFrom) {
    // The process id keeps test runs going on at the same time apart, and the folder is emptied
    // first in case an earlier run left one behind.
    fs::path root = fs::temp_directory_path() / ("burrow-editor-save-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "scenes");
    fs::create_directories(root / "templates");
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the loader reads it.
    std::ofstream(root / "scenes" / "edit.json")
        << R"({"objects": [{"id": "keeper", "components": [{"type": "EditorProbe", "I": 1}]}]})";
    std::ofstream(root / "templates" / "lvl.json") << R"({"objects": [{"id": "lvl", "components": [], "children": [
              {"id": "thing", "components": [{"type": "EditorProbe", "F": 0.5}]}]}]})";
    ContentLoader loader(*scene, root.string());
    ASSERT_TRUE(loader.LoadScene("edit"));
    scene->ActiveSceneName = "edit";
    auto t = loader.LoadTemplate("lvl");
    ASSERT_TRUE(t);
    GameObject* level = scene->Instantiate(t.Value());  // as the level manager does
    editor->ContentRoot = root.string();

    // The scene's file comes first, then the template the level was instantiated from. An object
    // belongs to the document it was loaded from, so the level's edits go to the template.
    auto docs = editor->Documents();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0].Path, (root / "scenes" / "edit.json").string());
    EXPECT_EQ(docs[1].Path, (root / "templates" / "lvl.json").string());
    EXPECT_FALSE(docs[0].Contains(level));
    EXPECT_TRUE(docs[1].Contains(level->FindChild("thing")));

    auto* keeper = scene->FindById("keeper")->GetComponent<EditorProbe>();
    auto* thing = level->FindChild("thing")->GetComponent<EditorProbe>();
    keeper->I = 2;
    thing->F = 0.75f;
    // Names only the object, component and field. The new value is already in the component and is
    // what the reload below has to find.
    editor->MarkEdited(keeper->gameObject(), keeper, "I");
    editor->MarkEdited(thing->gameObject(), thing, "F");
    // Marking the same field twice counts once: four calls leave three edits.
    editor->MarkEdited(thing->gameObject(), thing, "F");
    editor->MarkEdited(board->gameObject(), board, "AmountOnRow");  // not from a file
    EXPECT_EQ(editor->Edits().size(), 3u);
    // Saving succeeds although the board's field has no file to go to. That edit is reported in
    // the status line and dropped from the list with the saved ones.
    Status s = editor->SaveFields();
    EXPECT_TRUE(s) << s.Error();
    EXPECT_TRUE(editor->Edits().empty());
    EXPECT_NE(
        editor->StatusLine.find("not saved: 'board' TestCreateMultipleNodeRenderer.AmountOnRow: was made at run time"),
        std::string::npos)
        << editor->StatusLine;

    // A second scene and loader read the files afresh, so the values can only have come from disk.
    // 0.75 is exact in binary, so the float can be compared with ==.
    Scene again;
    ContentLoader reloader(again, root.string());
    ASSERT_TRUE(reloader.LoadScene("edit"));
    EXPECT_EQ(again.FindById("keeper")->GetComponent<EditorProbe>()->I, 2);
    auto t2 = reloader.LoadTemplate("lvl");
    ASSERT_TRUE(t2);
    EXPECT_EQ(t2.Value()->FindChild("thing")->GetComponent<EditorProbe>()->F, 0.75f);
    fs::remove_all(root);
}

TEST_F(EditorTest, InspectorWidgetsActOnTheirOwnComponent) {
    // A tall display, so both components' widgets are on the panel.
    auto tall = Editor::CreateHeadless(*scene, {1400, 4000});
    GameObject* o = Make("probes");
    auto* first = o->AddComponent<EditorProbe>();
    auto* second = o->AddComponent<EditorProbe>();
    tall->Select(o);
    tall->Draw();
    tall->Draw();
    // Looks the widget up anew for every click. A failed ASSERT leaves only this lambda, and the
    // test goes on to the expectations after it.
    auto click = [&](const Component* c, const char* name) {
        Vec2 at;
        ASSERT_TRUE(tall->WidgetCenter(c, name, at)) << name;
        ASSERT_TRUE(tall->IsOverPanel(at)) << name;
        for (bool held : {true, false}) {
            tall->FeedPointer(at, held);
            tall->RoutePointer();
            scene->Frame(kStep);
            tall->Draw();
        }
    };
    click(second, "Bump");
    EXPECT_EQ(second->Bumps, 1);
    EXPECT_EQ(first->Bumps, 0) << "same command, other component: its own button";
    click(first, "B");
    EXPECT_TRUE(first->B);
    EXPECT_FALSE(second->B);
    click(second, "B");
    EXPECT_TRUE(second->B);
    // Running Bump is no edit; the two entries come from the clicks on B. Index tells components
    // of the same type on one object apart, 0 for the first and 1 for the second.
    ASSERT_EQ(tall->Edits().size(), 2u);
    EXPECT_EQ(tall->Edits()[0].Index, 0);
    EXPECT_EQ(tall->Edits()[1].Index, 1);
    EXPECT_EQ(tall->Edits()[1].Field, "B");
    EXPECT_EQ(tall->Edits()[1].Component, "EditorProbe");
}

TEST_F(EditorTest, TheBrushCursorShowsTheCellsTheDiscWouldReach) {
    Brush()->PixelSize = 2;
    ASSERT_TRUE(editor->SetBrushMode("Block"));
    Vec3 spot{20.3f, 0, 40.3f};
    Vec3 s = camera->WorldToScreenPoint(spot);
    // The button is up: the cursor is shown for a hovering pointer, before anything is painted.
    Input::SetPointer(false, {s.x, s.y});
    Frame();
    Overlay overlay;
    burrow::DrawBrushCursor(Brush(), overlay);
    GridPoint c = Brush()->CalculatePoint(spot);
    // With radius 2 a diagonal neighbour, 1.41 away, is in, while a cell exactly 2 away along an
    // axis is out, which leaves a block of 3 by 3.
    ASSERT_EQ(overlay.Commands().size(), 9u) << "a disc of radius 2: the cell and its eight neighbours";
    int centre = 0;
    for (auto& cmd : overlay.Commands()) {
        EXPECT_EQ(cmd.Kind, Overlay::Shape::WireCube);
        EXPECT_EQ(cmd.Tint, (Color{1, 0.2f, 0.2f, 1})) << "red for blocking";
        EXPECT_LE(std::abs(cmd.A.x - float(c.x)), 1.f);
        // The grid's y runs along the world's z.
        EXPECT_LE(std::abs(cmd.A.z - float(c.y)), 1.f);
        if (cmd.A.x == float(c.x) && cmd.A.z == float(c.y)) ++centre;
    }
    EXPECT_EQ(centre, 1);
}
