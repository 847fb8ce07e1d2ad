/*
 * Compares MD5 results with known digests, both as lower-case hex text and as raw bytes. The input
 * is hashed byte by byte as given, so text outside ASCII is written as its UTF-8 bytes.
 */
#include "engine/platform/Md5.h"

#include <gtest/gtest.h>

namespace {

// The test suite of RFC 1321, appendix A.5.
TEST(Md5, Rfc1321Vectors) {
    struct Case {
        const char* text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (auto& c : cases) EXPECT_EQ(engine::Md5Hex(c.text), c.digest) << '"' << c.text << '"';
}

TEST(Md5, DigestsTheUtf8BytesOfText) {
    // The literal breaks before "e" because that letter is a hex digit and would otherwise be
    // taken into the escape \x9f.
    EXPECT_EQ(engine::Md5Hex("Gr\xc3\xbc\xc3\x9f"
                             "e, \xe4\xb8\x96\xe7\x95\x8c"),
              "3f09d838cd485bfad6c29ac11286f1ac");
    auto d = engine::Md5Digest("a");
    EXPECT_EQ(d[0], 0x0c);  // written "0c": the leading zero stays
}

}  // namespace
