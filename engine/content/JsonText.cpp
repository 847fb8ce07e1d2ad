/*
 * Turns a parser position, a library exception or a value kind into wording for error messages,
 * with no state shared between the functions.
 */
#include "engine/content/JsonText.h"

#include <algorithm>

namespace engine::jsontext {

int LineAt(std::string_view text, size_t read) {
    size_t last = std::min(read, text.size());
    if (last > 0) --last;  // the last character read is itself not a line break before it
    return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(last), '\n'));
}

std::string PlainMessage(const nlohmann::json::exception& e) {
    std::string s = e.what();
    if (e.id == 406) {
        // "number overflow parsing '1e400'"
        size_t q = s.find('\'');
        return "number out of range" + (q == std::string::npos ? std::string() : ": " + s.substr(q));
    }
    // The colon is searched for from the column marker on, so an earlier one cannot cut the
    // message short.
    if (size_t c = s.find(", column "); c != std::string::npos) {
        if (size_t colon = s.find(": ", c); colon != std::string::npos) return s.substr(colon + 2);
    }
    if (size_t b = s.find("] "); s.starts_with("[json.exception") && b != std::string::npos) return s.substr(b + 2);
    return s;
}

const char* KindName(nlohmann::json::value_t t) {
    using V = nlohmann::json::value_t;
    switch (t) {
        case V::null:
            return "null";
        case V::boolean:
            return "a boolean";
        case V::number_integer:
        case V::number_unsigned:
        case V::number_float:
            return "a number";
        case V::string:
            return "a string";
        case V::array:
            return "an array";
        case V::object:
            return "an object";
        case V::binary:
            return "binary data";
        case V::discarded:
            // Shares the generic name below with values outside the enum.
            break;
    }
    return "a value";
}

}  // namespace engine::jsontext
