// INI-style text files: sections of keys with text values, read and written back in place.
//
// Format (UTF-8, an optional byte-order mark, lines ended by LF, with any carriage returns
// before it dropped; carriage returns count as blanks when names and values are trimmed):
//   [Section]        a section header; the name is trimmed and may hold any character but ']'
//   Key = Value      a key and its value, both trimmed; the value runs to the end of the line
//   ; text, # text   a comment (only as a whole line)
//   blank lines
// Section and key names compare without regard to ASCII case. A name that appears twice
// keeps its first value. Everything else is a bad line: a key before the first section, a
// line without '=', an empty key, an unclosed or empty section header, a NUL byte. A line
// longer than MaxLineBytes and a file larger than MaxFileBytes are bad input too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Marrow/Exception.h"
#include "platform/Marrow/UnicodeString.h"

namespace Mrw {

// %1: file name, %2: line number (1-based; 0 for the file as a whole), %3: what is wrong.
extern const CError ERR_BAD_INI_FILE;

// The lines of one INI file. Comments, blank lines and the order of lines are kept, so a
// file written back differs from the one read only where values were set. Not thread-safe:
// one object is used by one thread at a time.
class __attribute__((visibility("default"))) CIniFile {
public:
    static constexpr std::size_t MaxLineBytes = 4096;
    static constexpr std::size_t MaxFileBytes = 1 << 20;

    CIniFile() = default;
    // Loads path as Load does; a missing file gives an empty object.
    explicit CIniFile(const CUnicodeString& path);

    // Replaces the content with the file's. Answers false, leaving the object empty, when
    // the file does not exist; raises ERR_CANT_OPEN_FILE or ERR_FILE_IO when it cannot be
    // read and ERR_BAD_INI_FILE when it is bad input (the object is then left empty).
    bool Load(const CUnicodeString& path);
    // Replaces the content with text; fileName names the text in errors. Raises
    // ERR_BAD_INI_FILE on bad input, leaving the object empty.
    void Parse(std::string_view text, const CUnicodeString& fileName);
    // Writes the content to a temporary file beside path and renames it over path, so the
    // old file stays whole when writing fails. Raises ERR_CANT_OPEN_FILE or ERR_FILE_IO.
    void Save(const CUnicodeString& path) const;
    // The file's text as Save writes it.
    std::string ToText() const;

    // Answers whether the key is present, and its value in value when it is.
    bool GetString(const CUnicodeString& section, const CUnicodeString& key,
                   CUnicodeString& value) const;
    // The key's value, or defaultValue when the key is absent.
    CUnicodeString GetString(const CUnicodeString& section, const CUnicodeString& key,
                             const CUnicodeString& defaultValue) const;
    // Sets the key's value: in place when present, else after the section's last key, else
    // in a new section at the end. A section, key or value that cannot be written as one
    // line of the format (line breaks, a key with '=' or a leading ';', '#' or '[', a
    // section with ']', empty names, text with edge spaces that reading would trim) is an
    // internal error.
    void SetString(const CUnicodeString& section, const CUnicodeString& key,
                   const CUnicodeString& value);

    // Section names in file order, each once.
    std::vector<CUnicodeString> GetSections() const;
    // Key names of a section in file order, each once.
    std::vector<CUnicodeString> GetKeys(const CUnicodeString& section) const;

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        Kind kind = Kind::Other;
        std::string raw;        // the line as read, for comments and blank lines
        CUnicodeString name;    // section name, or key name
        CUnicodeString value;   // key value
    };
    // Index of the first key line of the key in the section, or -1.
    int FindKey(const CUnicodeString& section, const CUnicodeString& key) const;

    std::vector<Line> m_lines;
    bool m_bom = false;
};

}  // namespace Mrw
