// INI-style text files: parsing, lookup, editing in place and safe writing back.
#include "platform/Marrow/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/Marrow/File.h"
#include "platform/Marrow/FileSystem.h"

namespace Mrw {

const CError ERR_BAD_INI_FILE(u"ERR_BAD_INI_FILE", 3);

namespace {

const struct CIniMessages {
    CIniMessages() {
        RegisterMessageText(u"ERR_BAD_INI_FILE", u"The INI file %1 is not valid (line %2): %3.");
    }
} g_iniMessages;

// A carriage return counts as white space too: one left by a line end of CR CR LF, or one
// before trailing blanks, is not part of a value.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

bool EqualNoCaseAscii(std::u16string_view a, std::u16string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

CUnicodeString Number(size_t n) { return CUnicodeString::FromAscii(std::to_string(n)); }

[[noreturn]] void RaiseTooLarge(const CUnicodeString& fileName) {
    GenerateCheck(ERR_BAD_INI_FILE, fileName, u"0",
                  u"the file is larger than " + Number(CIniFile::MaxFileBytes) + u" bytes");
}

// Whether text can stand in a line unchanged by reading: no line breaks or NUL, and no
// blanks at either end.
bool IsLineSafe(std::u16string_view text) {
    for (char16_t c : text)
        if (c == u'\n' || c == u'\r' || c == 0) return false;
    if (!text.empty() && (text.front() == u' ' || text.front() == u'\t' || text.back() == u' ' ||
                          text.back() == u'\t'))
        return false;
    return true;
}

class CFd {
public:
    explicit CFd(int fd) : m_fd(fd) {}
    ~CFd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

CIniFile::CIniFile(const CUnicodeString& path) { Load(path); }

bool CIniFile::Load(const CUnicodeString& path) {
    m_lines.clear();
    m_bom = false;
    const std::string name = path.ToUtf8();
    // Opened without blocking, so that a FIFO or a device is refused by the check below
    // instead of waiting for a writer; a regular file reads the same either way.
    CFd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) {
        int error = errno;
        if (error == ENOENT) return false;
        GenerateCheck(ERR_CANT_OPEN_FILE, path, GetSystemErrorText(error));
    }
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0) GenerateCheck(ERR_FILE_IO, path, GetSystemErrorText(errno));
    if (!S_ISREG(st.st_mode)) GenerateCheck(ERR_CANT_OPEN_FILE, path, u"Not a regular file.");
    if (static_cast<std::uint64_t>(st.st_size) > MaxFileBytes)
        RaiseTooLarge(path);
    // The file may grow while it is read: read at most one byte more than allowed.
    std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
    size_t have = 0;
    for (;;) {
        if (have == text.size()) {
            if (text.size() > MaxFileBytes) break;
            text.resize(std::min(text.size() * 2, MaxFileBytes + 1));
        }
        ssize_t n = ::read(fd.Get(), text.data() + have, text.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            GenerateCheck(ERR_FILE_IO, path, GetSystemErrorText(errno));
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    if (have > MaxFileBytes)
        RaiseTooLarge(path);
    text.resize(have);
    Parse(text, path);
    return true;
}

void CIniFile::Parse(std::string_view text, const CUnicodeString& fileName) {
    m_lines.clear();
    m_bom = false;
    std::vector<Line> lines;
    bool bom = false;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        bom = true;
        text.remove_prefix(3);
    }
    if (text.size() > MaxFileBytes)
        RaiseTooLarge(fileName);
    bool inSection = false;
    size_t number = 0;
    while (!text.empty()) {
        ++number;
        size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        while (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        auto bad = [&](const char16_t* what) {
            GenerateCheck(ERR_BAD_INI_FILE, fileName, Number(number), what);
        };
        if (raw.size() > MaxLineBytes) bad(u"the line is too long");
        if (raw.find('\0') != std::string_view::npos) bad(u"the line holds a NUL byte");
        Line line;
        line.raw = std::string(raw);
        std::string_view s = Trim(raw);
        if (s.empty() || s.front() == ';' || s.front() == '#') {
            line.kind = Kind::Other;
        } else if (s.front() == '[') {
            size_t close = s.find(']');
            if (close != s.size() - 1) bad(u"a section header must be a name in brackets");
            std::string_view name = Trim(s.substr(1, close - 1));
            if (name.empty()) bad(u"the section name is empty");
            line.kind = Kind::Section;
            line.name = CUnicodeString::FromUtf8(name);
            inSection = true;
        } else {
            size_t eq = s.find('=');
            if (eq == std::string_view::npos) bad(u"the line is neither a section nor a key");
            std::string_view key = Trim(s.substr(0, eq));
            if (key.empty()) bad(u"the key is empty");
            if (!inSection) bad(u"a key stands before the first section");
            line.kind = Kind::Key;
            line.name = CUnicodeString::FromUtf8(key);
            line.value = CUnicodeString::FromUtf8(Trim(s.substr(eq + 1)));
        }
        lines.push_back(std::move(line));
    }
    m_lines = std::move(lines);
    m_bom = bom;
}

std::string CIniFile::ToText() const {
    std::string text = m_bom ? "\xEF\xBB\xBF" : "";
    for (const Line& line : m_lines) {
        text += line.raw;
        text += '\n';
    }
    return text;
}

void CIniFile::Save(const CUnicodeString& path) const {
    const std::string text = ToText();
    FileSystem::ReplaceFile(path, [&](CFile& file) { file.Write(text.data(), text.size()); });
}

int CIniFile::FindKey(const CUnicodeString& section, const CUnicodeString& key) const {
    bool inSection = false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Kind::Section)
            inSection = EqualNoCaseAscii(line.name.View(), section.View());
        else if (inSection && line.kind == Kind::Key && EqualNoCaseAscii(line.name.View(), key.View()))
            return static_cast<int>(i);
    }
    return -1;
}

bool CIniFile::GetString(const CUnicodeString& section, const CUnicodeString& key,
                         CUnicodeString& value) const {
    int i = FindKey(section, key);
    if (i < 0) return false;
    value = m_lines[i].value;
    return true;
}

CUnicodeString CIniFile::GetString(const CUnicodeString& section, const CUnicodeString& key,
                                   const CUnicodeString& defaultValue) const {
    CUnicodeString value;
    return GetString(section, key, value) ? value : defaultValue;
}

void CIniFile::SetString(const CUnicodeString& section, const CUnicodeString& key,
                         const CUnicodeString& value) {
    const std::u16string_view s = section.View(), k = key.View();
    if (s.empty() || !IsLineSafe(s) || s.find(u']') != s.npos)
        GenerateInternalError(0, u"INI section name cannot be written:", section, __FILE__,
                              __LINE__);
    if (k.empty() || !IsLineSafe(k) || k.find(u'=') != k.npos || k.front() == u';' ||
        k.front() == u'#' || k.front() == u'[')
        GenerateInternalError(0, u"INI key name cannot be written:", key, __FILE__, __LINE__);
    if (!IsLineSafe(value.View()))
        GenerateInternalError(0, u"INI value cannot be written for key", key, __FILE__, __LINE__);

    int found = FindKey(section, key);
    if (found >= 0) {
        Line& line = m_lines[found];
        std::string raw = line.name.ToUtf8() + "=" + value.ToUtf8();
        if (raw.size() > MaxLineBytes)
            GenerateInternalError(0, u"INI line too long for key", key, __FILE__, __LINE__);
        line.raw = std::move(raw);
        line.value = value;
        return;
    }
    Line line;
    line.kind = Kind::Key;
    line.name = key;
    line.value = value;
    line.raw = key.ToUtf8() + "=" + value.ToUtf8();
    if (line.raw.size() > MaxLineBytes || section.ToUtf8().size() + 2 > MaxLineBytes)
        GenerateInternalError(0, u"INI line too long for key", key, __FILE__, __LINE__);
    // After the last key of the first block of the section, else after its header.
    int at = -1;
    bool inSection = false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& l = m_lines[i];
        if (l.kind == Kind::Section) {
            if (at >= 0) break;
            inSection = EqualNoCaseAscii(l.name.View(), s);
            if (inSection) at = static_cast<int>(i);
        } else if (inSection && l.kind == Kind::Key) {
            at = static_cast<int>(i);
        }
    }
    if (at >= 0) {
        m_lines.insert(m_lines.begin() + at + 1, std::move(line));
        return;
    }
    if (!m_lines.empty() && !Trim(m_lines.back().raw).empty()) m_lines.push_back(Line{});
    Line header;
    header.kind = Kind::Section;
    header.name = section;
    header.raw = "[" + section.ToUtf8() + "]";
    m_lines.push_back(std::move(header));
    m_lines.push_back(std::move(line));
}

std::vector<CUnicodeString> CIniFile::GetSections() const {
    std::vector<CUnicodeString> names;
    for (const Line& line : m_lines) {
        if (line.kind != Kind::Section) continue;
        bool seen = false;
        for (const CUnicodeString& n : names) seen = seen || EqualNoCaseAscii(n.View(), line.name.View());
        if (!seen) names.push_back(line.name);
    }
    return names;
}

std::vector<CUnicodeString> CIniFile::GetKeys(const CUnicodeString& section) const {
    std::vector<CUnicodeString> names;
    bool inSection = false;
    for (const Line& line : m_lines) {
        if (line.kind == Kind::Section) {
            inSection = EqualNoCaseAscii(line.name.View(), section.View());
        } else if (inSection && line.kind == Kind::Key) {
            bool seen = false;
            for (const CUnicodeString& n : names)
                seen = seen || EqualNoCaseAscii(n.View(), line.name.View());
            if (!seen) names.push_back(line.name);
        }
    }
    return names;
}

}  // namespace Mrw
