// The library's exceptions, message table and error reports.
#include "platform/Marrow/Exception.h"

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/File.h"

namespace Mrw {

namespace {

// Keeps the message table and turns error identifiers into thrown exceptions. RegisterMessageText
// and GetMessageTextForId reach the table under this lock, and CMessage gets its texts through the
// latter. GenerateCheck stores the finished text in the exception, so later registrations do not
// alter one already raised. The lock is a local static, which makes it usable even from static
// initializers of other files.
std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

// Built at first use; callers must hold TableLock while they use the reference.
std::map<CUnicodeString, CUnicodeString>& Table() {
    static std::map<CUnicodeString, CUnicodeString> table = {
        {u"ERR_BAD_ARCHIVE", u"The file %1 is damaged or not of the expected kind."},
        {u"ERR_BAD_ARCHIVE_VERSION", u"The file %1 has a version this program cannot read."},
        {u"ERR_CANT_LOAD_DLL", u"Cannot load the module %1. %2"},
        {u"ERR_DIVIDE_ZERO", u"Division by zero."},
        {u"ERR_RATIONAL_OVERFLOW", u"A fraction does not fit in 32 bits."},
        {u"ERR_NO_GDI_RESOURCE", u"Not enough memory for a bitmap."},
        {u"ERR_BAD_NUMBER", u"\"%1\" is not a valid number."},
        {u"ERR_CANT_OPEN_FILE", u"Cannot open the file %1. %2"},
        {u"ERR_FILE_IO", u"Cannot read or write the file %1. %2"},
    };
    return table;
}

// Works in a single pass, so a "%1" inside a parameter is not expanded again. "%4" or a lone "%"
// at the end is copied as it stands, and "%10" reads as %1 followed by 0.
CUnicodeString Subst(const CUnicodeString& text, const CUnicodeString* params, int count) {
    CUnicodeString out;
    const char16_t* p = text.Ptr();
    int n = text.Length();
    for (int i = 0; i < n; ++i) {
        if (p[i] == u'%' && i + 1 < n && p[i + 1] >= u'1' && p[i + 1] <= u'3') {
            int k = p[i + 1] - u'1';
            if (k < count) out += params[k];
            // Steps over the digit; the loop's own increment steps over the percent sign.
            ++i;
        } else {
            out += p[i];
        }
    }
    return out;
}

}  // namespace

CException::~CException() = default;

// The qualified name is needed: plain Warning would find this member, which takes no argument.
void CException::Warning() const { ::Mrw::Warning(*this); }

const char* CException::what() const noexcept {
    try {
        // The text is kept in the object so that the returned pointer stays valid, until the next
        // what() or the end of the exception. Building it may throw, which in a noexcept function
        // would end the program without the catch.
        m_what = GetMessageText().ToUtf8();
    } catch (...) {
        return "Mrw::CException";
    }
    return m_what.c_str();
}

CMessage::CMessage(const char16_t* id, int paramCount) : m_id(id), m_paramCount(paramCount) {}
CMessage::~CMessage() = default;
CError::~CError() = default;

void RegisterMessageText(const CUnicodeString& id, const CUnicodeString& text) {
    std::lock_guard<std::mutex> g(TableLock());
    Table()[id] = text;
}

CUnicodeString GetMessageTextForId(const CUnicodeString& id) {
    std::lock_guard<std::mutex> g(TableLock());
    auto it = Table().find(id);
    // The result is copied before the lock is released, so a registration on another thread cannot
    // change it midway.
    return it == Table().end() ? CUnicodeString() : it->second;
}

CUnicodeString CMessage::UnicodeStr() const {
    CUnicodeString text = GetMessageTextForId(m_id);
    // A text registered as empty counts as no text.
    return text.IsEmpty() ? m_id : text;
}

CUnicodeString CMessage::SubstParam(const CUnicodeString& p1) const {
    return SubstParam(p1, {}, {});
}

CUnicodeString CMessage::SubstParam(const CUnicodeString& p1, const CUnicodeString& p2,
                                    const CUnicodeString& p3) const {
    const CUnicodeString params[3] = {p1, p2, p3};
    CUnicodeString text = GetMessageTextForId(m_id);
    if (text.IsEmpty()) {
        // No text of its own: the identifier and the parameters it takes.
        text = m_id;
        // With two parameters a and b this appends ": a, b". The second bound keeps the index
        // inside params whatever count was declared.
        for (int i = 0; i < m_paramCount && i < 3; ++i) {
            text += i == 0 ? u": " : u", ";
            text += params[i];
        }
        return text;
    }
    // The count is always 3, so markers whose parameter was left empty vanish from the text.
    return Subst(text, params, 3);
}

CErrorException::CErrorException(const CUnicodeString& id, const CUnicodeString& text,
                                 const CUnicodeString& p1, const CUnicodeString& p2,
                                 const CUnicodeString& p3)
    : m_id(id), m_text(text), m_params{p1, p2, p3} {}
CErrorException::~CErrorException() = default;

// A null file is replaced because std::string must not be built from a null pointer.
CInternalError::CInternalError(int kind, const CUnicodeString& text1, const CUnicodeString& text2,
                               const char* file, int line, int code)
    : m_kind(kind), m_text1(text1), m_text2(text2), m_file(file ? file : ""), m_line(line),
      m_code(code) {}
CInternalError::~CInternalError() = default;

CUnicodeString CInternalError::GetMessageText() const {
    CUnicodeString text(u"Internal error");
    if (!m_text1.IsEmpty()) text += u": " + m_text1;
    if (!m_text2.IsEmpty()) text += u" " + m_text2;
    text += u" (" + CUnicodeString::FromUtf8(m_file) + u", line " +
            CUnicodeString::FromAscii(std::to_string(m_line)) + u")";
    return text;
}

CLastErrorException::CLastErrorException(int error) : m_error(error) {}
CLastErrorException::~CLastErrorException() = default;

CUnicodeString CLastErrorException::GetMessageText() const { return GetSystemErrorText(m_error); }

CMemoryException::~CMemoryException() = default;
CUnicodeString CMemoryException::GetMessageText() const { return u"Not enough memory."; }

void GenerateCheck(const CError& error, const CUnicodeString& p1, const CUnicodeString& p2,
                   const CUnicodeString& p3) {
    throw CErrorException(error.Id(), error.SubstParam(p1, p2, p3), p1, p2, p3);
}

// A negative argument means errno, so call it before anything else can overwrite errno; 0 is
// passed on as given.
void GenerateCheckLastError(int error) { throw CLastErrorException(error < 0 ? errno : error); }

void GenerateInternalError(int kind, const CUnicodeString& text1, const CUnicodeString& text2,
                           const char* file, int line, int code) {
    throw CInternalError(kind, text1, text2, file, line, code);
}

void GenerateInternalError(const char* file, int line) {
    throw CInternalError(0, {}, {}, file, line, 0);
}

void ThrowMemoryException() { throw CMemoryException(); }

// The string must match its key in the table, or the message falls back to the bare identifier;
// the count sets how many parameters that fallback prints.
const CError ERR_BAD_ARCHIVE(u"ERR_BAD_ARCHIVE", 1);
const CError ERR_BAD_ARCHIVE_VERSION(u"ERR_BAD_ARCHIVE_VERSION", 1);
const CError ERR_CANT_LOAD_DLL(u"ERR_CANT_LOAD_DLL", 2);
const CError ERR_DIVIDE_ZERO(u"ERR_DIVIDE_ZERO", 0);
const CError ERR_RATIONAL_OVERFLOW(u"ERR_RATIONAL_OVERFLOW", 0);
const CError ERR_NO_GDI_RESOURCE(u"ERR_NO_GDI_RESOURCE", 0);
const CError ERR_BAD_NUMBER(u"ERR_BAD_NUMBER", 1);
const CError ERR_CANT_OPEN_FILE(u"ERR_CANT_OPEN_FILE", 2);
const CError ERR_FILE_IO(u"ERR_FILE_IO", 2);

}  // namespace Mrw
