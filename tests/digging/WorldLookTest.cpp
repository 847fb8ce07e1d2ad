// The worlds' palettes: the stored level picks its world, and the world's
// palette recolours the grass, sand, trenches and the scenery it names,
// leaving everything else as the level authored it.
#include <gtest/gtest.h>

#include "board/GroundSurface.h"
#include "board/MeshPartRenderer.h"
#include "digging/WorldLook.h"
#include "engine/core/Log.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/physics/SceneCamera.h"
#include "engine/render/ShapeRenderer.h"
#include "tests/support/SceneFixture.h"

using namespace engine;

namespace {

class WorldLookTest : public testsupport::SceneFixture {};

TEST_F(WorldLookTest, TheStoredLevelPicksItsWorld) {
    auto* look = Spawn<WorldLook>("worlds");
    auto* meadow = Spawn<WorldPalette>("meadow");
    // FirstLevel counts from 1 while PaletteFor takes an index from 0: index 9 is level 10 and
    // still meadow, index 10 is level 11 and autumn. The last world has no upper end, so 4000 is
    // autumn too.
    meadow->FirstLevel = 1;
    auto* autumn = Spawn<WorldPalette>("autumn");
    autumn->FirstLevel = 11;
    // The later world is listed first, so a lookup that trusted list order would fail.
    look->Worlds = {Ref<WorldPalette>(autumn), Ref<WorldPalette>(meadow)};  // any order
    struct Case {
        int index;
        WorldPalette* want;
    };
    for (Case c : {Case{0, meadow}, Case{9, meadow}, Case{10, autumn}, Case{19, autumn}, Case{4000, autumn}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(look->PaletteFor(c.index), c.want);
    }
    EXPECT_EQ(WorldLook().PaletteFor(3), nullptr) << "no palettes: the level keeps its colours";
}

TEST_F(WorldLookTest, APaletteRecoloursOnlyWhatItNames) {
    LogCapture log;
    GameObject* camera = Make("camera");
    auto* cam = Add<SceneCamera>(camera);
    GameObject* part = Make("part");
    auto* trench = Add<MeshRenderer>(part);
    // Both renderers are of one type; the component beside each decides its colour, trench here
    // and sand for the ground surface below.
    Add<MeshPartRenderer>(part);
    GameObject* top = Make("top");
    auto* sand = Add<MeshRenderer>(top);
    Add<GroundSurface>(top);
    auto* leaf = Spawn<ShapeRenderer>("tree");
    leaf->Color = Color::FromHex(0x3f8a3a);
    auto* other = Spawn<ShapeRenderer>("stone");
    other->Color = Color::FromHex(0x123456);
    // Apply is handed no scene, so the objects have to be live before it is called.
    Frame();

    WorldPalette p;
    p.Name = "Autumn";
    p.Grass = Color::FromHex(0xad9a4e);
    p.Sand = Color::FromHex(0xdcb27a);
    p.Trench = Color::FromHex(0x7b4a2e);
    // Entries pair up by index. The first matches the leaf although its hex digits differ in case.
    // The second has an unreadable source, and the third a target of five digits, so the stone
    // keeps its colour.
    p.From = {"#3F8A3A", "oops", "#123456"};
    p.To = {"#c8652b", "#000000", "#12345"};
    WorldLook::Apply(p);
    ASSERT_EQ(SceneCamera::Main(), cam);
    EXPECT_EQ(cam->Background, p.Grass);
    EXPECT_EQ(trench->Color, p.Trench);
    EXPECT_EQ(sand->Color, p.Sand);
    EXPECT_EQ(leaf->Color, Color::FromHex(0xc8652b));
    EXPECT_EQ(other->Color, Color::FromHex(0x123456)) << "a broken pair is skipped";
    int warnings = 0;
    // Counts warnings of any text, so the good pair must not cause one either.
    for (const LogEntry& e : log.Entries()) warnings += e.Level == LogLevel::Warning ? 1 : 0;
    EXPECT_EQ(warnings, 2) << "each broken pair is named once";
}

}  // namespace
