/*
 * Runs the prefs command line: lists, reads, sets or clears the player's saved values outside the
 * game. The arguments are fully checked before the data file is opened, so a mistyped command
 * touches nothing. The file is then opened with the rights the action needs, a store over it
 * becomes the current one, and values go through xPrefs as they do in the game. The exit code is 0
 * for success, 2 for wrong arguments, and 1 for a reset without --yes or a failure with the file.
 */
#include "prefs/PrefsCommand.h"

#include <charconv>
#include <iomanip>
#include <optional>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/platform/DataDir.h"
#include "engine/platform/PlayerDataFile.h"
#include "engine/platform/ScopedCurrent.h"
#include "engine/platform/SqlitePrefStore.h"
#include "prefs/GamePrefs.h"
#include "prefs/xPrefs.h"

using engine::PlayerDataFile;
using engine::PlayerDataState;

namespace {

constexpr const char* Usage = "usage: burrow prefs [--data-dir DIR] list | get KEY | set KEY VALUE | reset --yes";

// Owns its key text, unlike GamePrefs::Item, whose view points at a constant: skin and star keys
// come from the arguments or the store.
struct Item {
    std::string Key;
    GamePrefs::ItemType Type;
    int Default;
};

// "BayedSkin" and a skin index written as the game writes it: BayedSkin3,
// never BayedSkin03 or BayedSkin+3, which the game would never read.
bool isSkinKey(std::string_view key) { return GamePrefs::KeyIndex(key, GamePrefs::SkinKeyPrefix()) >= 0; }

// Fixed keys are tried first, then the two per-index forms, which need not be stored yet:
// BayedSkin3 gives a Bool item with default false, Stars3 an Int item with default 0.
std::optional<Item> findItem(std::string_view key) {
    for (auto& i : GamePrefs::Items())
        if (i.Key == key) return Item{std::string(i.Key), i.Type, i.Default};
    if (isSkinKey(key)) return Item{std::string(key), GamePrefs::ItemType::Bool, 0};
    if (GamePrefs::StarsKeyLevel(key) >= 0) return Item{std::string(key), GamePrefs::ItemType::Int, 0};
    return std::nullopt;
}

std::string knownKeys() {
    std::string s;
    for (auto& i : GamePrefs::Items()) s += std::string(i.Key) + ", ";
    return s + std::string(GamePrefs::SkinKeyPrefix()) + "<N>, " + std::string(GamePrefs::StarsKeyPrefix()) + "<N>";
}

// The value as the game reads it.
std::string readValue(const Item& item) {
    // The item's default is passed on, so a key that was never set prints what the game would use.
    if (item.Type == GamePrefs::ItemType::Bool) return xPrefs::GetBool(item.Key, item.Default != 0) ? "true" : "false";
    if (item.Type == GamePrefs::ItemType::Int64) return xPrefs::GetString(item.Key, std::to_string(item.Default));
    return std::to_string(xPrefs::GetInt(item.Key, item.Default));
}

// Tells whether the stored value has the expected type and passes the xPrefs check. It looks at
// the raw store entry, because readValue alone cannot tell an unset key from one that holds its
// default.
std::string checkState(const Item& item) {
    auto& store = engine::PrefStore::Current();
    auto stored = store.Find(item.Key);
    if (!stored) return "unset";
    if (item.Type == GamePrefs::ItemType::Int64) {
        // The type is tested before std::get, which throws when the variant holds another type.
        if (!std::holds_alternative<std::string>(*stored))
            return "FAILED (stored as " + std::string(engine::ToString(engine::TypeOf(*stored))) + ")";
        const std::string& text = std::get<std::string>(*stored);
        return xPrefs::CheckEncryption(item.Key, "string", text) ? "ok" : "FAILED (stored " + text + ")";
    }
    // Bool items are checked here too, as ints.
    if (!std::holds_alternative<int>(*stored))
        return "FAILED (stored as " + std::string(engine::ToString(engine::TypeOf(*stored))) + ")";
    int v = std::get<int>(*stored);
    if (xPrefs::CheckEncryption(item.Key, "int", xPrefs::IntValueText(v))) return "ok";
    return "FAILED (stored " + std::to_string(v) + ")";
}

// The whole text must be one number that fits T: "12x" stops early, "+5" and " 5" do not parse,
// and 3000000000 fails as an int but passes as an int64_t.
template <typename T = int>
std::optional<T> parseInt(std::string_view text) {
    T v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

// Matches exact lower-case words, so "True" is refused. An empty result means neither list
// matched, which the caller must keep apart from false.
std::optional<bool> parseBool(std::string_view text) {
    for (auto t : {"true", "1", "on", "yes"})
        if (text == t) return true;
    for (auto f : {"false", "0", "off", "no"})
        if (text == f) return false;
    return std::nullopt;
}

}  // namespace

int RunPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::filesystem::path dir;
    bool yes = false;
    std::vector<std::string> words;
    // Flags may stand before, between or after the words. If --data-dir is given twice, the last
    // one counts.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--data-dir") {
            if (i + 1 >= args.size()) {
                err << "burrow prefs: --data-dir needs a folder\n" << Usage << "\n";
                return 2;
            }
            // Steps over the folder name so that the loop does not take it for a word.
            dir = args[++i];
        } else if (a == "--yes") {
            yes = true;
        } else if (a == "--help" || a == "-h") {
            out << Usage << "\n";
            // Returns at once: whatever follows --help is not checked.
            return 0;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            // Only a double dash marks an unknown flag. A value such as -5 goes on as a word and
            // gets the more exact message of the range checks below.
            err << "burrow prefs: unknown flag '" << a << "'\n" << Usage << "\n";
            return 2;
        } else {
            words.push_back(a);
        }
    }
    if (words.empty()) {
        err << "burrow prefs: missing command\n" << Usage << "\n";
        return 2;
    }
    const std::string& action = words[0];
    // The count includes the action itself, so set needs three words: set, the key and the value.
    // 0 marks an unknown action.
    size_t wanted = action == "list" || action == "reset" ? 1 : action == "get" ? 2 : action == "set" ? 3 : 0;
    if (wanted == 0) {
        err << "burrow prefs: unknown command '" << action << "'\n" << Usage << "\n";
        return 2;
    }
    if (words.size() != wanted) {
        err << "burrow prefs " << action << ": wrong number of arguments\n" << Usage << "\n";
        return 2;
    }
    std::optional<Item> item;
    // Wide enough for all three types: a Bool becomes 0 or 1, and an Int has already been parsed
    // within 32 bits, so the cast back to int further down loses nothing.
    std::optional<int64_t> newValue;
    if (action == "get" || action == "set") {
        item = findItem(words[1]);
        if (!item) {
            err << "burrow prefs " << action << ": unknown preference '" << words[1] << "' (known: " << knownKeys()
                << ")\n";
            return 2;
        }
    }
    if (action == "set") {
        if (item->Type == GamePrefs::ItemType::Bool) {
            auto b = parseBool(words[2]);
            // Text that is not a bool leaves newValue empty, and the shared test below reports it.
            if (b) newValue = *b ? 1 : 0;
        } else if (item->Type == GamePrefs::ItemType::Int64) {
            newValue = parseInt<int64_t>(words[2]);
        } else {
            newValue = parseInt(words[2]);
        }
        if (!newValue) {
            err << "burrow prefs set: '" << words[2] << "' is not "
                << (item->Type == GamePrefs::ItemType::Bool    ? "true or false"
                    : item->Type == GamePrefs::ItemType::Int64 ? "a whole number in the 64-bit range"
                                                               : "a whole number in the 32-bit range")
                << " (for " << item->Key << ")\n";
            return 2;
        }
        // The game never stores a negative level; --level refuses one too.
        if (item->Key == GamePrefs::CurrentLevelKey() && *newValue < 0) {
            err << "burrow prefs set: the level index must be 0 or more, not '" << words[2] << "' (for " << item->Key
                << ")\n";
            return 2;
        }
        // A level's best stars: 0 to 3, as the game would store them.
        if (GamePrefs::StarsKeyLevel(item->Key) >= 0 && (*newValue < 0 || *newValue > 3)) {
            err << "burrow prefs set: a level's stars are 0 to 3, not '" << words[2] << "' (for " << item->Key
                << ")\n";
            return 2;
        }
        // Every number the game keeps counts something (coins, upgrades, a
        // skin or level index): none is ever negative.
        if (item->Type != GamePrefs::ItemType::Bool && *newValue < 0) {
            err << "burrow prefs set: " << item->Key << " counts up from 0, so '" << words[2] << "' is refused (for "
                << item->Key << ")\n";
            return 2;
        }
    }
    if (action == "reset" && !yes) {
        err << "burrow prefs reset: this clears every preference (coins, level, skins, settings); a backup copy of "
               "the file is kept. Run 'burrow prefs reset --yes' to do it.\n";
        // Stops before the file is opened, so without --yes a reset does not even look at the
        // data.
        return 1;
    }
    if (dir.empty()) dir = engine::DefaultDataDir();

    // Notices (read-only, damaged file, damaged log) go with the errors; the
    // output is only what was asked for.
    engine::LogRedirect notices([&](const engine::LogEntry& e) {
        if (e.Level != engine::LogLevel::Info) err << "burrow prefs: " << e.Text << "\n";
    });
    // Reading commands create, move and change nothing: they read a private
    // copy, and a damaged file or log is left for the game to deal with.
    // Problems opening the file are logged by the file itself.
    engine::PlayerDataOptions options;
    // Only set may create the file. For reset both options stay false: it needs to write, but has
    // nothing to do when there is no file.
    options.Create = action == "set";
    options.ReadOnly = action == "get" || action == "list";
    auto file = PlayerDataFile::Open(dir, options);
    PlayerDataState state = file->State();
    // Nothing is printed here, as the redirected log has already passed the reason on to err.
    if (state == PlayerDataState::Locked || state == PlayerDataState::Unavailable) return 1;
    // Nothing to clear counts as success, so a script can run reset twice.
    if (state == PlayerDataState::Missing && action == "reset") {
        out << "No player data at " << file->Path().string() << ": nothing to reset\n";
        return 0;
    }
    // Tested before anything changes, so a file that cannot be written fails here and not halfway
    // through.
    if ((action == "set" || action == "reset") && !file->Writable()) {
        err << "burrow prefs " << action << ": " << file->Path().string() << " cannot be written\n";
        return 1;
    }

    // The order matters: xPrefs and checkState need a current store from here on, and scope,
    // declared after store, is destroyed before it.
    engine::SqlitePrefStore store(file);
    engine::ScopedCurrent<engine::PrefStore> scope(&store);

    if (action == "list") {
        std::vector<Item> items;
        // Fixed items are listed even when unset. Skin and star keys appear only when stored, and
        // the two passes keep all skins ahead of all stars.
        for (auto& i : GamePrefs::Items()) items.push_back({std::string(i.Key), i.Type, i.Default});
        for (auto& key : store.Keys())
            if (isSkinKey(key)) items.push_back({key, GamePrefs::ItemType::Bool, 0});
        for (auto& key : store.Keys())
            if (GamePrefs::StarsKeyLevel(key) >= 0) items.push_back({key, GamePrefs::ItemType::Int, 0});
        // The widths are minimums: a longer key or value pushes the later columns right and is not
        // cut.
        for (auto& i : items)
            out << std::left << std::setw(24) << i.Key << std::setw(6)
                << (i.Type == GamePrefs::ItemType::Bool ? "bool" : "int") << std::setw(12) << readValue(i)
                << checkState(i) << "\n";
        return 0;
    }
    if (action == "get") {
        // Prints the bare value, or the default when unset, so that scripts can use it directly.
        out << readValue(*item) << "\n";
        return 0;
    }
    if (action == "set") {
        if (item->Type == GamePrefs::ItemType::Bool)
            xPrefs::SetBool(item->Key, *newValue != 0);
        else if (item->Type == GamePrefs::ItemType::Int64)
            xPrefs::SetString(item->Key, std::to_string(*newValue));
        else
            xPrefs::SetInt(item->Key, int(*newValue));
        // The new value is reported only after the save succeeded, and it is read back through
        // xPrefs instead of echoing the argument.
        if (!store.Save()) return 1;
        out << item->Key << " = " << readValue(*item) << "\n";
        return 0;
    }
    // reset: a backup first; nothing is cleared if it cannot be written.
    std::string backupBase = file->Path().string() + ".backup-" + engine::UtcStamp();
    std::filesystem::path backup = backupBase;
    std::error_code ec;
    // A taken name gets a number: the plain name first, then -2, -3 and so on, so an earlier
    // backup is not overwritten. With ec, exists does not throw; on an error it returns false and
    // the loop ends.
    for (int n = 2; std::filesystem::exists(backup, ec); ++n) backup = backupBase + "-" + std::to_string(n);
    auto st = file->BackupTo(backup);
    if (!st.Ok()) {
        err << "burrow prefs reset: cannot write the backup " << backup.string() << " (" << st.Error()
            << "): nothing was cleared\n";
        return 1;
    }
    store.DeleteAll();
    // If this save fails, the backup has been written, but the success line with its path is not
    // printed.
    if (!store.Save()) return 1;
    out << "Preferences cleared; backup kept at " << backup.string() << "\n";
    return 0;
}
