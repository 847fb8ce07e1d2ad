#include "flow/TimerManager.h"

#include "engine/core/Time.h"

using namespace engine;

BURROW_REGISTER(TimerManager) {}

void TimerManager::Awake() { StartTime = Time::RealTimeSinceStartup(); }

float TimerManager::GetTimeLength() { return Time::RealTimeSinceStartup() - StartTime; }
