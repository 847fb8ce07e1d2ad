#pragma once
// Each world of ten levels has a look of its own: its grass, sand, trench and
// scenery colours. The worlds' palettes are authored in the main scene, one
// WorldPalette per world; WorldLook recolours the level as it starts with the
// palette of the world the stored level belongs to. The level templates carry
// the first world's colours, so its palette changes nothing but the grass.
// Only colours change: the game never reads them.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class WorldPalette : public engine::Component {
    BURROW_COMPONENT(WorldPalette)
public:
    std::string Name;
    int FirstLevel = 1;  ///< the world's first level as the player counts them [Limit: >= 1]
    engine::Color Grass{0.42f, 0.60f, 0.33f, 1};
    engine::Color Sand{0.89f, 0.75f, 0.5f, 1};
    engine::Color Trench{0.54f, 0.38f, 0.22f, 1};
    /// Scenery colours as the level templates author them ("#3f8a3a") and
    /// what this world shows instead, pair by pair.
    std::vector<std::string> From, To;
};

class WorldLook : public engine::Component {
    BURROW_COMPONENT(WorldLook)
public:
    std::vector<engine::Ref<WorldPalette>> Worlds;

    /// The palette for a stored (zero-based) level index: the world with the
    /// highest FirstLevel not past it; none without palettes.
    WorldPalette* PaletteFor(int levelIndex) const;
    /// Recolours the scene's level with a palette.
    static void Apply(const WorldPalette& palette);

protected:
    void Start() override;
};
