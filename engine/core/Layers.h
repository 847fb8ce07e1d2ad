#pragma once
/// @file Named layers of scene objects (0..31), for raycast masks.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class Layers {
public:
    static constexpr int Default = 0;
    static constexpr int IgnoreRaycast = 2;
    static constexpr int UI = 5;
    /// The layer of this name; names not seen before get the next free
    /// layer (from 8 on). -1 when all 32 are taken.
    static int NameToLayer(std::string_view name);
    /// The name of a layer, empty for one never named.
    static std::string LayerToName(int layer);
    /// Bit mask of the named layers.
    template <class... Names>
    static uint32_t GetMask(Names... names) {
        uint32_t m = 0;
        ((m |= bit(NameToLayer(names))), ...);
        return m;
    }
    /// Layers a raycast hits when no mask is given: all but IgnoreRaycast.
    static constexpr uint32_t DefaultRaycastLayers = ~(1u << IgnoreRaycast);

private:
    static uint32_t bit(int layer) { return layer < 0 ? 0 : (1u << layer); }
};

}  // namespace engine
