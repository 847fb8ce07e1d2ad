#pragma once
// `burrow career --levels N [--json FILE] [--seed S]`: a whole career
// simulated over the game's content (see tools/Career.h), printed as a table
// and, with --json, written as JSON.
#include <ostream>
#include <string>
#include <vector>

namespace burrow {

/// args are the words after "career"; the process exit code (2: bad
/// arguments, 1: content that cannot be read).
int RunCareerCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace burrow
