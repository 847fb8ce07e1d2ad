#include "engine/core/Background.h"

#include <sched.h>

namespace engine {

void GiveWayToFrames() {
    // On Linux a scheduling policy belongs to one thread: this one alone
    // gives way. An idle thread never takes a core from a running one, not
    // even when it wakes (a background nice value still did: the frame that
    // woke it lost its core for a millisecond).
    sched_param none{};
    (void)sched_setscheduler(0, SCHED_IDLE, &none);
}

}  // namespace engine
