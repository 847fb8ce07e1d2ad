#pragma once
// A level's authored board marks: the cells that start dug and the cells the
// brush can never dig, as an ordered list of records.
//
// Stored as JSON under content/boards/<name>.json, as records or as a
// character map; both load into the same DataList (the forms are described in
// engine/content/BoardDataReader.h).
//
// Save writes the same form the data was loaded from.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Result.h"

class BoardData {
public:
    class CellDataSave {
    public:
        CellDataSave(int pos, bool drowed, bool blocked) : Pos(pos), Drowed(drowed), Blocked(blocked) {}
        int Pos = 0;
        bool Drowed = false;
        bool Blocked = false;
        bool operator==(const CellDataSave&) const = default;
    };

    enum class FileForm { Records, Map };

    std::vector<CellDataSave> DataList;

    // Where the data came from (empty when built in memory) and in which form;
    // Save writes back there.
    std::string SourcePath;
    FileForm Form = FileForm::Records;
    // Cells per row of the map form (0 for records without "AmountOnRow").
    int AmountOnRow = 0;

    // Reads text; label names the file in errors ("boards/level1.json: line 4: ...").
    static engine::Result<BoardData> Parse(std::string_view text, const std::string& label);
    static engine::Result<BoardData> LoadFile(const std::string& path);
    // content/boards/<name>.json under the content folder.
    static engine::Result<BoardData> LoadNamed(const std::string& name);
    static std::string PathOfName(const std::string& name);
    static bool IsSafeName(std::string_view name);
    // The content folder: $BURROW_CONTENT if set, else the source tree's.
    static std::string ContentRoot();

    // The text of this data in the given form; the map form needs AmountOnRow
    // of at least 1 and drops records outside the map.
    std::string Write(FileForm form) const;
    // Writes atomically: a temporary file beside path, the old file kept as
    // path + ".bak", then the temporary renamed over path.
    static engine::Status WriteFileAtomically(const std::string& path, const std::string& text);

    // Records for a board's current cells: one per dug or blocked cell, in
    // flat-index order.
    static std::vector<CellDataSave> FromCells(int amountOnRow, const std::vector<bool>& drowed,
                                               const std::vector<bool>& blocked);
};
