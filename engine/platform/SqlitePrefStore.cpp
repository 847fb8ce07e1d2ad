/*
 * Serves preferences from an in-memory map and stages each change in a second map until it is
 * committed to the player's data file. Save() hands the staged changes to the file and passes the
 * outcome to Committed(). An owner that defers saves calls StagedChanges(), commits by itself and
 * then reports through Committed().
 */
#include "engine/platform/SqlitePrefStore.h"

#include "engine/core/Log.h"

namespace engine {

// Loaded values go into entries alone, so a fresh store has nothing pending; a null file leaves it
// empty and in memory only.
SqlitePrefStore::SqlitePrefStore(std::shared_ptr<PlayerDataFile> f) : file(std::move(f)) {
    if (file)
        for (auto& [k, v] : file->LoadedPrefs()) entries.emplace(k, v);
}

SqlitePrefStore::~SqlitePrefStore() {
    // With this still set, Save() would return early and the last writes would be lost.
    deferSave = false;
    if (HasPending()) (void)Save();  // a failure is logged by Committed
}

std::optional<PrefValue> SqlitePrefStore::Find(std::string_view key) const {
    auto it = entries.find(key);
    if (it == entries.end()) return std::nullopt;
    return it->second;
}

void SqlitePrefStore::Set(std::string_view key, PrefValue value) {
    auto it = entries.find(key);
    if (it == entries.end())
        it = entries.emplace(std::string(key), value).first;
    else
        it->second = value;
    auto p = pending.find(key);
    if (p == pending.end())
        pending.emplace(std::string(key), std::move(value));
    else
        p->second = std::move(value);
    dirty = true;
}

void SqlitePrefStore::DeleteKey(std::string_view key) {
    auto it = entries.find(key);
    if (it == entries.end()) return;
    entries.erase(it);
    // The deletion is staged even for a key set since the last commit, as an older value may still
    // be on disk.
    auto p = pending.find(key);
    if (p == pending.end())
        pending.emplace(std::string(key), std::nullopt);
    else
        p->second.reset();
    dirty = true;
}

void SqlitePrefStore::DeleteAll() {
    entries.clear();
    pending.clear();
    clearPending = true;
    dirty = true;
}

std::vector<std::string> SqlitePrefStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(entries.size());
    for (auto& [k, v] : entries) keys.push_back(k);
    return keys;
}

bool SqlitePrefStore::Save() {
    if (deferSave) return Persistent();
    // Reset before the outcome is known: after a failed commit IsDirty() is false while
    // HasPending() stays true.
    dirty = false;
    if (!Persistent()) {
        // Said once when the file was opened; nothing will ever be written.
        pending.clear();
        clearPending = false;
        return false;
    }
    if (!HasPending()) return true;
    std::vector<PrefChange> changes;
    bool clearFirst = false;
    StagedChanges(changes, clearFirst);
    Status st = file->WritePrefs(changes, clearFirst);
    Committed(st);
    return st.Ok();
}

void SqlitePrefStore::StagedChanges(std::vector<PrefChange>& changes, bool& clearFirst) const {
    changes.clear();
    changes.reserve(pending.size());
    for (auto& [k, v] : pending) changes.push_back({k, v});
    clearFirst = clearPending;
}

// Success drops everything pending, so no write may come between StagedChanges() and this call.
void SqlitePrefStore::Committed(const Status& st) {
    dirty = false;
    if (!Persistent()) {
        pending.clear();
        clearPending = false;
        return;
    }
    if (!st.Ok()) {
        // Keep what is pending for the next try; one error per run of failures.
        if (!failing)
            Log::Error("Player data could not be saved to " + file->Path().string() + " (" + st.Error() +
                       "): play goes on with the values in memory and the last saved values are kept");
        failing = true;
        return;
    }
    if (failing) Log::Info("Player data saved again to " + file->Path().string());
    failing = false;
    pending.clear();
    clearPending = false;
}

}  // namespace engine
