/*
 * Keeps preferences in an ordered map for the lifetime of the object; changes raise a dirty flag,
 * and saving lowers it while the entries stay in memory.
 */
#include "engine/platform/MemoryPrefStore.h"

namespace engine {

std::optional<PrefValue> MemoryPrefStore::Find(std::string_view key) const {
    auto it = entries.find(key);
    if (it == entries.end()) return std::nullopt;
    return it->second;
}

void MemoryPrefStore::Set(std::string_view key, PrefValue value) {
    auto it = entries.find(key);
    if (it != entries.end())
        it->second = std::move(value);
    else
        entries.emplace(std::string(key), std::move(value));
    dirty = true;
}

void MemoryPrefStore::DeleteKey(std::string_view key) {
    auto it = entries.find(key);
    // Deleting an absent key leaves the dirty flag alone, whereas DeleteAll raises it even when
    // the store was already empty.
    if (it == entries.end()) return;
    entries.erase(it);
    dirty = true;
}

void MemoryPrefStore::DeleteAll() {
    entries.clear();
    dirty = true;
}

std::vector<std::string> MemoryPrefStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(entries.size());
    for (auto& [k, v] : entries) keys.push_back(k);
    return keys;
}

bool MemoryPrefStore::Save() {
    ++saves;
    dirty = false;
    return true;
}

}  // namespace engine
