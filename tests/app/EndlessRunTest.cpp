// A level past the list's end in the running game: the game builds it from
// the stored level, the level label keeps counting, and the level the game
// shows is the one the quick check judged: the check's plan wins on the
// layout measured from the loaded level.
#include <gtest/gtest.h>

#include <string>

#include "app/Game.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "flow/LevelManager.h"
#include "flow/LevelText.h"
#include "tests/app/HeadlessRun.h"
#include "tests/engine/platform/TempDir.h"
#include "tools/EndlessLevelSource.h"
#include "tools/GradeModel.h"
#include "tools/LevelGenerator.h"
#include "tools/LevelLayout.h"
#include "tools/PlayerHand.h"

using namespace burrow;
using namespace engine;

namespace {

int listed(Scene& scene) {
    for (LevelManager* m : scene.FindObjectsOfType<LevelManager>()) return int(m->Levels.size());
    return 0;
}

TEST(EndlessRunTest, PastTheListTheGameBuildsTheLevelAndTheCountGoesOn) {
    int count = 0;
    {
        TempDir dir;
        auto probe = HeadlessGame::Start(apptest::HeadlessRun(0, dir.Path));
        ASSERT_TRUE(probe) << probe.Error();
        count = listed(probe.Value()->GetScene());
    }
    ASSERT_GT(count, 0);
    for (int level : {count, count + 37, count + 500}) {
        SCOPED_TRACE(level);
        TempDir dir;
        auto started = HeadlessGame::Start(apptest::HeadlessRun(level, dir.Path));
        ASSERT_TRUE(started) << started.Error();
        HeadlessGame& g = *started.Value();
        Scene& scene = g.GetScene();
        LevelLayout layout;
        bool measured = false;
        while (!measured && g.Step()) measured = Time::GameTime() >= kHandStartDelay && MeasureLayout(720, 1280, layout);
        ASSERT_TRUE(measured);

        const std::string name = EndlessLevelName(level);
        bool played = false;
        for (auto& r : scene.Roots()) played = played || (r->IsAlive() && r->Name == name);
        EXPECT_TRUE(played) << name;
        std::string label;
        for (LevelText* t : scene.FindObjectsOfType<LevelText>())
            if (t->Leveltxt) label = t->Leveltxt->Value;
        EXPECT_EQ(label, "level " + std::to_string(level + 1));

        EndlessContent c = MakeEndlessContent(level, GenerateSketch);
        ASSERT_TRUE(c.Check.Ok) << c.Check.Why;
        ASSERT_EQ(layout.Crowds.size(), c.Sketch.Crowds.size());
        ModelState m = LevelModel(layout).PlayDigs(c.Check.Digs);
        EXPECT_EQ(m.Result, ModelState::Won) << "the plan of the check on the level as loaded";
    }
}

}  // namespace
