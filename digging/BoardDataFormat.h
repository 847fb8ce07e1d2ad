#pragma once
/// @file The board data file format (content/boards/<name>.json), the cells
/// of a level that start dug and the cells the brush can never dig: reading,
/// writing and the map's characters, all here.
///
/// Two forms load into the same ordered list of records:
///
///   records: {"AmountOnRow": 64,            (optional, informative)
///             "records": [{"Pos": 130, "Drowed": true, "Blocked": false}, ...]}
///            kept in the file's order; "Drowed" and "Blocked" default to false.
///
///   map:     {"map": ["....o...", "..##....", ...]}
///            one string per board x (row r is x = r), one character per board
///            y (column c is y = c), so reading the map left to right, top to
///            bottom walks the flat index x * N + y upward. N rows of N
///            characters each:  '.' undug   'o' dug   '#' blocked
///                              '@' dug and blocked
///            An "AmountOnRow" beside it must be N. Loads as one record per
///            marked cell, in flat-index order.
///
/// The reader streams: it never builds a tree of the file, refuses a repeated
/// key the moment it sees it, and stops at the first fault with one message
/// "<file>: line N: what". It also notes how the file was laid out (its
/// BoardDataShape), so that the writer puts an edited board back in the
/// shape it was read: a file in the writer's layout comes out byte for byte
/// as it went in.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

struct BoardDataLimits {
    int MaxAmountOnRow = 1024;        ///< rows of a map, and the largest authored AmountOnRow
    size_t MaxFileBytes = 64u << 20;  ///< larger files are refused before they are read
};

/// One record: a cell at flat index Pos that starts dug, blocked, or both.
struct BoardCellRecord {
    BoardCellRecord(int pos, bool drowed, bool blocked) : Pos(pos), Drowed(drowed), Blocked(blocked) {}
    int Pos = 0;
    bool Drowed = false;
    bool Blocked = false;
    bool operator==(const BoardCellRecord&) const = default;
};

/// The map form's character for a cell.
char BoardMapChar(bool drowed, bool blocked);
/// The cell a map character stands for; false for a character the map does not use.
bool BoardMapCell(char c, bool& drowed, bool& blocked);

/// What a board data file says besides its records, and how it was written.
struct BoardDataShape {
    enum class FileForm { Records, Map };
    FileForm Form = FileForm::Records;
    /// Cells per row: the map's size, or the records' optional "AmountOnRow" (0 without).
    int AmountOnRow = 0;
    /// Where the file has its "AmountOnRow" key, if it has one.
    enum class AmountKey { None, BeforeList, AfterList };
    AmountKey Amount = AmountKey::None;
    std::string Lead;                 ///< before the opening brace (a byte-order mark)
    std::string Newline = "\n";       ///< "\r\n" for a file written so
    std::string KeyIndent = "  ";     ///< before each top-level key
    std::string ItemIndent = "    ";  ///< before each record or row
    std::string Tail = "\n";          ///< after the closing brace
};

/// Receives the records in file order; on failure the caller drops what it got.
using BoardRecordSink = std::function<void(int pos, bool drowed, bool blocked)>;

/// Reads text; label names the file in errors.
engine::Result<BoardDataShape> ReadBoardData(std::string_view text, const std::string& label,
                                             const BoardRecordSink& sink, const BoardDataLimits& limits = {});

/// The text of records in a shape. The map form needs AmountOnRow of at least
/// 1 (a smaller one writes a map of 1), drops records outside the map, and
/// lets later records add to earlier ones, as applying them to a board would.
std::string WriteBoardData(const BoardDataShape& shape, const std::vector<BoardCellRecord>& records);
