// The processor of the words no single language reads: numbers with signs or affixes, roman
// numbers, addresses, paths, citations, telephone numbers, words of letters and digits and
// words of two alphabets. One is made for the text, with the text-wide models first and then,
// language by language, the models of each language and of each later language of another
// script.
//
// Made by the analyzer's processor creator; used on the analyzer's thread only.
#pragma once

#include <vector>

#include "lumen/Context/Models/LanguageProcessor.h"

namespace Models {

class CMixedWordsProcessor : public CLanguageProcessor {
public:
    // Without a cased language in the text the processor has no model (and is not usable).
    CMixedWordsProcessor(Context::CContextAnalyzer& analyzer, bool secondKind);
    ~CMixedWordsProcessor() override;
    int GetKind() const override { return PK_MixedWords; }

    // The processor of the text being analyzed: the last one made and not yet destroyed; null
    // once the session has cleared it.
    static CMixedWordsProcessor* Shared() noexcept;
    // Forgets the processor (at session set-up).
    static void ClearShared() noexcept;

private:
    std::vector<Mrw::CPtr<IRecognitionLanguage>> m_heldLanguages;
};

}  // namespace Models
