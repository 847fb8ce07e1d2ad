/*
 * Plays a row of won levels through the game's economy and records what the player earns, receives
 * and buys. SimulateCareer runs the loop and Wallet holds the state carried from level to level:
 * coins, upgrades, skins and milestones. Within a level the order matters: the win is paid,
 * milestone skins are given, a new day may pay, and then the coins are spent. The figures recorded
 * for a level are taken after its purchases.
 */
#include "tools/Career.h"

#include <algorithm>
#include <climits>

#include "engine/core/Random.h"
#include "flow/Manetki.h"

namespace burrow {

namespace {

// Keeps a reference to the setup, so the setup must outlive the wallet.
struct Wallet {
    const CareerSetup& setup;
    int64_t coins = 0;
    int power = 0, offline = 0, levelsWon = 0, lastMilestone = -1;
    std::vector<bool> owned;

    explicit Wallet(const CareerSetup& s) : setup(s), owned(s.SkinNames.size(), false) {
        if (!owned.empty()) owned[0] = true;
    }

    std::string skinName(int skin) const {
        return skin >= 0 && size_t(skin) < setup.SkinNames.size() ? setup.SkinNames[size_t(skin)] : "";
    }

    // The cheapest thing worth having that is on sale now; ties go to Power,
    // then Offline earnings, then the lower skin, so the choice never depends
    // on anything but the numbers.
    std::optional<CareerPurchase> cheapest() const {
        const EconomyNumbers& e = setup.Economy;
        std::optional<CareerPurchase> best;
        // A negative price means not on sale. The strict comparison keeps the earlier candidate on
        // a tie, so the order of the calls below is the tie rule: at 100 each, Power beats a skin.
        auto consider = [&](CareerPurchase p) {
            if (p.Price >= 0 && (!best || p.Price < best->Price)) best = p;
        };
        if (e.CanRaisePower(power, levelsWon)) consider({"power", power + 1, e.NextPowerPrice(power), "", false});
        if (offline < e.MaxOffline()) consider({"offlineEarnings", offline + 1, e.NextOfflinePrice(offline), "", false});
        for (size_t s = 0; s < owned.size(); ++s)
            if (!owned[s]) consider({"skin", int(s), e.SkinPrice(int(s)), skinName(int(s)), false});
        return best;
    }

    bool everythingOwned() const {
        return std::all_of(owned.begin(), owned.end(), [](bool o) { return o; }) && topUpgrades();
    }
    // Also true when there are no skins at all, in which case AllSkinsLevel becomes level 1.
    bool allSkins() const { return std::all_of(owned.begin(), owned.end(), [](bool o) { return o; }); }
    bool topUpgrades() const {
        return power >= setup.Economy.MaxPower() && offline >= setup.Economy.MaxOffline();
    }

    // Does not check the coins; the caller must compare the price first. Index is the new level
    // for an upgrade and the skin number otherwise.
    void buy(const CareerPurchase& p) {
        coins -= p.Price;
        if (p.Item == "power") power = p.Index;
        else if (p.Item == "offlineEarnings") offline = p.Index;
        else owned[size_t(p.Index)] = true;
    }

    // The skins of the milestones reached by the wins so far, each once.
    void milestones(std::vector<CareerPurchase>& out) {
        const EconomyNumbers& e = setup.Economy;
        int reached = e.MilestoneReached(levelsWon);
        // Several milestones may be reached at once: going from -1 to 1 handles 0 and 1. A skin
        // already owned is passed over with nothing given in its place.
        for (int m = lastMilestone + 1; m <= reached; ++m) {
            int skin = e.MilestoneSkins[size_t(m)];
            if (skin >= 0 && size_t(skin) < owned.size() && !owned[size_t(skin)]) {
                owned[size_t(skin)] = true;
                out.push_back({"skin", skin, 0, skinName(skin), true});
            }
        }
        lastMilestone = std::max(lastMilestone, reached);
    }
};

int clampInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

CareerResult SimulateCareer(const CareerSetup& setup) {
    engine::Random::Seed(setup.Seed);
    CareerResult result;
    Wallet w(setup);
    const EconomyNumbers& e = setup.Economy;
    int streakDay = 0, gap = 0;
    for (size_t i = 0; i < setup.Pars.size(); ++i) {
        CareerLevel l;
        l.Level = int(i) + 1;
        const LevelPar& par = setup.Pars[i];
        // The planner's play is the par: its survivors and cells dug.
        l.Stars = LevelStars::Count(true, par.Survivors, par.Cells, par);
        int base = Manetki::DrawReward(setup.RewardMin, setup.RewardMax);
        l.CoinsWon = LevelStars::Coins(base, 0, l.Stars);
        w.coins += l.CoinsWon;
        // Set before the milestones and the shopping, since both read it. Gifts come first so that
        // coins are not spent on a skin this level gives.
        w.levelsWon = l.Level;
        w.milestones(l.Purchases);

        // With 5 levels a day, levels 5, 10 and 15 are streak days 1, 2 and 3. Zero or less means
        // no days, and the test also guards the division.
        if (setup.LevelsPerDay > 0 && l.Level % setup.LevelsPerDay == 0) {
            ++streakDay;
            // Uses the offline level held before this level's purchases, so an upgrade bought now
            // pays from the next day on.
            l.CoinsDaily = e.DailyReward(streakDay) + e.OfflineCoins(w.offline, 24 * 3600);
            w.coins += l.CoinsDaily;
        }

        bool bought = false;
        // Asked again after each purchase because buying changes the prices and what is on sale.
        // If the cheapest item costs too much, so does the rest, and the loop can stop.
        while (auto p = w.cheapest()) {
            if (p->Price > w.coins) break;
            w.buy(*p);
            l.Purchases.push_back(*p);
            bought = true;
        }
        // Read before this level is appended, so back() is still the previous level.
        bool wasLeft = result.Levels.empty() ? true : result.Levels.back().SomethingLeft;
        if (bought && !result.FirstPurchaseLevel) result.FirstPurchaseLevel = l.Level;
        // A level counts towards a gap when it bought nothing while there was
        // still something to buy when it began.
        gap = bought || !wasLeft ? 0 : gap + 1;
        result.LongestGapLevels = std::max(result.LongestGapLevels, gap);

        l.Coins = clampInt(w.coins);
        l.Power = w.power;
        l.OfflineEarnings = w.offline;
        l.SomethingLeft = !w.everythingOwned();
        if (!result.AllSkinsLevel && w.allSkins()) result.AllSkinsLevel = l.Level;
        if (!result.TopUpgradesLevel && w.topUpgrades()) result.TopUpgradesLevel = l.Level;
        result.Levels.push_back(std::move(l));
    }
    return result;
}

}  // namespace burrow
