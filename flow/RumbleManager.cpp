/*
 * Turns a feedback strength into one duration and amplitude pair and hands it to the platform's
 * vibration service, unless the player's setting is off.
 */
#include "flow/RumbleManager.h"

#include <cstdint>

#include "engine/platform/VibrationService.h"
#include "prefs/GamePrefs.h"

namespace RumblePlugin {

void RumbleManager::Impact(ImpactFeedback feedback) {
    // Read afresh on every call, so the vibration toggle takes effect at once.
    if (!GamePrefs::GetVibrate()) return;
    int64_t duration;
    int amplitude;
    switch (feedback) {
        case ImpactFeedback::Light:
            duration = 100;
            amplitude = 60;
            break;
        case ImpactFeedback::Medium:
            duration = 200;
            amplitude = 100;
            break;
        case ImpactFeedback::Heavy:
            duration = 400;
            amplitude = 200;
            break;
        // Catches values cast from outside the enum; without it duration and amplitude would be
        // passed on unset.
        default:
            duration = 10;
            amplitude = 60;
            break;
    }
    engine::VibrationService::Current().Vibrate(duration, amplitude, false);
}

}  // namespace RumblePlugin
