// `burrow levels write`: the shipped levels' files from their sketches.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "app/LevelsCommand.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Files.h"
#include "tools/LevelWriter.h"

namespace burrow {

namespace fs = std::filesystem;

namespace {

// The limit passed to each file read here: 64 << 20 is 67,108,864 bytes.
constexpr uint64_t kMaxFile = 64u << 20;

const char* kWriteUsage =
    "Usage: burrow levels write [--check] [--par GRADES.json]\n"
    "       burrow levels write --sketch FILE --level N --out DIR\n"
    "  (no flags)     write every shipped level's template and board data from its sketch\n"
    "                 (CONTENT/sketches/levelNN.json -> CONTENT/templates/levels/levelNN.json,\n"
    "                 CONTENT/boards/levelNN.json)\n"
    "  --check        write nothing; exit 1 naming each file that differs from its sketch's output\n"
    "  --par FILE     first take each level's par from a `levels grade --json` output into its sketch\n"
    "  --sketch FILE  write one sketch as level N (1-based) into DIR/templates/levels and DIR/boards\n";

// The level number of a file stem "levelNN"; 0 when it is not one.
int numberOfStem(const std::string& stem) {
    // "level" plus at least two characters, so "level03" goes on to the parse while "level3" gives
    // 0 here.
    if (stem.rfind("level", 0) != 0 || stem.size() < 7) return 0;
    int n = 0;
    auto [p, ec] = std::from_chars(stem.data() + 5, stem.data() + stem.size(), n);
    // The digits must run to the end of the stem: "level03b" stops at the b and gives 0. A number
    // too big for int sets ec, and "level00" or "level-3" parses but fails n >= 1, so 0 is free to
    // mean "not a level".
    return ec == std::errc() && p == stem.data() + stem.size() && n >= 1 ? n : 0;
}

// One file to be: where it goes and its full text, built in memory first so that writing and
// --check compare the same bytes.
struct Output {
    fs::path Path;
    std::string Text;
};

// Both files of one level under root, which is the content root or the --out directory.
std::vector<Output> outputsOf(const LevelSketch& s, int number, const fs::path& root) {
    // Pads to two digits, the form numberOfStem reads back: 3 gives "level03", 12 gives "level12",
    // 100 gives "level100".
    std::string stem = "level" + std::string(number < 10 ? "0" : "") + std::to_string(number);
    return {{root / "boards" / (stem + ".json"), LevelBoardJson(s)},
            {root / "templates" / "levels" / (stem + ".json"), LevelTemplateJson(s, number)}};
}

// Writes only what changed: an unchanged level keeps its file as it was.
bool writeOutputs(const std::vector<Output>& outs, std::ostream& out, std::ostream& err) {
    // Stops at the first failure; files written before it stay written.
    for (const Output& o : outs) {
        auto old = engine::ReadRegularFile(o.Path, kMaxFile);
        // A file that is missing or can't be read counts as changed and goes on to the write.
        if (old && old.Value() == o.Text) continue;
        std::error_code ec;
        // The error_code form doesn't throw on a file system error; ec isn't read, as what gets
        // reported is the Status of the write below.
        fs::create_directories(o.Path.parent_path(), ec);
        if (engine::Status st = engine::OutputFile::WriteWhole(o.Path.string(), o.Text); !st) {
            err << "burrow: levels write: " << st.Error() << "\n";
            return false;
        }
        out << "wrote " << o.Path.string() << "\n";
    }
    return true;
}

// Each graded level's par into its sketch: {"levels": [{"name": "levels/level03", "par": {...}}]}.
bool takePar(const std::string& gradesPath, const fs::path& sketches, std::ostream& out, std::ostream& err) {
    // Sketches are updated one by one in the order of the grades, so a failure midway leaves the
    // earlier ones with their new par.
    auto text = engine::ReadRegularFile(gradesPath, kMaxFile);
    if (!text) {
        err << "burrow: levels write: " << text.Error() << "\n";
        return false;
    }
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text.Value());
        // at() and get() throw on a missing key or a wrong type, which the catch below turns into
        // a message and false.
        for (const auto& g : doc.at("levels")) {
            const std::string name = g.at("name").get<std::string>();
            const int cells = g.at("par").at("cells").get<int>(), survivors = g.at("par").at("survivors").get<int>();
            // Zero is a valid count for either; only negatives are refused.
            if (cells < 0 || survivors < 0) {
                err << "burrow: levels write: " << gradesPath << ": " << name << ": par is not two counts\n";
                return false;
            }
            // Only the last part of the name picks the sketch: "levels/level03" becomes
            // level03.json directly in sketches.
            const fs::path file = sketches / (fs::path(name).filename().string() + ".json");
            auto sketchText = engine::ReadRegularFile(file, kMaxFile);
            if (!sketchText) {
                err << "burrow: levels write: " << name << " has no sketch: " << sketchText.Error() << "\n";
                return false;
            }
            auto sketch = ReadSketch(sketchText.Value(), file.string());
            if (!sketch) {
                err << "burrow: levels write: " << sketch.Error() << "\n";
                return false;
            }
            // A par that is already in the sketch leaves its file alone and prints nothing.
            if (sketch->ParCells == cells && sketch->ParSurvivors == survivors) continue;
            sketch->ParCells = cells;
            sketch->ParSurvivors = survivors;
            // The whole sketch is written anew from its parsed form, so its text takes the layout
            // SketchJson gives it.
            if (engine::Status st = engine::OutputFile::WriteWhole(file.string(), SketchJson(sketch.Value())); !st) {
                err << "burrow: levels write: " << st.Error() << "\n";
                return false;
            }
            out << name << ": par " << cells << " cells, " << survivors << " survivors\n";
        }
    } catch (const std::exception& e) {
        err << "burrow: levels write: " << gradesPath << ": not a grade output (" << e.what() << ")\n";
        return false;
    }
    return true;
}

}  // namespace

// Works in one of three ways: one sketch into a given directory, all sketches into the content
// root, or a comparison of all without writing. Returns 0 on success, 1 when a file fails or
// differs, 2 for bad arguments.
int RunLevelsWrite(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool check = false;
    std::string par, sketchFile, outDir;
    int level = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A flag's value must exist and not be empty; otherwise the flag falls through to the bad
        // argument branch. So below, an empty string means the flag wasn't given.
        const bool more = i + 1 < args.size() && !args[i + 1].empty();
        if (a == "--check") check = true;
        else if (a == "--par" && more) par = args[++i];
        else if (a == "--sketch" && more) sketchFile = args[++i];
        else if (a == "--out" && more) outDir = args[++i];
        else if (a == "--level" && more) {
            const std::string& v = args[++i];
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), level);
            // The whole word must be a number, so "12x" is refused. Refusing 0 lets level == 0
            // stand for "not given" further down.
            if (ec != std::errc() || p != v.data() + v.size() || level < 1 || level > 9999) {
                err << "burrow: levels write: --level wants a level number 1..9999\n";
                return 2;
            }
        } else if (a == "--help") {
            // Returns at once, so words after --help are not looked at.
            out << kWriteUsage;
            return 0;
        } else {
            err << "burrow: levels write: bad argument '" << a << "'\n" << kWriteUsage;
            return 2;
        }
    }
    // Any one of the three flags picks the single sketch way; the test inside then asks for all
    // three and no others.
    if (!sketchFile.empty() || !outDir.empty() || level) {
        if (sketchFile.empty() || outDir.empty() || !level || check || !par.empty()) {
            err << "burrow: levels write: --sketch, --level and --out go together, and alone\n";
            return 2;
        }
        auto text = engine::ReadRegularFile(sketchFile, kMaxFile);
        if (!text) {
            err << "burrow: levels write: " << text.Error() << "\n";
            return 1;
        }
        auto sketch = ReadSketch(text.Value(), sketchFile);
        if (!sketch) {
            err << "burrow: levels write: " << sketch.Error() << "\n";
            return 1;
        }
        return writeOutputs(outputsOf(sketch.Value(), level, outDir), out, err) ? 0 : 1;
    }
    if (check && !par.empty()) {
        err << "burrow: levels write: --check writes nothing, so it takes no --par\n";
        return 2;
    }
    const fs::path root = engine::ContentLoader::DefaultContentRoot();
    const fs::path sketches = root / "sketches";
    // Has to come before the sketches are read below, so that the files written in this same run
    // carry the new par.
    if (!par.empty() && !takePar(par, sketches, out, err)) return 1;
    // Keyed by number so levels are handled in ascending order, 2 before 10; directory iteration
    // itself promises no order.
    std::map<int, fs::path> files;
    std::error_code ec;
    // If the directory can't be opened, ec is set and the loop has nothing to walk; the test after
    // it reports that.
    for (const auto& e : fs::directory_iterator(sketches, ec)) {
        if (e.path().extension() != ".json") continue;
        int n = numberOfStem(e.path().stem().string());
        // One misnamed .json ends the command before any level file is written or compared.
        if (!n) {
            err << "burrow: levels write: " << e.path().string() << ": a sketch's name is levelNN.json\n";
            return 1;
        }
        files[n] = e.path();
    }
    if (ec || files.empty()) {
        err << "burrow: levels write: no sketches in " << sketches.string() << (ec ? ": " + ec.message() : "") << "\n";
        return 1;
    }
    // Collects every differing file instead of stopping at the first, so one --check names them
    // all.
    std::vector<std::string> stale;
    for (const auto& [n, file] : files) {
        auto text = engine::ReadRegularFile(file, kMaxFile);
        if (!text) {
            err << "burrow: levels write: " << text.Error() << "\n";
            return 1;
        }
        auto sketch = ReadSketch(text.Value(), file.string());
        if (!sketch) {
            err << "burrow: levels write: " << sketch.Error() << "\n";
            return 1;
        }
        std::vector<Output> outs = outputsOf(sketch.Value(), n, root);
        if (!check) {
            // Levels before the failing one keep their new files.
            if (!writeOutputs(outs, out, err)) return 1;
            continue;
        }
        for (const Output& o : outs) {
            auto old = engine::ReadRegularFile(o.Path, kMaxFile);
            // A file that can't be read, a missing one included, is listed as differing.
            if (!old || old.Value() != o.Text) stale.push_back(o.Path.string());
        }
    }
    // Only --check adds to stale, so a plain write passes through here to return 0.
    if (!stale.empty()) {
        err << "burrow: levels write --check: these files differ from what their sketches give "
               "(run `burrow levels write`):\n";
        for (auto& s : stale) err << "  " << s << "\n";
        return 1;
    }
    if (check) out << files.size() << " levels: every file matches its sketch\n";
    return 0;
}

}  // namespace burrow
