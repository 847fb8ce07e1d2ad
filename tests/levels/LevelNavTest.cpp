// The navigation surface of every shipped level in autoplayed play: the
// incremental rebuild the game runs gives, frame after frame, exactly the
// surface a complete rebuild from the same meshes gives, with the level's own
// settings and the board's real (smoothed) walls; and the level tiles take the
// flat path, which keeps agents on the dug floor rather than up the walls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/GameProbe.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/nav/NavSurface.h"
#include "engine/nav/NavWorld.h"

using namespace engine;

namespace {

// A complete rebuild, from nothing, of what the surface's sources hold now.
std::vector<Vec3> FullRebuildOf(NavSurface& surface, int& tiles, NavRebuildStats& stats, uint64_t& fingerprint) {
    NavBuildSettings settings = surface.BuildSettings();
    NavWorld world(settings);
    for (const Ref<GameObject>& src : surface.Sources) {
        auto* filter = src ? src->GetComponent<MeshFilter>() : nullptr;
        const Mesh* mesh = filter ? filter->SharedMesh().get() : nullptr;
        if (!mesh) continue;
        world.AddSource(std::span<const Vec3>(mesh->Vertices()), std::span<const int>(mesh->Triangles()),
                        filter->transform()->LocalToWorldMatrix());
    }
    stats = world.Rebuild(NavRebuildMode::Full);
    tiles = world.TileCount();
    fingerprint = world.TileDataFingerprint();
    return world.WalkableTriangles();
}

class LevelNav : public ::testing::TestWithParam<int> {};

TEST_P(LevelNav, IncrementalEqualsFullThroughAWonLevel) {
    Log::SetConsoleMinLevel(LogLevel::Error);
    const int level = GetParam();
    auto dir = std::filesystem::temp_directory_path() /
               ("burrow-levelnav-" + std::to_string(::getpid()) + "-" + std::to_string(level));
    std::filesystem::remove_all(dir);
    burrow::Options o;
    o.Headless = true;
    o.Autoplay = true;
    o.Level = level;
    o.DataDir = dir.string();
    o.Frames = 20000;
    auto game = burrow::HeadlessGame::Start(o);
    ASSERT_TRUE(game) << game.Error();
    int compared = 0;
    for (long frame = 0; game.Value()->Step(); ++frame) {
        if (frame % 20 != 0) continue;
        NavSurface* surface = NavSurface::Current();
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->RebuildMode, NavRebuildMode::Incremental);
        surface->BuildNavMesh();  // catch up with the meshes this frame rejoined
        int tiles = 0;
        NavRebuildStats stats;
        uint64_t fingerprint = 0;
        std::vector<Vec3> full = FullRebuildOf(*surface, tiles, stats, fingerprint);
        ASSERT_EQ(surface->World()->WalkableTriangles(), full) << "frame " << frame;
        ASSERT_EQ(surface->World()->TileCount(), tiles) << "frame " << frame;
        ASSERT_EQ(surface->World()->TileDataFingerprint(), fingerprint) << "frame " << frame << ": tiles differ in bytes";
        EXPECT_EQ(stats.TilesFlat, stats.TilesBuilt) << "frame " << frame;
        // Walls are walls: nothing walkable rises off the dug floor.
        const float floorY = full.empty() ? 0.f : full.front().y;
        for (const Vec3& v : full) ASSERT_NEAR(v.y, floorY, 2 * surface->CellHeight) << "frame " << frame;
        ++compared;
    }
    EXPECT_GT(compared, 20);
    EXPECT_EQ(burrow::ProbeOutcome(), "won");
    game.Value().reset();
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelNav, ::testing::Range(0, 10),
                         [](const auto& info) { return "level" + std::to_string(info.param + 1); });

}  // namespace
