// `burrow career` over the game's content: the same command writes the same
// bytes, bad flags and a bad economy table are refused by name, and past the
// level list the endless levels carry on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/CareerCommand.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Files.h"
#include "tests/engine/platform/TempDir.h"

using namespace burrow;

namespace {

struct CareerRun {
    int code = 0;
    std::string out, err;
};

CareerRun career(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    CareerRun r;
    r.code = RunCareerCommand(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CareerCommand, TheSameCareerWritesTheSameBytes) {
    TempDir dir;
    const auto a = dir.Path / "a.json", b = dir.Path / "b.json";
    CareerRun first = career({"--levels", "4", "--json", a.string(), "--seed", "5"});
    CareerRun second = career({"--seed", "5", "--levels", "4", "--json", b.string()});
    ASSERT_EQ(first.code, 0) << first.err;
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(first.out, second.out);
    EXPECT_EQ(readAll(a), readAll(b));

    auto doc = nlohmann::json::parse(readAll(a));
    ASSERT_EQ(doc["levels"].size(), 4u);
    for (const char* key : {"level", "coins", "stars", "purchases", "power", "offlineEarnings"})
        EXPECT_TRUE(doc["levels"][0].contains(key)) << key;
    for (const char* key : {"firstPurchaseLevel", "longestGapLevels", "allSkinsLevel", "topUpgradesLevel"})
        EXPECT_TRUE(doc.contains(key)) << key;
    EXPECT_EQ(doc["levels"][3]["level"], 4);
}

// The economy's design over a hundred levels, as the shipped content plays:
// something to buy within three levels, never more than five levels in a row
// with nothing new, and every skin and both upgrades at the top between
// levels 80 and 120. A change of prices, rewards or levels that breaks it
// shows here.
TEST(CareerCommand, TheShippedEconomyKeepsItsShapeOverAHundredLevels) {
    TempDir dir;
    const auto path = dir.Path / "career.json";
    CareerRun r = career({"--levels", "100", "--json", path.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    auto doc = nlohmann::json::parse(readAll(path));
    ASSERT_TRUE(doc["firstPurchaseLevel"].is_number());
    EXPECT_LE(doc["firstPurchaseLevel"].get<int>(), 3);
    EXPECT_LE(doc["longestGapLevels"].get<int>(), 5);
    for (const char* figure : {"allSkinsLevel", "topUpgradesLevel"}) {
        ASSERT_TRUE(doc[figure].is_number()) << figure << " never reached";
        EXPECT_GE(doc[figure].get<int>(), 80) << figure;
        EXPECT_LE(doc[figure].get<int>(), 120) << figure;
    }
}

TEST(CareerCommand, BadFlagsAreRefusedByName) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{}, "--levels N is needed"},
        {{"--levels"}, "--levels needs a value"},
        {{"--levels", "0"}, "--levels wants a number of levels"},
        {{"--levels", "ten"}, "not 'ten'"},
        {{"--levels", "3", "--seed", "-1"}, "--seed wants a non-negative integer"},
        {{"--levels", "3", "--json", ""}, "--json needs a file name"},
        {{"--levels", "3", "--fast"}, "unknown option '--fast'"},
        {{"--levels", "3", "--json", "/nonexistent-folder/x.json"}, "/nonexistent-folder/x.json"},
    };
    for (const Case& c : cases) {
        CareerRun r = career(c.args);
        EXPECT_EQ(r.code, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// A content folder whose first scene holds only what the career reads.
struct Content {
    TempDir dir;
    std::string old;
    explicit Content(const std::string& economyFields) {
        if (const char* c = std::getenv("BURROW_CONTENT")) old = c;
        std::filesystem::create_directories(dir.Path / "scenes");
        std::ofstream(dir.Path / "scenes" / "main.json")
            << R"({"objects":[{"id":"economy","components":[{"type":"EconomyTable")" << economyFields
            << R"(}]},{"id":"reward","components":[{"type":"Manetki","EarnedSizeMin":10,"EarnedSizeMax":20}]},)"
            << R"({"id":"levels","components":[{"type":"LevelManager","AutoInit":true,"Levels":[]}]}]})";
        ::setenv("BURROW_CONTENT", dir.Path.c_str(), 1);
    }
    ~Content() {
        if (old.empty()) ::unsetenv("BURROW_CONTENT");
        else ::setenv("BURROW_CONTENT", old.c_str(), 1);
    }
};

TEST(CareerCommand, ABadEconomyTableIsRefusedNamingFileAndField) {
    Content content(R"(,"DailyRewards":[1,2,3])");
    CareerRun r = career({"--levels", "3"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("main.json"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("field 'DailyRewards'"), std::string::npos) << r.err;
}

TEST(CareerCommand, AnEmptyLevelListIsRefused) {
    Content content("");
    CareerRun r = career({"--levels", "3"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("the level list of the main scene is empty"), std::string::npos) << r.err;
}

TEST(CareerCommand, PastTheLevelListTheEndlessLevelsGiveThePar) {
    TempDir dir;
    // The shipped list's length: the level templates the main scene names.
    auto text = engine::ReadRegularFile(engine::ContentLoader::DefaultContentRoot() + "/scenes/main.json", 64 << 20);
    ASSERT_TRUE(text);
    size_t listed = 0;
    for (size_t at = 0; (at = text.Value().find("\"@levels/", at)) != std::string::npos; ++at) ++listed;
    ASSERT_GT(listed, 0u);

    const auto path = dir.Path / "past.json";
    const int levels = int(listed) + 2;
    CareerRun r = career({"--levels", std::to_string(levels), "--json", path.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    auto doc = nlohmann::json::parse(readAll(path));
    ASSERT_EQ(doc["levels"].size(), size_t(levels));
    // The generator's check gives each endless level a par its planner earns
    // every star against.
    for (size_t i = listed; i < size_t(levels); ++i) EXPECT_EQ(doc["levels"][i]["stars"], 3) << "level " << i + 1;
}

}  // namespace
