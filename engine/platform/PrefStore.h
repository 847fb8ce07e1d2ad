#pragma once
/// @file The device's preference store: typed int, float and string entries
/// under text keys, as the game's player data uses them.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

/// A stored value; the alternative is the entry's type.
using PrefValue = std::variant<int, float, std::string>;

enum class PrefType { Int, Float, String };

PrefType TypeOf(const PrefValue& value);
/// "int", "float" or "string".
const char* ToString(PrefType type);

/// The persistent key-value store of the device.
///
/// Each key holds one entry of one type. A typed read of a missing entry, or of
/// an entry of another type, gives the store's default (0, 0.0 or the empty
/// string). Reads see writes at once; writes become durable at Save().
///
/// The game reaches the store through Current(). Until the app installs the
/// player's store, Current() is an in-memory store, so code and tests that never
/// install one still work and persist nothing.
class PrefStore {
public:
    virtual ~PrefStore() = default;

    /// The entry under key, if any.
    virtual std::optional<PrefValue> Find(std::string_view key) const = 0;
    /// Creates or replaces the entry under key (with the value's type).
    virtual void Set(std::string_view key, PrefValue value) = 0;
    /// Removes the entry under key; nothing happens when there is none.
    virtual void DeleteKey(std::string_view key) = 0;
    /// Removes every entry.
    virtual void DeleteAll() = 0;
    /// Every key, in ascending byte order.
    virtual std::vector<std::string> Keys() const = 0;

    /// Commits every pending write in one transaction, so that entries written
    /// together land together. Returns false when nothing could be committed
    /// (the values stay in memory and the previous committed state is kept).
    [[nodiscard]] virtual bool Save() = 0;
    /// Whether writes have been made since the last successful Save().
    virtual bool IsDirty() const = 0;

    /// The frame loop calls this at the end of every frame: commits when the
    /// store changed during the frame, and does nothing otherwise.
    void CommitIfDirty() {
        // A store logs its own failed save and keeps what it could not write for the next try.
        if (IsDirty()) (void)Save();
    }

    bool HasKey(std::string_view key) const { return Find(key).has_value(); }
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    void SetInt(std::string_view key, int value) { Set(key, PrefValue(std::in_place_type<int>, value)); }
    void SetFloat(std::string_view key, float value) { Set(key, PrefValue(std::in_place_type<float>, value)); }
    void SetString(std::string_view key, std::string_view value) {
        Set(key, PrefValue(std::in_place_type<std::string>, value));
    }

    /// The store the game uses. Never null.
    static PrefStore& Current();
    /// Makes store the current one (nullptr: back to the built-in in-memory
    /// store) and returns the previous current store (nullptr if it was the
    /// built-in one). The caller keeps ownership.
    static PrefStore* SetCurrent(PrefStore* store);
};

}  // namespace engine
