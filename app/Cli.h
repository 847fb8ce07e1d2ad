#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/WallClock.h"

namespace burrow {

/// What the command line asked for.
struct Options {
    bool Help = false, Version = false;
    bool Headless = false, Autoplay = false, Editor = false;
    std::string Scene = "main";
    std::optional<int> Level;
    long Frames = 36000;
    bool FramesGiven = false;  // a window plays on until closed unless --frames is given
    std::string InputFile, DataDir, Screenshot, Report;
    std::string Timing;  // the run's frame times as JSON
    std::string AudioOut;  // headless: the run's mixed sound as WAV
    std::string AudioStem;  // with AudioOut: "music" or "effects" alone (measuring); empty: the whole mix
    bool Effects = true;   // sounds and effects that only show (tests switch them off)
    std::optional<uint64_t> Seed;  // none: see RunSeed
    std::optional<int> Power;      // --power: the run's Power; none: see RunPower
    std::optional<engine::IsoInstant> Now;  // --now: the calendar starts there; none: see RunClock
    int Width = 720, Height = 1280;
    std::vector<std::string> Subcommand;  // "prefs ..." or "analytics ..."
};

/// Parses argv; on a bad flag writes the reason to error and returns nullopt.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
int RunCli(int argc, char** argv);

}  // namespace burrow
