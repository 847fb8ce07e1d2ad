#pragma once
// Shows which cell the player's crowd is walking to, as soon as the routing
// has chosen it: a pulsing ring on the cell's point and a row of chevrons from
// the crowd straight at it (the routing picks the nearest in a straight line,
// and the chevrons say so). A view: it reads the base cell, draws, and
// changes nothing.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Mesh;
}
class CharacterCell;

class TargetMarker : public engine::Component {
    BURROW_COMPONENT(TargetMarker)
public:
    engine::Color RingColor{1, 0.86f, 0.25f, 0.9f};
    engine::Color ArrowColor{1, 0.55f, 0.12f, 0.9f};
    /// In heights of the crowd's figures, as are the chevrons: the marker
    /// keeps its size against the crowd whatever the level's scale. [Limit: > 0]
    float RingRadius = 1.2f;
    /// World height of the board's undug top, where the marker lies.
    float GroundTop = 0.66f;

    /// The cell marked in the last frame step (none: nothing shown).
    CharacterCell* Marked() const { return marked.Get(); }

protected:
    void LateUpdate() override;  // after the routing's routine: marked in the frame it chose

private:
    static std::shared_ptr<engine::Mesh> ring();
    static std::shared_ptr<engine::Mesh> chevron();
    engine::Ref<CharacterCell> marked;
    std::vector<engine::Mat4> placements;
};
