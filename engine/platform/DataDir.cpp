#include "engine/platform/DataDir.h"

#include <SDL.h>

#include <cstdlib>

namespace engine {

std::filesystem::path DefaultDataDir() {
    // SDL_GetPrefPath would create the folder; work out the same path without
    // touching the disk, so that a read-only command leaves no trace.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::filesystem::path(xdg) / "burrow-brawl";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "burrow-brawl";
    if (char* p = SDL_GetPrefPath("", "burrow-brawl")) {
        std::filesystem::path path(p);
        SDL_free(p);
        return path;
    }
    return std::filesystem::current_path() / "burrow-brawl";
}

}  // namespace engine
