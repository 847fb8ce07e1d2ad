/*
 * Reads and writes board files without building a document tree. ReadBoardData checks the size,
 * lets the JSON parser drive a BoardReader whose state and field decide which event may come next,
 * and passes each cell to the caller's sink as it is met. Once the closing brace is accepted,
 * noteLayout scans the same text again for indents and newlines and adds them to the reader's
 * Header. WriteBoardData takes that shape and a record list and produces the text again, as a map
 * or as records. BoardMapChar and BoardMapCell are the two directions of the character table that
 * both sides use.
 */
#include "digging/BoardDataFormat.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/content/JsonText.h"

using engine::Result;
namespace jsontext = engine::jsontext;

namespace {

// The map's characters, in one table: index = drowed + 2 * blocked.
constexpr char kMapChars[4] = {'.', 'o', '#', '@'};

using json = nlohmann::json;
using Kind = json::value_t;

// A state machine over the file's fixed shape: anything out of place stops
// the read at once, so no input can make it build or search anything large.
class BoardReader {
public:
    // Text, label, sink and limits are held by view or reference, not copied, so they must outlive
    // the reader.
    BoardReader(std::string_view t, const std::string& l, const BoardRecordSink& s, const BoardDataLimits& lim)
        : text(t), label(l), sink(s), limits(lim) {}

    // Blank text is refused first, to give a plainer message than a syntax error. The parser then
    // calls the event methods below; one that returns false has already stored its message through
    // fail.
    bool Run() {
        if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return fail("the file is empty");
        bool ok = jsontext::Parse(text, *this, reached);
        if (ok && state != State::Done && error.empty()) return fail("the file ends early");
        return ok && error.empty();
    }

    // Filled by key and end_object, so it is complete only after Run returned true.
    BoardDataShape Header;
    std::string error;

    // SAX events.
    bool null() { return unexpected(Kind::null); }
    // After a value the state steps back to its container, here InRecord, so that the next event
    // has to be a key or the closing brace.
    bool boolean(bool b) {
        if (state == State::RecordValue && (field == Field::Drowed || field == Field::Blocked)) {
            (field == Field::Drowed ? drowed : blocked) = b;
            state = State::InRecord;
            return true;
        }
        return unexpected(Kind::boolean);
    }
    bool number_integer(int64_t v) { return whole(v, v >= 0 ? uint64_t(v) : 0, v < 0); }
    // A value above the signed 64-bit maximum is clamped before the cast, since it could otherwise
    // turn negative; 9223372036854775808 becomes the maximum, and the range checks in whole still
    // refuse it.
    bool number_unsigned(uint64_t v) {
        return whole(
            v > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max() : int64_t(v), v,
            false);
    }
    // JSON numbers with a fraction or an exponent arrive here, so a Pos of 3.0 is refused even
    // though its value is whole.
    bool number_float(double, const std::string&) {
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
            // Clears what the previous record left, so that an omitted Drowed or Blocked reads as
            // false. pos can keep its old value because a record without Pos is refused.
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
            else if (k == "AmountOnRow") {
                field = Field::AmountOnRow, seen = &seenAmount;
                // The list key sets its seen flag when it is met, before its array is read, so
                // these flags already tell on which side of the list AmountOnRow stands.
                Header.Amount = seenRecords || seenMap ? BoardDataShape::AmountKey::AfterList
                                                       : BoardDataShape::AmountKey::BeforeList;
            } else
                return fail("unknown key \"" + k + "\" (keys: records, map, AmountOnRow)");
            if (*seen) return fail("the key \"" + k + "\" appears twice");
            *seen = true;
            // Having both lists is caught at the second key, before its array is read; having
            // neither can only be known at the closing brace.
            if (seenRecords && seenMap) return fail("expected exactly one of \"records\" and \"map\"");
            state = State::TopValue;
            return true;
        }
        if (state == State::InRecord) {
            bool* seen = nullptr;
            // hasPos serves as the repeat check and as the proof, in end_object, that a Pos was
            // given. A value that is refused ends the read, so a set flag there means that pos
            // holds this record's own number.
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
            // The record goes out only at its closing brace because its fields may come in any
            // order.
            sink(pos, drowed, blocked);
            ++records;
            state = State::InRecords;
            return true;
        }
        if (state == State::InTop) {
            // Both being true was refused in key, so equality here means that neither list was
            // given.
            if (seenRecords == seenMap) return fail("expected exactly one of \"records\" and \"map\"");
            // This waits for the closing brace because AmountOnRow may come before or after the
            // map. Zero means the key was absent, as whole accepts no value below 1.
            if (seenMap && declared != 0 && declared != rows) {
                // Moves the error position back to the map's opening, so that the message names
                // that line and not the one with the closing brace.
                reached = mapAt;
                return fail("the map has " + std::to_string(rows) + " rows but AmountOnRow is " +
                            std::to_string(declared));
            }
            // A map's row count is stored even when the file had no AmountOnRow key; Header.Amount
            // then stays None, which keeps the writer from adding one.
            Header.AmountOnRow = seenMap ? rows : declared;
            Header.Form = seenMap ? BoardDataShape::FileForm::Map : BoardDataShape::FileForm::Records;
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
            // Remembered for faults that show only after the whole map has been read.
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
            if (rows == 0) {
                reached = mapAt;
                return fail("the map has 0 rows, expected 1 to " + std::to_string(limits.MaxAmountOnRow));
            }
            // Too many rows and rows of unequal length were refused in row, so what is caught here
            // is a map with too few, such as 3 rows of 4 characters.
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
    // Called by the parser for malformed JSON; its own position replaces reached before the line
    // is worked out.
    bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& e) {
        reached = position;
        return fail(jsontext::PlainMessage(e));
    }

private:
    // Start, InTop, InRecords, InRecord and InMap are places between items; TopValue and
    // RecordValue mean that a key was read and its value must follow, with field telling which
    // key.
    enum class State { Start, InTop, TopValue, InRecords, InRecord, RecordValue, InMap, Done };
    enum class Field { Records, Map, AmountOnRow, Pos, Drowed, Blocked };

    // Keeps the first message only, and returns false so that an event handler can report and stop
    // the parser in one statement. The line number is counted from reached, so a caller that wants
    // another line sets reached first.
    bool fail(const std::string& what) {
        if (error.empty()) error = label + ": line " + std::to_string(jsontext::LineAt(text, reached)) + ": " + what;
        return false;
    }
    // Records are numbered from 0 in messages, since the count goes up after each one is complete.
    std::string record() const { return "record " + std::to_string(records) + ": "; }
    bool amountError() {
        return fail("AmountOnRow must be a whole number from 1 to " + std::to_string(limits.MaxAmountOnRow));
    }

    // Shared by both integer events. v is the signed value and magnitude the unsigned one, which
    // is unclamped. Pos may be negative here, whereas AmountOnRow must lie between 1 and the
    // limit.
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

    // Row 0 fixes the width, and with it the number of rows expected. Marked cells are sent on
    // while the row is being checked, so the sink may have received some of a row that is then
    // refused.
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
            bool d = false, b = false;
            if (!BoardMapCell(c, d, b)) {
                unsigned char u = static_cast<unsigned char>(c);
                // Characters outside printable ASCII are shown as a number, which keeps control
                // bytes and pieces of UTF-8 sequences out of the message.
                std::string shown = (u >= 0x20 && u < 0x7f) ? std::string("'") + c + "'" : "byte " + std::to_string(u);
                return fail(at + ", column " + std::to_string(y) + ": unknown character " + shown +
                            " (use . undug, o dug, # blocked, @ dug and blocked)");
            }
            // Undug cells produce no record. In a map 4 wide, an 'o' in row 2, column 1 is sent as
            // Pos 2 * 4 + 1 = 9.
            if (d || b) sink(rows * width + y, d, b);
        }
        ++rows;
        return true;
    }

    // Turns a value of the wrong type into a message about what the current state expected.
    bool unexpected(Kind k) {
        std::string kind = jsontext::KindName(k);
        switch (state) {
            case State::Start:
                return fail("the file is " + kind + ", expected an object with \"records\" or \"map\"");
            case State::TopValue:
                if (field == Field::Records) return fail("\"records\" is " + kind + ", expected an array");
                if (field == Field::Map) return fail("\"map\" is " + kind + ", expected an array of rows");
                // Neither list key matched, so the field is AmountOnRow, and any wrong type gets
                // the same message as a number out of range.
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
    size_t reached = 0;

    // state and field are read together: field has a meaning only while state is TopValue or
    // RecordValue.
    State state = State::Start;
    Field field = Field::Records;
    bool seenRecords = false, seenMap = false, seenAmount = false;
    // The file's AmountOnRow, or 0 as long as none was read.
    int declared = 0;
    // the record being read
    int records = 0;
    int pos = 0;
    bool hasPos = false, drowed = false, blocked = false, seenDrowed = false, seenBlocked = false;
    // the map
    int rows = 0, width = 0;
    // Text positions of the map's opening and of its first row, kept for messages about the map's
    // size.
    size_t mapAt = 0, firstRowAt = 0;
};

// How the text was laid out, for the writer: indents from the first key and
// the first item, the newline, what stands around the braces. Only read from
// a text the reader accepted.
void noteLayout(std::string_view text, BoardDataShape& shape) {
    // Takes what follows the last newline between two positions, so blank lines before the item do
    // not count. For a brace, a newline and four spaces before the key, the result is the four
    // spaces.
    auto lineIndent = [&](size_t from, size_t to, std::string& out) {
        std::string_view span = text.substr(from, to - from);
        size_t nl = span.rfind('\n');
        if (nl == std::string_view::npos) return;  // on one line: keep the writer's own
        out = std::string(span.substr(nl + 1));
    };
    // Whatever lies outside the outermost braces is kept as Lead and Tail, so a file without a
    // final newline is written again without one.
    size_t open = text.find('{'), close = text.rfind('}');
    if (open == std::string_view::npos || close == std::string_view::npos) return;
    shape.Lead = std::string(text.substr(0, open));
    shape.Tail = std::string(text.substr(close + 1));
    // A single CRLF anywhere selects CRLF for the whole file, so mixed line endings come out
    // uniform.
    shape.Newline = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    size_t key = text.find('"', open);
    if (key != std::string_view::npos) lineIndent(open + 1, key, shape.KeyIndent);
    // The list is the file's first array: no key or value before it holds a '['.
    size_t list = text.find('[', open);
    if (list == std::string_view::npos) return;
    // An empty list has no item to measure, so ItemIndent keeps its default.
    size_t item = text.find_first_not_of(" \t\r\n", list + 1);
    if (item != std::string_view::npos && text[item] != ']') lineIndent(list + 1, item, shape.ItemIndent);
}

}  // namespace

// A cell that is blocked but not dug gives index 0 + 2 = 2, which is '#'.
char BoardMapChar(bool drowed, bool blocked) { return kMapChars[int(drowed) + 2 * int(blocked)]; }

// The inverse of BoardMapChar: bit 0 of the index is dug and bit 1 is blocked, so '@' at index 3
// sets both. For an unknown character the two outputs are left untouched.
bool BoardMapCell(char c, bool& drowed, bool& blocked) {
    // The common '.' first: a map is mostly undug ground.
    int k = c == kMapChars[0] ? 0 : c == kMapChars[1] ? 1 : c == kMapChars[2] ? 2 : c == kMapChars[3] ? 3 : -1;
    if (k < 0) return false;
    drowed = k & 1;
    blocked = k & 2;
    return true;
}

Result<BoardDataShape> ReadBoardData(std::string_view text, const std::string& label, const BoardRecordSink& sink,
                                     const BoardDataLimits& limits) {
    // Checked before parsing starts, so an oversized text costs no reading and sends nothing to
    // the sink.
    if (text.size() > limits.MaxFileBytes)
        return Result<BoardDataShape>::Fail(label + ": the file is " + std::to_string(text.size()) +
                                            " bytes, more than the " + std::to_string(limits.MaxFileBytes) +
                                            " a board file may have");
    BoardReader reader(text, label, sink, limits);
    if (!reader.Run()) return Result<BoardDataShape>::Fail(reader.error);
    // Must follow a successful Run: the plain searches in noteLayout rely on the structure the
    // reader has enforced.
    noteLayout(text, reader.Header);
    return reader.Header;
}

std::string WriteBoardData(const BoardDataShape& shape, const std::vector<BoardCellRecord>& records) {
    const std::string& nl = shape.Newline;
    bool map = shape.Form == BoardDataShape::FileForm::Map;
    // A map needs at least one row, whereas 0 stays meaningful for records, where it leaves the
    // key out.
    int n = map ? std::max(1, shape.AmountOnRow) : shape.AmountOnRow;
    std::string amount = shape.KeyIndent + "\"AmountOnRow\": " + std::to_string(n);
    // A records file without a row size has no "AmountOnRow" to write.
    bool withAmount = shape.Amount != BoardDataShape::AmountKey::None && n > 0;
    std::string out = shape.Lead + "{" + nl;
    if (withAmount && shape.Amount == BoardDataShape::AmountKey::BeforeList) out += amount + "," + nl;
    out += shape.KeyIndent + (map ? "\"map\": [" : "\"records\": [");
    std::vector<std::string> items;
    if (map) {
        // Starts as an all undug square, since a map file has to spell out its unmarked cells too.
        std::vector<char> cells(size_t(n) * size_t(n), BoardMapChar(false, false));
        for (const BoardCellRecord& r : records) {
            if (r.Pos < 0 || r.Pos >= n * n) continue;
            char& c = cells[size_t(r.Pos)];
            bool drowed = false, blocked = false;
            // Reads the cell's present marks back from its character so that the record can add to
            // them. A dug record followed by a blocked one for the same Pos gives '@', and a
            // record with both flags false changes nothing.
            BoardMapCell(c, drowed, blocked);
            c = BoardMapChar(drowed || r.Drowed, blocked || r.Blocked);
        }
        // Cuts the flat cells into rows: with n = 3, x = 1 takes cells 3 to 5. No escaping is
        // needed, as the four map characters have no special meaning in JSON.
        for (int x = 0; x < n; ++x)
            items.push_back('"' + std::string(cells.begin() + x * n, cells.begin() + (x + 1) * n) + '"');
    } else {
        for (const BoardCellRecord& r : records)
            items.push_back("{\"Pos\": " + std::to_string(r.Pos) + ", \"Drowed\": " + (r.Drowed ? "true" : "false") +
                            ", \"Blocked\": " + (r.Blocked ? "true" : "false") + "}");
    }
    // The comma goes before each item but the first, so the list ends without a trailing one,
    // which JSON does not allow.
    for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + nl + shape.ItemIndent + items[i];
    // An empty list closes on the line it opened on, as [].
    out += items.empty() ? "]" : nl + shape.KeyIndent + "]";
    if (withAmount && shape.Amount == BoardDataShape::AmountKey::AfterList) out += "," + nl + amount;
    out += nl + "}" + shape.Tail;
    return out;
}
