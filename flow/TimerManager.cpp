#include "flow/TimerManager.h"

#include "engine/core/Time.h"

using namespace engine;

BURROW_REGISTER(TimerManager) {}

void TimerManager::Awake() {
    startSeconds = Time::RealTimeSeconds();
    StartTime = float(startSeconds);
}

// In double precision: after hours of play a float clock would lose tenths of
// a second of the level's length.
float TimerManager::GetTimeLength() {
    double start = float(startSeconds) == StartTime ? startSeconds : double(StartTime);
    return float(Time::RealTimeSeconds() - start);
}
