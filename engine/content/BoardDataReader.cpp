/*
 * Reads a board from JSON text, written either as a list of records or as a square map of
 * characters, without building a JSON tree. The parser calls the reader's event methods; state
 * says what may come next and field which key's value is awaited. Cells go to the sink as they are
 * read, while the header is filled only when the outer object closes. A callback that returns
 * false ends the read, and the first error is the one reported. Since the sink may have received
 * cells before a failure, they count only if the read succeeds.
 */
#include "engine/content/BoardDataReader.h"

#include "engine/core/Files.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/content/JsonText.h"

namespace engine {

namespace {

using json = nlohmann::json;
using Kind = json::value_t;

// A state machine over the file's fixed shape: anything out of place stops
// the read at once, so no input can make it build or search anything large.
class BoardReader {
public:
    // Keeps references to the label, sink and limits and a view of the text, so all four must
    // outlive the reader.
    BoardReader(std::string_view t, const std::string& l, const BoardRecordSink& s, const BoardDataLimits& lim)
        : text(t), label(l), sink(s), limits(lim) {}

    bool Run() {
        if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return fail("the file is empty");
        bool ok = jsontext::Parse(text, *this, reached);
        // Covers a parse that succeeds without the outer object having been closed by end_object.
        if (ok && state != State::Done && error.empty()) return fail("the file ends early");
        return ok && error.empty();
    }

    BoardDataHeader Header;
    std::string error;

    // SAX events.
    bool null() { return unexpected(Kind::null); }
    bool boolean(bool b) {
        // Accepted only right after a Drowed or Blocked key; going back to InRecord lets the next
        // key or the closing brace follow.
        if (state == State::RecordValue && (field == Field::Drowed || field == Field::Blocked)) {
            (field == Field::Drowed ? drowed : blocked) = b;
            state = State::InRecord;
            return true;
        }
        return unexpected(Kind::boolean);
    }
    bool number_integer(int64_t v) { return whole(v, v >= 0 ? uint64_t(v) : 0, v < 0); }
    bool number_unsigned(uint64_t v) {
        // A value above the int64 maximum would not survive the cast, so it is clamped: 2^63
        // becomes 2^63 - 1 and still fails the range checks in whole(). The magnitude carries the
        // unclamped value.
        return whole(
            v > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max() : int64_t(v), v,
            false);
    }
    bool number_float(double, const std::string&) {
        // The parser reports 3.0 as a float too, so it is refused just like 3.5.
        if (state == State::RecordValue && field == Field::Pos)
            return fail(record() + "Pos is a fraction, expected a whole number");
        if (state == State::TopValue && field == Field::AmountOnRow) return amountError();
        return unexpected(Kind::number_float);
    }
    bool string(std::string& s) {
        if (state == State::InMap) return row(s);
        return unexpected(Kind::string);
    }
    bool binary(json::binary_t&) { return unexpected(Kind::binary); }

    bool start_object(size_t) {
        if (state == State::Start) {
            state = State::InTop;
            return true;
        }
        if (state == State::InRecords) {
            state = State::InRecord;
            // Cleared for each record, so a record without Drowed or Blocked passes false for it,
            // and a value from the record before cannot leak in. pos needs no reset because
            // end_object demands hasPos.
            hasPos = drowed = blocked = seenDrowed = seenBlocked = false;
            return true;
        }
        return unexpected(Kind::object);
    }
    bool key(std::string& k) {
        if (state == State::InTop) {
            bool* seen = nullptr;
            if (k == "records")
                field = Field::Records, seen = &seenRecords;
            else if (k == "map")
                field = Field::Map, seen = &seenMap;
            else if (k == "AmountOnRow")
                field = Field::AmountOnRow, seen = &seenAmount;
            else
                return fail("unknown key \"" + k + "\" (keys: records, map, AmountOnRow)");
            // Repeated keys arrive as separate events, so they have to be caught here; otherwise a
            // second "map" would add its rows to the first.
            if (*seen) return fail("the key \"" + k + "\" appears twice");
            *seen = true;
            // Refused at the second key, before its value is read.
            if (seenRecords && seenMap) return fail("expected exactly one of \"records\" and \"map\"");
            state = State::TopValue;
            return true;
        }
        if (state == State::InRecord) {
            bool* seen = nullptr;
            if (k == "Pos")
                field = Field::Pos, seen = &hasPos;
            else if (k == "Drowed")
                field = Field::Drowed, seen = &seenDrowed;
            else if (k == "Blocked")
                field = Field::Blocked, seen = &seenBlocked;
            else
                return fail(record() + "unknown field \"" + k + "\" (fields: Pos, Drowed, Blocked)");
            if (*seen) return fail(record() + "the key \"" + k + "\" appears twice");
            *seen = true;
            state = State::RecordValue;
            return true;
        }
        return fail("unexpected key \"" + k + "\"");
    }
    bool end_object() {
        if (state == State::InRecord) {
            if (!hasPos) return fail(record() + "Pos is missing");
            // Pos has been checked only for the 32-bit range, so the sink may get negative,
            // repeated or off-board positions.
            sink(pos, drowed, blocked);
            ++records;
            state = State::InRecords;
            return true;
        }
        if (state == State::InTop) {
            // Having both was already refused in key(), so this catches a file with neither.
            if (seenRecords == seenMap) return fail("expected exactly one of \"records\" and \"map\"");
            // Compared only now because AmountOnRow may stand before or after the map. Zero means
            // the key was absent, as whole() refuses a written 0. With 3 rows and AmountOnRow 4
            // the error points to where the map starts.
            if (seenMap && declared != 0 && declared != rows) {
                reached = mapAt;
                return fail("the map has " + std::to_string(rows) + " rows but AmountOnRow is " +
                            std::to_string(declared));
            }
            // With records and no AmountOnRow this stays 0, which tells the caller that the file
            // gave no size.
            Header.AmountOnRow = seenMap ? rows : declared;
            Header.Form = seenMap ? BoardDataHeader::FileForm::Map : BoardDataHeader::FileForm::Records;
            state = State::Done;
            return true;
        }
        return fail("unexpected '}'");
    }
    bool start_array(size_t) {
        if (state == State::TopValue && field == Field::Records) {
            state = State::InRecords;
            return true;
        }
        if (state == State::TopValue && field == Field::Map) {
            mapAt = reached;
            state = State::InMap;
            return true;
        }
        return unexpected(Kind::array);
    }
    bool end_array() {
        if (state == State::InRecords) {
            state = State::InTop;
            return true;
        }
        if (state == State::InMap) {
            // Tested before the square check, which an empty map would pass with rows and width
            // both 0.
            if (rows == 0) {
                reached = mapAt;
                return fail("the map has 0 rows, expected 1 to " + std::to_string(limits.MaxAmountOnRow));
            }
            // Only too few rows can get here, since row() refuses extra ones: "abc"-wide row 0
            // with 2 rows gives width 3 against rows 2, reported at row 0.
            if (rows != width) {
                reached = firstRowAt;
                return fail("row 0 has " + std::to_string(width) + " characters, expected " + std::to_string(rows) +
                            " (one per row: the map is square)");
            }
            state = State::InTop;
            return true;
        }
        return fail("unexpected ']'");
    }
    bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& e) {
        // Set before fail(), which turns reached into a line number at once.
        reached = position;
        return fail(jsontext::PlainMessage(e));
    }

private:
    // A record value goes InTop, TopValue, InRecords, InRecord, RecordValue and back outwards; a
    // map goes InTop, TopValue, InMap, InTop. Each accepted scalar returns to the state that
    // expects a key.
    enum class State { Start, InTop, TopValue, InRecords, InRecord, RecordValue, InMap, Done };
    enum class Field { Records, Map, AmountOnRow, Pos, Drowed, Blocked };

    // Returns false so that a callback can hand it straight to the parser as the signal to stop.
    // Only the first message is kept, and the line is looked up only then.
    bool fail(const std::string& what) {
        if (error.empty()) error = label + ": line " + std::to_string(jsontext::LineAt(text, reached)) + ": " + what;
        return false;
    }
    std::string record() const { return "record " + std::to_string(records) + ": "; }
    bool amountError() {
        return fail("AmountOnRow must be a whole number from 1 to " + std::to_string(limits.MaxAmountOnRow));
    }

    // Takes both integer events. The range is checked before the narrowing to int, so 2147483647
    // is accepted as Pos and 2147483648 is refused.
    bool whole(int64_t v, uint64_t magnitude, bool negative) {
        if (state == State::RecordValue && field == Field::Pos) {
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max() ||
                (!negative && magnitude > uint64_t(std::numeric_limits<int32_t>::max())))
                return fail(record() + "Pos is out of the 32-bit range");
            pos = int(v);
            state = State::InRecord;
            return true;
        }
        if (state == State::TopValue && field == Field::AmountOnRow) {
            if (negative || v < 1 || v > limits.MaxAmountOnRow) return amountError();
            declared = int(v);
            state = State::InTop;
            return true;
        }
        return unexpected(Kind::number_integer);
    }

    // The first row sets the width for the whole map, and its limit also bounds the number of
    // rows. Lengths are counted in bytes, so a non-ASCII letter counts more than once.
    bool row(const std::string& s) {
        std::string at = "row " + std::to_string(rows);
        if (rows == 0) {
            firstRowAt = reached;
            if (s.empty() || s.size() > size_t(limits.MaxAmountOnRow))
                return fail(at + " has " + std::to_string(s.size()) + " characters: a map has 1 to " +
                            std::to_string(limits.MaxAmountOnRow) + " rows of as many characters each");
            width = int(s.size());
        } else if (rows >= width) {
            return fail(at + ": the map has more rows than row 0 has characters (" + std::to_string(width) +
                        "; the map is square)");
        }
        if (s.size() != size_t(width))
            return fail(at + " has " + std::to_string(s.size()) + " characters, expected " + std::to_string(width) +
                        " (one per row: the map is square)");
        for (int y = 0; y < width; ++y) {
            char c = s[size_t(y)];
            // Undug, unblocked cells are not sent; the sink learns of them by their absence.
            if (c == '.') continue;
            bool d = c == 'o' || c == '@', b = c == '#' || c == '@';
            if (!d && !b) {
                unsigned char u = static_cast<unsigned char>(c);
                // Bytes outside printable ASCII are shown as numbers, which keeps control
                // characters and pieces of UTF-8 out of the message.
                std::string shown = (u >= 0x20 && u < 0x7f) ? std::string("'") + c + "'" : "byte " + std::to_string(u);
                return fail(at + ", column " + std::to_string(y) + ": unknown character " + shown +
                            " (use . undug, o dug, # blocked, @ dug and blocked)");
            }
            // Positions run row by row: row 2, column 1 of a 5-wide map is 2 * 5 + 1 = 11.
            sink(rows * width + y, d, b);
        }
        ++rows;
        return true;
    }

    // Words the error by what the current state was waiting for; the default serves states in
    // which no value can start.
    bool unexpected(Kind k) {
        std::string kind = jsontext::KindName(k);
        switch (state) {
            case State::Start:
                return fail("the file is " + kind + ", expected an object with \"records\" or \"map\"");
            case State::TopValue:
                if (field == Field::Records) return fail("\"records\" is " + kind + ", expected an array");
                if (field == Field::Map) return fail("\"map\" is " + kind + ", expected an array of rows");
                return amountError();
            case State::InRecords:
                return fail(record() + "is " + kind + ", expected an object");
            case State::RecordValue:
                if (field == Field::Pos) return fail(record() + "Pos is " + kind + ", expected a whole number");
                return fail(record() + (field == Field::Drowed ? "Drowed" : "Blocked") + " is " + kind +
                            ", expected true or false");
            case State::InMap:
                return fail("row " + std::to_string(rows) + " is " + kind + ", expected a string");
            default:
                return fail("unexpected " + kind);
        }
    }

    std::string_view text;
    const std::string& label;
    const BoardRecordSink& sink;
    const BoardDataLimits& limits;
    // Offset in the text that errors are reported at. It is shared with the parser call in Run()
    // and moved back to mapAt or firstRowAt when the fault lies earlier.
    size_t reached = 0;

    State state = State::Start;
    Field field = Field::Records;
    bool seenRecords = false, seenMap = false, seenAmount = false;
    // AmountOnRow as written in the file, or 0 while it has not been read.
    int declared = 0;
    // the record being read
    int records = 0;
    int pos = 0;
    bool hasPos = false, drowed = false, blocked = false, seenDrowed = false, seenBlocked = false;
    // the map
    int rows = 0, width = 0;
    size_t mapAt = 0, firstRowAt = 0;
};

}  // namespace

Result<BoardDataHeader> ReadBoardData(std::string_view text, const std::string& label, const BoardRecordSink& sink,
                                      const BoardDataLimits& limits) {
    // Checked before parsing, so an oversized text costs no work and sends nothing to the sink.
    if (text.size() > limits.MaxFileBytes)
        return Result<BoardDataHeader>::Fail(label + ": the file is " + std::to_string(text.size()) +
                                             " bytes, more than the " + std::to_string(limits.MaxFileBytes) +
                                             " a board file may have");
    BoardReader reader(text, label, sink, limits);
    if (!reader.Run()) return Result<BoardDataHeader>::Fail(reader.error);
    return reader.Header;
}

Result<std::string> ReadContentFile(const std::string& path, size_t maxBytes) {
    // Looked at before it is read: a FIFO would hang the load, a link to a
    // device or a huge file would fill the memory.
    return ReadRegularFile(path, maxBytes);
}

}  // namespace engine
