#pragma once
// The look of one world of ten levels: its name, its grass, sand and trench
// colours and what it shows instead of the scenery colours the level
// templates author. Authored in the main scene, one per world; the level
// (WorldLook) and the level map both read them. Only colours: the game never
// reads them.

#include <optional>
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

    /// The palette for a stored (zero-based) level index among some palettes:
    /// the world with the highest FirstLevel not past it; null when none is.
    static WorldPalette* For(const std::vector<WorldPalette*>& worlds, int levelIndex);
    /// The From/To pairs that are two #rrggbb colours. A broken pair is
    /// skipped; with warn, it is named in the log.
    std::vector<std::pair<engine::Color, engine::Color>> Swaps(bool warn) const;
    /// What this world shows for a scenery colour the templates author.
    engine::Color Shows(engine::Color authored) const;
    /// Whether two colours are the same authored colour (as read from hex).
    static bool SameColour(engine::Color a, engine::Color b);
    static std::optional<engine::Color> ParseHex(const std::string& s);
};
