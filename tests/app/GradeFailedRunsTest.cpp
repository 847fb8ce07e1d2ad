// `levels grade` when its runs fail: a run that crashes, answers garbage or
// exits with an error is named in the grade and is not counted as a loss.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/LevelsCommand.h"
#include "tests/engine/platform/TempDir.h"

using namespace burrow;

namespace {

TEST(GradeFailedRunsTest, ARunThatGivesNoResultIsNamedAndLeftOut) {
    TempDir dir;
    // The game describes the levels and plays the planner and the casual
    // player; the rule crashes, greedy prints garbage, digAll fails.
    std::filesystem::path fake = dir.Path / "burrow";
    {
        std::ofstream f(fake);
        f << "#!/bin/sh\n"
             "case \" $* \" in\n"
             "  *\" rule \"*) kill -SEGV $$ ;;\n"
             "  *\" greedy \"*) echo 'not a result'; exit 0 ;;\n"
             "  *\" digAll \"*) echo 'burrow: levels play: broken' >&2; exit 3 ;;\n"
             "esac\n"
             "exec '" BURROW_GAME_BINARY "' \"$@\"\n";
    }
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    SetGradeBinary(fake.string());
    std::ostringstream out, err;
    int rc = RunLevelsCommand({"grade", "--level", "0", "--players", "2", "--jobs", "4"}, out, err);
    SetGradeBinary(BURROW_GAME_BINARY);
    std::string text = out.str();
    SCOPED_TRACE(text + err.str());
    EXPECT_EQ(rc, 1);
    EXPECT_NE(text.find("rule 0/0  greedy 0/0  digAll 0/0  casual 2/2"), std::string::npos);
    EXPECT_NE(text.find("planner 5/5"), std::string::npos);
    EXPECT_NE(text.find("not ok: run failed: rule seed 1: ended by signal 11"), std::string::npos);
    EXPECT_NE(text.find("not ok: run failed: greedy seed 1: answered no result"), std::string::npos);
    EXPECT_NE(text.find("not ok: run failed: digAll seed 1: exited 3 (burrow: levels play: broken)"), std::string::npos);
}

}  // namespace
