#include "engine/platform/Md5.h"

#include <openssl/evp.h>

#include <memory>

#include "engine/core/Log.h"

namespace engine {

std::array<uint8_t, 16> Md5Digest(std::string_view text) {
    std::array<uint8_t, 16> out{};
    // One context per thread, reused: creating one per call costs an allocation
    // and a provider look-up, and the preference checks digest on every read.
    struct CtxDeleter {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    thread_local std::unique_ptr<EVP_MD_CTX, CtxDeleter> ctx(EVP_MD_CTX_new());
    unsigned int len = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), text.data(), text.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), out.data(), &len) != 1 || len != out.size()) {
        // Only an OpenSSL without MD5 (a FIPS-only build) gets here: say so once
        // and go on with a zero digest rather than stopping the game.
        static bool said = false;
        if (!said) Log::Error("MD5 digest unavailable from OpenSSL: preference checks cannot be computed");
        said = true;
        out.fill(0);
    }
    return out;
}

std::string Md5Hex(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    auto d = Md5Digest(text);
    std::string hex(32, '0');
    for (size_t i = 0; i < d.size(); ++i) {
        hex[2 * i] = digits[d[i] >> 4];
        hex[2 * i + 1] = digits[d[i] & 15];
    }
    return hex;
}

}  // namespace engine
