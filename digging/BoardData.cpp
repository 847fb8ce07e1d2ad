/*
 * Carries a board between text, files and edited copies. LoadNamed turns a checked name into a
 * path, LoadFile reads that file under a size limit, and Parse fills the shape and the cell list;
 * a failure at any of these steps comes back as a failed Result. WithCells returns a changed copy,
 * and Write gives the text that WriteFileAtomically can store.
 */
#include "digging/BoardData.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "engine/content/ContentWriter.h"
#include "engine/core/Files.h"

using engine::Result;
using engine::Status;

Result<BoardData> BoardData::Parse(std::string_view text, const std::string& label) {
    BoardData data;
    // Cells are added while the text is still being read, so on an error the partly filled data is
    // dropped and the error alone is returned.
    auto shape = ReadBoardData(
        text, label, [&data](int pos, bool drowed, bool blocked) { data.DataList.emplace_back(pos, drowed, blocked); });
    if (!shape) return Result<BoardData>::Fail(shape.Error());
    data.Shape = shape.Value();
    return data;
}

Result<BoardData> BoardData::LoadFile(const std::string& path) {
    auto text = engine::ReadRegularFile(path, BoardDataLimits{}.MaxFileBytes);
    if (!text) return Result<BoardData>::Fail(text.Error());
    auto r = Parse(text.Value(), path);
    if (r) r->SourcePath = path;
    return r;
}

// Slashes inside a name are allowed, so boards can sit in subfolders: "caves/level-1" passes,
// while "/caves", "../caves" and "caves.json" do not. PathOfName adds the extension itself.
bool BoardData::IsSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find("..") != std::string_view::npos) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '/'))
            return false;
    return true;
}

std::string BoardData::ContentRoot() {
    // An environment variable that is set but empty counts as unset. The last fallback, "content",
    // is relative and so depends on the working directory.
    if (const char* env = std::getenv("BURROW_CONTENT"); env && *env) return env;
#ifdef BURROW_CONTENT_DIR
    return BURROW_CONTENT_DIR;
#else
    return "content";
#endif
}

std::string BoardData::PathOfName(const std::string& name) { return ContentRoot() + "/boards/" + name + ".json"; }

Result<BoardData> BoardData::LoadNamed(const std::string& name) {
    if (!IsSafeName(name))
        return Result<BoardData>::Fail("board data \"" + name +
                                       "\": not a valid name (letters, digits, _ - /, no \"..\")");
    return LoadFile(PathOfName(name));
}

std::string BoardData::Write(FileForm form) const {
    // Works on a copy, so writing in another form leaves the board's own Shape as it was read.
    BoardDataShape shape = Shape;
    if (form != shape.Form) {
        shape.Form = form;
        // A map always knows its size; records say it where they can.
        if (shape.Amount == BoardDataShape::AmountKey::None && form == FileForm::Records)
            shape.Amount = BoardDataShape::AmountKey::BeforeList;
    }
    return WriteBoardData(shape, DataList);
}

// Keeps the order of the existing records, so an edit disturbs the written list little. Positions
// absent from `cells` pass through untouched; the others take their new marks at their first
// place, and repeats are dropped. New positions follow in ascending order, and a cell with neither
// mark gets no record. Records 5, 2, 5, 9 with 2 cleared, 5 blocked and 7 dug become 5, 9, 7.
BoardData BoardData::WithCells(const std::map<int, CellMarks>& cells) const {
    BoardData out = *this;
    out.DataList.clear();
    std::set<int> placed;
    auto put = [&](int pos) {
        const CellMarks& m = cells.at(pos);
        placed.insert(pos);
        if (m.Drowed || m.Blocked) out.DataList.emplace_back(pos, m.Drowed, m.Blocked);
    };
    for (const CellDataSave& r : DataList) {
        if (!cells.count(r.Pos))
            out.DataList.push_back(r);
        else if (!placed.count(r.Pos))
            put(r.Pos);
    }
    for (const auto& [pos, marks] : cells)
        if (!placed.count(pos)) put(pos);
    return out;
}

Status BoardData::WriteFileAtomically(const std::string& path, const std::string& text) {
    return engine::ContentWriter::WriteFileAtomically(path, text);
}
