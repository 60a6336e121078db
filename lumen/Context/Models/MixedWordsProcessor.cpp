/*
 * Chooses the models that read words of mixed content for one text and keeps a process-wide
 * pointer to the processor in force. The constructor publishes itself, takes references to the
 * text's languages and adds the text-wide models, then those of each suitable language and its
 * later partners. The destructor withdraws the pointer if it is still its own. A start-up step
 * enters the clearing function in the session initializer list, so a new session starts with no
 * shared processor.
 */
#include "lumen/Context/Models/MixedWordsProcessor.h"

#include <atomic>
#include <memory>
#include <vector>

#include "lumen/Context/Models/AbbreviationsModel.h"
#include "lumen/Context/Models/DigitWordModels.h"
#include "lumen/Context/Models/FilePathModel.h"
#include "lumen/Context/Models/JournalLegalModels.h"
#include "lumen/Context/Models/MixedWordModels.h"
#include "lumen/Context/Models/NumberAffixModels.h"
#include "lumen/Context/Models/PhoneNumberModel.h"
#include "lumen/Context/Models/RomanNumberModel.h"
#include "lumen/Context/Models/URLModel.h"
#include "lumen/Context/Models/UnmodelWord.h"
#include "lumen/VidOvide/charclasses/GraphicsTypes.h"
#include "lumen/engine/InitializerSteps.h"
#include "lumen/engine/StartupTable.h"
#include "lumen/public/TextLanguage.h"

namespace Models {

namespace {

// Does not own the processor; the constructor, the destructor and ClearShared are what write it.
std::atomic<CMixedWordsProcessor*> g_shared{nullptr};

// The text's recognition languages in the analyzer's order. The host may make the language
// objects afresh for every list it gives: the processor holds them for its models.
std::vector<Mrw::CPtr<IRecognitionLanguage>> TextLanguages(const Context::CContextAnalyzer& analyzer)
{
    std::vector<Mrw::CPtr<IRecognitionLanguage>> languages;
    const ITextLanguage* text = analyzer.HostTextLanguage();
    // Without a host text the list stays empty, and the processor gets no models.
    if (text == nullptr) return languages;
    const Mrw::CPtr<IRecognizerCollection<IRecognitionLanguage>> list = text->GetRecognitionLanguages();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Mrw::CPtr<IRecognitionLanguage> l = list->GetItem(i);
        if (l) languages.push_back(std::move(l));
    }
    return languages;
}

bool HasCase(const IRecognitionLanguage* l) { return (l->GetFlags() & LF_LetterCase) != 0; }
bool IsSecondKind(const IRecognitionLanguage* l) { return (l->GetFlags() & LF_SecondKind) != 0; }

}  // namespace

CMixedWordsProcessor::CMixedWordsProcessor(Context::CContextAnalyzer& analyzer, bool secondKind)
    : CLanguageProcessor(analyzer, SK_MixedWords, secondKind ? 1 : 0, nullptr)
{
    // Done before the early return below, so a processor without models is published too. A later
    // processor simply takes the place of an earlier one.
    g_shared.store(this);
    // The models get raw pointers, so the references are kept in a member that lives as long as
    // they do.
    m_heldLanguages = TextLanguages(analyzer);
    std::vector<const IRecognitionLanguage*> languages;
    for (const Mrw::CPtr<IRecognitionLanguage>& l : m_heldLanguages) languages.push_back(l.Get());
    bool cased = false;
    // Languages of either kind count here: a second-kind processor over first-kind cased languages
    // still gets its unmodelled-word model.
    for (const IRecognitionLanguage* l : languages) cased = cased || HasCase(l);
    if (!cased) return;
    AddModel(std::make_unique<CMixedUnmodelWord>(analyzer, secondKind));
    if (!secondKind) {
        AddModel(std::make_unique<CRomanNumberModel>(analyzer));
        AddModel(std::make_unique<CURLModel>(analyzer));
        AddModel(std::make_unique<CFilePathModel>(analyzer));
        AddModel(std::make_unique<CJournalIndexModel>(analyzer));
    }
    for (size_t i = 0; i < languages.size(); ++i) {
        const IRecognitionLanguage* language = languages[i];
        if (!HasCase(language) || IsSecondKind(language) != secondKind) continue;
        if (!secondKind) {
            AddModel(std::make_unique<CLangDigitWordModel>(analyzer, language));
            AddModel(std::make_unique<CAbbreviationsModel>(analyzer, language));
            AddModel(std::make_unique<CNumberPlusSuffixModel>(analyzer, language));
            AddModel(std::make_unique<CPrefixPlusNumberModel>(analyzer, language));
            AddModel(std::make_unique<CPhoneNumberModel>(analyzer, language));
            AddModel(std::make_unique<CInnerDigitsModel>(analyzer, language));
            AddModel(std::make_unique<CLegalRuleModel>(analyzer, language));
        }
        const Lumen::TGraphicsType type = Lumen::GetLanguageGraphicsType(language->GetLanguageId());
        // Starting behind i meets a pair once, with the earlier language first: languages A, B and
        // C of three scripts give AB, AC and BC.
        for (size_t j = i + 1; j < languages.size(); ++j) {
            const IRecognitionLanguage* other = languages[j];
            if (!HasCase(other) || IsSecondKind(other) != secondKind) continue;
            // Two languages of one script get no pair model, since their letters could not be told
            // apart by alphabet.
            if (Lumen::GetLanguageGraphicsType(other->GetLanguageId()) == type) continue;
            AddModel(std::make_unique<CDualLangWordModel>(analyzer, language, other));
            AddModel(std::make_unique<CMixedWithDigitsModel>(analyzer, language, other));
        }
    }
}

CMixedWordsProcessor::~CMixedWordsProcessor()
{
    // A failed exchange writes the current value into its first argument, hence the local copy.
    // The pointer is cleared only while it still names this object; a newer processor stays
    // shared.
    CMixedWordsProcessor* self = this;
    g_shared.compare_exchange_strong(self, nullptr);
    // The models go before the languages they point to.
    m_models.clear();
}

CMixedWordsProcessor* CMixedWordsProcessor::Shared() noexcept { return g_shared.load(); }

// Drops the pointer only; the processor itself lives on with its owner.
void CMixedWordsProcessor::ClearShared() noexcept { g_shared.store(nullptr); }

}  // namespace Models

namespace {

// The processor's step of the session initializer list: a new session starts without the
// processor of an earlier one.
constexpr int kMixedWordsProcessorStep = 5;

void ClearSharedProcessor() { Models::CMixedWordsProcessor::ClearShared(); }
// The null argument leaves the step without a function for the session's end.
void FillMixedWordsStep() { FillSessionInitializerStep(kMixedWordsProcessorStep, ClearSharedProcessor, nullptr); }
void ClearMixedWordsStep() { ClearSessionInitializerStep(kMixedWordsProcessorStep); }

LUMEN_STARTUP_STEP(kMixedWordsStepStep, EStartupRank::InitializerSteps, 1, "mixed-words processor step",
                   FillMixedWordsStep, ClearMixedWordsStep);

}  // namespace
