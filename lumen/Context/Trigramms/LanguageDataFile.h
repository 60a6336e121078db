// The language data file: one language's compiled letter trigrams, read in place through a
// mapping. The file is a mapped base (MappedBase.h: magic "TFBM", records from offset 92, each
// after the marker 7A DA, the root record's offset at 24); its records, in file order:
//   banner (text, unread), header (112 bytes), representative string pool, grid table,
//   general, initial and final trigram sets, character table (65536 bytes).
//
// Header (offsets within its record, little-endian):
//   0   4  magic "HDTL"              4   4  format version 11       8  4  reserved, <= 0
//   12  4  second version 8          16  4  reserved, 0             20 4  reserved, 0
//   24  4  build number 1126         28  2  language id             30 2  reserved
//   32  4  language signature        36  4  reserved                40 4  N, representatives
//   44  4  character table offset    48  4  pool offset             52 16 grid counts (1 used)
//   68  16 grid offsets (1 used)     84  4  general set offset      88 4  initial set offset
//   92  4  final set offset          96  16 reserved
// A trigram set has N*N*N bits in (N*N*N + 7) / 8 bytes: trigram (a, b, c) is bit i % 8 of byte
// i / 8 (bit 0 the least significant) with i = (a*N + b)*N + c. The pool holds zero-terminated
// representative strings (at most 32767 bytes); grid entry g is the pool offset of grapheme g's
// string, 0xFFFF for none.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Marrow/UnicodeString.h"

class CMappedBase;

namespace Trigramms {

inline constexpr uint32_t HeaderMagic = 0x4C544448;
inline constexpr int32_t FormatVersion = 11;
inline constexpr int32_t SecondFormatVersion = 8;
inline constexpr int32_t BuildNumber = 1126;
inline constexpr int HeaderSize = 112;
inline constexpr int MaxFileRepresentatives = 80;
inline constexpr int MaxPoolSize = 32767;
inline constexpr uint16_t NoGridString = 0xFFFF;
inline constexpr int CharacterTableSize = 65536;

struct __attribute__((packed)) SLanguageDataHeader {
    uint32_t magic;
    int32_t version;
    int32_t reserved8;
    int32_t secondVersion;
    int32_t reserved16;
    int32_t reserved20;
    int32_t build;
    int16_t language;
    int16_t reserved30;
    uint32_t signature;
    int32_t reserved36;
    int32_t representatives;
    uint32_t characterTable;
    uint32_t pool;
    int32_t gridCounts[4];
    uint32_t gridOffsets[4];
    uint32_t generalSet;
    uint32_t initialSet;
    uint32_t finalSet;
    int32_t reserved96[4];
};
static_assert(sizeof(SLanguageDataHeader) == HeaderSize);

inline int64_t TrigramSetBytes(int n) { return (int64_t(n) * n * n + 7) / 8; }

// Whether trigram (a, b, c), each below n, is set in a packed set of n representatives.
inline bool HasTrigram(const uint8_t* set, int n, int a, int b, int c) noexcept {
    const uint32_t i = (uint32_t(a) * n + b) * n + c;
    return (set[i >> 3] >> (i & 7)) & 1;
}

// The 32-bit checksum of the character tables that a language's data depends on: its alphabet,
// the joining characters, their cases, case mappings and conversions, and the writings of the
// graphemes that spell them. An invalid language id is an internal error. Thread-safe.
uint32_t ComputeLanguageSignature(int16_t language);

// What the writer lays out, in final representative numbers.
struct SLanguageData {
    int16_t language = 0;
    int32_t representatives = 0;               // N, 1..80
    std::vector<uint8_t> pool;                 // the strings with their zeros
    std::vector<uint16_t> grid;                // one entry a grapheme up to the last with one
    std::vector<uint8_t> general, initial, final;  // TrigramSetBytes(N) each
    std::vector<uint8_t> characters;           // CharacterTableSize bytes
};

// Writes the file: into a temporary file beside it, renamed over fileName only when whole, so a
// failed write leaves an older file and any mapping of it as they were. Sizes that break the
// layout are internal errors; failures of the file system raise the system's error.
void WriteLanguageDataFile(const SLanguageData& data, const Mrw::CUnicodeString& fileName);

// Whether the file must be compiled again: missing, unreadable, damaged, or a header other
// than the writer's for language. Raises nothing.
bool LanguageDataNeedsCompiling(const Mrw::CUnicodeString& fileName, int16_t language);

// An opened, validated file, read in place. Every record is checked against the used area
// before use: a file that does not hold what the header says is ERR_LU_TRIGRAMMS_INVALID_FILE
// or _VERSION with the file name, never a read outside the mapping. The mapping lives as long
// as the object; read-only, so any number of threads may read it.
class CLanguageDataView {
public:
    CLanguageDataView(const Mrw::CUnicodeString& fileName, int16_t language);
    ~CLanguageDataView();
    CLanguageDataView(const CLanguageDataView&) = delete;
    CLanguageDataView& operator=(const CLanguageDataView&) = delete;

    int Representatives() const noexcept { return m_n; }
    const uint8_t* GeneralSet() const noexcept { return m_general; }
    const uint8_t* InitialSet() const noexcept { return m_initial; }
    const uint8_t* FinalSet() const noexcept { return m_final; }
    // CharacterTableSize bytes, every one below Representatives().
    const uint8_t* Characters() const noexcept { return m_characters; }
    int GridCount() const noexcept { return m_gridCount; }
    // The zero-terminated string of grapheme g, inside the pool; null for none.
    const uint8_t* GridString(int g) const noexcept;
    int32_t Build() const noexcept { return m_build; }

private:
    std::unique_ptr<CMappedBase> m_base;
    int m_n = 0;
    int32_t m_build = 0;
    const uint8_t* m_general = nullptr;
    const uint8_t* m_initial = nullptr;
    const uint8_t* m_final = nullptr;
    const uint8_t* m_characters = nullptr;
    const uint8_t* m_pool = nullptr;
    const uint8_t* m_grid = nullptr;
    int m_gridCount = 0;
};

}  // namespace Trigramms
