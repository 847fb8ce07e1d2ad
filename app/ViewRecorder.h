#pragma once
// Measures what the player sees, every frame, from the real camera and badge
// layout (no GPU, so headless runs measure it too): figure heights on screen,
// overlapping badges, and how much of the screen the board spans.
#include <optional>
#include <vector>

#include "engine/core/Object.h"

class BossController;

namespace burrow {

struct ViewFigures {
    /// Median projected standing height, in pixels, of the player's characters
    /// over the run (none seen: empty).
    std::optional<double> CharacterPx;
    /// The same for the boss; empty on a level without one.
    std::optional<double> BossPx;
    /// Frames in which two drawn badges overlapped.
    long LabelOverlapFrames = 0;
    /// Frames in which a badge covered a figure of another crowd or the boss.
    long LabelOverFigureFrames = 0;
    /// Height in pixels of the smallest badge drawn while the player's crowd
    /// fought (none fought: empty).
    std::optional<double> MinBadgePx;
    /// Widest projected extent of the board over the screen width, at the first frame.
    std::optional<double> BoardWidthFraction;
};

class ViewRecorder {
public:
    /// Measures the scene as it stands at the end of a frame.
    void Frame();
    /// A new level scene: the board is measured again at its first frame.
    void SceneLoaded();
    ViewFigures Figures() const;

private:
    std::vector<float> characterHeights, bossHeights;
    long overlapFrames = 0, overFigureFrames = 0;
    std::optional<float> minBadge;
    std::optional<double> boardWidth;
    bool bossesFound = false;
    std::vector<engine::Ref<BossController>> bosses;
};

}  // namespace burrow
