/*
 * Loads small scenes from JSON text through ContentLoader and checks the components that come out
 * of them. The first test carries one level all the way: load, first frame, a touch on the board,
 * then the wait for the dust to go. It depends on that order, since each step reads state left by
 * the one before. The second test stays with board data: who shares it, how it can be handed over
 * from memory, and how an unreadable file stops a load with a single error.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "board/MeshCreator.h"
#include "board/MeshPartRenderer.h"
#include "board/TestCreateMultipleNodeRenderer.h"
#include "digging/AddBlockingGameObject.h"
#include "digging/BoardSaverSeter.h"
#include "digging/DigParticleController.h"
#include "digging/DrowPatchController.h"
#include "digging/PardLoaderUtility.h"
#include "digging/ParticleDestroy.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Time.h"
#include "engine/input/SceneInput.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/SceneCamera.h"
#include "flow/GameManager.h"
#include "tests/digging/DiggingFixture.h"

using namespace engine;

namespace {
// A whole digging level as content: camera, ground, board, brush, spawner,
// loader with the shipped map, an obstacle marker.
constexpr const char* kLevel = R"({"objects": [
  {"id": "camera", "position": [32, 120, 32], "rotation": [90, 0, 0], "components": [{"type": "Camera"}]},
  {"id": "ground", "layer": "Ground", "components": [{"type": "PlaneCollider"}]},
  {"id": "game", "components": [{"type": "GameManager"}]},
  {"id": "board", "components": [
     {"type": "TestCreateMultipleNodeRenderer", "AmountOnRow": 64, "AutoInit": true, "RefObject": "@cell",
      "PartRenderer": ["part0"]}],
   "children": [{"id": "part0", "components": [{"type": "MeshFilter"},
                                               {"type": "MeshPartRenderer", "meshfilter": "part0"}]}]},
  {"id": "origin"},
  {"id": "spawner", "components": [{"type": "DigParticleController", "refParticles": "@particles_dig"}]},
  {"id": "brush", "components": [{"type": "DrowPatchController", "TestNode": "board", "RenderTransform": "origin",
                                  "DigParticles": "@particles_dig"}]},
  {"id": "loader", "components": [{"type": "BoardSaverSeter", "Data": "sample_map", "Nodes": "board"}]},
  {"id": "rock", "position": [45.2, 0, 44.8], "components": [{"type": "AddBlockingGameObject"}]}
]})";
}  // namespace

TEST_F(DiggingFixture, ContentLevelLoadsItsBoardAndDigsUnderTheFinger) {
    // Content names types; make sure every one of them is linked in.
    for (const ComponentType* t :
         {&SceneCamera::StaticType(), &PlaneCollider::StaticType(), &GameManager::StaticType(),
          &TestCreateMultipleNodeRenderer::StaticType(), &MeshFilter::StaticType(), &MeshPartRenderer::StaticType(),
          &MeshCreator::StaticType(), &DigParticleController::StaticType(), &DrowPatchController::StaticType(),
          &BoardSaverSeter::StaticType(), &AddBlockingGameObject::StaticType(), &ParticleSystem::StaticType(),
          &ParticleDestroy::StaticType()})
        ASSERT_NE(t, nullptr);
    // The loader fills the fixture's own scene, so the lookups by id below and the fixture's frame
    // helpers work on the same objects.
    ContentLoader loader(*scene);
    auto loaded = loader.LoadSceneText(kLevel, "digging_level.json");
    ASSERT_TRUE(loaded) << loaded.Error();
    // The listener goes on after the load, when Instance exists, and before the first frame, so a
    // notice raised while frames run is counted.
    int notices = 0;
    GameManager::Instance->GameWasLoaded.AddListener([&] { ++notices; });
    // Board and camera are the fixture's members, not locals; they are set here because this level
    // comes from content.
    board = scene->FindById("board")->GetComponent<TestCreateMultipleNodeRenderer>();
    camera = SceneCamera::Main();
    ASSERT_NE(camera, nullptr);

    Frame();
    // The shipped map: the base pit 28..34 x 4..10 is dug, the rock band blocked.
    EXPECT_TRUE(Cell(31, 7)->Drowed);
    // The blocked cell is checked as well as the dug one, so a map that only restored digging
    // would not pass.
    EXPECT_TRUE(Cell(15, 30)->Blocked);
    RunFor(0.35f);
    // Exactly one: the notice has come within the time run so far, and it has not been repeated on
    // later frames.
    EXPECT_EQ(notices, 1);

    // The shipped map already has dug cells, so the stroke is measured as a difference, not as a
    // total.
    size_t dugBefore = Dug().size();
    // The point lies nearest to cell (20, 46). The brush takes that cell and its neighbours,
    // 19..21 by 45..47, which makes 3 x 3 = 9 new cells.
    PointAt(20.4f, 45.6f);
    Frame();
    // Lifting the pointer and running one more frame ends the stroke before the cells are counted.
    Input::SetPointer(false, {});
    Frame();
    auto dug = Dug();
    EXPECT_EQ(dug.size(), dugBefore + 9);
    // The count alone would accept nine cells anywhere; this pins down which nine.
    for (GridPoint p : Square(19, 21, 45, 47)) EXPECT_TRUE(Cell(p.x, p.y)->Drowed);
    // One puff for the nine cells, from the shipped template.
    auto puffs = scene->FindObjectsOfType<ParticleSystem>();
    // An assert, because the next lines index the first element.
    ASSERT_EQ(puffs.size(), 1u);
    EXPECT_NE(puffs[0]->gameObject()->GetComponent<ParticleDestroy>(), nullptr);
    EXPECT_TRUE(puffs[0]->IsPlaying());

    RunFor(1.2f);
    // The rock stands at (45.2, 44.8), which is nearest to cell (45, 45).
    EXPECT_TRUE(Cell(45, 45)->Blocked) << "the obstacle marker";
    EXPECT_TRUE(scene->FindObjectsOfType<ParticleSystem>().empty()) << "the puff removed itself";
}

TEST_F(DiggingFixture, BoardDataIsReadOncePerLoadAndAFileThatCannotBeReadFailsTheLoad) {
    // Loader and stamping tool name the same file: one read, one copy, filled
    // while the level loads (before anything wakes).
    {
        ContentLoader loader(*scene);
        auto loaded = loader.LoadSceneText(R"({"objects": [
          {"id": "loader", "components": [{"type": "BoardSaverSeter", "AutoSet": false, "Data": "sample_map"}]},
          {"id": "stamp", "components": [{"type": "PardLoaderUtility", "Data": "sample_map"}]}
        ]})",
                                           "two_readers.json");
        ASSERT_TRUE(loaded) << loaded.Error();
        // No frame has run in this block, so whatever Data holds was put there by the load itself.
        auto* saver = scene->FindById("loader")->GetComponent<BoardSaverSeter>();
        auto* stamp = scene->FindById("stamp")->GetComponent<PardLoaderUtility>();
        // Checked first: two null pointers would pass the comparison below, and the line after it
        // dereferences this one.
        ASSERT_NE(saver->Data, nullptr);
        // Compares addresses, so two equal copies would fail.
        EXPECT_EQ(saver->Data.get(), stamp->Data.get());
        EXPECT_FALSE(saver->Data->DataList.empty());
    }
    // Board data made in memory under a name no file has (a level built at
    // run time): both fields get it from the loader it was handed to.
    {
        auto made = std::make_shared<BoardData>();
        made->DataList.emplace_back(130, true, false);
        ContentLoader loader(*scene);
        // The asset is registered by type and name before the text is loaded, because the fields
        // are resolved during the load.
        loader.ProvideAsset(typeid(BoardData), "made_in_memory", made);
        auto loaded = loader.LoadSceneText(R"({"objects": [
          {"id": "made_loader", "components": [{"type": "BoardSaverSeter", "AutoSet": false, "Data": "made_in_memory"}]},
          {"id": "made_stamp", "components": [{"type": "PardLoaderUtility", "Data": "made_in_memory"}]}
        ]})",
                                           "made.json");
        ASSERT_TRUE(loaded) << loaded.Error();
        // Shared pointers compare by address: the field must hold this very object. The ids differ
        // from the first block's because both blocks load into the same scene.
        EXPECT_EQ(scene->FindById("made_loader")->GetComponent<BoardSaverSeter>()->Data, made);
        EXPECT_EQ(scene->FindById("made_stamp")->GetComponent<PardLoaderUtility>()->Data, made);
    }

    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("burrow_scene_boards_" + std::to_string(::getpid()));
    fs::create_directories(dir / "boards");
    std::ofstream(dir / "boards" / "broken.json") << "{\"map\": [\"..\",\n\".x\"]}";
    std::ofstream(dir / "boards" / "repeated.json") << "{\"records\": [\n{\"Pos\": 1, \"Pos\": 2}]}";
    // Points board lookups at the temporary folder; the third case, "missing", has no file there
    // on purpose.
    setenv("BURROW_CONTENT", dir.c_str(), 1);
    struct Case {
        const char* file;
        std::vector<std::string> expected;  // parts of the one error
    } cases[] = {
        {"broken",
         {"level.json: object 'loader': component 'BoardSaverSeter': field 'Data': ",
          "boards/broken.json: line 2: row 1, column 1: unknown character 'x'"}},
        {"repeated", {"boards/repeated.json: line 2: record 0: the key \"Pos\" appears twice"}},
        {"missing", {"field 'Data': ", "boards/missing.json: cannot be read"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh scene for each case, so that the empty root list checked at the end speaks for
        // this load alone. Input latching is set up again because it belongs to the scene.
        scene = std::make_unique<Scene>(); engine::LatchInputEachFrame(*scene);
        LogCapture log;
        ContentLoader loader(*scene);
        auto loaded = loader.LoadSceneText(std::string(R"({"objects": [
          {"id": "loader", "components": [{"type": "BoardSaverSeter", "Data": ")") +
                                               c.file + R"("}]},
          {"id": "stamp", "components": [{"type": "PardLoaderUtility", "Data": ")" +
                                               c.file + R"("}]}
        ]})",
                                           "level.json");
        ASSERT_FALSE(loaded);
        for (const std::string& part : c.expected)
            EXPECT_NE(loaded.Error().find(part), std::string::npos) << loaded.Error();
        // Two components name the bad file, yet the log must hold one error, not one for each
        // field.
        EXPECT_EQ(log.Count(LogLevel::Error, ""), 1) << "one line for the one fault";
        EXPECT_EQ(log.Count(LogLevel::Error, c.file), 1);
        // A frame after the failed load must find nothing to run: not even the objects listed
        // before the fault remain.
        Frame();
        EXPECT_TRUE(scene->Roots().empty());
    }
    // The variable is process-wide, so it is cleared before its folder goes, or later tests would
    // look there.
    unsetenv("BURROW_CONTENT");
    fs::remove_all(dir);
}
