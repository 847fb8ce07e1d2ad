#pragma once
/// @file Vibration on a desktop: SDL's rumble on a connected game controller,
/// or else on a haptic device with rumble.

#include <cstdint>

#include "engine/platform/VibrationService.h"

namespace engine {

/// Looks for a device at each request, so a controller plugged in during play
/// is used from its first impact on; with none connected a request does
/// nothing. Both motors of a controller run at the same strength.
class SdlVibrationService : public VibrationService {
public:
    SdlVibrationService();
    ~SdlVibrationService() override;
    SdlVibrationService(const SdlVibrationService&) = delete;
    SdlVibrationService& operator=(const SdlVibrationService&) = delete;

    void Vibrate(int64_t milliseconds, int amplitude, bool cancel) override;
    void Stop() override;
    /// Whether a device that can rumble is connected now.
    bool HasDevice();

    /// Controller motor strength for an amplitude: 1 → 257, 255 → 65535
    /// (clamped to [1, 255] first).
    static uint16_t MotorStrength(int amplitude);
    /// Haptic rumble strength in (0, 1] for an amplitude (clamped likewise).
    static float HapticStrength(int amplitude);

private:
    bool findDevice();
    void closeDevices();

    void* controller = nullptr;  // SDL_GameController
    void* haptic = nullptr;      // SDL_Haptic
    bool sdlReady = false;
};

}  // namespace engine
