#pragma once
// The level-start and level-finish reports that GameManager sends to the
// statistics service and the app-events service. A report that fails (a
// missing service, a service error) logs the error's message at error level
// and skips the rest of that report; the game carries on.

namespace LevelReports {

// index: the stored current level, read by the caller when it reports.
void SendLevelStarted(int index);
// timeLength: real seconds the level has run (TimerManager::GetTimeLength()).
void SendLevelComplete(int index, float timeLength);
void SendLevelFiled(int index, float timeLength);

// The level time as reported: the nearest whole second, halves to the even one.
int RoundLevelTime(float timeLength);

}  // namespace LevelReports
