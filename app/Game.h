#pragma once
#include "app/Cli.h"

namespace burrow {

/// Runs the game headless or in a window; returns the process exit code.
int RunGame(const Options& options);
/// `burrow prefs ...` and `burrow analytics ...`.
int RunSubcommand(const Options& options);

}  // namespace burrow
