// The level generator: the same seed and tier give the same bytes, a tier's
// levels use only the mechanics it allows (and always the one its world
// brings in), the model's forecast is on target, and only candidates the
// grade step finds ok are written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tools/LevelGenerator.h"
#include "tools/LevelWriter.h"

using namespace burrow;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file under root, by its path below root, with its bytes.
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = readFile(e.path());
    return out;
}

struct TempDir {
    fs::path Path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "burrow-gen-XXXXXX").string();
        Path = mkdtemp(t.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
};

TEST(LevelGenerator, SameSeedAndTierGiveTheSameBytes) {
    for (int tier : {2, 6}) {
        const LevelSketch a = GenerateSketch(77, tier), b = GenerateSketch(77, tier);
        EXPECT_EQ(SketchJson(a), SketchJson(b)) << "tier " << tier;
        EXPECT_EQ(LevelTemplateJson(a, 30), LevelTemplateJson(b, 30)) << "tier " << tier;
        EXPECT_EQ(LevelBoardJson(a), LevelBoardJson(b)) << "tier " << tier;
        EXPECT_NE(SketchJson(a), SketchJson(GenerateSketch(78, tier))) << "tier " << tier;
        EXPECT_NE(SketchJson(a), SketchJson(GenerateSketch(77, tier + 1 > 10 ? 9 : tier + 1))) << "tier " << tier;
    }
    // A whole run: the same request writes the same files.
    TempDir one, two;
    auto allOk = [](const std::vector<GeneratedLevel>& batch, const std::vector<GeneratedLevel>&) {
        return std::vector<CandidateGrade>(batch.size(), CandidateGrade{true, "fixture: ok"});
    };
    std::ostringstream logOne, logTwo;
    auto a = GenerateLevels({5, 3, 3, 0, one.Path.string()}, allOk, logOne);
    auto b = GenerateLevels({5, 3, 3, 0, two.Path.string()}, allOk, logTwo);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a.Value(), 3);
    EXPECT_EQ(logOne.str(), logTwo.str());
    auto filesOne = tree(one.Path);
    EXPECT_EQ(filesOne.size(), 9u);  // a sketch, a template and a board each
    EXPECT_EQ(filesOne, tree(two.Path));
    EXPECT_TRUE(filesOne.count("sketches/gen_t3_s5_000.json"));
    EXPECT_TRUE(filesOne.count("templates/levels/gen_t3_s5_001.json"));
    EXPECT_TRUE(filesOne.count("boards/gen_t3_s5_002.json"));
}

TEST(LevelGenerator, KeepsOnlyWhatTheGraderFindsOk) {
    TempDir dir;
    // The fixture grader finds every third candidate ok, the others not.
    std::vector<std::string> graded;
    size_t keptSeen = 0;
    auto fixture = [&](const std::vector<GeneratedLevel>& batch, const std::vector<GeneratedLevel>& kept) {
        std::vector<CandidateGrade> out;
        keptSeen = std::max(keptSeen, kept.size());
        for (const GeneratedLevel& g : batch) {
            graded.push_back(g.Name);
            const bool ok = g.Index % 3 == 2;
            out.push_back({ok, ok ? "fixture: ok" : "fixture: planner loses"});
        }
        return out;
    };
    std::ostringstream log;
    auto kept = GenerateLevels({9, 4, 3, 0, dir.Path.string()}, fixture, log);
    ASSERT_TRUE(kept) << kept.Error();
    EXPECT_EQ(kept.Value(), 3);
    const std::string text = log.str();
    EXPECT_NE(text.find("gen_t4_s9_000: not kept: fixture: planner loses"), std::string::npos) << text;
    EXPECT_NE(text.find("gen_t4_s9_004: not kept: fixture: planner loses"), std::string::npos) << text;
    EXPECT_NE(text.find("gen_t4_s9_005: kept: fixture: ok"), std::string::npos) << text;
    auto files = tree(dir.Path);
    for (int i : {0, 1, 3, 4, 6, 7}) {
        char name[64];
        std::snprintf(name, sizeof name, "gen_t4_s9_%03d.json", i);
        EXPECT_FALSE(files.count(std::string("sketches/") + name)) << name;
        EXPECT_FALSE(files.count(std::string("templates/levels/") + name)) << name;
        EXPECT_FALSE(files.count(std::string("boards/") + name)) << name;
    }
    for (int i : {2, 5, 8}) {
        char name[64];
        std::snprintf(name, sizeof name, "gen_t4_s9_%03d.json", i);
        ASSERT_TRUE(files.count(std::string("sketches/") + name)) << name;
        // What is written is the candidate itself.
        EXPECT_EQ(files[std::string("sketches/") + name], SketchJson(GenerateCandidate(9, 4, i).Sketch));
    }
    EXPECT_EQ(files.size(), 9u);
    // A later batch is told what was kept before it (for the near-copy check).
    EXPECT_EQ(keptSeen, 2u);

    // When the grader finds nothing ok, the run ends after its candidates, with none kept.
    TempDir none;
    graded.clear();
    auto noneOk = [&](const std::vector<GeneratedLevel>& batch, const std::vector<GeneratedLevel>&) {
        for (auto& g : batch) graded.push_back(g.Name);
        return std::vector<CandidateGrade>(batch.size(), CandidateGrade{false, "fixture: greedy wins"});
    };
    std::ostringstream log2;
    auto zero = GenerateLevels({9, 4, 2, 5, none.Path.string()}, noneOk, log2);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero.Value(), 0);
    EXPECT_EQ(graded.size(), 5u);
    EXPECT_FALSE(fs::exists(none.Path / "sketches"));
}

TEST(LevelGenerator, TiersUseTheirMechanicsAndHitTheirMargins) {
    for (int tier = 2; tier <= 10; ++tier) {
        const GeneratorTier& rules = TierRules(tier);
        ASSERT_EQ(rules.Tier, tier);
        for (uint64_t seed : {1u, 2u}) {
            const LevelSketch s = GenerateSketch(seed, tier);
            const LevelLayout l = SketchLayout(s);
            const std::set<std::string> used(l.Mechanics.begin(), l.Mechanics.end());
            std::set<std::string> allowed;
            if (rules.Guards) allowed.insert("guard");
            if (rules.Gates) allowed.insert("gate");
            if (rules.Hunters) allowed.insert("hunter");
            if (rules.Budget) allowed.insert("digBudget");
            for (auto& m : used) EXPECT_TRUE(allowed.count(m)) << "tier " << tier << " seed " << seed << " uses " << m;
            if (!rules.Featured.empty()) {
                EXPECT_TRUE(used.count(rules.Featured)) << "tier " << tier << " seed " << seed << " lacks " << rules.Featured;
            }
            if (!rules.Boss) {
                for (auto& c : s.Crowds) EXPECT_NE(c.Kind, SketchCrowd::Boss) << "tier " << tier;
            }
            const int targets = int(s.Crowds.size()) - 1;
            EXPECT_GE(targets, rules.MinTargets) << "tier " << tier << " seed " << seed;
            EXPECT_LE(targets, rules.MaxTargets + 1) << "tier " << tier << " seed " << seed;
            // With the Power of the world's last level the naive orders still lose.
            const SketchForecast f = ForecastSketch(s, TierPower(tier));
            EXPECT_TRUE(f.PlannerWins) << "tier " << tier << " seed " << seed << "\n" << SketchJson(s);
            EXPECT_GE(f.Margin, rules.MinMargin) << "tier " << tier << " seed " << seed;
            EXPECT_LE(f.Margin, rules.MaxMargin) << "tier " << tier << " seed " << seed;
            EXPECT_FALSE(f.RuleWins && f.DigAllWins) << "tier " << tier << " seed " << seed;
            EXPECT_FALSE(f.GreedyWins) << "tier " << tier << " seed " << seed;
            // Whatever the generator draws is a sketch the reader takes back.
            auto again = ReadSketch(SketchJson(s), "generated");
            EXPECT_TRUE(again) << again.Error();
        }
    }
}

TEST(LevelGenerator, LayoutOfASketchIsTheBoardAsPlayed) {
    LevelSketch s;
    s.Crowds = {{SketchCrowd::Base, 10, 8, 5, 0, false}, {SketchCrowd::Enemy, 50, 40, 3, 5.5f, false},
                {SketchCrowd::Enemy, 20, 50, 4, 0, true}};
    s.Rock = {{1, 30, 20, 31}};
    s.Boulders = {{40, 12}};
    s.Gates = {{"Double", 0, {30, 20}, {33, 22}}};
    s.DigBudget = 200;
    const LevelLayout l = SketchLayout(s);
    ASSERT_EQ(l.Size, 64);
    struct Case {
        int x, y;
        char is;
    };
    const Case cases[] = {
        {0, 10, '#'}, {63, 10, '#'}, {10, 0, '#'}, {10, 63, '#'},  // the border ring
        {5, 30, '#'}, {20, 31, '#'}, {21, 31, '.'},                // the rock band, x then y
        {40, 12, '#'},                                             // the boulder
        {10, 8, 'o'}, {12, 8, 'o'}, {10, 11, 'o'},                 // the base's pit
        {30, 21, '.'},                                             // a gate lies on sand
    };
    for (const Case& c : cases) EXPECT_EQ(l.At(c.x, c.y), c.is) << c.x << ", " << c.y;
    ASSERT_EQ(l.Crowds.size(), 3u);
    EXPECT_EQ(l.Crowds[0].Kind, "player");
    EXPECT_EQ(l.Crowds[1].GuardRadius, 5.5f);
    EXPECT_EQ(l.Crowds[2].Flags, std::vector<std::string>{"hunter"});
    EXPECT_EQ(l.Gates.at(0).Effect, "double");
    EXPECT_EQ(l.DigBudget, 200);
    EXPECT_EQ(l.Mechanics, (std::vector<std::string>{"guard", "gate", "hunter", "digBudget"}));
}

}  // namespace
