/*
 * Holds the one installed service as a non-owning pointer. While it is null, Current returns a
 * static object that does nothing, so callers need no null check.
 */
#include "engine/platform/VibrationService.h"

namespace engine {

namespace {
class NoVibration : public VibrationService {
public:
    void Vibrate(int64_t, int, bool) override {}
    void Stop() override {}
};
VibrationService* current = nullptr;
}  // namespace

VibrationService& VibrationService::Current() {
    static NoVibration none;
    return current ? *current : none;
}

VibrationService* VibrationService::SetCurrent(VibrationService* service) {
    auto* previous = current;
    current = service;
    return previous;
}

}  // namespace engine
