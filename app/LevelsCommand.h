#pragma once
// `burrow levels grade ...`: plays levels headlessly with simulated players,
// each run in a process of its own (the engine keeps one game per process).
#include <ostream>
#include <string>
#include <vector>

namespace engine {
class Scene;
}

namespace burrow {

/// args are the words after "levels"; the process exit code (2: bad arguments).
int RunLevelsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
/// `burrow levels write ...`: args after "write"; the shipped levels' files from their sketches.
int RunLevelsWrite(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
/// The game binary whose `levels play` runs the simulations (default: this
/// process's own); a benchmark or a test that is not the game sets it.
void SetGradeBinary(const std::string& path);
/// Grades the level running in scene as it stands (the editor's Grade): each
/// run plays a forked copy of this process from the live state, so edits
/// not saved count and nothing is written. The figures as lines of text.
std::vector<std::string> GradeLiveLevel(engine::Scene& scene, int jobs);

}  // namespace burrow
