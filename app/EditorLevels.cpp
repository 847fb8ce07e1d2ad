/*
 * Makes a new level out of the one open in the editor, and starts play on the level on screen.
 * MakeNewLevel finds the open level template, picks a free number, then writes a copy of the board
 * data, the level file and the scene's level list, in that order, so that each file refers only to
 * ones already written. It then makes the new level current and restarts the editor on it. The
 * small JSON helpers find the board data a level names and point the copy at its own. Failures
 * come back as a Status whose text is meant for the editor's user.
 */
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/EditorTools.h"
#include "digging/BoardData.h"
#include "engine/content/ContentLoader.h"
#include "engine/content/ContentWriter.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/editor/Editor.h"
#include "flow/GameManager.h"
#include "flow/LevelManager.h"
#include "prefs/GamePrefs.h"

#if defined(BURROW_HAS_EDITOR)

namespace burrow {

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps line endings as they are, so a board copied through here is passed on
// unchanged.
Result<std::string> readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Result<std::string>::Fail("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// "level07" -> 7; -1 for a name of another form. A number past the int
/// range reads as INT_MAX: no number after it is free.
int levelNumber(const std::string& stem) {
    // Six characters means at least one digit after "level"; "level" alone and "level07b" both
    // give -1.
    if (stem.size() < 6 || stem.compare(0, 5, "level") != 0) return -1;
    int64_t n = 0;
    for (size_t i = 5; i < stem.size(); ++i) {
        if (stem[i] < '0' || stem[i] > '9') return -1;
        // Capping after every digit keeps n * 10 + 9 far inside 64 bits, however many digits the
        // name has.
        n = std::min<int64_t>(n * 10 + (stem[i] - '0'), INT_MAX);
    }
    return int(n);
}

/// The board data name the level's loader reads.
std::string boardDataName(const nlohmann::ordered_json& j) {
    if (j.is_object()) {
        if (j.contains("type") && j["type"] == "BoardSaverSeter" && j.contains("Data") && j["Data"].is_string())
            return j["Data"].get<std::string>();
        // Depth first and in file order: the first BoardSaverSeter with a non-empty name wins.
        for (auto& [key, value] : j.items())
            if (std::string n = boardDataName(value); !n.empty()) return n;
    } else if (j.is_array()) {
        for (auto& value : j)
            if (std::string n = boardDataName(value); !n.empty()) return n;
    }
    // Empty means that nothing below this value names board data; MakeNewLevel then copies no
    // board.
    return {};
}

/// Points every component that names board data from (the loader, the
/// stamp and its overlay) at to instead.
void renameBoardData(nlohmann::ordered_json& j, const std::string& from, const std::string& to) {
    if (j.is_object()) {
        // Any component type counts here, unlike in boardDataName, as long as its Data equals the
        // old name. Data that is not a string compares unequal and stays.
        if (j.contains("type") && j.contains("Data") && j["Data"] == from) j["Data"] = to;
        for (auto& [key, value] : j.items()) renameBoardData(value, from, to);
    } else if (j.is_array()) {
        for (auto& value : j) renameBoardData(value, from, to);
    }
}

}  // namespace

Status MakeNewLevel(Editor& editor, Scene& scene) {
    const std::string levels = editor.ContentRoot + "/templates/levels";
    // The template: the level on screen.
    std::string from;
    // With several level templates open, the last one in the list is copied.
    for (const ContentDocument& d : editor.Documents())
        if (d.IsTemplate && fs::path(d.Path).parent_path() == fs::path(levels)) from = d.Path;
    if (from.empty()) return Status::Fail("New level: no level from " + levels + " is open to copy");
    auto* manager = scene.FindObjectOfType<LevelManager>();
    if (!manager) return Status::Fail("New level: the scene has no LevelManager to list the level in");

    // The next free number: after the highest level file, with no board data of that name either.
    int highest = 0;
    std::string highestFile;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(levels, ec)) {
        if (e.path().extension() != ".json") continue;
        // Names of another form give -1 and never pass the starting 0. Gaps are not filled: with
        // level01 and level05 present, the search starts at 6.
        if (int n = levelNumber(e.path().stem().string()); n > highest) {
            highest = n;
            highestFile = e.path().filename().string();
        }
    }
    std::string name;
    // Counting in 64 bits lets the number step past INT_MAX and reach the check below instead of
    // overflowing. If the highest file is level07 but board data named level08 exists, the result
    // is level09; past 99 the name simply grows, as in level100.
    for (int64_t n = int64_t(highest) + 1;; ++n) {
        if (n > INT_MAX)
            return Status::Fail("New level: level numbers stop at " + std::to_string(INT_MAX) + " and " + levels +
                                " already has " + highestFile + "; rename that file to a smaller number to add one");
        char buf[32];
        std::snprintf(buf, sizeof buf, "level%02lld", (long long)n);
        name = buf;
        if (!fs::exists(levels + "/" + name + ".json") && !fs::exists(BoardData::PathOfName(name))) break;
    }

    auto text = readText(from);
    if (!text) return Status::Fail("New level: " + text.Error());
    nlohmann::ordered_json level;
    try {
        level = nlohmann::ordered_json::parse(text.Value());
    } catch (const std::exception& e) {
        return Status::Fail("New level: " + from + " does not parse: " + e.what());
    }
    // The digits keep their padding: file level08 names its first object Level08.
    if (level.contains("objects") && level["objects"].is_array() && !level["objects"].empty())
        level["objects"][0]["name"] = "Level" + name.substr(5);
    // Its own board data, so painting the new level leaves the template's board alone.
    std::string boardFrom = boardDataName(level);
    if (!boardFrom.empty()) renameBoardData(level, boardFrom, name);
    std::vector<std::string> written;
    if (!boardFrom.empty()) {
        // The board goes first: if it cannot be read or written, no level file is left naming a
        // missing board.
        auto board = readText(BoardData::PathOfName(boardFrom));
        if (!board) return Status::Fail("New level: board data \"" + boardFrom + "\": " + board.Error());
        if (Status s = BoardData::WriteFileAtomically(BoardData::PathOfName(name), board.Value()); !s)
            return Status::Fail("New level: " + s.Error());
        written.push_back(BoardData::PathOfName(name));
    }
    std::string to = levels + "/" + name + ".json";
    // Formatted with the template's own indent, and ordered_json keeps its key order, so the copy
    // differs from the template only in the names.
    if (Status s = ContentWriter::WriteFileAtomically(
            to, ContentWriter::Format(level, ContentWriter::DetectIndent(text.Value())));
        !s)
        return Status::Fail("New level: " + s.Error());
    written.push_back(to);

    // Into the level list of the scene's file, and only that: other edits wait for Save.
    ContentLoader loader(scene, editor.ContentRoot);
    // Loaded by name from the file just written, so this must follow the write. The live list
    // needs the new entry before Save below, which is told which field to write but is given no
    // value.
    auto made = loader.LoadTemplate("levels/" + name);
    if (!made) return Status::Fail("New level: " + to + " does not load: " + made.Error());
    manager->Levels.push_back(made.Value());
    std::vector<ContentDocument> docs = editor.Documents();
    bool listed = false;
    for (const ContentDocument& d : docs)
        if (!d.IsTemplate && d.Contains(manager->gameObject())) {
            auto r = ContentWriter::Save(
                d, {ContentEdit{Ref<GameObject>(manager->gameObject()), "LevelManager", 0, "Levels"}});
            // A save that succeeds but writes nothing counts as a failure too, since the list on
            // disk would still lack the new level.
            if (!r || r.Value().Written == 0)
                return Status::Fail("New level: wrote " + to + " but could not add it to the level list in " + d.Path +
                                    (r ? std::string() : ": " + r.Error()));
            written.push_back(d.Path + " (level list)");
            listed = true;
        }
    if (!listed) return Status::Fail("New level: wrote " + to + " but the level list is in no scene file");

    // The new level is the last entry. With seven levels before, its index is 7 and the message
    // calls it level 8. It is made current before the restart, which is to open it.
    int index = int(manager->Levels.size()) - 1;
    GamePrefs::SetCurrentLevel(index);
    std::string message = "New level " + name + " (level " + std::to_string(index + 1) + "), copied from " +
                          fs::path(from).stem().string() + ": wrote";
    for (auto& w : written) message += " " + w;
    Log::Info("editor: " + message);
    // On failure the reason is read from StatusLine, so the success message may replace that line
    // only afterwards.
    if (!editor.Restart()) return Status::Fail(message + "; but it cannot be opened: " + editor.StatusLine);
    editor.StatusLine = message;
    return {};
}

Status PlayLevelFromHere() {
    // A scene without a GameManager leaves Instance null, which is reported instead of followed.
    if (!GameManager::Instance) return Status::Fail("Play from here: the scene has no GameManager");
    GameManager::Instance->PlayGame();
    return {};
}

}  // namespace burrow

#endif
