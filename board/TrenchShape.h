#pragma once
// The trenches as the player sees them: a smooth rim around the dug cells, a
// steep wall lit by its own slope and a floor that is shaded darker near the
// walls. Only the view: the cells and their own pieces
// stay what the navigation is built from.
//
// The shape is the level set of a soft dug field: the dug cells (unit squares)
// blurred by a Gaussian of Softness cells. A straight edge of dug cells keeps
// its place (the field is 1/2 on it) while the cell corners' stair steps are
// smoothed away. With Softness 3/4 of a cell the steps of a stroke at any
// angle smooth into a gentle wave, while ground as the brush digs it (3 x 3
// discs) keeps the centre of every dug cell inside the rim (the field is above
// 1/2 there) and of every undug cell beside it outside; a line of dug cells one
// wide would be smoothed away, and no brush digs one. A rock (a blocked, undug
// cell) keeps the field at its centre below RockCeiling, so a rock never shows
// as trench, not even one with dug ground all round it. The field is sampled at
// Samples points per cell and cut into bands along its levels, each band
// getting its height, its normal (from the field's gradient) and its shade.
//
// All in the board's mesh space: cell (x, y) covers (x, y) - (x + 1, y + 1),
// the floor lies at z = 0 and the ground at z = Top.

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

// What one rectangle of cells shows: the ground's top (flat, facing +z, a
// shade darker on the turned soil beside the rim), and the trench (rim, wall
// and floor) with normals and a shade per vertex.
// Triangles face +z (counter-clockwise seen from above).
struct TrenchPieces {
    std::vector<engine::Vec3> GroundVertices;
    std::vector<engine::Color> GroundColors;
    std::vector<int> GroundTriangles;
    std::vector<engine::Vec3> Vertices;
    std::vector<engine::Vec3> Normals;
    std::vector<engine::Color> Colors;
    std::vector<int> Triangles;
    void Clear();
};

class TrenchShape {
public:
    static constexpr int Samples = 2;           ///< field samples per cell along each axis
    static constexpr float Softness = 0.75f;    ///< the blur, in cells [Limit: 0.3 .. 0.8, see above]
    static constexpr float WallWidth = 0.3f;    ///< from the rim to the foot of the wall, in cells
    static constexpr float ShadeWidth = 0.5f;   ///< how far the floor is darkened beyond the foot
    static constexpr float Top = 6;             ///< z of the ground (the cells' wall height)
    static constexpr float Overlap = 0.01f;     ///< joined rectangles reach this far past their sides
    static constexpr float BankWidth = 0.3f;    ///< the darker soil on the ground beside the rim, in cells
    static constexpr float RockCeiling = 0.1f;  ///< the field at a rock cell's centre at most [Limit: < RimLevel]

    /// A board of n x n cells, none dug.
    void Resize(int n);
    int Size() const { return n; }
    /// True when the cell's state changed.
    bool SetDug(int x, int y, bool dug);
    /// A blocked cell that is not dug; true when that changed.
    bool SetRock(int x, int y, bool rock);
    bool IsDug(int x, int y) const { return x >= 0 && y >= 0 && x < n && y < n && dug[size_t(x) * n + y]; }
    /// Marks a dug cell's ground to be washed towards WashTint (a trench the
    /// crowd cannot walk into yet); true when that changed.
    bool SetWashed(int x, int y, bool washed);
    /// What a washed trench's colour is multiplied by, and (alpha) how much
    /// of it shows. The wash fades across the rim between washed and unwashed
    /// ground as the field does.
    engine::Color WashTint{1, 1, 1, 0};

    /// The field at a point of mesh space (0 far from dug cells, 1 deep inside),
    /// before the rocks' ceiling.
    float Field(float x, float y) const;
    /// The field level of the rim, and the one from which the floor is plain.
    static constexpr float RimLevel = 0.5f;
    static float FloorLevel();

    /// Cells whose view depends on the cell (x, y): a square of cells around it.
    static constexpr int Reach = 4;

    /// Builds what the cells [x0, x1) x [y0, y1) show into out (cleared first).
    void Build(int x0, int y0, int x1, int y1, TrenchPieces& out);

private:
    struct Sample {
        float x, y, f, gx, gy, w;  // w: the field of the washed cells alone
    };
    void sampleNodes(int x0, int y0, int x1, int y1);
    const Sample& node(int i, int j) const { return nodes[size_t(i - nodeI0) * size_t(nodeH) + size_t(j - nodeJ0)]; }
    void cutTriangle(const Sample& a, const Sample& b, const Sample& c, TrenchPieces& out);
    engine::Color tinted(float shade, float washShare) const;
    // The index of the vertex already made for this point and band, or -1
    // (and next is recorded for it).
    int shared(const Sample& s, int band, int next);
    void growHash();
    void emitPolygon(const Sample* poly, int count, int band, TrenchPieces& out);

    int n = 0;
    // By flat index: 1 for a dug cell, a washed cell, a rock cell.
    std::vector<uint8_t> dug, washed, rock;
    // Working state of a Build, kept so that digging does not allocate.
    std::vector<Sample> nodes;
    int nodeI0 = 0, nodeJ0 = 0, nodeW = 0, nodeH = 0;
    std::vector<float> rows, rowsD, rowsW;
    std::vector<uint8_t> kind, taken;
    // Vertices made in this Build, by point and band + 1 (open addressing; tag 0 is empty).
    std::vector<uint64_t> hashKeys;
    std::vector<uint8_t> hashTags;
    std::vector<int> hashValues;
    size_t hashMask = 0, hashUsed = 0;
};
