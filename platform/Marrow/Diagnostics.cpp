// Warnings and traces of the library.
#include "platform/Marrow/Diagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Marrow/Exception.h"

namespace Mrw {

namespace {

// Sends warnings, traces and questions to one process-wide sink. Each public function asks Sink()
// for the target at the time of the call, so a sink swapped in by SetDiagnosticSink takes effect
// from the next message. A null pointer stands for the built-in sink.
class CDefaultSink : public IDiagnosticSink {
public:
    void OnWarning(const CUnicodeString& text) override {
        std::fprintf(stderr, "lumen: warning: %s\n", text.ToUtf8().c_str());
    }
    void OnTrace(const CUnicodeString& text) override {
        // Read once, at the first trace; setting the variable later changes nothing.
        static const bool enabled = std::getenv("LUMEN_TRACE") != nullptr;
        if (enabled) std::fputs(text.ToUtf8().c_str(), stderr);
    }
    int OnQuestion(const CUnicodeString&, const CUnicodeString&, int, int answer) override {
        return answer;
    }
};

CDefaultSink g_defaultSink;
std::atomic<IDiagnosticSink*> g_sink{nullptr};

IDiagnosticSink& Sink() {
    IDiagnosticSink* s = g_sink.load(std::memory_order_acquire);
    return s ? *s : g_defaultSink;
}

}  // namespace

IDiagnosticSink* SetDiagnosticSink(IDiagnosticSink* sink) {
    IDiagnosticSink* old = g_sink.exchange(sink, std::memory_order_acq_rel);
    // Answers the built-in sink rather than null, so the result can be used directly or passed
    // back to restore it.
    return old ? old : &g_defaultSink;
}

void Warning(const CException& exception) { Sink().OnWarning(exception.GetMessageText()); }

void Warning(const CUnicodeString& text) { Sink().OnWarning(text); }

void Trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring call uses up its argument list, so it works on a copy and args stays fresh for
    // the second call.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        Sink().OnTrace(CUnicodeString::FromUtf8(std::string_view(buf.data(), n)));
    }
    va_end(args);
}

int MessageBoxW(const CUnicodeString& text, const CUnicodeString& caption, int flags,
                int defaultAnswer) {
    return Sink().OnQuestion(text, caption, flags, defaultAnswer);
}

}  // namespace Mrw
