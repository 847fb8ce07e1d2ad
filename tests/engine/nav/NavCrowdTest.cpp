#include "engine/core/Log.h"
#include "engine/nav/NavCrowd.h"
#include "tests/engine/nav/NavTestBoard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace engine;
using navtest::BoardSources;
using navtest::TestBoard;

namespace {

constexpr float Step = 1.f / 60.f;

// Two pits joined by a channel on a 32 × 32 board of the game's default cell size.
struct Level {
    explicit Level(bool channel = true, float cell = 0.15625f)
        : board(32, 4, cell, 0.4f * cell / 0.15625f),
          world(NavBuildSettings::ForBoardCell(cell)),
          sources(world, board),
          crowd(world) {
        board.DigRect(3, 13, 7, 17);
        board.DigRect(22, 13, 26, 17);
        if (channel) board.DigRect(8, 14, 21, 16);
        Rebuild();
        params.Speed = 1.f * cell / 0.15625f;
        params.Radius = world.Settings().AgentRadius;
    }
    NavRebuildStats Rebuild() {
        sources.Sync();
        return world.Rebuild();
    }
    // One frame: the surface first, then the agents, as the frame runs them.
    NavRebuildStats Frame() {
        NavRebuildStats s = Rebuild();
        crowd.Update(Step);
        return s;
    }
    Vec3 A() const { return board.CellCenter(5, 15); }
    Vec3 B() const { return board.CellCenter(24, 15); }
    GridPoint CellOf(Vec3 p) const {
        return {int(std::floor(p.x / board.CellWorld)), int(std::floor(p.z / board.CellWorld))};
    }
    float Horizontal(Vec3 a, Vec3 b) const { return std::hypot(a.x - b.x, a.z - b.z); }

    TestBoard board;
    NavWorld world;
    BoardSources sources;
    NavCrowd crowd;
    NavAgentParams params;
};

TEST(NavCrowdTest, AgentWalksTheChannelAndArrivesOffTheWalls) {
    for (float cell : {0.15625f, 1.f}) {
        SCOPED_TRACE(cell);
        Level level(true, cell);
        NavAgentId agent = level.crowd.AddAgent(level.A(), level.params);
        ASSERT_TRUE(level.crowd.OnSurface(agent));
        ASSERT_TRUE(level.crowd.SetDestination(agent, level.B()));
        float topSpeed = 0;
        int frames = 0;
        for (; frames < 600 && level.Horizontal(level.crowd.Position(agent), level.B()) > 0.1f * cell; ++frames) {
            level.crowd.Update(Step);
            Vec3 p = level.crowd.Position(agent);
            GridPoint c = level.CellOf(p);
            ASSERT_TRUE(level.board.Dug(c.x, c.y)) << "left the dug ground at frame " << frames;
            // Off the walls: the agent's body stays on dug cells.
            for (float dx : {-1.f, 1.f})
                for (float dz : {-1.f, 1.f}) {
                    GridPoint e = level.CellOf(p + Vec3{dx, 0, dz} * level.params.Radius);
                    ASSERT_TRUE(level.board.Dug(e.x, e.y)) << "touched a wall at frame " << frames;
                }
            topSpeed = std::max(topSpeed, level.crowd.Velocity(agent).Length());
            ASSERT_EQ(level.crowd.LastStats().Invalid, 0);
        }
        EXPECT_LT(frames, 600) << "did not arrive";
        EXPECT_LE(topSpeed, level.params.Speed * 1.01f);
        EXPECT_GT(topSpeed, level.params.Speed * 0.9f);
        // Arrived: it stops and its velocity dies away.
        for (int i = 0; i < 60; ++i) level.crowd.Update(Step);
        EXPECT_LT(level.crowd.Velocity(agent).Length(), 0.01f * cell);
        EXPECT_LT(level.Horizontal(level.crowd.Position(agent), level.B()), 0.1f * cell);
        // It faces the way it walked: along +x.
        Vec3 facing = level.crowd.Rotation(agent) * Vec3::Forward();
        EXPECT_GT(facing.x, 0.9f);
    }
}

TEST(NavCrowdTest, StoppingDistanceStopsShortOfTheDestination) {
    Level level;
    level.params.StoppingDistance = 0.5f;
    NavAgentId agent = level.crowd.AddAgent(level.A(), level.params);
    level.crowd.SetDestination(agent, level.B());
    for (int i = 0; i < 600; ++i) level.crowd.Update(Step);
    float d = level.Horizontal(level.crowd.Position(agent), level.B());
    EXPECT_GT(d, 0.35f);
    EXPECT_LT(d, 0.55f);
    EXPECT_LT(level.crowd.Velocity(agent).Length(), 0.01f);
}

TEST(NavCrowdTest, DiggingTheChannelLetsAWaitingAgentGoOnWithinAFrame) {
    Level level(false);
    NavAgentId agent = level.crowd.AddAgent(level.A(), level.params);
    level.crowd.SetDestination(agent, level.B());
    for (int i = 0; i < 240; ++i) level.Frame();
    EXPECT_TRUE(level.crowd.PathPartial(agent));
    EXPECT_LT(level.crowd.Position(agent).x, 8 * level.board.CellWorld) << "stays in its pit";
    EXPECT_LT(level.crowd.Velocity(agent).Length(), 0.01f);

    level.board.DigRect(8, 14, 21, 16);
    level.Frame();
    EXPECT_GE(level.crowd.LastStats().Replanned, 1);
    level.crowd.Update(Step);
    EXPECT_GT(level.crowd.Velocity(agent).x, 0.05f) << "walks into the channel at once";
    for (int i = 0; i < 600; ++i) level.Frame();
    EXPECT_LT(level.Horizontal(level.crowd.Position(agent), level.B()), 0.05f);
}

TEST(NavCrowdTest, TileReplacedUnderAWalkingAgent) {
    Level level;
    NavAgentId agent = level.crowd.AddAgent(level.A(), level.params);
    level.crowd.SetDestination(agent, level.B());
    int swaps = 0, frames = 0;
    for (; frames < 900 && level.Horizontal(level.crowd.Position(agent), level.B()) > 0.01f; ++frames) {
        Vec3 p = level.crowd.Position(agent);
        GridPoint c = level.CellOf(p);
        // Every 20 frames, widen the channel right beside the agent: its own tile is rebuilt.
        if (frames % 20 == 10 && c.x > 8 && c.x < 21) {
            level.board.Dig(c.x, 13);
            NavRebuildStats s = level.Frame();
            const auto& changed = level.world.LastChangedTiles();
            bool underAgent = std::find(changed.begin(), changed.end(), level.world.TileAt(p)) != changed.end();
            if (s.TilesSwapped > 0 && underAgent) ++swaps;
        } else {
            level.Frame();
        }
        ASSERT_TRUE(level.crowd.OnSurface(agent)) << "frame " << frames;
        ASSERT_EQ(level.crowd.LastStats().Invalid, 0);
        GridPoint now = level.CellOf(level.crowd.Position(agent));
        ASSERT_TRUE(level.board.Dug(now.x, now.y));
    }
    EXPECT_GE(swaps, 3) << "the test must swap tiles under the agent";
    EXPECT_LT(frames, 900) << "did not arrive after the swaps";
}

// New ground is news only to the agents whose path or target it replaced: an
// agent walking elsewhere keeps its path, and both still arrive.
TEST(NavCrowdTest, NewGroundTouchesOnlyTheAgentsWhosePathCrossesIt) {
    Level level(false);
    level.board.DigRect(2, 3, 29, 5);    // the lower channel
    level.board.DigRect(2, 26, 29, 28);  // the upper one, four tiles away
    level.Rebuild();
    level.params.Speed = 6 * level.board.CellWorld;
    const Vec3 lowEnd = level.board.CellCenter(28, 4), highEnd = level.board.CellCenter(28, 27);
    NavAgentId low = level.crowd.AddAgent(level.board.CellCenter(3, 4), level.params);
    NavAgentId high = level.crowd.AddAgent(level.board.CellCenter(3, 27), level.params);
    ASSERT_TRUE(level.crowd.SetDestination(low, lowEnd));
    ASSERT_TRUE(level.crowd.SetDestination(high, highEnd));
    for (int i = 0; i < 30; ++i) level.Frame();

    struct Case {
        const char* what;
        int x, y;
        int touched;
    } cases[] = {
        {"a notch beside the lower channel, ahead of its agent", 20, 6, 1},
        {"a pit no path crosses grows", 24, 18, 0},
        {"a notch beside the upper channel", 21, 25, 1},
        {"both channels at once", 22, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        level.board.Dig(c.x, c.y);
        if (c.touched == 2) level.board.Dig(c.x, 29);
        NavRebuildStats s = level.Frame();
        ASSERT_GT(s.TilesSwapped, 0) << "the dig must change the surface";
        EXPECT_EQ(level.crowd.LastStats().Touched, c.touched);
        EXPECT_EQ(level.crowd.LastStats().Walking, 2);
        level.Frame();
        EXPECT_EQ(level.crowd.LastStats().Touched, 0) << "no new ground, no news";
        for (int i = 0; i < 8; ++i) level.Frame();
    }
    int frames = 0;
    for (; frames < 900 && (level.Horizontal(level.crowd.Position(low), lowEnd) > 0.1f * level.board.CellWorld ||
                            level.Horizontal(level.crowd.Position(high), highEnd) > 0.1f * level.board.CellWorld);
         ++frames)
        level.Frame();
    EXPECT_LT(frames, 900) << "both arrive";
}

// A dig that opens a shortcut across an agent's path gives the agent the shorter
// way in the same frame.
TEST(NavCrowdTest, AShortcutDugAcrossAPathIsTakenInTheSameFrame) {
    Level level(false);
    level.board.DigRect(2, 3, 20, 5);    // the agent's channel, a dead end at x = 20
    level.board.DigRect(2, 6, 4, 9);     // the long way up at its start ...
    level.board.DigRect(2, 10, 20, 12);  // ... and back along the top
    level.Rebuild();
    level.params.Speed = 3 * level.board.CellWorld;
    const Vec3 goal = level.board.CellCenter(19, 11);
    NavAgentId agent = level.crowd.AddAgent(level.board.CellCenter(12, 4), level.params);
    ASSERT_TRUE(level.crowd.SetDestination(agent, goal));
    for (int i = 0; i < 5; ++i) level.Frame();
    const float before = level.crowd.RemainingDistance(agent);
    EXPECT_GT(before, 25 * level.board.CellWorld) << "back to the start, up and along the top";

    level.board.DigRect(18, 6, 20, 9);
    level.Frame();
    EXPECT_GE(level.crowd.LastStats().Touched, 1);
    EXPECT_LT(level.crowd.RemainingDistance(agent), 16 * level.board.CellWorld) << "straight on and up";
    int frames = 0;
    for (; frames < 600 && level.Horizontal(level.crowd.Position(agent), goal) > 0.1f * level.board.CellWorld;
         ++frames)
        level.Frame();
    EXPECT_LT(frames, 5 * 60) << "arrives by the shortcut";
}

TEST(NavCrowdTest, NewBuildSettingsMidWalkMoveTheCrowdOntoTheNewSurface) {
    Level level;
    NavAgentId walker = level.crowd.AddAgent(level.A(), level.params);
    NavAgentId off = level.crowd.AddAgent(level.A() + Vec3{0, 0, 0.1f}, level.params, false);
    level.crowd.SetDestination(walker, level.B());
    for (int i = 0; i < 60; ++i) level.Frame();
    Vec3 before = level.crowd.Position(walker);
    NavBuildSettings s = level.world.Settings();
    s.AgentRadius *= 1.2f;
    ASSERT_TRUE(level.world.SetSettings(s));  // a new navigation mesh: the old one is gone
    level.Frame();
    EXPECT_TRUE(level.crowd.OnSurface(walker));
    EXPECT_LT(level.Horizontal(level.crowd.Position(walker), before), 0.1f) << "kept its place";
    EXPECT_FALSE(level.crowd.Enabled(off));
    for (int i = 0; i < 600; ++i) level.Frame();
    EXPECT_LT(level.Horizontal(level.crowd.Position(walker), level.B()), 0.02f) << "and its destination";
    level.crowd.SetEnabled(off, true);
    EXPECT_TRUE(level.crowd.OnSurface(off));
}

TEST(NavCrowdTest, SwitchedOffAgentStandsStillAndAnswersNoPath) {
    Level level;
    NavAgentId agent = level.crowd.AddAgent(level.A(), level.params);
    level.crowd.SetDestination(agent, level.B());
    for (int i = 0; i < 30; ++i) level.crowd.Update(Step);
    ASSERT_GT(level.crowd.Velocity(agent).Length(), 0.1f);

    level.crowd.SetEnabled(agent, false);
    Vec3 held = level.crowd.Position(agent);
    for (int i = 0; i < 60; ++i) level.crowd.Update(Step);
    EXPECT_EQ(level.crowd.Position(agent), held);
    EXPECT_EQ(level.crowd.Velocity(agent), Vec3{});
    NavPath path;
    path.Corners.push_back({1, 2, 3});
    EXPECT_FALSE(level.crowd.CalculatePath(agent, level.B(), path));
    EXPECT_EQ(path.Status, NavPathStatus::Invalid);
    EXPECT_TRUE(path.Corners.empty());
    EXPECT_FALSE(level.crowd.SetDestination(agent, level.B()));
    for (int i = 0; i < 60; ++i) level.crowd.Update(Step);
    EXPECT_EQ(level.crowd.Position(agent), held) << "a destination given while off is not walked";

    // Switched on again it walks from where it stood to the destination it was given.
    level.crowd.SetEnabled(agent, true);
    EXPECT_TRUE(level.crowd.CalculatePath(agent, level.B(), path));
    EXPECT_EQ(path.Status, NavPathStatus::Complete);
    for (int i = 0; i < 600; ++i) level.crowd.Update(Step);
    EXPECT_LT(level.Horizontal(level.crowd.Position(agent), level.B()), 0.05f);
}

// Switched off while in line for a search on new ground (the line takes one agent
// a frame here), an agent leaves the line with its path: switched on again it
// stands where it is and has no destination.
TEST(NavCrowdTest, SwitchedOffAgentLeavesTheLineForASearchOnNewGround) {
    Level level(false);
    NavCrowd crowd(level.world, NavCrowdSettings{.ReplanBudget = 1});
    NavAgentId first = crowd.AddAgent(level.A(), level.params);
    NavAgentId second = crowd.AddAgent(level.A() + Vec3{0, 0, 2 * level.params.Radius}, level.params);
    crowd.SetDestination(first, level.B());
    crowd.SetDestination(second, level.B());
    for (int i = 0; i < 240; ++i) crowd.Update(Step);
    ASSERT_TRUE(crowd.PathPartial(second));
    ASSERT_LT(crowd.Velocity(second).Length(), 0.01f) << "both wait at the edge of their pit";

    // A column dug toward the other pit, still apart from it: a nearer point to wait at.
    level.board.DigRect(8, 14, 9, 16);
    level.Rebuild();
    crowd.Update(Step);
    crowd.SetEnabled(second, false);
    crowd.SetEnabled(second, true);
    const Vec3 held = crowd.Position(second);
    for (int i = 0; i < 120; ++i) crowd.Update(Step);
    EXPECT_FALSE(crowd.HasDestination(second));
    EXPECT_LT(level.Horizontal(crowd.Position(second), held), 0.01f);
    EXPECT_GT(crowd.Position(first).x, held.x + level.board.CellWorld) << "the first went on to the nearer point";
}

TEST(NavCrowdTest, AgentPathReachabilityAsTheCrowdsReadIt) {
    Level open(true), closed(false);
    for (Level* level : {&open, &closed}) {
        NavAgentId agent = level->crowd.AddAgent(level->A(), level->params);
        NavPath path;
        ASSERT_TRUE(level->crowd.CalculatePath(agent, level->B(), path));
        ASSERT_FALSE(path.Corners.empty());
        bool reachable = Vec3::Distance(path.Corners.back(), level->B()) < 1.0f;
        EXPECT_EQ(reachable, level == &open);
        EXPECT_EQ(path.Status, level == &open ? NavPathStatus::Complete : NavPathStatus::Partial);
    }
}

TEST(NavCrowdTest, AgentsOffTheSurface) {
    Level level;
    const float c = level.board.CellWorld;
    // Authored on undug ground far from any pit: off the surface, no path, no crash.
    Vec3 far = level.board.CellCenter(15, 4);
    NavAgentId lost = level.crowd.AddAgent(far, level.params);
    EXPECT_FALSE(level.crowd.OnSurface(lost));
    NavPath path;
    EXPECT_FALSE(level.crowd.CalculatePath(lost, level.B(), path));
    EXPECT_FALSE(level.crowd.SetDestination(lost, level.B()));
    for (int i = 0; i < 10; ++i) level.crowd.Update(Step);
    EXPECT_EQ(level.crowd.Position(lost), far);
    EXPECT_EQ(level.crowd.LastStats().Invalid, 1);

    // Just outside a pit's wall: placed on the nearest surface.
    Vec3 near = level.board.CellCenter(5, 12) + Vec3{0, 0.3f, 0};
    NavAgentId placed = level.crowd.AddAgent(near, level.params);
    EXPECT_TRUE(level.crowd.OnSurface(placed));
    EXPECT_LT(level.Horizontal(level.crowd.Position(placed), near), 1.5f * c);
    EXPECT_NEAR(level.crowd.Position(placed).y, 0.f, 0.05f);

    // Ground dug under the lost one: it lands and follows the destination it was given.
    level.board.DigRect(13, 3, 17, 6);
    level.board.DigRect(14, 7, 16, 13);
    level.Frame();
    level.crowd.Update(Step);
    EXPECT_TRUE(level.crowd.OnSurface(lost));
    for (int i = 0; i < 900; ++i) level.crowd.Update(Step);
    EXPECT_LT(level.Horizontal(level.crowd.Position(lost), level.B()), 0.05f);

    // Ground taken away under an agent: it reports off the surface instead of failing.
    NavAgentId stander = level.crowd.AddAgent(level.board.CellCenter(15, 4), level.params);
    EXPECT_TRUE(level.crowd.OnSurface(stander));
    for (int x = 12; x <= 18; ++x)
        for (int y = 2; y <= 12; ++y) level.board.Erase(x, y);
    level.Frame();
    level.Frame();
    EXPECT_FALSE(level.crowd.OnSurface(stander));
    EXPECT_FALSE(level.crowd.CalculatePath(stander, level.B(), path));
}

TEST(NavCrowdTest, HandlesOfRemovedAgentsAreIgnored) {
    Level level;
    NavAgentId a = level.crowd.AddAgent(level.A(), level.params);
    level.crowd.RemoveAgent(a);
    EXPECT_FALSE(level.crowd.Contains(a));
    NavAgentId b = level.crowd.AddAgent(level.A(), level.params);  // may reuse the slot
    EXPECT_NE(a, b);
    EXPECT_FALSE(level.crowd.SetDestination(a, level.B()));
    level.crowd.SetEnabled(a, false);
    EXPECT_TRUE(level.crowd.Enabled(b));
    EXPECT_FALSE(level.crowd.Contains(NavAgentId{}));
    EXPECT_EQ(level.crowd.AgentCount(), 1);
}

TEST(NavCrowdTest, ACrowdWalksTogether) {
    Level level;
    std::vector<NavAgentId> agents;
    for (int i = 0; i < 12; ++i) {
        Vec3 p = level.board.CellCenter(4 + i % 3, 14 + i / 3 % 3) + Vec3{0.03f * (i / 9), 0, 0};
        agents.push_back(level.crowd.AddAgent(p, level.params));
    }
    for (NavAgentId a : agents) level.crowd.SetDestination(a, level.B());
    for (int i = 0; i < 900; ++i) level.crowd.Update(Step);
    int arrived = 0;
    for (NavAgentId a : agents) {
        // Twelve bodies can't share one point: they gather within four cells of it.
        if (level.Horizontal(level.crowd.Position(a), level.B()) < 4 * level.board.CellWorld) ++arrived;
        GridPoint c = level.CellOf(level.crowd.Position(a));
        EXPECT_TRUE(level.board.Dug(c.x, c.y));
    }
    EXPECT_EQ(arrived, 12);
    // They kept apart: no two stand on the same spot.
    for (size_t i = 0; i < agents.size(); ++i)
        for (size_t j = i + 1; j < agents.size(); ++j)
            EXPECT_GT(level.Horizontal(level.crowd.Position(agents[i]), level.crowd.Position(agents[j])),
                      level.params.Radius);
}

TEST(NavCrowdTest, TwoCrowdsPassEachOtherHeadOnInTheChannel) {
    // Avoidance is sampled only every few frames per agent: in between each keeps
    // the velocity it chose, so the crowds still step around each other rather
    // than shoving through.
    Level level;
    const float alone = level.Horizontal(level.A(), level.B()) / level.params.Speed;
    std::vector<NavAgentId> agents;
    std::vector<Vec3> goals;
    for (int i = 0; i < 12; ++i) {
        const bool left = i % 2 == 0;
        const int k = i / 2;
        Vec3 p = level.board.CellCenter(left ? 4 + k % 3 : 23 + k % 3, 14 + k / 3 % 3) + Vec3{0.02f * float(k), 0, 0};
        agents.push_back(level.crowd.AddAgent(p, level.params));
        goals.push_back(left ? level.B() : level.A());
        level.crowd.SetDestination(agents.back(), goals.back());
    }
    float closest = INFINITY;
    int frames = 0, arrived = 0;
    for (; frames < int(4 * alone / Step) && arrived < 12; ++frames) {
        level.crowd.Update(Step);
        arrived = 0;
        for (size_t i = 0; i < agents.size(); ++i) {
            const Vec3 p = level.crowd.Position(agents[i]);
            arrived += level.Horizontal(p, goals[i]) < 4 * level.board.CellWorld;
            for (size_t j = i + 1; j < agents.size(); ++j)
                closest = std::min(closest, level.Horizontal(p, level.crowd.Position(agents[j])));
        }
    }
    EXPECT_EQ(arrived, 12) << "after " << float(frames) * Step << " s; alone it takes " << alone << " s";
    EXPECT_LT(float(frames) * Step, 2.5f * alone);
    // Bodies press together at times, but never half into each other.
    EXPECT_GT(closest, level.params.Radius) << "closest approach of two agents";
}

}  // namespace

TEST(NavCrowdTest, AFullCrowdSaysOncePerFrameHowManyItHadNoRoomFor) {
    Level level;
    LogCapture log;
    NavCrowdSettings settings;
    settings.MaxAgents = 4;
    NavCrowd small(level.world, settings);
    for (int i = 0; i < 100; ++i) small.AddAgent(level.A(), level.params);
    small.Update(Step);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "Navigation: no room for 96 more agents (MaxAgents 4)"), 1);
    small.Update(Step);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 1) << "nothing new to say";
    small.AddAgent(level.A(), level.params);
    small.Update(Step);
    EXPECT_EQ(log.Count(LogLevel::Error, "no room for another agent (MaxAgents 4)"), 1);
    EXPECT_EQ(small.AgentCount(), 101) << "refused agents stay known, switched on but off the crowd";
}

// A crowd whose destination lies in a pit no channel reaches yet waits without
// searching again, whatever else is dug, and sets off in the frame the channel
// joins the pits.
TEST(NavCrowdTest, ACrowdWaitingForAnUnreachablePitSearchesNoMoreAndGoesWhenTheChannelJoins) {
    struct Case {
        const char* name;
        bool growChannel;  // the channel grows from the crowd's pit a column a few frames, else it is dug in one go
    };
    for (const Case& c : {Case{"channel dug in one go", false}, Case{"channel grown toward the pit", true}}) {
        SCOPED_TRACE(c.name);
        Level level(false);
        std::vector<NavAgentId> agents;
        for (int i = 0; i < 12; ++i) {
            Vec3 at = level.board.CellCenter(3 + i % 4, 13 + i / 4);
            agents.push_back(level.crowd.AddAgent(at, level.params));
            level.crowd.SetDestination(agents.back(), level.B());
        }
        for (int i = 0; i < 240; ++i) level.Frame();
        for (NavAgentId a : agents) {
            EXPECT_TRUE(level.crowd.PathPartial(a));
            EXPECT_LT(level.crowd.Position(a).x, 8 * level.board.CellWorld) << "stays in its pit";
        }

        // Nothing changes, and then ground is dug that joins nothing: no searches.
        uint64_t searches = level.crowd.PathSearches();
        for (int i = 0; i < 180; ++i) level.Frame();
        EXPECT_EQ(level.crowd.PathSearches(), searches) << "searched again while nothing changed";
        level.board.DigRect(27, 2, 29, 4);  // a pit of its own in a far corner
        NavRebuildStats dug = level.Frame();
        ASSERT_GT(dug.TilesSwapped, 0);
        for (int i = 0; i < 60; ++i) level.Frame();
        EXPECT_EQ(level.crowd.PathSearches(), searches) << "searched again for ground that joins nothing";

        // Dug until the surface joins the pits (the walls' rim may join them a column early).
        for (int x = 8, frame = 0; level.world.AreaAt(level.A()) != level.world.AreaAt(level.B()); ++frame) {
            for (NavAgentId a : agents) ASSERT_TRUE(level.crowd.PathPartial(a)) << "column " << x;
            ASSERT_LE(x, 21) << "the channel never joined the pits";
            if (!c.growChannel) {
                level.board.DigRect(8, 14, 21, 16);
                x = 22;
            } else if (frame % 8 == 0) {
                level.board.DigRect(x, 14, x, 16);
                ++x;
            }
            level.Frame();
        }
        // The frame of the joining rebuild hands every agent the real destination.
        for (NavAgentId a : agents) EXPECT_FALSE(level.crowd.PathPartial(a));
        level.Frame();
        float fastest = 0;
        for (NavAgentId a : agents) fastest = std::max(fastest, level.crowd.Velocity(a).x);
        EXPECT_GT(fastest, 0.05f) << "the crowd sets off at once";
        int arrived = 0;
        for (int i = 0; i < 900; ++i) level.Frame();
        for (NavAgentId a : agents) arrived += level.Horizontal(level.crowd.Position(a), level.B()) < 3 * level.board.CellWorld;
        EXPECT_EQ(arrived, int(agents.size())) << "the whole crowd reaches the far pit";
    }
}
