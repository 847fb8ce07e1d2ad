/*
 * Maps layer names to numbers through one table shared by all callers and filled on first use.
 * Looking up an unknown name also registers it.
 */
#include "engine/core/Layers.h"

#include <array>

namespace engine {

namespace {
std::array<std::string, 32>& names() {
    static std::array<std::string, 32> n = [] {
        std::array<std::string, 32> a;
        a[0] = "Default";
        a[1] = "TransparentFX";
        a[2] = "Ignore Raycast";
        a[4] = "Water";
        a[5] = "UI";
        return a;
    }();
    return n;
}
}  // namespace

int Layers::NameToLayer(std::string_view name) {
    auto& n = names();
    for (int i = 0; i < 32; ++i)
        if (n[size_t(i)] == name) return i;
    // Slots 3, 6 and 7 are skipped though unnamed: the first new name gets 8, the next 9.
    for (int i = 8; i < 32; ++i)
        if (n[size_t(i)].empty()) {
            n[size_t(i)] = std::string(name);
            return i;
        }
    return -1;
}

std::string Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= 32) return {};
    return names()[size_t(layer)];
}

}  // namespace engine
