#pragma once
// Shared by the crowd and boss counters.

#include <algorithm>

#include "flow/GameManager.h"

// s clamped to [min, max]; min wins if an author swapped the two.
inline float CounterScale(float s, float min, float max) { return std::max(min, std::min(s, max)); }

// Play has stopped (won or lost). Without a level flow there is nothing to stop.
inline bool CounterPlayStopped() { return GameManager::Instance && !GameManager::Instance->GamIsPlaing; }
