// 8-bit text.
#include "platform/Marrow/String.h"

#include <algorithm>
#include <cstdint>

#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Format.h"

namespace Mrw {

namespace {
// The same bound as CUnicodeString's, so that every length and position fits an int.
constexpr size_t kMaxLength = (1u << 30) - 1;

// The explicit list does not depend on the locale and also works for bytes that are negative as
// char.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Every growing operation passes through here first, so old never exceeds kMaxLength and the
// subtraction cannot wrap. A string of exactly kMaxLength bytes is still accepted.
void CheckGrowth(size_t old, size_t added) {
    if (added > kMaxLength - old) ThrowMemoryException();
}
}  // namespace

CString::CString(const char* text) : CString(text ? std::string_view(text) : std::string_view()) {}

// With a length of 0 or less, text is not read, so it may be null. Zero bytes within the length
// are kept.
CString::CString(const char* text, int length)
    : CString(length > 0 ? std::string_view(text, static_cast<size_t>(length)) : std::string_view()) {}

CString::CString(std::string_view text) {
    CheckGrowth(0, text.size());
    m_text.assign(text);
}

CString::CString(char ch, int count) {
    if (count <= 0) return;
    CheckGrowth(0, static_cast<size_t>(count));
    m_text.assign(static_cast<size_t>(count), ch);
}

char CString::operator[](int index) const {
    // Tested while still signed: cast to size_t, -1 would become a huge index.
    if (index < 0 || index >= Length()) MRW_INTERNAL_ERROR();
    return m_text[static_cast<size_t>(index)];
}

void CString::SetAt(int index, char ch) {
    if (index < 0 || index >= Length()) MRW_INTERNAL_ERROR();
    m_text[static_cast<size_t>(index)] = ch;
}

CString& CString::operator+=(std::string_view other) {
    // Checked before the append, so a refused addition leaves the string as it was.
    CheckGrowth(m_text.size(), other.size());
    m_text.append(other);  // std::string copes with other pointing into m_text
    return *this;
}

CString& CString::operator+=(char ch) {
    CheckGrowth(m_text.size(), 1);
    m_text.push_back(ch);
    return *this;
}

void CString::Append(const char* text, int length) {
    if (length > 0) *this += std::string_view(text, static_cast<size_t>(length));
}

CString CString::Left(int count) const {
    count = std::clamp(count, 0, Length());
    return CString(View().substr(0, static_cast<size_t>(count)));
}

// Right(2) of "abcdef" starts at 4 and gives "ef"; Right(10) is clamped to 6 and gives the whole
// string.
CString CString::Right(int count) const {
    count = std::clamp(count, 0, Length());
    return CString(View().substr(static_cast<size_t>(Length() - count)));
}

CString CString::Mid(int first, int count) const {
    first = std::clamp(first, 0, Length());
    int rest = Length() - first;
    // A negative count, the default, means the rest. Comparing with rest avoids first + count,
    // which could overflow an int.
    if (count < 0 || count > rest) count = rest;
    return CString(View().substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

int CString::Find(char ch, int start) const noexcept {
    if (start < 0) start = 0;
    size_t pos = View().find(ch, static_cast<size_t>(start));
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(std::string_view text, int start) const noexcept {
    if (start < 0) start = 0;
    // A start equal to Length() is allowed: an empty text is found there, so Find("", 3) in "abc"
    // gives 3, while a start of 4 gives -1.
    if (start > Length()) return -1;
    size_t pos = View().find(text, static_cast<size_t>(start));
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char ch) const noexcept {
    size_t pos = View().rfind(ch);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

void CString::Insert(int index, std::string_view text) {
    // An index outside the string inserts at the nearer end, unlike in SetAt, where it is an
    // error.
    index = std::clamp(index, 0, Length());
    CheckGrowth(m_text.size(), text.size());
    std::string copy(text);  // text may point into m_text
    m_text.insert(static_cast<size_t>(index), copy);
}

void CString::Delete(int index, int count) {
    // A negative index deletes nothing instead of being clamped to 0. A count past the end is cut:
    // Delete(4, 100) on "abcdef" leaves "abcd".
    if (index < 0 || count <= 0 || index >= Length()) return;
    count = std::min(count, Length() - index);
    m_text.erase(static_cast<size_t>(index), static_cast<size_t>(count));
}

void CString::TrimLeft() {
    size_t i = 0;
    while (i < m_text.size() && IsBlank(m_text[i])) ++i;
    // The blanks are counted first and erased in one step, so the remaining bytes move only once.
    m_text.erase(0, i);
}

void CString::TrimRight() {
    size_t n = m_text.size();
    while (n > 0 && IsBlank(m_text[n - 1])) --n;
    m_text.resize(n);
}

bool CString::Value(int& value, int radix) const { return TryParseInt(View(), value, radix); }

size_t CString::Hash() const noexcept {
    // FNV-1a over the bytes: stable across runs.
    uint64_t h = 1469598103934665603ull;
    for (char c : m_text) {
        // Without the cast, a byte such as 0xF0 would be sign-extended where char is signed and
        // would flip the upper bits of h as well.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return static_cast<size_t>(h);
}

}  // namespace Mrw
