/*
 * Turns the command line into an Options value and hands it to the game or to a subcommand.
 * ParseOptions prints nothing: on bad input it returns no value and leaves the reason in error,
 * which RunCli writes to stderr before it exits with 2. Single values are checked as they are
 * read, while rules that tie options together wait until the loop is done, so the order of the
 * options does not matter to them.
 */
#include "app/Cli.h"

#include <charconv>
#include <cstdio>
#include <iostream>

#include "app/Game.h"
#include "engine/audio/Audio.h"
#include "engine/audio/WavFile.h"
#include "flow/Upgrades.h"

namespace burrow {

namespace {
// The ranges and defaults quoted here are plain text. A change to kMaxSide or Upgrades::MaxPower
// has to be repeated in it by hand.
const char* kUsage =
    "Usage: burrow [options]\n"
    "       burrow prefs [--data-dir DIR] list|get KEY|set KEY VALUE|reset [--yes]\n"
    "       burrow analytics [--data-dir DIR] [--json] [--opt-out | --opt-in]\n"
    "       burrow levels grade [--level N]... | --all [--players K] [--jobs J] [--power P] [--json FILE]\n"
    "       burrow levels write [--check] [--par GRADES.json] | --sketch FILE --level N --out DIR\n"
    "       burrow levels generate --seed S --tier T [--count N] [--power P] [--rule loses|wins] [--players K]\n"
    "                              [--jobs J] --out DIR\n"
    "       burrow career --levels N [--json FILE] [--seed S]\n"
    "\n"
    "Plays Burrow Brawl in a window; drag with the mouse (or a finger) to dig.\n"
    "\n"
    "Options:\n"
    "  --headless          run without a window (fixed 1/60 s steps)\n"
    "  --scene NAME        first scene to load (default main)\n"
    "  --level N           store the zero-based level index N before the first scene loads\n"
    "  --frames N          stop after N frames (headless default 36000; a window runs until closed)\n"
    "  --input FILE        replay a scripted pointer (JSON list of {t, x, y, down}), also in a window\n"
    "  --autoplay          let a bot dig the level (headless or on screen)\n"
    "  --size WxH          screen size in pixels, each side 64..4096 (default 720x1280)\n"
    "  --data-dir DIR      where the player's data lives (default $XDG_DATA_HOME/burrow-brawl)\n"
    "  --seed S            random seed (default: 1 headless, a new one each launch in a window)\n"
    "  --now ISO-TIME      the calendar starts at this time (2027-01-05T09:30:00Z, ...+02:00, or local\n"
    "                      without a zone): offline earnings, the daily reward; a run without it and\n"
    "                      not played in a window has no calendar\n"
    "  --power P           play at Power P, 0..10: P extra characters in the starting crowd (default 0\n"
    "                      headless, with --autoplay, --input, --report or --editor; else the player's own)\n"
    "  --screenshot FILE   write the last frame as PNG\n"
    "  --report FILE       write a JSON report of the run\n"
    "  --timing FILE       write the run's frame times as JSON (median, p99, max, frames over twice the median)\n"
    "  --audio-out FILE    headless: write the run's sound (16-bit mono WAV, 48 kHz, game time)\n"
    "  --audio-stem PART   with --audio-out: write only the music or only the effects (music|effects)\n"
    "  --editor            open the level editor over the game (needs a window: not with --headless)\n"
    "  --help              this text\n"
    "  --version           the version\n"
    "\n"
    "Environment:\n"
    "  BURROW_CONTENT      the content folder to load levels from and the editor's Save to write\n"
    "                      into (default: a content folder beside the program, else the source tree's)\n";

template <class T>
bool parseNumber(const std::string& s, T& out) {
    // Succeeds only when the whole string is one number that fits T: "10" passes, "10px", "+10"
    // and "" do not. After a failure out may still hold the leading digits, so callers must look
    // at the result first.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

constexpr int kMaxSide = 4096;

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    size_t i = 0;
    // Only the first word can name a subcommand. All words, the name included, are passed on
    // unread, so the options of a subcommand are not checked here.
    if (!args.empty() && (args[0] == "prefs" || args[0] == "analytics" || args[0] == "levels" ||
                           args[0] == "career")) {
        o.Subcommand = args;
        return o;
    }
    // Moves i on to the value, and the loop's own step then goes past it. The next word is taken
    // whatever it looks like, so "--report --headless" names a report file and does not switch the
    // window off.
    auto value = [&](const std::string& flag) -> std::optional<std::string> {
        if (i + 1 >= args.size()) {
            error = flag + " needs a value";
            return std::nullopt;
        }
        return args[++i];
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") o.Help = true;
        else if (a == "--version") o.Version = true;
        else if (a == "--headless") o.Headless = true;
        else if (a == "--autoplay") o.Autoplay = true;
        else if (a == "--editor") o.Editor = true;
        else if (a == "--scene" || a == "--input" || a == "--data-dir" || a == "--screenshot" || a == "--report" ||
                   a == "--timing" || a == "--audio-out") {
            // These seven options accept any non-empty text. The chain below picks the field by
            // name and its last branch, AudioOut, takes whatever is left, so a name added to the
            // condition needs a branch of its own.
            auto v = value(a);
            if (!v) return std::nullopt;
            // An empty word must not get through: the checks after the loop read an empty AudioOut
            // as "option not given".
            if (v->empty()) {
                error = a + " needs a non-empty value";
                return std::nullopt;
            }
            (a == "--scene" ? o.Scene : a == "--input" ? o.InputFile : a == "--data-dir" ? o.DataDir
             : a == "--screenshot" ? o.Screenshot : a == "--report" ? o.Report : a == "--timing" ? o.Timing : o.AudioOut) = *v;
        } else if (a == "--audio-stem") {
            auto v = value(a);
            if (!v) return std::nullopt;
            if (*v != "music" && *v != "effects") {
                error = "--audio-stem wants music or effects, not '" + *v + "'";
                return std::nullopt;
            }
            o.AudioStem = *v;
        } else if (a == "--level") {
            auto v = value(a);
            int n;
            if (!v) return std::nullopt;
            // n has no value until parseNumber succeeds, so the order of the two tests matters.
            // Only the lower bound is checked here.
            if (!parseNumber(*v, n) || n < 0) {
                error = "--level wants a level index 0 or more, not '" + *v + "'";
                return std::nullopt;
            }
            o.Level = n;
        } else if (a == "--frames") {
            auto v = value(a);
            if (!v) return std::nullopt;
            if (!parseNumber(*v, o.Frames) || o.Frames < 1) {
                error = "--frames wants a positive number, not '" + *v + "'";
                return std::nullopt;
            }
            // Frames alone cannot tell whether it was set, since asking for the default number
            // looks the same as leaving the option out.
            o.FramesGiven = true;
        } else if (a == "--power") {
            auto v = value(a);
            if (!v) return std::nullopt;
            // Parsed into a local first, so that o.Power is only ever given a value that passed
            // the range check.
            int p = 0;
            if (!parseNumber(*v, p) || p < 0 || p > Upgrades::MaxPower) {
                error = "--power wants a Power level 0.." + std::to_string(Upgrades::MaxPower) + ", not '" + *v + "'";
                return std::nullopt;
            }
            o.Power = p;
        } else if (a == "--now") {
            auto v = value(a);
            if (!v) return std::nullopt;
            auto now = engine::ParseIsoInstant(*v);
            if (!now) {
                error = "--now: " + now.Error();
                return std::nullopt;
            }
            o.Now = now.Value();
        } else if (a == "--seed") {
            auto v = value(a);
            if (!v) return std::nullopt;
            // Unsigned and 64 bits wide, so from_chars itself refuses a minus sign and anything
            // above 18446744073709551615.
            uint64_t seed = 0;
            if (!parseNumber(*v, seed)) {
                error = "--seed wants a non-negative integer, not '" + *v + "'";
                return std::nullopt;
            }
            o.Seed = seed;
        } else if (a == "--size") {
            auto v = value(a);
            if (!v) return std::nullopt;
            auto x = v->find('x');
            // The missing x must be tested first, because the substr calls below rely on its
            // position. "720x1280" splits into 720 and 1280; in "640x480x2" the second part is
            // "480x2", which is not a number and is refused.
            if (x == std::string::npos || !parseNumber(v->substr(0, x), o.Width) ||
                !parseNumber(v->substr(x + 1), o.Height) || o.Width < 64 || o.Height < 64 || o.Width > kMaxSide ||
                o.Height > kMaxSide) {
                // Past this a frame and its screenshot take gigabytes.
                error = "--size wants WxH with each side 64.." + std::to_string(kMaxSide) + ", not '" + *v + "'";
                return std::nullopt;
            }
        } else {
            // A bare word ends up here too, as does a subcommand's name that is not the first
            // word.
            error = "unknown option '" + a + "' (see burrow --help)";
            return std::nullopt;
        }
    }
    if (!o.AudioStem.empty() && o.AudioOut.empty()) {
        error = "--audio-stem needs --audio-out (the file the part is written to)";
        return std::nullopt;
    }
    if (o.Editor && o.Headless) {
        error = "--editor needs a window; it cannot run with --headless";
        return std::nullopt;
    }
    if (!o.AudioOut.empty() && !o.Headless) {
        error = "--audio-out needs --headless (a window plays its sound on the speakers)";
        return std::nullopt;
    }
    // A headless frame is 1/60 s of game time at most: refused now rather
    // than after hours of play.
    constexpr long kMaxAudioFrames =
        long(engine::audio::kMaxWavDataBytes / (uint64_t(engine::audio::kSampleRate / 60) * 2));
    // At the 48 kHz and 16 bits named in the usage text, a frame is 800 samples or 1600 bytes, so
    // 4 GiB hold about 2.68 million frames, a little over 12 hours of play.
    if (!o.AudioOut.empty() && o.Frames > kMaxAudioFrames) {
        error = "--audio-out holds at most " + std::to_string(kMaxAudioFrames) +
                " frames of sound (a WAV file stops at 4 GiB), not --frames " + std::to_string(o.Frames);
        return std::nullopt;
    }
    return o;
}

int RunCli(int argc, char** argv) {
    // Leaves out argv[0], the program's name, so that args[0] is the first word typed. The range
    // needs argc to be at least 1.
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = ParseOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "burrow: %s\n", error.c_str());
        return 2;
    }
    // Answered only once the whole line has parsed: --help beside an unknown option still ends
    // with 2. With both flags given, help wins over the version.
    if (options->Help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options->Version) {
        std::printf("burrow %s\n", BURROW_VERSION);
        return 0;
    }
    // ParseOptions returns early for a subcommand, so every other option still has its default
    // here.
    if (!options->Subcommand.empty()) return RunSubcommand(*options);
    return RunGame(*options);
}

}  // namespace burrow
