/*
 * Checks the arguments, takes three components out of the main scene, builds a CareerSetup from
 * them, runs SimulateCareer and prints what comes back. The pointers in CareerContent lead into
 * its own scene, so it stays alive through the whole command. Pars are appended strictly in level
 * order, first from the templates of the level list and then from generated levels for the numbers
 * past its end. Bad arguments end with 2 before any content is read; content, generation or write
 * failures end with 1.
 */
#include "app/CareerCommand.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <future>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/content/ContentLoader.h"
#include "engine/core/Files.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "flow/EconomyTable.h"
#include "flow/LevelGoal.h"
#include "flow/LevelManager.h"
#include "flow/Manetki.h"
#include "flow/PlayerSkins.h"
#include "tools/Career.h"
#include "tools/EndlessLevelSource.h"
#include "tools/LevelGenerator.h"

namespace burrow {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr int kMaxLevels = 100000;
constexpr int kEndlessAtOnce = 8;  // threads making endless levels (the machine is shared)

const char* kCareerUsage =
    "usage: burrow career --levels N [--json FILE] [--seed S]\n"
    "  simulates a player who wins levels 1..N as the grader's planner does, claims the daily\n"
    "  reward every five levels and buys the cheapest useful thing whenever the coins allow\n";

template <class T>
bool number(const std::string& s, T& out) {
    // from_chars accepts no leading space or plus sign and reports a value too large for T. The
    // end check refuses trailing text, so "12" passes while "12x" and an empty string fail.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// The parts of the first scene the economy is made of: its economy table, the
// win screen's reward and the level list. They are taken out of the scene file
// and loaded on their own (nothing else of the scene wakes), through the
// loader, so the same checks refuse bad values as when the game starts.
struct CareerContent {
    // The pointers below refer to components in this scene and are good only while it lives.
    engine::Scene scene;
    EconomyTable* Economy = nullptr;
    Manetki* Reward = nullptr;
    LevelManager* Levels = nullptr;
};

// Walks the object tree, each object's own components before its children. The pointers collected
// lead into the parsed document, which must outlive them unchanged. components and ids grow in
// step: entry i of one belongs to entry i of the other.
void collect(const json& objects, std::vector<const json*>& components, std::vector<std::string>& ids) {
    if (!objects.is_array()) return;
    for (const json& o : objects) {
        if (!o.is_object()) continue;
        if (o.contains("components") && o["components"].is_array())
            for (const json& c : o["components"])
                if (c.is_object() && c.contains("type") && c["type"].is_string()) {
                    const std::string type = c["type"];
                    if (type == "EconomyTable" || type == "Manetki" || type == "LevelManager") {
                        components.push_back(&c);
                        // An object without a string id lends the component's type instead, so
                        // every rebuilt object has an id.
                        ids.push_back(o.contains("id") && o["id"].is_string() ? o["id"].get<std::string>() : type);
                    }
                }
        if (o.contains("children")) collect(o["children"], components, ids);
    }
}

template <class T>
T* firstOf(engine::Scene& scene) {
    // Null when the scene holds no such component; loadContent turns that into an error that names
    // the type.
    auto all = scene.FindObjectsOfType<T>();
    return all.empty() ? nullptr : all.front();
}

bool loadContent(CareerContent& content, std::string& error) {
    const std::string root = engine::ContentLoader::DefaultContentRoot();
    const std::string path = root + "/scenes/main.json";
    auto text = engine::ReadRegularFile(path, 64 << 20);
    if (!text) {
        error = text.Error();
        return false;
    }
    // With exceptions switched off, a syntax error comes back as a discarded value, which the next
    // check turns into a message.
    json doc = json::parse(text.Value(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = path + ": not a JSON scene file";
        return false;
    }
    std::vector<const json*> found;
    std::vector<std::string> ids;
    if (doc.contains("objects")) collect(doc["objects"], found, ids);
    json objects = json::array();
    for (size_t i = 0; i < found.size(); ++i) {
        // A copy, because found points into doc and the edits below must not reach it.
        json c = *found[i];
        if (c["type"] == "LevelManager") c["AutoInit"] = false;  // the list only: no level is made
        // The component is rebuilt from nothing rather than trimmed, so a field added to it later
        // stays out unless it is listed here. A bound that the scene lacks is left out too, not
        // filled in.
        if (c["type"] == "Manetki") {
            json reward = {{"type", "Manetki"}};  // its widgets stay behind
            for (const char* f : {"EarnedSizeMin", "EarnedSizeMax"})
                if (c.contains(f)) reward[f] = c[f];
            c = reward;
        }
        // Each component gets a top-level object of its own, even where several shared one in the
        // scene or sat deep in the tree.
        objects.push_back({{"id", ids[i]}, {"components", json::array({c})}});
    }
    engine::ContentLoader loader(content.scene, root);
    auto r = loader.LoadSceneText(json{{"objects", objects}}.dump(), path);
    if (!r) {
        error = r.Error();
        return false;
    }
    content.Economy = firstOf<EconomyTable>(content.scene);
    content.Reward = firstOf<Manetki>(content.scene);
    content.Levels = firstOf<LevelManager>(content.scene);
    // Tested in a fixed order, so the message names the first missing type even when more are
    // absent.
    const char* missing = !content.Economy ? "EconomyTable" : !content.Reward ? "Manetki" : !content.Levels ? "LevelManager" : nullptr;
    if (missing) {
        error = path + ": the scene has no " + std::string(missing) + " component";
        return false;
    }
    return true;
}

// Keys in a fixed order for each kind of item.
ordered_json purchaseJson(const CareerPurchase& p) {
    // Index means different things: the level bought for power and offline earnings, but the
    // skin's number for a skin. Hence the two different keys.
    if (p.Item != "skin") return {{"item", p.Item}, {"level", p.Index}, {"price", p.Price}};
    ordered_json j = {{"item", p.Item}, {"skin", p.Index}, {"name", p.Name}, {"price", p.Price}};
    if (p.Gift) j["gift"] = true;
    return j;
}

// A goal that was not reached becomes null, which a reader cannot mistake for a level number.
ordered_json optionalLevel(const std::optional<int>& l) { return l ? ordered_json(*l) : ordered_json(nullptr); }

ordered_json careerJson(const CareerResult& r) {
    ordered_json levels = ordered_json::array();
    for (const CareerLevel& l : r.Levels) {
        ordered_json purchases = ordered_json::array();
        for (const CareerPurchase& p : l.Purchases) purchases.push_back(purchaseJson(p));
        // The JSON library reads a list of pairs that each begin with a string as an object, so
        // this adds one object per level, not an array of pairs.
        levels.push_back({{"level", l.Level},
                          {"coins", l.Coins},
                          {"stars", l.Stars},
                          {"coinsWon", l.CoinsWon},
                          {"coinsDaily", l.CoinsDaily},
                          {"purchases", purchases},
                          {"power", l.Power},
                          {"offlineEarnings", l.OfflineEarnings}});
    }
    return {{"levels", levels},
            {"firstPurchaseLevel", optionalLevel(r.FirstPurchaseLevel)},
            {"longestGapLevels", r.LongestGapLevels},
            {"allSkinsLevel", optionalLevel(r.AllSkinsLevel)},
            {"topUpgradesLevel", optionalLevel(r.TopUpgradesLevel)}};
}

std::string purchaseText(const CareerPurchase& p) {
    if (p.Item == "skin") return (p.Gift ? "gift " : "") + p.Name;
    // Anything that is neither a skin nor "power" is printed as Offline, so a new kind of item
    // needs its own case here.
    return (p.Item == "power" ? "Power " : "Offline ") + std::to_string(p.Index);
}

std::string optionalText(const std::optional<int>& l) { return l ? std::to_string(*l) : "never"; }

}  // namespace

int RunCareerCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Zero stands for "not given": the option refuses values below 1, so the check after the loop
    // can tell the two apart.
    int levels = 0;
    uint64_t seed = 1;
    std::string jsonPath;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Acts as soon as it is reached: a help flag ahead of a faulty option still returns 0, and
        // one behind it does not get its turn.
        if (a == "--help" || a == "-h") {
            out << kCareerUsage;
            return 0;
        }
        // All options that pass this test take a value, which is why the code below can fetch the
        // next word without asking which option it has. A repeated option replaces the earlier
        // value.
        if (a != "--levels" && a != "--json" && a != "--seed") {
            err << "burrow career: unknown option '" << a << "'\n" << kCareerUsage;
            return 2;
        }
        if (i + 1 >= args.size()) {
            err << "burrow career: " << a << " needs a value\n";
            return 2;
        }
        const std::string& v = args[++i];
        if (a == "--levels" && (!number(v, levels) || levels < 1 || levels > kMaxLevels)) {
            err << "burrow career: --levels wants a number of levels 1.." << kMaxLevels << ", not '" << v << "'\n";
            return 2;
        }
        if (a == "--seed" && !number(v, seed)) {
            err << "burrow career: --seed wants a non-negative integer, not '" << v << "'\n";
            return 2;
        }
        if (a == "--json") {
            if (v.empty()) {
                err << "burrow career: --json needs a file name\n";
                return 2;
            }
            jsonPath = v;
        }
    }
    if (levels == 0) {
        err << "burrow career: --levels N is needed\n" << kCareerUsage;
        return 2;
    }
    if (!jsonPath.empty()) {
        // Tried before the simulation, so that a bad file name is reported at once and not after a
        // long run.
        if (engine::Status st = engine::OutputFile::CheckWritable(jsonPath); !st) {
            err << "burrow career: " << st.Error() << "\n";
            return 2;
        }
    }

    CareerContent content;
    std::string error;
    if (!loadContent(content, error)) {
        err << "burrow career: " << error << "\n";
        return 1;
    }
    CareerSetup setup;
    setup.Economy = *content.Economy;
    setup.RewardMin = content.Reward->EarnedSizeMin;
    setup.RewardMax = content.Reward->EarnedSizeMax;
    for (const PlayerSkin& s : PlayerSkins::All()) setup.SkinNames.emplace_back(s.Name);
    setup.Seed = seed;
    const int listed = int(content.Levels->Levels.size());
    if (listed == 0) {
        err << "burrow career: the level list of the main scene is empty: there is no level to play\n";
        return 1;
    }
    // Reads no more templates than needed: with 10 listed levels, --levels 3 reads three, and
    // --levels 25 reads ten and leaves 15 to the workers below.
    for (int level = 0; level < std::min(levels, listed); ++level) {
        engine::GameObject* t = content.Levels->Levels[size_t(level)].Get();
        if (!t) {
            err << "burrow career: the template of level " << level + 1 << " cannot be read\n";
            return 1;
        }
        LevelGoal* goal = t->GetComponentInChildren<LevelGoal>();
        // A template without a goal still adds a default entry. Skipping it would shift the pars
        // of all later levels by one.
        setup.Pars.push_back(goal ? LevelPar{goal->ParSurvivors, goal->ParCells} : LevelPar{});
    }
    // Past the list the game plays the endless source's levels, whose par is
    // their generator's check. Each is made from its number alone, so a few
    // workers make them side by side, each taking the next level not taken.
    if (levels > listed) {
        // One slot for each level past the list: with 10 listed and --levels 25 there are 15, and
        // zero-based level 10 goes to slot 0. The vector has its full size before the workers
        // start and does not grow, so they can write to different slots without a lock.
        std::vector<LevelPar> endless(size_t(levels - listed));
        std::atomic<int> next{listed};
        std::vector<std::future<void>> workers;
        for (int w = 0; w < std::min(kEndlessAtOnce, levels - listed); ++w)
            workers.push_back(std::async(std::launch::async, [&] {
                // next++ gives out each number once, so no two workers share a slot. Each worker
                // ends by drawing a number past the last level, so the bound is tested after every
                // draw and before the slot is used.
                for (int level = next++; level < levels; level = next++) {
                    EndlessContent c = MakeEndlessContent(level, GenerateSketch);
                    endless[size_t(level - listed)] = {c.Check.ParSurvivors, c.Check.ParCells};
                }
            }));
        std::string failed;
        for (auto& w : workers) {
            try {
                // get waits for the worker and throws again whatever it threw. Catching inside the
                // loop means that every worker is waited for before the function can return, as
                // they hold references to its local variables. When several fail, the last message
                // is the one shown.
                w.get();
            } catch (const std::exception& e) {
                failed = e.what();
            }
        }
        if (!failed.empty()) {
            err << "burrow career: an endless level could not be made: " << failed << "\n";
            return 1;
        }
        // Goes behind the listed pars, so that entry i stays the par of zero-based level i.
        setup.Pars.insert(setup.Pars.end(), endless.begin(), endless.end());
    }
    CareerResult result = SimulateCareer(setup);

    out << "level  stars  won  daily  coins  power  offline  purchases\n";
    for (const CareerLevel& l : result.Levels) {
        std::string bought;
        for (const CareerPurchase& p : l.Purchases) bought += (bought.empty() ? "" : ", ") + purchaseText(p);
        out << std::setw(5) << l.Level << std::setw(7) << l.Stars << std::setw(5) << l.CoinsWon << std::setw(7)
            << l.CoinsDaily << std::setw(7) << l.Coins << std::setw(7) << l.Power << std::setw(9) << l.OfflineEarnings
            << "  " << bought << "\n";
    }
    out << "first purchase at level " << optionalText(result.FirstPurchaseLevel) << ", longest gap "
        << result.LongestGapLevels << " levels, all skins at level " << optionalText(result.AllSkinsLevel)
        << ", top upgrades at level " << optionalText(result.TopUpgradesLevel) << "\n";

    if (!jsonPath.empty()) {
        // The earlier check does not guarantee that this write succeeds, so it can still end with
        // 1, after the table has been printed.
        if (engine::Status st = engine::OutputFile::WriteWhole(jsonPath, careerJson(result).dump(2) + "\n"); !st) {
            err << "burrow career: " << st.Error() << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace burrow
