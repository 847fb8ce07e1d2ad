#pragma once
/// @file A preference store that lives in memory only: the fallback before the
/// player's store is installed, and a fake for tests.

#include <functional>
#include <map>

#include "engine/platform/PrefStore.h"

namespace engine {

/// Keeps entries in memory. Save() only counts and clears the dirty flag.
class MemoryPrefStore : public PrefStore {
public:
    std::optional<PrefValue> Find(std::string_view key) const override;
    void Set(std::string_view key, PrefValue value) override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    std::vector<std::string> Keys() const override;
    [[nodiscard]] bool Save() override;
    bool IsDirty() const override { return dirty; }

    /// How many times Save() was called.
    int SaveCount() const { return saves; }

private:
    std::map<std::string, PrefValue, std::less<>> entries;
    bool dirty = false;
    int saves = 0;
};

}  // namespace engine
