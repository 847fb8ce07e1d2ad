#include "engine/core/Background.h"

#include <sys/resource.h>
#include <unistd.h>

namespace engine {

void GiveWayToFrames() {
    // On Linux a nice value belongs to one thread: this one alone gives way.
    (void)setpriority(PRIO_PROCESS, id_t(gettid()), 19);
}

}  // namespace engine
