/*
 * Loads a board's marks from JSON, writes them back as records or as a character map, and collects
 * them from a board's cells. Loading by name goes from the name check to the path, a size-limited
 * read and Parse, and a failing stage returns its error instead of partial data. Write only builds
 * text and WriteFileAtomically only puts text on disk, so saving takes both in that order.
 */
#include "digging/BoardData.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/content/BoardDataReader.h"

using engine::Result;
using engine::Status;

Result<BoardData> BoardData::Parse(std::string_view text, const std::string& label) {
    BoardData data;
    // The reader reports one record at a time and they are appended in that order. If it fails
    // later, the records gathered so far are dropped with the local data.
    auto header = engine::ReadBoardData(
        text, label, [&data](int pos, bool drowed, bool blocked) { data.DataList.emplace_back(pos, drowed, blocked); });
    if (!header) return Result<BoardData>::Fail(header.Error());
    data.Form = header->Form == engine::BoardDataHeader::FileForm::Map ? FileForm::Map : FileForm::Records;
    data.AmountOnRow = header->AmountOnRow;
    return data;
}

Result<BoardData> BoardData::LoadFile(const std::string& path) {
    auto text = engine::ReadContentFile(path, engine::BoardDataLimits{}.MaxFileBytes);
    if (!text) return Result<BoardData>::Fail(text.Error());
    auto r = Parse(text.Value(), path);
    // Parse takes the path only as a label for errors, so data parsed straight from text keeps an
    // empty SourcePath.
    if (r) r->SourcePath = path;
    return r;
}

// Slashes inside a name allow subfolders: "world1/level2" passes, while "/level1", "../level1" and
// "level1.json" fail, the last because a dot is not an accepted character.
bool BoardData::IsSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find("..") != std::string_view::npos) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '/'))
            return false;
    return true;
}

std::string BoardData::ContentRoot() {
    // A variable that is set but empty counts as not set. The last fallback is a relative path, so
    // it depends on the working directory.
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
    std::string out;
    if (form == FileForm::Records) {
        out = "{\n";
        if (AmountOnRow > 0) out += "  \"AmountOnRow\": " + std::to_string(AmountOnRow) + ",\n";
        out += "  \"records\": [";
        for (size_t i = 0; i < DataList.size(); ++i) {
            const auto& r = DataList[i];
            // The comma goes before each record except the first, so the list never ends in one,
            // which JSON does not allow.
            out += i ? ",\n    " : "\n    ";
            out += "{\"Pos\": " + std::to_string(r.Pos) + ", \"Drowed\": " + (r.Drowed ? "true" : "false") +
                   ", \"Blocked\": " + (r.Blocked ? "true" : "false") + "}";
        }
        out += DataList.empty() ? "]\n}\n" : "\n  ]\n}\n";
        return out;
    }
    // The map is a square of n rows, and an AmountOnRow below 1 is taken as 1. With n = 4, Pos 6
    // lands in row 1, column 2, and Pos 16 is dropped.
    int n = std::max(1, AmountOnRow);
    std::vector<char> cells(size_t(n) * size_t(n), '.');
    for (const auto& r : DataList) {
        if (r.Pos < 0 || r.Pos >= n * n) continue;
        // The character already in the cell carries the earlier marks: 'o' followed by a record
        // with only Blocked set becomes '@'. A later record with both flags false clears nothing.
        char& c = cells[size_t(r.Pos)];
        // Later records add to earlier ones, as applying them to a board would.
        bool drowed = r.Drowed || c == 'o' || c == '@';
        bool blocked = r.Blocked || c == '#' || c == '@';
        c = drowed ? (blocked ? '@' : 'o') : (blocked ? '#' : '.');
    }
    out = "{\n  \"map\": [";
    for (int x = 0; x < n; ++x) {
        out += x ? ",\n    \"" : "\n    \"";
        out.append(cells.begin() + x * n, cells.begin() + (x + 1) * n);
        out += '"';
    }
    out += "\n  ]\n}\n";
    return out;
}

// The old file stays in place until the final rename, so a failure at an earlier step leaves it as
// it was. The inner block closes the temporary file before it is copied over or renamed, as some
// platforms refuse to rename an open file.
Status BoardData::WriteFileAtomically(const std::string& path, const std::string& text) {
    namespace fs = std::filesystem;
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return Status::Fail(tmp + ": cannot create the file");
        out.write(text.data(), std::streamsize(text.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignore;
            fs::remove(tmp, ignore);
            return Status::Fail(tmp + ": writing failed; " + path + " is unchanged");
        }
    }
    std::error_code ec;
    // A first save has no old file and so makes no backup. Later saves overwrite the previous
    // backup, so just one older state is kept.
    if (fs::exists(path, ec)) {
        fs::copy_file(path, path + ".bak", fs::copy_options::overwrite_existing, ec);
        if (ec) {
            fs::remove(tmp, ec);
            return Status::Fail(path + ".bak: cannot keep the backup (" + ec.message() + "); " + path +
                                " is unchanged");
        }
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        std::error_code ignore;
        fs::remove(tmp, ignore);
        return Status::Fail(path + ": cannot replace the file (" + ec.message() + "); it is unchanged");
    }
    return {};
}

std::vector<BoardData::CellDataSave> BoardData::FromCells(int amountOnRow, const std::vector<bool>& drowed,
                                                          const std::vector<bool>& blocked) {
    std::vector<CellDataSave> out;
    // Stops at the shorter list, and at the board's size if amountOnRow is positive: a value of 4
    // reads at most 16 cells. Unmarked cells yield no record, so an untouched board gives an empty
    // list.
    size_t count = std::min(drowed.size(), blocked.size());
    if (amountOnRow > 0) count = std::min(count, size_t(amountOnRow) * size_t(amountOnRow));
    for (size_t i = 0; i < count; ++i)
        if (drowed[i] || blocked[i]) out.emplace_back(int(i), drowed[i], blocked[i]);
    return out;
}
