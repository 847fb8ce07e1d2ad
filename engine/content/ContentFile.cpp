#include "engine/content/ContentFile.h"

#include "engine/core/Files.h"

namespace engine {

Result<std::string> ReadContentFile(const std::string& path, size_t maxBytes) {
    // Looked at before it is read: a FIFO would hang the load, a link to a
    // device or a huge file would fill the memory.
    return ReadRegularFile(path, maxBytes);
}

}  // namespace engine
