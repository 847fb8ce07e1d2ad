/*
 * Turns JSON text into a tree of Value nodes in one forward pass, and writes strings back as JSON
 * literals. Parse clears the caller's Value and runs a Reader, whose value, array and object
 * methods call one another and share one cursor and one line counter. On success each leaves the
 * cursor just past what it read. The first failure writes its message and returns false up through
 * the callers, so reading stops there. The output may then hold a partly built tree, so use it
 * only when Parse answers true.
 */
#include "digging/BoardJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace BoardJson {

// Scans in document order. Answers null for a missing key and also for a value that is not an
// object, since its Members is empty. The pointer refers into Members, so it goes stale when that
// vector grows or is destroyed.
const Value* Value::Find(std::string_view key) const {
    for (auto& [k, v] : Members)
        if (k == key) return &v;
    return nullptr;
}

const char* KindName(Value::Kind k) {
    switch (k) {
        case Value::Kind::Null:
            return "null";
        case Value::Kind::Bool:
            return "a boolean";
        case Value::Kind::Number:
            return "a number";
        case Value::Kind::String:
            return "a string";
        case Value::Kind::Array:
            return "an array";
        case Value::Kind::Object:
            return "an object";
    }
    return "a value";
}

namespace {

// Bounds the recursion, so deep nesting gives an error instead of exhausting the stack. The
// outermost value has depth 0, so seventeen nested brackets pass (depths 0 to 16) and an
// eighteenth fails.
constexpr int kMaxDepth = 16;

class Reader {
public:
    // Keeps only a view, so the text must outlive the reader. The cursor is not reset, so each
    // document needs a new reader.
    explicit Reader(std::string_view t) : text(t) {}

    bool Document(Value& out, std::string& error) {
        // A byte-order mark is harmless here; editors add it unasked.
        if (text.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
        skipSpace();
        if (at >= text.size()) return fail("the file is empty", error);
        if (!value(out, 0, error)) return false;
        skipSpace();
        if (at < text.size()) return fail("unexpected text after the end of the document", error);
        return true;
    }

private:
    // Returns false so that a caller can report and leave in one statement. The line is where the
    // cursor stands, which can be later than the Line of the value being read.
    bool fail(const std::string& what, std::string& error) {
        error = "line " + std::to_string(line) + ": " + what;
        return false;
    }
    // The one place that counts lines. That is enough because a raw newline inside a string is an
    // error. Counting only '\n' makes a "\r\n" ending one line.
    void skipSpace() {
        while (at < text.size()) {
            char c = text[at];
            if (c == '\n')
                ++line;
            else if (c != ' ' && c != '\t' && c != '\r')
                break;
            ++at;
        }
    }
    bool literal(std::string_view word) {
        // Tests a prefix and moves only on a match, so words can be tried in turn. For "truex" it
        // accepts "true", and the caller then rejects the 'x' as text it did not expect.
        if (text.substr(at, word.size()) != word) return false;
        at += word.size();
        return true;
    }

    bool value(Value& out, int depth, std::string& error) {
        if (depth > kMaxDepth) return fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels", error);
        skipSpace();
        if (at >= text.size()) return fail("the file ends where a value should be", error);
        // Set after the spaces are skipped, so a value written below its key gets its own line,
        // not the key's.
        out.Line = line;
        char c = text[at];
        if (c == '{') return object(out, depth, error);
        if (c == '[') return array(out, depth, error);
        if (c == '"') {
            out.Type = Value::Kind::String;
            return string(out.Text, error);
        }
        if (literal("true")) {
            out.Type = Value::Kind::Bool;
            out.Bool = true;
            return true;
        }
        if (literal("false")) {
            out.Type = Value::Kind::Bool;
            return true;
        }
        // Leaves Type at its default, as "false" does with Bool. This needs a fresh Value from
        // each caller.
        if (literal("null")) return true;
        if (c == '-' || (c >= '0' && c <= '9')) return number(out, error);
        return fail(std::string("unexpected character '") + c + "'", error);
    }

    // Checks the JSON form by hand first, because strtod alone would also take spellings such as
    // "inf" or hexadecimal.
    bool number(Value& out, std::string& error) {
        size_t start = at;
        if (text[at] == '-') ++at;
        bool integral = true;
        auto digits = [&] {
            size_t s = at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
            return at > s;
        };
        if (!digits()) return fail("a number needs digits", error);
        if (at < text.size() && text[at] == '.') {
            ++at;
            integral = false;
            if (!digits()) return fail("a number needs digits after '.'", error);
        }
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            ++at;
            integral = false;
            if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
            if (!digits()) return fail("a number needs digits in its exponent", error);
        }
        // strtod needs a terminating zero, which a view into the text does not promise.
        std::string s(text.substr(start, at - start));
        double v = std::strtod(s.c_str(), nullptr);
        // 1e999 becomes infinity and is refused here.
        if (!std::isfinite(v)) return fail("the number " + s + " is out of range", error);
        out.Type = Value::Kind::Number;
        out.Number = v;
        // Follows the spelling, not the value: 20 is integral, while 20.0 and 2e1 are not.
        out.Integral = integral;
        return true;
    }

    // Appends the decoded text to out, so out must start empty. Used for both values and keys.
    bool string(std::string& out, std::string& error) {
        ++at;  // opening quote
        while (at < text.size()) {
            char c = text[at++];
            if (c == '"') return true;
            if (c == '\n') return fail("a string runs past the end of its line", error);
            // Without the cast, UTF-8 bytes would be negative where char is signed and would be
            // refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return fail("a control character inside a string", error);
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the very last character leaves the loop and ends in the "not closed"
            // error.
            if (at >= text.size()) break;
            char e = text[at++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    unsigned code = 0;
                    auto r = std::from_chars(text.data() + at, text.data() + std::min(text.size(), at + 4), code, 16);
                    // The pointer test demands exactly four hex digits: from_chars alone would
                    // accept "12" and stop at the next character.
                    if (r.ec != std::errc{} || r.ptr != text.data() + at + 4) return fail("a bad \\u escape", error);
                    at += 4;
                    // Board files hold ASCII; anything else is kept as UTF-8 for the message.
                    if (code < 0x80)
                        out += char(code);
                    else if (code < 0x800) {
                        // Two bytes: 00E9 becomes C3 A9.
                        out += char(0xC0 | (code >> 6));
                        out += char(0x80 | (code & 0x3F));
                    } else {
                        // Three bytes: 20AC becomes E2 82 AC.
                        out += char(0xE0 | (code >> 12));
                        out += char(0x80 | ((code >> 6) & 0x3F));
                        out += char(0x80 | (code & 0x3F));
                    }
                    break;
                }
                default:
                    return fail(std::string("an unknown escape '\\") + e + "'", error);
            }
        }
        return fail("a string is not closed", error);
    }

    bool array(Value& out, int depth, std::string& error) {
        out.Type = Value::Kind::Array;
        ++at;
        skipSpace();
        if (at < text.size() && text[at] == ']') {
            ++at;
            return true;
        }
        while (true) {
            // The element is filled in place. The reference stays valid because nested calls grow
            // only their own vectors. After a trailing comma, as in "[1,]", value meets the ']'
            // and fails.
            out.Items.emplace_back();
            if (!value(out.Items.back(), depth + 1, error)) return false;
            skipSpace();
            if (at >= text.size()) return fail("an array is not closed", error);
            char c = text[at++];
            if (c == ']') return true;
            if (c != ',') return fail(std::string("expected ',' or ']' in an array, found '") + c + "'", error);
        }
    }

    bool object(Value& out, int depth, std::string& error) {
        out.Type = Value::Kind::Object;
        ++at;
        skipSpace();
        if (at < text.size() && text[at] == '}') {
            ++at;
            return true;
        }
        while (true) {
            skipSpace();
            if (at >= text.size()) return fail("an object is not closed", error);
            if (text[at] != '"') return fail("expected a quoted key in an object", error);
            std::string key;
            if (!string(key, error)) return false;
            for (auto& [k, v] : out.Members)
                if (k == key) return fail("the key \"" + key + "\" appears twice", error);
            skipSpace();
            if (at >= text.size() || text[at] != ':') return fail("expected ':' after the key \"" + key + "\"", error);
            ++at;
            out.Members.emplace_back(std::move(key), Value{});
            if (!value(out.Members.back().second, depth + 1, error)) return false;
            skipSpace();
            if (at >= text.size()) return fail("an object is not closed", error);
            char c = text[at++];
            if (c == '}') return true;
            if (c != ',') return fail(std::string("expected ',' or '}' in an object, found '") + c + "'", error);
        }
    }

    std::string_view text;
    size_t at = 0;
    int line = 1;
};

}  // namespace

bool Parse(std::string_view text, Value& out, std::string& error) {
    // The reader sets only what differs from the defaults, so leftovers from an earlier parse
    // would show through.
    out = Value{};
    return Reader(text).Document(out, error);
}

void AppendQuoted(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
            out += buf;
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace BoardJson
