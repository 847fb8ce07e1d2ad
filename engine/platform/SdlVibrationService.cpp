/*
 * Turns vibration requests into SDL rumble. Each request goes through findDevice, which keeps the
 * open device or searches again, controllers before haptics, and leaves at most one of the two
 * handles set. A failed play closes the device, so the next request starts a new search; the
 * failed request itself is not repeated.
 */
#include "engine/platform/SdlVibrationService.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr Uint32 Subsystems = SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC;
SDL_GameController* asController(void* p) { return static_cast<SDL_GameController*>(p); }
SDL_Haptic* asHaptic(void* p) { return static_cast<SDL_Haptic*>(p); }
}  // namespace

// The factor 257 spreads 8 bits evenly over 16: 128 gives 32896. An amplitude of 0 is raised to 1,
// so it still gives 257 and not silence.
uint16_t SdlVibrationService::MotorStrength(int amplitude) { return uint16_t(std::clamp(amplitude, 1, 255) * 257); }

float SdlVibrationService::HapticStrength(int amplitude) { return float(std::clamp(amplitude, 1, 255)) / 255.0f; }

SdlVibrationService::SdlVibrationService() {
    // Reference-counted by SDL: the window code may init the same subsystems.
    sdlReady = SDL_InitSubSystem(Subsystems) == 0;
    if (!sdlReady) Log::Info(std::string("No vibration: SDL controller support unavailable: ") + SDL_GetError());
}

SdlVibrationService::~SdlVibrationService() {
    // Stopping needs the handles still open, and the handles must be closed before their
    // subsystems are shut down.
    Stop();
    closeDevices();
    if (sdlReady) SDL_QuitSubSystem(Subsystems);
}

void SdlVibrationService::closeDevices() {
    if (controller) SDL_GameControllerClose(asController(controller));
    if (haptic) SDL_HapticClose(asHaptic(haptic));
    controller = nullptr;
    haptic = nullptr;
}

bool SdlVibrationService::findDevice() {
    if (!sdlReady) return false;
    // An unplugged controller fails this test and falls through to closeDevices and a new search.
    if (controller && SDL_GameControllerGetAttached(asController(controller))) return true;
    if (haptic && !controller) {
        // A haptic device has no "attached" query; a failed play closes it.
        return true;
    }
    closeDevices();
    SDL_GameControllerUpdate();
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* c = SDL_GameControllerOpen(i);
        if (!c) continue;
        if (SDL_GameControllerHasRumble(c)) {
            controller = c;
            return true;
        }
        // Opened only to ask about rumble, so it is closed again before the next index is tried.
        SDL_GameControllerClose(c);
    }
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h) continue;
        // SDL requires a successful rumble init before SDL_HapticRumblePlay, so a device that
        // fails it is passed over.
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
            haptic = h;
            return true;
        }
        SDL_HapticClose(h);
    }
    return false;
}

bool SdlVibrationService::HasDevice() { return findDevice(); }

void SdlVibrationService::Vibrate(int64_t milliseconds, int amplitude, bool cancel) {
    if (milliseconds <= 0 || !findDevice()) return;
    if (cancel) Stop();
    // Saturates where a plain cast would wrap: 4294967296 ms would become 0.
    Uint32 ms = Uint32(std::min<int64_t>(milliseconds, 0xFFFFFFFFll));
    if (controller) {
        uint16_t s = MotorStrength(amplitude);
        if (SDL_GameControllerRumble(asController(controller), s, s, ms) != 0) closeDevices();
    } else if (haptic) {
        if (SDL_HapticRumblePlay(asHaptic(haptic), HapticStrength(amplitude), ms) != 0) closeDevices();
    }
}

void SdlVibrationService::Stop() {
    if (controller) SDL_GameControllerRumble(asController(controller), 0, 0, 0);
    if (haptic) SDL_HapticRumbleStop(asHaptic(haptic));
}

}  // namespace engine
