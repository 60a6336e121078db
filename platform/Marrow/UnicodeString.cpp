// UTF-16 text with a shared, counted body.
#include "platform/Marrow/UnicodeString.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <unicode/ustring.h>

#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Format.h"

namespace Mrw {

namespace {
constexpr int kMaxLength = (1 << 30) - 1;

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}
}  // namespace

CUnicodeString::Body* CUnicodeString::NewBody(int capacity) {
    if (capacity < 0 || capacity > kMaxLength) ThrowMemoryException();
    void* raw = std::malloc(sizeof(Body) + (static_cast<size_t>(capacity) + 1) * sizeof(char16_t));
    if (!raw) ThrowMemoryException();
    Body* body = new (raw) Body;
    body->refs.store(1, std::memory_order_relaxed);
    body->length = 0;
    body->capacity = capacity;
    body->Data()[0] = 0;
    return body;
}

void CUnicodeString::ReleaseBody(Body* body) noexcept {
    if (body && body->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        body->~Body();
        std::free(body);
    }
}

CUnicodeString::CUnicodeString(const char16_t* text)
    : CUnicodeString(text ? std::u16string_view(text) : std::u16string_view()) {}

CUnicodeString::CUnicodeString(const char16_t* text, int length)
    : CUnicodeString(std::u16string_view(text, length > 0 ? static_cast<size_t>(length) : 0)) {}

CUnicodeString::CUnicodeString(std::u16string_view text) {
    if (!text.empty()) Append(text.data(), static_cast<int>(std::min<size_t>(text.size(), kMaxLength + 1u)));
}

CUnicodeString::CUnicodeString(char16_t ch, int count) {
    if (count <= 0) return;
    Reserve(count);
    std::fill_n(m_body->Data(), count, ch);
    SetLength(count);
}

CUnicodeString::CUnicodeString(const CUnicodeString& other) noexcept : m_body(other.m_body) {
    if (m_body) m_body->refs.fetch_add(1, std::memory_order_relaxed);
}

CUnicodeString::CUnicodeString(CUnicodeString&& other) noexcept : m_body(other.m_body) {
    other.m_body = nullptr;
}

CUnicodeString::~CUnicodeString() { ReleaseBody(m_body); }

CUnicodeString& CUnicodeString::operator=(const CUnicodeString& other) noexcept {
    if (other.m_body) other.m_body->refs.fetch_add(1, std::memory_order_relaxed);
    ReleaseBody(m_body);
    m_body = other.m_body;
    return *this;
}

CUnicodeString& CUnicodeString::operator=(CUnicodeString&& other) noexcept {
    if (this != &other) {
        ReleaseBody(m_body);
        m_body = other.m_body;
        other.m_body = nullptr;
    }
    return *this;
}

// ICU's conversion, so that every UTF-8 reader of the module mends malformed bytes alike: each
// maximal ill-formed subsequence (a truncated sequence, a stray continuation byte, an overlong
// or surrogate form, a value above U+10FFFF) becomes one U+FFFD.
CUnicodeString CUnicodeString::FromUtf8(std::string_view s) {
    if (s.empty()) return CUnicodeString();
    // UTF-16 never needs more units than UTF-8 has bytes.
    if (s.size() > static_cast<size_t>(kMaxLength)) MRW_INTERNAL_ERROR();
    // Converted straight into the string's own body.
    CUnicodeString out;
    out.Reserve(static_cast<int>(s.size()));
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.m_body->Data(), static_cast<int32_t>(s.size()), &length, s.data(),
                         static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status) || length < 0 || length > static_cast<int32_t>(s.size()))
        MRW_INTERNAL_ERROR();
    out.SetLength(length);
    return out;
}

CUnicodeString CUnicodeString::FromAscii(std::string_view text) {
    CUnicodeString r;
    if (text.empty()) return r;
    r.Reserve(static_cast<int>(text.size()));
    for (size_t i = 0; i < text.size(); ++i) r.m_body->Data()[i] = static_cast<unsigned char>(text[i]);
    r.SetLength(static_cast<int>(text.size()));
    return r;
}

std::string CUnicodeString::ToUtf8() const {
    std::string out;
    const char16_t* p = Ptr();
    int n = Length();
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        char32_t cp = p[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

int CUnicodeString::Length() const noexcept { return m_body ? m_body->length : 0; }

const char16_t* CUnicodeString::Ptr() const noexcept {
    return m_body ? m_body->Data() : u"";
}

char16_t CUnicodeString::operator[](int index) const {
    if (index < 0 || index >= Length()) GenerateInternalError(__FILE__, __LINE__);
    return m_body->Data()[index];
}

void CUnicodeString::SetAt(int index, char16_t ch) {
    if (index < 0 || index >= Length()) GenerateInternalError(__FILE__, __LINE__);
    Reserve(Length());
    m_body->Data()[index] = ch;
}

void CUnicodeString::Reserve(int capacity) {
    int length = Length();
    if (capacity < length) capacity = length;
    if (m_body && m_body->refs.load(std::memory_order_acquire) == 1 && m_body->capacity >= capacity)
        return;
    int grow = m_body ? std::max(capacity, std::min(kMaxLength, m_body->capacity + m_body->capacity / 2)) : capacity;
    Body* body = NewBody(grow);
    if (length) std::memcpy(body->Data(), m_body->Data(), length * sizeof(char16_t));
    body->length = length;
    body->Data()[length] = 0;
    ReleaseBody(m_body);
    m_body = body;
}

void CUnicodeString::SetLength(int length) noexcept {
    m_body->length = length;
    m_body->Data()[length] = 0;
}

void CUnicodeString::Append(const char16_t* text, int length) {
    if (length <= 0) return;
    int old = Length();
    if (length > kMaxLength - old) ThrowMemoryException();
    // text may point into our own body: copy it out before the body can move.
    if (m_body && text >= m_body->Data() && text < m_body->Data() + old) {
        std::u16string copy(text, length);
        Append(copy.data(), length);
        return;
    }
    Reserve(old + length);
    std::memcpy(m_body->Data() + old, text, length * sizeof(char16_t));
    SetLength(old + length);
}

CUnicodeString& CUnicodeString::operator+=(const CUnicodeString& other) {
    if (IsEmpty()) return *this = other;
    CUnicodeString keep(other);  // other may be *this
    Append(keep.Ptr(), keep.Length());
    return *this;
}

CUnicodeString& CUnicodeString::operator+=(std::u16string_view other) {
    Append(other.data(), static_cast<int>(other.size()));
    return *this;
}

CUnicodeString& CUnicodeString::operator+=(char16_t ch) {
    Append(&ch, 1);
    return *this;
}

void CUnicodeString::Empty() noexcept {
    ReleaseBody(m_body);
    m_body = nullptr;
}

CUnicodeString CUnicodeString::Left(int count) const {
    count = std::clamp(count, 0, Length());
    if (count == Length()) return *this;
    return CUnicodeString(Ptr(), count);
}

CUnicodeString CUnicodeString::Right(int count) const {
    count = std::clamp(count, 0, Length());
    if (count == Length()) return *this;
    return CUnicodeString(Ptr() + Length() - count, count);
}

CUnicodeString CUnicodeString::Mid(int first, int count) const {
    first = std::clamp(first, 0, Length());
    int rest = Length() - first;
    if (count < 0 || count > rest) count = rest;
    if (first == 0 && count == Length()) return *this;
    return CUnicodeString(Ptr() + first, count);
}

int CUnicodeString::Find(char16_t ch, int start) const noexcept {
    if (start < 0) start = 0;
    size_t pos = View().find(ch, static_cast<size_t>(start));
    return pos == std::u16string_view::npos ? -1 : static_cast<int>(pos);
}

int CUnicodeString::Find(std::u16string_view text, int start) const noexcept {
    if (start < 0) start = 0;
    if (start > Length()) return -1;
    size_t pos = View().find(text, static_cast<size_t>(start));
    return pos == std::u16string_view::npos ? -1 : static_cast<int>(pos);
}

int CUnicodeString::ReverseFind(char16_t ch) const noexcept {
    size_t pos = View().rfind(ch);
    return pos == std::u16string_view::npos ? -1 : static_cast<int>(pos);
}

void CUnicodeString::Insert(int index, std::u16string_view text) {
    index = std::clamp(index, 0, Length());
    std::u16string s(View());
    s.insert(static_cast<size_t>(index), text);
    *this = CUnicodeString(std::u16string_view(s));
}

void CUnicodeString::Delete(int index, int count) {
    if (index < 0 || count <= 0 || index >= Length()) return;
    count = std::min(count, Length() - index);
    std::u16string s(View());
    s.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    *this = CUnicodeString(std::u16string_view(s));
}

void CUnicodeString::TrimLeft() {
    int i = 0;
    while (i < Length() && IsBlank(Ptr()[i])) ++i;
    if (i) *this = Mid(i);
}

void CUnicodeString::TrimRight() {
    int n = Length();
    while (n > 0 && IsBlank(Ptr()[n - 1])) --n;
    if (n != Length()) *this = Left(n);
}

size_t CUnicodeString::Hash() const noexcept {
    // FNV-1a over the code units: stable across runs, unlike std::hash of pointers.
    uint64_t h = 1469598103934665603ull;
    for (char16_t c : View()) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return static_cast<size_t>(h);
}

bool CUnicodeString::Value(int& value, int radix) const { return TryParseInt(View(), value, radix); }

}  // namespace Mrw
