// SHA-256 digests (FIPS 180-4) of byte strings, for the font lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace LumenRender {

// The digest of size bytes at data; keeps no pointer.
std::array<std::uint8_t, 32> Sha256(const void* data, std::size_t size);
// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const void* data, std::size_t size);

}  // namespace LumenRender
