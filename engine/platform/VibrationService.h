#pragma once
/// @file The device's vibration service: one vibration of a duration at an
/// amplitude.

#include <cstdint>
#include <vector>

namespace engine {

class VibrationService {
public:
    virtual ~VibrationService() = default;

    /// One vibration of milliseconds at amplitude [1, 255] (values outside are
    /// clamped; a duration <= 0 does nothing). With cancel, a vibration still
    /// running is stopped first. Returns at once; a device without a vibrator
    /// does nothing.
    virtual void Vibrate(int64_t milliseconds, int amplitude, bool cancel) = 0;
    /// Stops any running vibration (the app going to the background).
    virtual void Stop() = 0;

    /// The installed service; one that does nothing until the app installs one.
    static VibrationService& Current();
    /// Installs service (null: back to the one that does nothing) and returns
    /// the previous one (null if it was that one).
    static VibrationService* SetCurrent(VibrationService* service);
};

/// Records every request; for tests.
class RecordingVibrationService : public VibrationService {
public:
    struct Request {
        int64_t Milliseconds;
        int Amplitude;
        bool Cancel;
        bool operator==(const Request&) const = default;
    };
    void Vibrate(int64_t milliseconds, int amplitude, bool cancel) override {
        Requests.push_back({milliseconds, amplitude, cancel});
    }
    void Stop() override { ++Stops; }

    std::vector<Request> Requests;
    int Stops = 0;
};

}  // namespace engine
