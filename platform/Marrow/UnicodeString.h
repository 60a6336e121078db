// UTF-16 text with a shared, counted body that is copied before it is changed.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Mrw {

// A string of UTF-16 code units. Copies share one body; the first change of a shared body
// copies it. The body is always terminated by a zero unit, so Ptr() can be handed to C-style
// callers. Thread safety: distinct objects may be used from distinct threads even when they
// share a body (the count is atomic); one object is not to be changed from two threads.
class CUnicodeString {
public:
    CUnicodeString() noexcept = default;
    CUnicodeString(const char16_t* text);  // null gives the empty string
    CUnicodeString(const char16_t* text, int length);
    CUnicodeString(std::u16string_view text);
    CUnicodeString(char16_t ch, int count = 1);
    CUnicodeString(const CUnicodeString& other) noexcept;
    CUnicodeString(CUnicodeString&& other) noexcept;
    ~CUnicodeString();
    CUnicodeString& operator=(const CUnicodeString& other) noexcept;
    CUnicodeString& operator=(CUnicodeString&& other) noexcept;

    // Decodes UTF-8; a malformed sequence becomes U+FFFD for each bad byte.
    static CUnicodeString FromUtf8(std::string_view text);
    // Each byte becomes the unit of the same value (Latin-1); for 7-bit literals.
    static CUnicodeString FromAscii(std::string_view text);

    int Length() const noexcept;
    bool IsEmpty() const noexcept { return Length() == 0; }
    const char16_t* Ptr() const noexcept;
    std::u16string_view View() const noexcept { return {Ptr(), static_cast<size_t>(Length())}; }
    // Index must lie in 0..Length()-1; outside it is an internal error.
    char16_t operator[](int index) const;
    char16_t GetAt(int index) const { return (*this)[index]; }
    void SetAt(int index, char16_t ch);

    // Encodes as UTF-8; an unpaired surrogate becomes U+FFFD.
    std::string ToUtf8() const;

    CUnicodeString& operator+=(const CUnicodeString& other);
    CUnicodeString& operator+=(std::u16string_view other);
    CUnicodeString& operator+=(const char16_t* other) { return *this += std::u16string_view(other ? other : u""); }
    CUnicodeString& operator+=(char16_t ch);
    void Append(const char16_t* text, int length);
    void Empty() noexcept;

    // Substrings clamp their arguments to the string, as callers expect of text helpers.
    CUnicodeString Left(int count) const;
    CUnicodeString Right(int count) const;
    CUnicodeString Mid(int first, int count = -1) const;
    // Position of the first match at or after start, or -1.
    int Find(char16_t ch, int start = 0) const noexcept;
    int Find(std::u16string_view text, int start = 0) const noexcept;
    int ReverseFind(char16_t ch) const noexcept;
    void Insert(int index, std::u16string_view text);
    void Delete(int index, int count = 1);
    void TrimLeft();
    void TrimRight();
    void Trim() { TrimRight(); TrimLeft(); }

    friend bool operator==(const CUnicodeString& a, const CUnicodeString& b) noexcept {
        return a.View() == b.View();
    }
    friend std::strong_ordering operator<=>(const CUnicodeString& a,
                                            const CUnicodeString& b) noexcept {
        return a.View() <=> b.View();
    }
    friend CUnicodeString operator+(CUnicodeString a, const CUnicodeString& b) {
        a += b;
        return a;
    }
    friend CUnicodeString operator+(CUnicodeString a, char16_t b) {
        a += b;
        return a;
    }

    size_t Hash() const noexcept;
    // Parses the whole text as an integer in radix; false (value untouched) on junk or overflow.
    bool Value(int& value, int radix = 10) const;

private:
    struct Body {
        std::atomic<int> refs;
        int length;
        int capacity;
        char16_t* Data() noexcept { return reinterpret_cast<char16_t*>(this + 1); }
    };
    static Body* NewBody(int capacity);
    static void ReleaseBody(Body* body) noexcept;
    // Makes the body unshared with room for at least capacity units, keeping the text.
    void Reserve(int capacity);
    void SetLength(int length) noexcept;

    Body* m_body = nullptr;
};

// A UTF-16 literal or view as a string; "u"-prefixed literals need no conversion.
inline CUnicodeString operator""_us(const char16_t* text, size_t length) {
    return CUnicodeString(text, static_cast<int>(length));
}

}  // namespace Mrw

template <>
struct std::hash<Mrw::CUnicodeString> {
    size_t operator()(const Mrw::CUnicodeString& s) const noexcept { return s.Hash(); }
};
