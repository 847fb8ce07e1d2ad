#pragma once
/// @file Where the player's data lives.

#include <filesystem>

namespace engine {

/// The player's data folder: $XDG_DATA_HOME/burrow-brawl/ on Linux (SDL's
/// preference path), else ~/.local/share/burrow-brawl/. Not created here.
std::filesystem::path DefaultDataDir();

}  // namespace engine
