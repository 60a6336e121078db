// What the pattern cache's fuzz targets set up once: the grapheme tables, and a diagnostic
// sink that gives questions their default answers and drops warnings.
#pragma once

#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/Diagnostics.h"

namespace CacheFuzz {

class CQuietSink : public Mrw::IDiagnosticSink {
public:
    void OnWarning(const Mrw::CUnicodeString&) override {}
    void OnTrace(const Mrw::CUnicodeString&) override {}
    int OnQuestion(const Mrw::CUnicodeString&, const Mrw::CUnicodeString&, int, int answer) override { return answer; }
};

inline void SetUp() {
    static CQuietSink sink;
    CGraphemeSet::InitAllocator();
    CreateTranslationPool();
    CreateGlobalTranslationTable();
    Mrw::SetDiagnosticSink(&sink);
}

}  // namespace CacheFuzz
