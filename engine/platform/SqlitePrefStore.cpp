#include "engine/platform/SqlitePrefStore.h"

#include "engine/core/Log.h"

namespace engine {

SqlitePrefStore::SqlitePrefStore(std::shared_ptr<PlayerDataFile> f) : file(std::move(f)) {
    if (file)
        for (auto& [k, v] : file->LoadedPrefs()) entries.emplace(k, v);
}

SqlitePrefStore::~SqlitePrefStore() {
    if (HasPending()) Save();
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
    dirty = false;
    if (!Persistent()) {
        // Said once when the file was opened; nothing will ever be written.
        pending.clear();
        clearPending = false;
        return false;
    }
    if (!HasPending()) return true;
    std::vector<PrefChange> changes;
    changes.reserve(pending.size());
    for (auto& [k, v] : pending) changes.push_back({k, v});
    Status st = file->WritePrefs(changes, clearPending);
    if (!st.Ok()) {
        // Keep what is pending for the next try; one error per run of failures.
        if (!failing)
            Log::Error("Player data could not be saved to " + file->Path().string() + " (" + st.Error() +
                       "): play goes on with the values in memory and the last saved values are kept");
        failing = true;
        return false;
    }
    if (failing) Log::Info("Player data saved again to " + file->Path().string());
    failing = false;
    pending.clear();
    clearPending = false;
    return true;
}

}  // namespace engine
