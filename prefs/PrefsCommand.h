#pragma once
// `burrow prefs [--data-dir DIR] list|get KEY|set KEY VALUE|reset [--yes]`: the
// player's preferences from the command line, read and written through
// GamePrefs' items and xPrefs, so that values read as the game reads them.

#include <ostream>
#include <string>
#include <vector>

// args are the words after "prefs". Returns the exit code: 0 done, 1 the data
// file could not be used (or reset without --yes), 2 bad arguments.
int RunPrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
