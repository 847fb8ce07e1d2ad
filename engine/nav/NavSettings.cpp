/*
 * Scales the default build settings to a board's cell size and, as a separate step, checks a set
 * of settings, so a set scaled from an extreme cell size can still fail the check.
 */
#include "engine/nav/NavSettings.h"

#include <cmath>

namespace engine {

namespace {

bool finite(float v) { return std::isfinite(v); }

}  // namespace

// Lengths grow by cellWorld / 0.15625: a cell of 0.3125 gives k = 2, so CellSize goes from 0.04 to
// 0.08 and AgentRadius from 0.05 to 0.1. Fields counted in voxels, such as TileSize and
// EdgeMaxError, keep their values because the voxel itself grew. A zero, negative or non-finite
// size returns the defaults.
NavBuildSettings NavBuildSettings::ForBoardCell(float cellWorld) {
    NavBuildSettings s;
    if (!finite(cellWorld) || cellWorld <= 0.f) return s;
    const float k = cellWorld / 0.15625f;
    s.CellSize *= k;
    s.CellHeight *= k;
    s.AgentRadius *= k;
    s.AgentHeight *= k;
    s.AgentMaxClimb *= k;
    s.EdgeMaxLength *= k;
    s.DetailSampleMaxError *= k;
    s.PlacementRadius *= k;
    s.PlacementHeight *= k;
    return s;
}

// Returns at the first broken rule, so one field is reported at a time. CellSize and TileSize are
// tested before AgentRadius because its limit multiplies them. The finite tests are needed because
// NaN compares false with both bounds and would slip through.
std::string NavBuildSettings::Validate() const {
    auto bad = [](const char* field, const char* rule) { return std::string(field) + " " + rule; };
    if (!finite(CellSize) || CellSize < 0.001f || CellSize > 10.f) return bad("CellSize", "must be in 0.001 .. 10");
    if (!finite(CellHeight) || CellHeight < 0.001f || CellHeight > 10.f)
        return bad("CellHeight", "must be in 0.001 .. 10");
    if (TileSize < 8 || TileSize > 256) return bad("TileSize", "must be in 8 .. 256 voxels");
    if (!finite(AgentRadius) || AgentRadius < 0.f || AgentRadius >= TileWorldSize() / 2)
        return bad("AgentRadius", "must be >= 0 and less than half a tile");
    if (!finite(AgentHeight) || AgentHeight < CellHeight) return bad("AgentHeight", "must be at least CellHeight");
    if (!finite(AgentMaxClimb) || AgentMaxClimb < 0.f) return bad("AgentMaxClimb", "must be >= 0");
    if (!finite(AgentMaxSlope) || AgentMaxSlope < 0.f || AgentMaxSlope > 89.f)
        return bad("AgentMaxSlope", "must be in 0 .. 89 degrees");
    // n & (n - 1) clears the lowest set bit, which leaves zero only for a power of two: 24 & 23 is
    // 16 and fails, 4096 & 4095 is 0 and passes.
    if (MaxTiles < 1 || MaxTiles > 4096 || (MaxTiles & (MaxTiles - 1)) != 0)
        return bad("MaxTiles", "must be a power of two in 1 .. 4096");
    if (!finite(EdgeMaxLength) || EdgeMaxLength < 0.f) return bad("EdgeMaxLength", "must be >= 0");
    if (!finite(EdgeMaxError) || EdgeMaxError < 0.1f || EdgeMaxError > 3.f)
        return bad("EdgeMaxError", "must be in 0.1 .. 3 voxels");
    if (!finite(RegionMinSize) || RegionMinSize < 0.f || RegionMinSize > 1000.f)
        return bad("RegionMinSize", "must be in 0 .. 1000");
    if (!finite(RegionMergeSize) || RegionMergeSize < 0.f || RegionMergeSize > 1000.f)
        return bad("RegionMergeSize", "must be in 0 .. 1000");
    if (!finite(DetailSampleDistance) || (DetailSampleDistance != 0.f && DetailSampleDistance < CellSize))
        return bad("DetailSampleDistance", "must be 0 or at least CellSize");
    if (!finite(DetailSampleMaxError) || DetailSampleMaxError < 0.f) return bad("DetailSampleMaxError", "must be >= 0");
    if (!finite(Origin.x) || !finite(Origin.y) || !finite(Origin.z)) return bad("Origin", "must be finite");
    if (!finite(PlacementRadius) || PlacementRadius <= 0.f) return bad("PlacementRadius", "must be > 0");
    if (!finite(PlacementHeight) || PlacementHeight <= 0.f) return bad("PlacementHeight", "must be > 0");
    return {};
}

}  // namespace engine
