/*
 * Pins how an amplitude becomes motor and haptic strength, and that requests made without a device
 * return quietly.
 */
#include <gtest/gtest.h>

#include "engine/platform/SdlVibrationService.h"

using engine::SdlVibrationService;

namespace {

TEST(SdlVibration, AmplitudeMapsOntoTheFullStrengthRange) {
    struct Case {
        int amplitude;
        uint16_t motor;
        float haptic;
    };
    // Amplitudes are held to 1..255 first. The motor value is then the amplitude times 257, so 60
    // gives 15420 and 255 reaches exactly 65535.
    const Case cases[] = {
        {1, 257, 1.0f / 255}, {60, 15420, 60.0f / 255},
        {255, 65535, 1.0f},   {0, 257, 1.0f / 255},  // clamped up: a request always vibrates a little
        {1000, 65535, 1.0f},
    };
    for (auto& c : cases) {
        EXPECT_EQ(SdlVibrationService::MotorStrength(c.amplitude), c.motor) << c.amplitude;
        EXPECT_FLOAT_EQ(SdlVibrationService::HapticStrength(c.amplitude), c.haptic) << c.amplitude;
    }
}

TEST(SdlVibration, WithoutADeviceRequestsDoNothing) {
    SdlVibrationService service;
    if (service.HasDevice()) GTEST_SKIP() << "a rumble device is connected";
    service.Vibrate(100, 60, false);
    service.Vibrate(100, 60, true);
    service.Stop();
}

}  // namespace
