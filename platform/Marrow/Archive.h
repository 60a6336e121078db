// Buffered archives: the binary stream through which objects and data files are loaded and
// stored.
//
// The stream has no header of its own; it is the sequence of what the caller reads or
// writes. All multi-byte integers are little-endian. Each primitive, from its first byte:
//
//   primitive            offset  size  contents
//   raw bytes            0       n     the bytes as given
//   8-bit integer        0       1     the value (two's complement when signed)
//   16-bit integer       0       2     the value
//   32-bit integer       0       4     the value
//   64-bit integer       0       8     the value
//   small value          0       1     v itself when 0 <= v <= 254; the whole value
//     (signed 32-bit)    0       1     0xFF, for any other v, followed by
//                        1       4     v as a signed 32-bit integer
//   count                0       1/5   a small value in 0..2147483647 (negative: a bad archive)
//   UTF-16 string        0       1/5   count n of UTF-16 code units, followed by
//                        c       2n    the units, each a 16-bit integer (any unit value)
//   8-bit string         0       1/5   count n of bytes, followed by
//                        c       n     the bytes (any value, zero included)
//   class name           0       1     length n, 1..255, followed by
//                        1       n     the name in printable ASCII (0x20..0x7E)
//
// where c is the size of the count (1 or 5). A reader accepts the 5-byte form of a small value
// in 0..254 as well.
//
// Reading checks every length and count against the bytes left in the file before it
// allocates or reads; when the file's length is unknown (a pipe), against a cap of
// kUnknownLengthCap bytes. A short file or a bad length raises ERR_BAD_ARCHIVE with the
// archive's name; errors of the file itself (ERR_FILE_IO) pass through.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Marrow/File.h"
#include "platform/Marrow/UnicodeString.h"

namespace Mrw {

// A one-way buffered stream over a file, either loading or storing. The archive reads or
// writes at the file's position when it is made; the file must stay open while the archive
// is used and is not owned. Using a loading archive to store, or the other way round, or any
// use after Close, is an internal error. One object is used by one thread at a time.
class __attribute__((visibility("default"))) CArchive {
public:
    enum Direction { load = 0, store = 1 };

    // Most bytes a length or count may cover when the file's length is unknown.
    static constexpr std::uint64_t kUnknownLengthCap = 64u << 20;

    // bufferSize must be positive (an internal error otherwise).
    CArchive(CFileBase& file, Direction direction, int bufferSize = 4096);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // A storing archive that was not closed writes out its buffer, unless an exception is
    // passing by (then the buffered bytes are dropped); a failure goes to Warning.
    ~CArchive();

    bool IsLoading() const noexcept { return m_direction == load; }
    bool IsStoring() const noexcept { return m_direction == store; }
    CFileBase& GetFile() const noexcept { return m_file; }
    // The file's name, for messages (both forms are the same text).
    CUnicodeString Name() const { return m_file.GetFileName(); }
    CUnicodeString UnicodeName() const { return m_file.GetFileName(); }

    // Reads exactly count bytes; fewer left raises ERR_BAD_ARCHIVE.
    void Read(void* buffer, std::size_t count);
    void Write(const void* buffer, std::size_t count);

    // Fixed-width integers of any integral type but bool.
    template <class T>
        requires(std::integral<T> && !std::same_as<T, bool>)
    T ReadInt() {
        unsigned char bytes[sizeof(T)];
        Read(bytes, sizeof bytes);
        std::make_unsigned_t<T> v = 0;
        for (std::size_t i = sizeof(T); i-- > 0;) v = static_cast<decltype(v)>((v << 8) | bytes[i]);
        return static_cast<T>(v);
    }
    template <class T>
        requires(std::integral<T> && !std::same_as<T, bool>)
    void WriteInt(T value) {
        unsigned char bytes[sizeof(T)];
        auto v = static_cast<std::make_unsigned_t<T>>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i, v = static_cast<decltype(v)>(v >> 8))
            bytes[i] = static_cast<unsigned char>(v & 0xFF);
        Write(bytes, sizeof bytes);
    }

    std::int32_t ReadSmallValue();
    void WriteSmallValue(std::int32_t value);
    // Reads a count of elements of elementSize bytes each and checks that so many bytes are
    // left; a negative count or too few bytes raise ERR_BAD_ARCHIVE.
    std::size_t ReadCount(std::size_t elementSize = 1);
    // count above 2147483647 is an internal error.
    void WriteCount(std::size_t count);

    CUnicodeString ReadUnicodeString();
    void WriteUnicodeString(const CUnicodeString& text);
    std::string ReadString();
    void WriteString(std::string_view text);
    // A name outside the printable ASCII form raises ERR_BAD_ARCHIVE when read; writing one
    // is an internal error.
    CUnicodeString ReadClassName();
    void WriteClassName(const CUnicodeString& name);

    // Loading: the bytes left to read (kUnknownLengthCap plus the buffered bytes when the
    // file's length is unknown).
    std::uint64_t GetBytesLeft() const;
    // Loading: raises ERR_BAD_ARCHIVE unless count elements of elementSize bytes are left.
    // For format readers that read a count as a fixed integer.
    void CheckCount(std::uint64_t count, std::size_t elementSize) const;
    // Raises ERR_BAD_ARCHIVE with the archive's name unless ok.
    void Check(bool ok) const {
        if (!ok) ThrowBadArchive();
    }
    // Raises ERR_BAD_ARCHIVE_VERSION with the archive's name unless low <= version <= high.
    void CheckVersion(std::int64_t version, std::int64_t low, std::int64_t high) const {
        if (version < low || version > high) ThrowBadVersion();
    }
    [[noreturn]] void ThrowBadArchive() const;
    [[noreturn]] void ThrowBadVersion() const;

    // Storing: hands the buffered bytes to the file (which is not flushed to disk).
    void Flush();
    // Storing: writes out the buffer. The archive cannot be used afterwards; the file stays
    // open. A loading archive leaves the file up to one buffer ahead of what was read.
    // Closing twice does nothing.
    void Close();

    template <class T>
        requires(std::integral<T> && !std::same_as<T, bool>)
    CArchive& operator<<(T value) {
        WriteInt(value);
        return *this;
    }
    template <class T>
        requires(std::integral<T> && !std::same_as<T, bool>)
    CArchive& operator>>(T& value) {
        value = ReadInt<T>();
        return *this;
    }
    CArchive& operator<<(const CUnicodeString& text) {
        WriteUnicodeString(text);
        return *this;
    }
    CArchive& operator>>(CUnicodeString& text) {
        text = ReadUnicodeString();
        return *this;
    }
    CArchive& operator<<(std::string_view text) {
        WriteString(text);
        return *this;
    }
    CArchive& operator>>(std::string& text) {
        text = ReadString();
        return *this;
    }

private:
    void CheckLoading() const;
    void CheckStoring() const;
    // Loading: refills the empty buffer; answers the bytes now buffered.
    std::size_t Fill();

    CFileBase& m_file;
    Direction m_direction;
    bool m_closed = false;
    int m_uncaught;
    std::vector<unsigned char> m_buffer;
    std::size_t m_pos = 0;  // next byte to read, or number of bytes waiting to be written
    std::size_t m_end = 0;  // loading: bytes valid in the buffer
};

}  // namespace Mrw
