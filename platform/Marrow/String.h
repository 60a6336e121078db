// 8-bit text: a string of bytes with no code page of its own, compared as unsigned bytes.
#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

namespace Mrw {

// A value string of bytes. What the bytes mean is the caller's business (the system keeps
// Windows-1251 name lists in it; see CodePage.h to decode them). Always terminated by a zero
// byte, so Ptr() can be handed to C-style callers. One object is not to be changed from two
// threads; distinct objects are independent.
class CString {
public:
    CString() noexcept = default;
    CString(const char* text);  // null gives the empty string
    CString(const char* text, int length);  // a negative length gives the empty string
    CString(std::string_view text);
    CString(char ch, int count = 1);

    int Length() const noexcept { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const noexcept { return m_text.empty(); }
    const char* Ptr() const noexcept { return m_text.c_str(); }
    std::string_view View() const noexcept { return m_text; }
    // Index must lie in 0..Length()-1; outside it is an internal error.
    char operator[](int index) const;
    char GetAt(int index) const { return (*this)[index]; }
    void SetAt(int index, char ch);

    CString& operator+=(const CString& other) { return *this += other.View(); }
    CString& operator+=(std::string_view other);
    CString& operator+=(const char* other) { return *this += std::string_view(other ? other : ""); }
    CString& operator+=(char ch);
    void Append(const char* text, int length);
    void Empty() noexcept { m_text.clear(); }

    // Substrings clamp their arguments to the string, as CUnicodeString's do.
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first, int count = -1) const;
    // Position of the first match at or after start, or -1.
    int Find(char ch, int start = 0) const noexcept;
    int Find(std::string_view text, int start = 0) const noexcept;
    int ReverseFind(char ch) const noexcept;
    void Insert(int index, std::string_view text);
    void Delete(int index, int count = 1);
    // Blanks are the C locale's white space (space, tab, line feed, vertical tab, form feed,
    // carriage return); bytes of 0x80 and above never are.
    void TrimLeft();
    void TrimRight();
    void Trim() { TrimRight(); TrimLeft(); }

    // The whole string read as an integer in radix (2..36), as TryParseInt of Format.h: an
    // optional '-' and digits, nothing else. On failure value is left unchanged and false
    // results. A radix outside 2..36 is an internal error.
    bool Value(int& value, int radix = 10) const;

    friend bool operator==(const CString& a, const CString& b) noexcept {
        return a.View() == b.View();
    }
    // Byte by byte as unsigned bytes; a prefix sorts first.
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) noexcept {
        return a.View().compare(b.View()) <=> 0;
    }
    friend CString operator+(CString a, const CString& b) {
        a += b;
        return a;
    }
    friend CString operator+(CString a, char b) {
        a += b;
        return a;
    }

    size_t Hash() const noexcept;

private:
    std::string m_text;
};

}  // namespace Mrw

template <>
struct std::hash<Mrw::CString> {
    size_t operator()(const Mrw::CString& s) const noexcept { return s.Hash(); }
};
