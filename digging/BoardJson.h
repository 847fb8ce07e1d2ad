#pragma once
// A small JSON reader for board data files, so their errors can name the line
// of the fault. Only what those files need: objects, arrays, strings, numbers,
// booleans and null, with a nesting limit.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace BoardJson {

struct Value {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind Type = Kind::Null;
    bool Bool = false;
    double Number = 0;
    bool Integral = false;  // written without fraction or exponent
    std::string Text;
    std::vector<Value> Items;
    std::vector<std::pair<std::string, Value>> Members;
    int Line = 1;  // where the value starts

    const Value* Find(std::string_view key) const;
};

const char* KindName(Value::Kind k);

// Parses text; on failure answers false and sets error to "line N: what".
bool Parse(std::string_view text, Value& out, std::string& error);

// Writes s as a JSON string literal.
void AppendQuoted(std::string& out, std::string_view s);

}  // namespace BoardJson
