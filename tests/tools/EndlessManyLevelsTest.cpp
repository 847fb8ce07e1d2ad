// A few hundred levels past the list, made on several threads at once as the
// worker makes them: every one passes the quick check, few need the stand-in
// level, and the check's plan wins on the model of the level as written (its
// board data read back, not the sketch's own idea of it).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "tools/EndlessLevelSource.h"
#include "tools/GradeModel.h"
#include "tools/LevelGenerator.h"

using namespace burrow;

namespace {

TEST(EndlessManyLevelsTest, AFewHundredLevelsAllPassTheCheckAndThePlannerWinsThem) {
    const int first = 100, count = 300;
    std::vector<EndlessContent> made(static_cast<size_t>(count));
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 6u);
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int i = next++; i < count; i = next++) made[size_t(i)] = MakeEndlessContent(first + i, GenerateSketch);
        });
    for (auto& w : workers) w.join();
    int fallbacks = 0, tries = 0;
    for (const EndlessContent& c : made) {
        SCOPED_TRACE(c.Level);
        ASSERT_TRUE(c.Check.Ok) << c.Check.Why;
        EXPECT_GE(c.Check.ParSurvivors, 1);
        EXPECT_GE(c.Check.ParCells, 0);
        fallbacks += c.Fallback;
        tries += c.Tries;
        if (c.Level % 10) continue;
        auto layout = WrittenLayout(c.Sketch, c.BoardText);
        ASSERT_TRUE(layout) << layout.Error();
        ModelState played = LevelModel(layout.Value()).PlayDigs(c.Check.Digs);
        EXPECT_EQ(played.Result, ModelState::Won);
        EXPECT_EQ(played.Crowd, c.Check.ParSurvivors);
    }
    EXPECT_LE(fallbacks, count / 20) << "the generator's sketches mostly pass";
    RecordProperty("fallbacks", fallbacks);
    RecordProperty("sketches_tried", tries);
    std::printf("%d levels: %d sketches tried, %d stand-ins\n", count, tries, fallbacks);
}

}  // namespace
