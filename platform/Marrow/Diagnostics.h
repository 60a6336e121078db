// Warnings and traces of the library, and the sink a host installs to receive them.
#pragma once

#include "platform/Marrow/UnicodeString.h"

namespace Mrw {

class CException;

// Receives warnings and traces. The default sink writes warnings to standard error and drops
// traces unless the environment variable LUMEN_TRACE is set.
class IDiagnosticSink {
public:
    virtual ~IDiagnosticSink() = default;
    virtual void OnWarning(const CUnicodeString& text) = 0;
    virtual void OnTrace(const CUnicodeString& text) = 0;
    // A question the library would ask a person (a message box). Answers one of the
    // MB_* answer codes below; the default sink answers defaultAnswer without asking.
    virtual int OnQuestion(const CUnicodeString& text, const CUnicodeString& caption, int flags,
                           int defaultAnswer) = 0;
};

// Installs sink (null restores the default); answers the previous one. The sink is not owned
// and must outlive its installation. Thread-safe.
IDiagnosticSink* SetDiagnosticSink(IDiagnosticSink* sink);

void Warning(const CException& exception);
void Warning(const CUnicodeString& text);
// printf-style trace; the text is formatted only when a trace sink listens.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Answers of MessageBoxW.
enum { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };
// The library never blocks on a dialog: the question goes to the sink, whose default answers
// defaultAnswer.
int MessageBoxW(const CUnicodeString& text, const CUnicodeString& caption, int flags,
                int defaultAnswer = IDOK);

}  // namespace Mrw
