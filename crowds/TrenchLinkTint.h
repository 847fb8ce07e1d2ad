#pragma once
// Shows which trenches the player's crowd can walk into: dug ground that no
// trench joins to the crowd is washed a shade lighter until it joins. A view:
// the board's cells stay as they are; after a frame in which the board's
// meshes or the crowd's cell changed, a flood fill over the dug cells from the
// crowd finds what is joined, and the pieces of the rest are drawn again over
// the trench, blended.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Mesh;
}
class MeshPartRenderer;
class TestCreateMultipleNodeRenderer;

class TrenchLinkTint : public engine::Component {
    BURROW_COMPONENT(TrenchLinkTint)
public:
    /// Blended over the unjoined trench; its alpha is how much lighter. [Limit: alpha 0..1]
    engine::Color Wash{1, 0.88f, 0.66f, 0.35f};
    /// Cells around the crowd's own cell whose dug ground counts as the crowd's. [Limit: 0..16]
    int SeedRadius = 3;

    /// Whether board cell (x, y) was washed in the last frame step (false off the board).
    bool Washed(int x, int y) const;
    /// Cells washed in the last frame step.
    int WashedCount() const { return washedCount; }

protected:
    void LateUpdate() override;  // after the board's and the parts' own late steps

private:
    // Which dug cells the crowd reaches, and which shown cells are washed.
    void fill(const TestCreateMultipleNodeRenderer& board, engine::GridPoint seed);
    void buildMeshes(const TestCreateMultipleNodeRenderer& board);
    // Whether a part holding washed cells has rebuilt its mesh since the wash was built.
    bool partsRebuilt() const;

    int size = 0;
    std::vector<uint8_t> reached;  // by flat index: dug and joined to the crowd
    std::vector<uint8_t> washed;   // by flat index
    std::vector<uint8_t> drawn;    // washed as the meshes show it
    std::vector<int> stack;
    int washedCount = 0;
    uint64_t seenVersions = ~uint64_t(0);
    engine::GridPoint seenSeed{-1, -1};
    struct PartWash {
        MeshPartRenderer* part = nullptr;
        std::shared_ptr<engine::Mesh> mesh;
        uint64_t partVersion = 0;  // of the part's mesh when this was built
    };
    std::vector<PartWash> meshes;
};
