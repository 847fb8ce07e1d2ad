/*
 * The typed getters are built on the virtual Find(), and one process-wide pointer selects the
 * store that Current() returns, with null standing for an in-memory store constructed on first
 * use.
 */
#include "engine/platform/PrefStore.h"

#include "engine/platform/MemoryPrefStore.h"

namespace engine {

// Relies on PrefType listing its values in the order of the variant's alternatives: a std::string
// has index 2, which is PrefType::String. Reordering either one alone would mislabel entries.
PrefType TypeOf(const PrefValue& value) { return static_cast<PrefType>(value.index()); }

const char* ToString(PrefType type) {
    switch (type) {
        case PrefType::Int:
            return "int";
        case PrefType::Float:
            return "float";
        case PrefType::String:
            return "string";
    }
    return "?";
}

int PrefStore::GetInt(std::string_view key, int defaultValue) const {
    auto v = Find(key);
    // Numbers are not converted: with 3.0f stored, GetInt(key, 7) gives 7, the same as for a
    // missing key.
    if (v && std::holds_alternative<int>(*v)) return std::get<int>(*v);
    return defaultValue;
}

float PrefStore::GetFloat(std::string_view key, float defaultValue) const {
    auto v = Find(key);
    if (v && std::holds_alternative<float>(*v)) return std::get<float>(*v);
    return defaultValue;
}

std::string PrefStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto v = Find(key);
    if (v && std::holds_alternative<std::string>(*v)) return std::get<std::string>(std::move(*v));
    return std::string(defaultValue);
}

namespace {
PrefStore* current = nullptr;
MemoryPrefStore& builtIn() {
    static MemoryPrefStore store;
    return store;
}
}  // namespace

PrefStore& PrefStore::Current() { return current ? *current : builtIn(); }

PrefStore* PrefStore::SetCurrent(PrefStore* store) {
    PrefStore* previous = current;
    current = store;
    return previous;
}

}  // namespace engine
