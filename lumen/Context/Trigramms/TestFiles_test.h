// Small language data files for the trigram tests: written, read back as bytes, mutated.
#pragma once

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lumen/Context/Trigramms/LanguageDataFile.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/LangInfo/LangInfo.h"

namespace TrigrammTest {

using Bytes = std::vector<uint8_t>;

inline int16_t English() { return LangInfo::GetLanguageId("English"); }

inline int GraphemeOf(const char16_t* text) {
    int id = 0;
    FindGraphemeByText(text, id);
    return id;
}

// N representatives: 'a' 1, 'b' 2, 'c' 3 (those below N); grapheme "a" spells 1 (nothing for
// N = 1), "b" 2 1;
// trigram (1, 2, 1) is in every set that can hold it, and (1, 1, 1) in the general set.
inline Trigramms::SLanguageData SmallData(int n, int16_t language = English()) {
    Trigramms::SLanguageData d;
    d.language = language;
    d.representatives = n;
    d.characters.assign(Trigramms::CharacterTableSize, 0);
    // Stops below n as well as at 'c', so n = 3 maps only 'a' and 'b', and n = 1 leaves the table
    // all zero.
    for (int r = 1; r < n && r <= 3; ++r) d.characters[u'a' + r - 1] = static_cast<uint8_t>(r);
    const int ga = GraphemeOf(u"a"), gb = GraphemeOf(u"b");
    d.grid.assign(std::max(ga, gb) + 1, Trigramms::NoGridString);
    // The pool is a run of zero-terminated strings and the grid holds offsets into it. For n = 4
    // it ends as 1 0 2 1 0, with grapheme "a" at offset 0 and "b" at offset 2.
    d.pool = {uint8_t(n > 1 ? 1 : 0), 0};
    d.grid[ga] = 0;
    if (n > 2) {
        d.pool.insert(d.pool.end(), {2, 1, 0});
        d.grid[gb] = 2;
    }
    const size_t bytes = size_t(Trigramms::TrigramSetBytes(n));
    d.general.assign(bytes, 0);
    // The copies are taken while all bits are clear, so each set is then filled on its own.
    d.initial = d.final = d.general;
    // A trigram's bit number is its three representatives read as digits in base n. For n = 4, (1,
    // 2, 1) gives (1 * 4 + 2) * 4 + 1 = 25, which is bit 1 of byte 3.
    auto set = [n](Bytes& s, int a, int b, int c) {
        const int i = (a * n + b) * n + c;
        s[i / 8] |= uint8_t(1u << (i % 8));
    };
    if (n > 2) {
        set(d.general, 1, 2, 1);
        set(d.initial, 1, 2, 1);
        set(d.final, 1, 2, 1);
        set(d.general, 1, 1, 1);
    }
    return d;
}

// The process id keeps test programs running side by side apart. Whatever is left under the same
// name is deleted first, so the folder starts empty.
inline std::filesystem::path TempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline Bytes ReadBytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
inline void WriteBytes(const std::filesystem::path& p, const Bytes& b) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
inline uint32_t Get32(const Bytes& b, size_t at) {
    // Copying the bytes lets the offset be unaligned. The caller keeps at + 4 within the data, as
    // nothing is checked here.
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
inline void Put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
inline Mrw::CUnicodeString Name(const std::filesystem::path& p) { return Mrw::CUnicodeString::FromUtf8(p.string()); }

}  // namespace TrigrammTest
