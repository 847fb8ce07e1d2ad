// Stars of a won level against its par, the coins they pay, and what a replay pays.
#include "engine/core/Random.h"
#include "flow/LevelGoal.h"
#include "flow/LevelStars.h"
#include "flow/Manetki.h"
#include "flow/WinStars.h"
#include "engine/ui/RectTransform.h"
#include "prefs/xPrefs.h"
#include "tests/flow/FlowFixture.h"

using namespace engine;

namespace {

// Each row isolates one rule. The first star is the win itself, the second needs at least half the
// par survivors, rounded up, and the third needs the second plus at most 1.25 times the par cells,
// rounded down. A par of 3 cells gives 3.75, so 3 cells pass and 4 do not.
TEST(LevelStars, OutcomesAgainstThePar) {
    struct Case {
        const char* name;
        bool won;
        int survivors, cells;
        // Survivors first, then cells. A par of -1 means none is set: without a survivors par the
        // second star comes with the win, but without a cells par the third cannot be earned.
        LevelPar par;
        int stars;
    };
    const Case cases[] = {
        {"a loss", false, 9, 10, {4, 100}, 0},
        {"a win with few survivors", true, 1, 10, {4, 100}, 1},
        {"exactly half the par survivors", true, 2, 500, {4, 100}, 2},
        {"half of an odd par rounds up", true, 3, 500, {5, 100}, 2},
        {"just below half of an odd par", true, 2, 10, {5, 100}, 1},
        {"one short of half the par", true, 2, 10, {6, 100}, 1},
        {"digging exactly 1.25 times the par", true, 4, 125, {4, 100}, 3},
        {"one cell more than allowed", true, 4, 126, {4, 100}, 2},
        {"few cells but few survivors: no third star", true, 1, 0, {4, 100}, 1},
        {"more survivors than the par", true, 9, 50, {4, 100}, 3},
        {"1.25 times an odd par rounds down", true, 4, 3, {4, 3}, 3},
        {"1.25 times an odd par rounds down, one over", true, 4, 4, {4, 3}, 2},
        {"no par at all: win and survivors only", true, 1, 0, {-1, -1}, 2},
        {"a par of no survivors (the grader never won)", true, 1, 10, {0, 100}, 3},
        {"no cells par", true, 4, 0, {4, -1}, 2},
        {"figures not known (a win by command)", true, -1, -1, {4, 100}, 1},
        {"cells not known", true, 4, -1, {4, 100}, 2},
    };
    for (auto& c : cases) EXPECT_EQ(LevelStars::Count(c.won, c.survivors, c.cells, c.par), c.stars) << c.name;
}

// The first star pays the base and each later one half of it, rounded down separately: from 0 to 3
// stars a base of 21 pays 21 + 10 + 10 = 41. Counts outside 0 to 3 are clamped, so -4 to 9 pays
// like 0 to 3.
TEST(LevelStars, CoinsPayOnlyTheStarsGained) {
    struct Case {
        int base, before, after, coins;
    };
    const Case cases[] = {
        {20, 0, 1, 20}, {20, 0, 2, 30}, {20, 0, 3, 40}, {20, 1, 3, 20}, {20, 2, 3, 10},
        {20, 3, 3, 0},  {20, 3, 1, 0},  {21, 0, 3, 41}, {20, 0, 0, 0},  {20, -4, 9, 40},
    };
    for (auto c : cases)
        EXPECT_EQ(LevelStars::Coins(c.base, c.before, c.after), c.coins)
            << c.base << " from " << c.before << " to " << c.after;
}

TEST(LevelStars, MissedStarsSayWhy) {
    StarAward a;
    // Half of 5 survivors rounds up to the 3 in the text, and 1.25 times 100 cells gives 125, the
    // same limits that Count applies.
    a.Par = {5, 100};
    a.Stars = 1;
    EXPECT_EQ(LevelStars::MissedReason(a, 2), "Keep 3 alive");
    EXPECT_EQ(LevelStars::MissedReason(a, 3), "Keep 3 alive") << "the third star needs the second";
    // A star already held has no reason, so asking about the second now gives an empty string.
    a.Stars = 2;
    EXPECT_EQ(LevelStars::MissedReason(a, 2), "");
    EXPECT_EQ(LevelStars::MissedReason(a, 3), "Dig at most 125 cells");
    a.Par.Cells = -1;
    EXPECT_EQ(LevelStars::MissedReason(a, 3), "No dig target here");
    a.Stars = 3;
    EXPECT_EQ(LevelStars::MissedReason(a, 3), "");
}

class StarsPlay : public flowtest::FlowFixture {
protected:
    // The level with its goal (par 4 survivors and 100 cells), held asleep
    // while the caller adds the win screen's pieces.
    Level levelWithGoal() {
        auto l = MakeLevel();
        auto* goal = Make("Finish")->AddComponent<LevelGoal>();
        goal->ParSurvivors = 4;
        goal->ParCells = 100;
        // Stays held on return, so components added afterwards can be given their fields before
        // they wake. The caller must release it before play starts.
        scene->HoldAwake(true);
        return l;
    }

    // Plays one win of the stored level with these figures and lets the win
    // screen's reward (a fixed 20 coins) pay; returns what it paid.
    int win(int survivors, int cells) {
        // Only the scene starts afresh. Stars and coins in GamePrefs carry over from one win to
        // the next, which the replay test relies on.
        scene->Clear();
        auto l = levelWithGoal();
        auto* reward = Make("Reward", l.WinUI);
        auto* coins = reward->AddComponent<Manetki>();
        // Equal bounds leave the random reward a single possible value, so the expected coins can
        // be exact.
        coins->EarnedSizeMin = coins->EarnedSizeMax = 20;
        coins->AnimSpeed = 100;
        scene->HoldAwake(false);
        l.Screens->PlayGame();
        Frame();
        // Read just before the win, so the difference is what this win alone paid.
        int before = GamePrefs::GetCoins();
        l.Game->Win(survivors, cells);
        Frames(10);
        EXPECT_EQ(LevelStars::Last.CoinsWon, GamePrefs::GetCoins() - before);
        return GamePrefs::GetCoins() - before;
    }
};

TEST_F(StarsPlay, AReplayPaysOnlyTheStarsItImproves) {
    GamePrefs::SetCurrentLevel(4);
    EXPECT_EQ(win(1, 500), 20) << "one star: the win";
    EXPECT_EQ(GamePrefs::GetStars(4), 1);
    EXPECT_EQ(GamePrefs::GetCurrentLevel(), 5);
    EXPECT_EQ(GamePrefs::GetFurthestLevel(), 5);

    // The win moved the current level on to 5, so it must be set back for the next result to count
    // for level 4.
    GamePrefs::SetCurrentLevel(4);  // played again
    EXPECT_EQ(win(4, 100), 20) << "two more stars, half the reward each";
    EXPECT_EQ(GamePrefs::GetStars(4), 3);
    EXPECT_EQ(LevelStars::Last.Stars, 3);
    EXPECT_EQ(LevelStars::Last.Before, 1);

    GamePrefs::SetCurrentLevel(4);
    EXPECT_EQ(win(2, 100), 0) << "fewer stars than held pay nothing";
    EXPECT_EQ(GamePrefs::GetStars(4), 3) << "the best is kept";
    EXPECT_EQ(GamePrefs::GetBestScore(), 3);
    EXPECT_EQ(GamePrefs::GetFurthestLevel(), 5) << "a replay does not move the furthest level";

    GamePrefs::SetCurrentLevel(6);
    // Two survivors are half the par but 300 cells exceed 125, so this is two stars on a level
    // with none yet: 20 + 10 coins. The total becomes 3 + 2 = 5.
    EXPECT_EQ(win(2, 300), 30);
    EXPECT_EQ(GamePrefs::GetBestScore(), 5) << "the total of every level's best";
}

TEST_F(StarsPlay, TheStarsLeaveTheGamesDrawsAsTheyWere) {
    // The same seed gives the same reward with or without the stars' writes.
    Random::Seed(11);
    int plain = Random::Range(0, 1000000);
    Random::Seed(11);
    {
        // The guard must go out of scope before the next draw, hence the inner block. That draw
        // then has to match the first one after the same seed.
        Random::Untouched keep;
        for (int i = 0; i < 5; ++i) xPrefs::SetInt("x", i);
    }
    EXPECT_EQ(Random::Range(0, 1000000), plain);
}

TEST_F(StarsPlay, TheWinScreenLandsTheStarsOneByOneThenSaysWhatIsMissing) {
    auto l = levelWithGoal();
    auto* row = Make("Stars", l.WinUI);
    auto* view = row->AddComponent<WinStars>();
    std::vector<ui::Image*> slots;
    for (int i = 0; i < 3; ++i) {
        auto* o = Make("Star", row);
        o->AddComponent<ui::RectTransform>()->Size = {80, 80};
        slots.push_back(o->AddComponent<ui::Image>());
        view->Stars.push_back(slots.back());
    }
    auto* reason = Make("Reason", row)->AddComponent<ui::Text>();
    view->Reason = reason;
    // With these times the first star falls from 0.5 s to 0.75 s and the second from 1.0 s to 1.25
    // s. The frame counts below stop inside those windows.
    view->Delay = 0.5f;
    view->Interval = 0.5f;
    view->LandTime = 0.25f;
    scene->HoldAwake(false);
    l.Screens->PlayGame();
    Frame();
    l.Game->Win(4, 300);  // two stars: the cells are over 125
    // One character per slot, in order. An unexpected sprite becomes a question mark, so it can't
    // pass for an empty star.
    auto sprites = [&] {
        std::string s;
        for (auto* i : slots) s += i->Sprite == "ui/star" ? '*' : i->Sprite == "ui/star_empty" ? '.' : '?';
        return s;
    };
    Frames(3);  // the win screen shows
    EXPECT_EQ(sprites(), "...");
    Frames(33);  // 0.6 s
    EXPECT_EQ(sprites(), "*..");
    EXPECT_GT(slots[0]->gameObject()->GetComponent<ui::RectTransform>()->Size.x, 80) << "falling in large";
    // About 1.1 s in: the second star has its full sprite but is still landing, so the reason must
    // still be blank.
    Frames(30);
    EXPECT_EQ(sprites(), "**.");
    EXPECT_EQ(reason->Value, "") << "said once the stars have landed";
    Frames(60);
    EXPECT_EQ(sprites(), "**.");
    EXPECT_FLOAT_EQ(slots[1]->gameObject()->GetComponent<ui::RectTransform>()->Size.x, 80) << "settled on its slot";
    EXPECT_EQ(reason->Value, "Dig at most 125 cells for 3 stars");
}

// An empty reason stays empty rather than becoming a bare "for 3 stars". The landing scale shrinks
// to 1 and holds there when progress runs past the end.
TEST(WinStarsLine, ReasonsAndLanding) {
    EXPECT_EQ(WinStars::ReasonLine(1, "Keep 3 alive"), "Keep 3 alive for 2 stars");
    EXPECT_EQ(WinStars::ReasonLine(3, ""), "");
    EXPECT_FLOAT_EQ(WinStars::LandScale(1), 1);
    EXPECT_FLOAT_EQ(WinStars::LandScale(5), 1);
    EXPECT_GT(WinStars::LandScale(0), WinStars::LandScale(0.5f));
}

}  // namespace
