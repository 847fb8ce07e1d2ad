/*
 * Checks which vibration an impact requests and that the player's setting can silence it. A
 * recording service is made current for the length of a test, so Impact reaches it without being
 * passed one, and the setting comes from a fresh preference store.
 */
#include "flow/RumbleManager.h"

#include <gtest/gtest.h>

#include "engine/platform/ScopedCurrent.h"
#include "engine/platform/VibrationService.h"
#include "prefs/GamePrefs.h"
#include "tests/prefs/PrefsTestSupport.h"

using engine::RecordingVibrationService;
using RumblePlugin::ImpactFeedback;
using RumblePlugin::RumbleManager;

namespace {

// Service is declared before Scope, which takes its address, and so also outlives it on
// destruction.
struct Vibration {
    RecordingVibrationService Service;
    engine::ScopedCurrent<engine::VibrationService> Scope{&Service};
};

TEST(RumbleManager, EachStrengthAsksForItsVibration) {
    struct Case {
        int feedback;
        RecordingVibrationService::Request request;
    };
    // The values 3 and -1 share the short 10 ms request, so a number outside 0 to 2 still
    // vibrates.
    const Case cases[] = {
        {0, {100, 60, false}}, {1, {200, 100, false}}, {2, {400, 200, false}},
        {3, {10, 60, false}},  {-1, {10, 60, false}},
    };
    for (auto& c : cases) {
        FreshStore s;
        Vibration v;
        RumbleManager::Impact(static_cast<ImpactFeedback>(c.feedback));
        EXPECT_EQ(v.Service.Requests, (std::vector<RecordingVibrationService::Request>{c.request})) << c.feedback;
    }
}

TEST(RumbleManager, TheSettingIsReadOnEveryImpact) {
    FreshStore s;
    Vibration v;
    RumbleManager::Impact(ImpactFeedback::Light);  // never set: on
    GamePrefs::SetVibrate(false);
    // These three are dropped, not queued: of five impacts, only the first and the last leave a
    // request.
    for (auto f : {ImpactFeedback::Light, ImpactFeedback::Medium, ImpactFeedback::Heavy}) RumbleManager::Impact(f);
    GamePrefs::SetVibrate(true);
    RumbleManager::Impact(ImpactFeedback::Medium);
    ASSERT_EQ(v.Service.Requests.size(), 2u);
    EXPECT_EQ(v.Service.Requests[0].Milliseconds, 100);
    EXPECT_EQ(v.Service.Requests[1].Milliseconds, 200);
}

}  // namespace
