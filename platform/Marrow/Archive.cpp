// Buffered archives over files.
#include "platform/Marrow/Archive.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

namespace Mrw {

namespace {

constexpr std::uint8_t kLongSmallValue = 0xFF;
constexpr std::int32_t kLargestShortSmallValue = 0xFE;
constexpr std::size_t kLargestCount = 0x7FFFFFFF;
constexpr std::size_t kLargestClassName = 255;

bool IsClassNameChar(char16_t ch) { return ch >= 0x20 && ch <= 0x7E; }

}  // namespace

CArchive::CArchive(CFileBase& file, Direction direction, int bufferSize)
    : m_file(file), m_direction(direction), m_uncaught(std::uncaught_exceptions()) {
    if (bufferSize <= 0 || (direction != load && direction != store) || !file.IsOpen())
        MRW_INTERNAL_ERROR();
    m_buffer.resize(static_cast<std::size_t>(bufferSize));
}

CArchive::~CArchive() {
    if (m_closed || m_direction != store || m_pos == 0) return;
    if (std::uncaught_exceptions() > m_uncaught) return;
    try {
        Flush();
    } catch (const CException& e) {
        Warning(e);
    }
}

void CArchive::CheckLoading() const {
    if (m_closed || m_direction != load) MRW_INTERNAL_ERROR();
}

void CArchive::CheckStoring() const {
    if (m_closed || m_direction != store) MRW_INTERNAL_ERROR();
}

void CArchive::ThrowBadArchive() const { GenerateCheck(ERR_BAD_ARCHIVE, Name()); }

void CArchive::ThrowBadVersion() const { GenerateCheck(ERR_BAD_ARCHIVE_VERSION, Name()); }

std::size_t CArchive::Fill() {
    m_pos = 0;
    m_end = m_file.Read(m_buffer.data(), m_buffer.size());
    return m_end;
}

void CArchive::Read(void* buffer, std::size_t count) {
    CheckLoading();
    auto* out = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        if (m_pos == m_end) {
            if (count >= m_buffer.size()) {
                // Large blocks go straight to the caller's memory.
                if (m_file.Read(out, count) != count) ThrowBadArchive();
                return;
            }
            if (Fill() == 0) ThrowBadArchive();
        }
        const std::size_t n = std::min(count, m_end - m_pos);
        std::memcpy(out, m_buffer.data() + m_pos, n);
        m_pos += n;
        out += n;
        count -= n;
    }
}

void CArchive::Write(const void* buffer, std::size_t count) {
    CheckStoring();
    const auto* in = static_cast<const unsigned char*>(buffer);
    if (count > m_buffer.size() - m_pos) {
        Flush();
        if (count >= m_buffer.size()) {
            m_file.Write(in, count);
            return;
        }
    }
    if (count) std::memcpy(m_buffer.data() + m_pos, in, count);
    m_pos += count;
}

void CArchive::Flush() {
    CheckStoring();
    if (m_pos == 0) return;
    const std::size_t n = m_pos;
    // The buffer counts as written even when the file refuses it, so that the destructor does
    // not try again.
    m_pos = 0;
    m_file.Write(m_buffer.data(), n);
}

void CArchive::Close() {
    if (m_closed) return;
    if (m_direction == store) Flush();
    m_closed = true;
}

std::uint64_t CArchive::GetBytesLeft() const {
    CheckLoading();
    const std::uint64_t buffered = m_end - m_pos;
    if (!m_file.HasKnownLength()) return buffered + kUnknownLengthCap;
    const std::uint64_t length = m_file.GetLength();
    const std::uint64_t position = m_file.GetPosition();
    return buffered + (length > position ? length - position : 0);
}

void CArchive::CheckCount(std::uint64_t count, std::size_t elementSize) const {
    if (elementSize != 0 && count > GetBytesLeft() / elementSize) ThrowBadArchive();
}

std::int32_t CArchive::ReadSmallValue() {
    const auto first = ReadInt<std::uint8_t>();
    if (first != kLongSmallValue) return first;
    return ReadInt<std::int32_t>();
}

void CArchive::WriteSmallValue(std::int32_t value) {
    if (value >= 0 && value <= kLargestShortSmallValue) {
        WriteInt(static_cast<std::uint8_t>(value));
    } else {
        WriteInt(kLongSmallValue);
        WriteInt(value);
    }
}

std::size_t CArchive::ReadCount(std::size_t elementSize) {
    const std::int32_t count = ReadSmallValue();
    if (count < 0) ThrowBadArchive();
    CheckCount(static_cast<std::uint64_t>(count), elementSize);
    return static_cast<std::size_t>(count);
}

void CArchive::WriteCount(std::size_t count) {
    if (count > kLargestCount) MRW_INTERNAL_ERROR();
    WriteSmallValue(static_cast<std::int32_t>(count));
}

CUnicodeString CArchive::ReadUnicodeString() {
    std::size_t left = ReadCount(2);
    CUnicodeString text;
    unsigned char bytes[2048];
    char16_t units[sizeof bytes / 2];
    while (left > 0) {
        const std::size_t n = std::min(left, sizeof units / sizeof units[0]);
        Read(bytes, n * 2);
        for (std::size_t i = 0; i < n; ++i)
            units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        text.Append(units, static_cast<int>(n));
        left -= n;
    }
    return text;
}

void CArchive::WriteUnicodeString(const CUnicodeString& text) {
    const std::u16string_view units = text.View();
    WriteCount(units.size());
    unsigned char bytes[2048];
    std::size_t done = 0;
    while (done < units.size()) {
        const std::size_t n = std::min(units.size() - done, sizeof bytes / 2);
        for (std::size_t i = 0; i < n; ++i) {
            bytes[2 * i] = static_cast<unsigned char>(units[done + i] & 0xFF);
            bytes[2 * i + 1] = static_cast<unsigned char>(units[done + i] >> 8);
        }
        Write(bytes, n * 2);
        done += n;
    }
}

std::string CArchive::ReadString() {
    const std::size_t count = ReadCount(1);
    std::string text(count, '\0');
    if (count) Read(text.data(), count);
    return text;
}

void CArchive::WriteString(std::string_view text) {
    WriteCount(text.size());
    Write(text.data(), text.size());
}

CUnicodeString CArchive::ReadClassName() {
    const std::size_t length = ReadInt<std::uint8_t>();
    Check(length >= 1);
    char bytes[kLargestClassName];
    Read(bytes, length);
    for (std::size_t i = 0; i < length; ++i) Check(IsClassNameChar(static_cast<unsigned char>(bytes[i])));
    return CUnicodeString::FromAscii(std::string_view(bytes, length));
}

void CArchive::WriteClassName(const CUnicodeString& name) {
    const std::u16string_view units = name.View();
    if (units.empty() || units.size() > kLargestClassName ||
        !std::all_of(units.begin(), units.end(), IsClassNameChar))
        MRW_INTERNAL_ERROR();
    char bytes[kLargestClassName];
    for (std::size_t i = 0; i < units.size(); ++i) bytes[i] = static_cast<char>(units[i]);
    WriteInt(static_cast<std::uint8_t>(units.size()));
    Write(bytes, units.size());
}

}  // namespace Mrw
