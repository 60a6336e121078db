// The library's exceptions, message and error identifiers, and the reports that raise them.
//
// Exceptions are thrown by value and caught by reference (catch (const Mrw::CException&)).
// Bad input is reported with GenerateCheck and an error identifier; a broken invariant of the
// code itself with GenerateInternalError, which carries the source file and line.
#pragma once

#include <exception>
#include <string>

#include "platform/Marrow/UnicodeString.h"

namespace Mrw {

// Base of every exception of the system. Default visibility and an out-of-line key function
// keep one type record for all shared libraries, so a catch by type works across them.
class __attribute__((visibility("default"))) CException : public std::exception {
public:
    CException() = default;
    CException(const CException&) = default;
    CException& operator=(const CException&) = default;
    ~CException() override;

    // The readable text of the exception.
    virtual CUnicodeString GetMessageText() const = 0;
    // Hands the exception to the warning sink (see Diagnostics.h).
    virtual void Warning() const;
    // The message text in UTF-8.
    const char* what() const noexcept override;

private:
    mutable std::string m_what;
};

// A message: an identifier (such as "ERR_BAD_ARCHIVE") and the number of parameters its text
// takes (0 to 3). The text comes from the message table (RegisterMessageText); an identifier
// without a text reads as the identifier followed by its parameters.
class __attribute__((visibility("default"))) CMessage {
public:
    CMessage(const char16_t* id, int paramCount);
    virtual ~CMessage();

    const CUnicodeString& Id() const noexcept { return m_id; }
    int ParamCount() const noexcept { return m_paramCount; }
    // The text without parameters filled in.
    CUnicodeString UnicodeStr() const;
    // The text with %1, %2 and %3 replaced by the parameters.
    CUnicodeString SubstParam(const CUnicodeString& p1) const;
    CUnicodeString SubstParam(const CUnicodeString& p1, const CUnicodeString& p2,
                              const CUnicodeString& p3) const;

private:
    CUnicodeString m_id;
    int m_paramCount;
};

// An error identifier; raised through GenerateCheck.
class __attribute__((visibility("default"))) CError : public CMessage {
public:
    using CMessage::CMessage;
    ~CError() override;
};

// Sets the text of an identifier ("%1" to "%3" mark the parameters). Thread-safe; later
// registrations replace earlier ones.
void RegisterMessageText(const CUnicodeString& id, const CUnicodeString& text);
CUnicodeString GetMessageTextForId(const CUnicodeString& id);

// The exception raised by GenerateCheck: an error identifier and up to three parameters.
class __attribute__((visibility("default"))) CErrorException : public CException {
public:
    CErrorException(const CUnicodeString& id, const CUnicodeString& text, const CUnicodeString& p1,
                    const CUnicodeString& p2, const CUnicodeString& p3);
    ~CErrorException() override;
    CUnicodeString GetMessageText() const override { return m_text; }
    const CUnicodeString& Id() const noexcept { return m_id; }
    // i in 0..2.
    const CUnicodeString& Param(int i) const noexcept { return m_params[i < 0 ? 0 : i > 2 ? 2 : i]; }

private:
    CUnicodeString m_id;
    CUnicodeString m_text;
    CUnicodeString m_params[3];
};

// The exception raised by GenerateInternalError: an invariant of the code did not hold.
class __attribute__((visibility("default"))) CInternalError : public CException {
public:
    CInternalError(int kind, const CUnicodeString& text1, const CUnicodeString& text2,
                   const char* file, int line, int code);
    ~CInternalError() override;
    CUnicodeString GetMessageText() const override;
    const std::string& File() const noexcept { return m_file; }
    int Line() const noexcept { return m_line; }
    int Kind() const noexcept { return m_kind; }
    int Code() const noexcept { return m_code; }

private:
    int m_kind;
    CUnicodeString m_text1, m_text2;
    std::string m_file;
    int m_line;
    int m_code;
};

// A failed system call: the errno value and its text.
class __attribute__((visibility("default"))) CLastErrorException : public CException {
public:
    explicit CLastErrorException(int error);
    ~CLastErrorException() override;
    CUnicodeString GetMessageText() const override;
    int Error() const noexcept { return m_error; }

private:
    int m_error;
};

// Memory could not be had.
class __attribute__((visibility("default"))) CMemoryException : public CException {
public:
    ~CMemoryException() override;
    CUnicodeString GetMessageText() const override;
};

// Raises error with its parameters (empty where the error takes fewer). Never returns.
[[noreturn]] void GenerateCheck(const CError& error, const CUnicodeString& p1 = {},
                                const CUnicodeString& p2 = {}, const CUnicodeString& p3 = {});
// Raises CLastErrorException for errno (or the given error). Never returns.
[[noreturn]] void GenerateCheckLastError(int error = -1);
// Raises CInternalError. Never returns.
[[noreturn]] void GenerateInternalError(int kind, const CUnicodeString& text1,
                                        const CUnicodeString& text2, const char* file, int line,
                                        int code = 0);
[[noreturn]] void GenerateInternalError(const char* file, int line);
[[noreturn]] void ThrowMemoryException();

// The library's own error identifiers.
extern const CError ERR_BAD_ARCHIVE;          // %1: the file name
extern const CError ERR_BAD_ARCHIVE_VERSION;  // %1: the file name
extern const CError ERR_CANT_LOAD_DLL;         // %1: module path, %2: reason
extern const CError ERR_DIVIDE_ZERO;
extern const CError ERR_RATIONAL_OVERFLOW;
extern const CError ERR_NO_GDI_RESOURCE;
extern const CError ERR_BAD_NUMBER;            // %1: the text
extern const CError ERR_CANT_OPEN_FILE;        // %1: file name, %2: reason
extern const CError ERR_FILE_IO;               // %1: file name, %2: reason

}  // namespace Mrw

// Internal error at this point of the source.
#define MRW_INTERNAL_ERROR() ::Mrw::GenerateInternalError(__FILE__, __LINE__)
// Internal error unless cond holds.
#define MRW_ASSERT(cond)                                  \
    do {                                                  \
        if (!(cond)) ::Mrw::GenerateInternalError(0, u"" #cond, {}, __FILE__, __LINE__); \
    } while (0)
