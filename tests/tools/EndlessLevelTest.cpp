// Levels past the list's end: made from the stored level alone, the same
// bytes every time, every one accepted by the quick check, and the work done
// ahead of the load is the work the load uses.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <climits>
#include <string>

#include "tools/EndlessLevelSource.h"
#include "tools/LevelGenerator.h"
#include "tools/LevelWriter.h"

using namespace burrow;

namespace {

TEST(EndlessLevelTest, TheSameStoredLevelGivesTheSameBytes) {
    for (int level : {100, 101, 4321, INT_MAX}) {
        SCOPED_TRACE(level);
        EndlessContent a = MakeEndlessContent(level, GenerateSketch);
        EndlessContent b = MakeEndlessContent(level, GenerateSketch);
        EXPECT_FALSE(a.TemplateText.empty());
        EXPECT_EQ(a.TemplateText, b.TemplateText);
        EXPECT_EQ(a.BoardText, b.BoardText);
        EXPECT_EQ(a.Seed, b.Seed);
    }
    EXPECT_NE(MakeEndlessContent(100, GenerateSketch).BoardText, MakeEndlessContent(101, GenerateSketch).BoardText)
        << "two levels in a row are two levels";
}

// The stand-in for a level whose sketches all fail is itself a level that
// passes, either way round.
TEST(EndlessLevelTest, TheStandInLevelPasses) {
    for (int level : {100, 101}) {
        LevelSketch s = EndlessFallbackSketch(level);
        QuickVerdict v = QuickCheck(s, LevelBoardJson(s));
        EXPECT_TRUE(v.Ok) << v.Why;
        EXPECT_EQ(v.ParSurvivors, 2);
    }
    EndlessContent none = MakeEndlessContent(100, [](uint64_t, int) { return LevelSketch{}; });
    EXPECT_TRUE(none.Fallback);
    EXPECT_EQ(none.Tries, kEndlessTries) << "bounded tries";
    EXPECT_TRUE(none.Check.Ok) << none.Check.Why;
    EndlessContent thrown = MakeEndlessContent(100, [](uint64_t, int) -> LevelSketch { throw std::runtime_error("no"); });
    EXPECT_TRUE(thrown.Fallback);
}

// The level made ahead (while the win panel shows) is the one the load takes:
// nothing is made twice, and the bytes are those of a level made at the load.
TEST(EndlessLevelTest, ALevelMadeAheadIsTheOneTheLoadUses) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    SketchMaker counting = [calls](uint64_t seed, int tier) {
        ++*calls;
        return GenerateSketch(seed, tier);
    };
    EndlessLevelSource source(counting);
    source.Prepare(150);
    source.Prepare(150);
    // The win panel shows for seconds; the worker has it by then. It runs
    // only on idle cores: on a machine busy with other tests that can take a
    // while, hence the long bound.
    for (int i = 0; i < 30000 && !source.Ready(150); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(source.Ready(150));
    const EndlessContent& ahead = source.Content(150);
    const int made = calls->load();
    EXPECT_EQ(made, ahead.Tries);
    EXPECT_EQ(source.Content(150).TemplateText, ahead.TemplateText);
    source.Prepare(150);
    EXPECT_EQ(calls->load(), made) << "asked again: nothing more is made";
    EXPECT_EQ(ahead.TemplateText, MakeEndlessContent(150, GenerateSketch).TemplateText);

    const std::string cold = source.Content(151).TemplateText;  // nothing ahead: made at the load
    EXPECT_EQ(cold, MakeEndlessContent(151, GenerateSketch).TemplateText);
}

}  // namespace
