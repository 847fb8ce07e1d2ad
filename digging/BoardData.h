#pragma once
// A level's authored board marks: the cells that start dug and the cells the
// brush can never dig, as an ordered list of records.
//
// Stored as JSON under content/boards/<name>.json, as records or as a
// character map; both load into the same DataList. The format, reading and
// writing it, is digging/BoardDataFormat.h.
//
// Save writes the same form, in the same layout, the data was loaded from.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "digging/BoardDataFormat.h"
#include "engine/core/Result.h"

class BoardData {
public:
    using CellDataSave = BoardCellRecord;
    using FileForm = BoardDataShape::FileForm;

    std::vector<CellDataSave> DataList;

    // Where the data came from (empty when built in memory) and how its file
    // was written; Save writes back there, in that shape.
    std::string SourcePath;
    BoardDataShape Shape;

    // Reads text; label names the file in errors ("boards/level1.json: line 4: ...").
    static engine::Result<BoardData> Parse(std::string_view text, const std::string& label);
    static engine::Result<BoardData> LoadFile(const std::string& path);
    // content/boards/<name>.json under the content folder.
    static engine::Result<BoardData> LoadNamed(const std::string& name);
    static std::string PathOfName(const std::string& name);
    static bool IsSafeName(std::string_view name);
    // The content folder: $BURROW_CONTENT if set, else the source tree's.
    static std::string ContentRoot();

    // The text of this data in the shape it was read.
    std::string Write() const { return WriteBoardData(Shape, DataList); }
    // The text in the given form (the rest of the shape as read); the map
    // form needs AmountOnRow of at least 1 and drops records outside the map.
    std::string Write(FileForm form) const;

    struct CellMarks {
        bool Drowed = false, Blocked = false;
        bool operator==(const CellMarks&) const = default;
    };
    // This data with some cells (flat index -> their marks now) in place of
    // what it says of them: the first record of such a cell says it all and
    // its later ones go, a new cell's record comes last; other records stay
    // as and where they were, so that a file saved again differs only where
    // it was painted.
    BoardData WithCells(const std::map<int, CellMarks>& cells) const;
    // Writes atomically, as every content file is (ContentWriter): a
    // temporary file beside path, synced, the old file kept as path + ".bak",
    // then the temporary renamed over path.
    static engine::Status WriteFileAtomically(const std::string& path, const std::string& text);
};
