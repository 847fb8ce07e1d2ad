#pragma once
// Reading JSON text with nlohmann-json's SAX parser while knowing how far it
// has read, so that every error can name its line. For the content readers
// (engine/content, and the board data format in digging/BoardDataFormat).

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine::jsontext {

/// Walks the text for the parser and notes in *reached how many characters it
/// has taken. The parser reads at most one character past a number.
class TrackedIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackedIterator() = default;
    TrackedIterator(const char* at, const char* begin, size_t* reached) : p(at), start(begin), count(reached) {}
    reference operator*() const { return *p; }
    TrackedIterator& operator++() {
        ++p;
        *count = size_t(p - start);
        return *this;
    }
    TrackedIterator operator++(int) {
        TrackedIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const TrackedIterator& o) const { return p == o.p; }

private:
    const char* p = nullptr;
    const char* start = nullptr;
    size_t* count = nullptr;
};

/// Line (counted from 1) of the last character read after `read` characters.
/// A newline read as the one character past a number does not count.
int LineAt(std::string_view text, size_t read);

/// The library's message without its "[json.exception...] ... column N: " prefix;
/// an overflowing number reads as "number out of range".
std::string PlainMessage(const nlohmann::json::exception& e);

/// Runs the SAX parser over text (strict: nothing may follow the document).
/// `reached` follows the parser's position.
template <class Handler>
bool Parse(std::string_view text, Handler& handler, size_t& reached) {
    reached = 0;
    TrackedIterator first(text.data(), text.data(), &reached), last(text.data() + text.size(), text.data(), &reached);
    return nlohmann::json::sax_parse(first, last, &handler, nlohmann::json::input_format_t::json, true);
}

/// A value's kind for messages ("a string", "an array" ...).
const char* KindName(nlohmann::json::value_t t);

}  // namespace engine::jsontext
