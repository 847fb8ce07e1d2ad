#pragma once
// `burrow levels grade ...`: plays levels headlessly with simulated players,
// each run in a process of its own (the engine keeps one game per process).
#include <ostream>
#include <string>
#include <vector>

namespace burrow {

/// args are the words after "levels"; the process exit code (2: bad arguments).
int RunLevelsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
/// The game binary whose `levels play` runs the simulations (default: this
/// process's own); a benchmark or a test that is not the game sets it.
void SetGradeBinary(const std::string& path);

}  // namespace burrow
