// SHA-256 (FIPS 180-4) through OpenSSL's digest, which uses the processor's SHA instructions
// where it has them: every render hashes its font file.
#include "data/render/Sha256.h"

#include <openssl/evp.h>

#include "platform/Marrow/Exception.h"

namespace LumenRender {

std::array<std::uint8_t, 32> Sha256(const void* data, std::size_t size) {
    std::array<std::uint8_t, 32> digest{};
    unsigned length = 0;
    if (!EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr) || length != digest.size())
        MRW_INTERNAL_ERROR();
    return digest;
}

std::string Sha256Hex(const void* data, std::size_t size) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : Sha256(data, size)) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

}  // namespace LumenRender
