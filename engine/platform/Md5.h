#pragma once
/// @file MD5 digests (RFC 1321) of UTF-8 text, computed by OpenSSL.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

/// The 16 digest bytes of the bytes of text.
std::array<uint8_t, 16> Md5Digest(std::string_view text);

/// The digest as 32 lower-case hexadecimal digits, two per byte in byte order.
std::string Md5Hex(std::string_view text);

}  // namespace engine
