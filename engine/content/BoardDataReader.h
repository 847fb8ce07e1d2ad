#pragma once
/// @file Reads board data files (content/boards/<name>.json): the cells of a
/// level that start dug and the cells the brush can never dig.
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
///            Loads as one record per marked cell, in flat-index order.
///
/// The reader streams: it never builds a tree of the file, refuses a repeated
/// key the moment it sees it, and stops at the first fault with one message
/// "<file>: line N: what".

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace engine {

struct BoardDataLimits {
    int MaxAmountOnRow = 1024;        ///< rows of a map, and the largest authored AmountOnRow
    size_t MaxFileBytes = 64u << 20;  ///< larger files are refused before they are read
};

/// What a board data file says besides its records.
struct BoardDataHeader {
    enum class FileForm { Records, Map };
    FileForm Form = FileForm::Records;
    /// Cells per row: the map's size, or the records' optional "AmountOnRow" (0 without).
    int AmountOnRow = 0;
};

/// Receives the records in file order; on failure the caller drops what it got.
using BoardRecordSink = std::function<void(int pos, bool drowed, bool blocked)>;

/// Reads text; label names the file in errors.
Result<BoardDataHeader> ReadBoardData(std::string_view text, const std::string& label, const BoardRecordSink& sink,
                                      const BoardDataLimits& limits = {});

/// Reads a whole file of at most maxBytes; errors name the path.
Result<std::string> ReadContentFile(const std::string& path, size_t maxBytes);

}  // namespace engine
