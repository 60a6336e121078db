// For tests: collects the warnings reported while it lives instead of printing them.
#pragma once

#include <vector>

#include "platform/Marrow/Diagnostics.h"

namespace Mrw {

class CWarnings : public IDiagnosticSink {
public:
    CWarnings() { m_old = SetDiagnosticSink(this); }
    CWarnings(const CWarnings&) = delete;
    CWarnings& operator=(const CWarnings&) = delete;
    ~CWarnings() override { SetDiagnosticSink(m_old); }
    void OnWarning(const CUnicodeString& text) override { texts.push_back(text); }
    void OnTrace(const CUnicodeString&) override {}
    int OnQuestion(const CUnicodeString&, const CUnicodeString&, int, int answer) override {
        return answer;
    }
    std::vector<CUnicodeString> texts;

private:
    IDiagnosticSink* m_old;
};

}  // namespace Mrw
