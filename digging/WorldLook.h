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
#include "flow/WorldPalette.h"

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
