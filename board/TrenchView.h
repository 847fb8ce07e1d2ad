#pragma once
// Draws the board's ground and trenches with smooth rims (TrenchShape) in
// place of the cells' own pieces. The cells' part meshes stay as they are, the
// navigation's source, only no longer drawn; the cell-wise ground top of a
// GroundSurface is stood down the same way.
//
// The shape is built in square blocks of BlockCells cells: a dug cell rebuilds
// only the blocks within TrenchShape::Reach cells of it. It is drawn in larger
// chunks of ChunkCells cells, each with a mesh for the ground and one for the
// trench joined from its blocks' pieces: few draws, little work per dig. A
// chunk object copies the look (colour, pattern, depth shading) of the
// renderer it stands in for, every frame, so a world's palette applied to the
// parts or the ground shows on it.
//
// Sits on the GroundSurface's object and builds in its mesh space (the board's).

#include <cstdint>
#include <vector>

#include "board/TrenchShape.h"
#include "engine/core/Component.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshRenderer.h"

class GroundSurface;
class MeshPartRenderer;
class TestCreateMultipleNodeRenderer;

class TrenchView : public engine::Component {
    BURROW_COMPONENT(TrenchView)
public:
    static constexpr int BlockCells = 16;
    static constexpr int ChunkCells = 32;  ///< a whole number of blocks
    engine::Ref<GroundSurface> Ground;

    /// Puts a view on the ground's object (once) and stands the cell-wise
    /// drawing down: the ground's and its parts' renderers.
    static TrenchView* ShowOver(GroundSurface& ground);

    /// Reads every cell again and rebuilds every chunk now.
    void Recalculate();

    /// The view that draws this board's trenches, if any.
    static TrenchView* For(const TestCreateMultipleNodeRenderer& board);
    /// Washes the dug cells marked in washed (by flat index; missing entries
    /// read as unwashed) towards wash, blended by its alpha, as an overlay
    /// drawn over the trench would show it.
    void SetWash(const std::vector<uint8_t>& washed, engine::Color wash);

    struct Chunk {
        int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;  // cells [X0, X1) x [Y0, Y1)
        engine::Ref<engine::MeshFilter> GroundMesh, TrenchMesh;
        engine::Ref<engine::MeshRenderer> GroundRenderer, TrenchRenderer;
        std::vector<size_t> Blocks;  // indices into blocks
        bool Stale = true;           // a block of it was rebuilt since it was joined
    };
    const std::vector<Chunk>& Chunks() const { return chunks; }
    const TrenchShape& Shape() const { return shape; }
    /// Blocks rebuilt since the view was made (tests, benchmarks).
    long Rebuilt() const { return rebuilt; }

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    TestCreateMultipleNodeRenderer* board() const;
    std::vector<MeshPartRenderer*> parts() const;
    bool setUp();
    // Takes the dug state of the parts' cells; marks the chunks it changes.
    void readCells(const std::vector<MeshPartRenderer*>& ps, bool everything);
    void markAround(int x, int y);
    void rebuildBlocks();
    void join(Chunk& c);
    void copyLooks(const std::vector<MeshPartRenderer*>& ps);

    struct Block {
        int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
        TrenchPieces Pieces;
        size_t Chunk = 0;
        bool Dirty = true;
    };
    TrenchShape shape;
    std::vector<Block> blocks;
    std::vector<Chunk> chunks;
    int blocksPerRow = 0;
    // Working lists of a join, kept so that digging does not allocate.
    TrenchPieces joined;
    std::vector<engine::Vec3> up;
    std::vector<uint64_t> seenVersions;
    std::vector<uint8_t> wash;  // by flat index, as last handed in
    engine::Color washColor{1, 1, 1, 0};
    bool ready = false;
    long rebuilt = 0;
};
