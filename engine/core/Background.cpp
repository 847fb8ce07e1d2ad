#include "engine/core/Background.h"

#include <sys/resource.h>
#include <unistd.h>

namespace engine {

void GiveWayToFrames() {
    // On Linux a nice value belongs to one thread: this one alone gives way.
    // A background priority, as phones give such work, not the lowest: a
    // load that needs what the worker makes waits for it.
    (void)setpriority(PRIO_PROCESS, id_t(gettid()), 10);
}

}  // namespace engine
