#pragma once
// What the autoplay bot and the grader's players share: how they read a
// crowd, the rule that picks the next crowd, and the finger that drags along
// a planned stroke.

#include <vector>

#include "engine/core/Math.h"

class BaseCellController;
class CharacterCell;

namespace burrow {

/// Game seconds before a player moves: the board has loaded and the markers are set.
inline constexpr float kHandStartDelay = 1.5f;
/// Cells per frame along a stroke, a quick but human swipe.
inline constexpr float kHandDragSpeed = 0.5f;

/// Characters in a crowd.
int CrowdSize(const CharacterCell* c);
/// A crowd's strength in a fight: the boss's health, or its characters.
int CrowdStrength(const CharacterCell* c);

/// The bot's rule: the nearest free neutral crowd to from (ties to the
/// earlier one), else the weakest free enemy, the boss last among equals.
CharacterCell* RuleTarget(BaseCellController& base, engine::Vec3 from);

/// Puts the finger on the stroke (board cells) at progress and moves it on.
/// False, with the pointer untouched, when the stroke is done or there is no
/// brush or camera to draw with.
bool DragStroke(const std::vector<engine::Vec2>& stroke, float& progress);
/// Lifts the finger where it is.
void ReleasePointer();

}  // namespace burrow
