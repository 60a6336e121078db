// The language models in the module's start-up: the analyzer's processor creator (the word
// processors and the kinds the processors' own creator makes), the word context that reads the
// words' readings through the current analyzer's processors, hands good words to the speller
// and estimates a fragment's spaces by the spaces post-correction (the other questions go to
// the context it replaces), and the line driver's space correction of a line's words.
#include <algorithm>
#include <memory>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/LineSpaces.h"
#include "lumen/Context/Models/EmergencyModel.h"
#include "lumen/Context/Models/LanguageProcessor.h"
#include "lumen/Context/Models/MixedWordsProcessor.h"
#include "lumen/Context/Models/NumberProcessor.h"
#include "lumen/Context/Models/SpacesPostCorrector.h"
#include "lumen/Context/Models/Speller.h"
#include "lumen/Context/Models/WordProcessor.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/engine/StartupTable.h"

namespace Models {

namespace {

// Ends the processors' word however the evaluation ends.
class CBoundWord {
public:
    explicit CBoundWord(std::vector<CLanguageProcessor*>& processors) : m_processors(processors) {}
    ~CBoundWord()
    {
        for (CLanguageProcessor* p : m_bound) p->EndWord();
    }
    CBoundWord(const CBoundWord&) = delete;
    CBoundWord& operator=(const CBoundWord&) = delete;
    void Begin(const CContextFragment& word, const std::vector<LineFrag::SPathItem>& path)
    {
        for (CLanguageProcessor* p : m_processors) {
            p->BeginWord(&word, path);
            m_bound.push_back(p);
        }
    }

private:
    std::vector<CLanguageProcessor*>& m_processors;
    std::vector<CLanguageProcessor*> m_bound;
};

class CProcessorsWordContext : public LineFrag::IWordContext {
public:
    void Install() { m_previous = LineFrag::SetWordContext(this); }
    void Remove() { LineFrag::SetWordContext(m_previous); }

    void GenerateWordVariants(const CContextFragment& word, const std::vector<LineFrag::SPathItem>& path,
                              std::vector<LineFrag::CContextVariant>& variants) override
    {
        Context::CContextAnalyzer* analyzer = Context::CContextAnalyzer::Current();
        std::vector<CLanguageProcessor*> processors;
        if (analyzer != nullptr) {
            std::vector<Context::IContextProcessor*> all;
            analyzer->CopyProcessors(all);
            for (Context::IContextProcessor* p : all)
                if (auto* q = dynamic_cast<CLanguageProcessor*>(p)) processors.push_back(q);
        }
        if (processors.empty()) return Previous().GenerateWordVariants(word, path, variants);
        // A word that ends at the start of the next line after a line-end hyphen is read joined
        // with the next line.
        if (IsMarkedLanguage() && word.EndsAtHyphenatedLineEnd()) return;
        if (path.empty()) return;
        SortBySearchKind(processors);
        CBoundWord bound(processors);
        bound.Begin(word, path);
        int32_t best = int32_t(0xC0000000u);
        for (CLanguageProcessor* p : processors) {
            // The emergency processor answers only for a word no other processor read.
            if (p->SearchKind() == SK_Emergency && !variants.empty()) break;
            CVariantList out;
            p->EvaluateWord(out, best);
            for (LineFrag::CContextVariant& v : out) variants.push_back(std::move(v));
        }
        // The word's readings in the comparator's order, pruned as it prunes them.
        if (analyzer != nullptr && !variants.empty()) {
            Context::CFragmentComparator& comparator = analyzer->Comparator();
            comparator.Attach(&word, nullptr);
            try {
                comparator.CompareVariantList(variants);
            } catch (...) {
                comparator.Detach();
                throw;
            }
            comparator.Detach();
        }
    }
    // The best model weight among the readings; 0 without readings.
    int32_t ScoreVariants(const CContextFragment& word, std::vector<LineFrag::CContextVariant>& variants) override
    {
        if (Context::CContextAnalyzer::Current() == nullptr) return Previous().ScoreVariants(word, variants);
        int32_t score = 0;
        bool any = false;
        for (const LineFrag::CContextVariant& v : variants) {
            score = any ? std::max(score, v.Weight2) : v.Weight2;
            any = true;
        }
        return score;
    }
    bool IsMarkedLanguage() const override { return Previous().IsMarkedLanguage(); }
    uint8_t LanguageOptionByte() const override { return Previous().LanguageOptionByte(); }
    bool UsesNarrowAspect() const override { return Previous().UsesNarrowAspect(); }
    bool QueryLanguage(int bit) const override { return Previous().QueryLanguage(bit); }
    uint32_t LanguageFlags() const override { return Previous().LanguageFlags(); }
    bool LanguageEntryPredicateA() const override { return Previous().LanguageEntryPredicateA(); }
    bool LanguageEntryPredicateB() const override { return Previous().LanguageEntryPredicateB(); }
    LineFrag::SHeightStatistics HeightStatistics(const CLeftContext& context) const override
    {
        return Previous().HeightStatistics(context);
    }
    // The spaces post-correction of the fragment; no fixed-pitch check reads a fragment's
    // line yet.
    LineFrag::SSpaceEstimate CorrectSpaces(const CLineFragment& fragment, int scale) const override
    {
        return SpacesPostCorrection(fragment, scale, nullptr);
    }
    // The speller's cache is the analyzer's morphology context.
    void AddWordToSpellerCache(const LineFrag::CContextVariant& reading) override
    {
        if (Context::CContextAnalyzer::Current() == nullptr) return Previous().AddWordToSpellerCache(reading);
        // A letter still offering look-alikes is written as its first, the chosen one.
        LineFrag::CContextVariant chosen = reading;
        for (int i = 0; i < chosen.Length; ++i)
            if (chosen.TextLength(i) > 1) {
                const char16_t first[2] = {chosen.Letters[i].Text[0], 0};
                chosen.SetLetterText(i, first);
            }
        AddChosenWordToContext(chosen);
    }

private:
    // The context replaced, or the stand-in when none was installed.
    LineFrag::IWordContext& Previous() const
    {
        if (m_previous != nullptr) return *m_previous;
        static LineFrag::CWordContextStandIn standIn;
        return standIn;
    }
    LineFrag::IWordContext* m_previous = nullptr;
};

CProcessorsWordContext g_wordContext;
Context::CreateContextProcessorFunction g_previousCreate = nullptr;
Context::LineSpacesFunction g_previousSpaces = nullptr;

// The word processors here, the other kinds from the processors' own creator.
std::unique_ptr<Context::IContextProcessor> CreateProcessor(Context::EProcessorKind kind,
                                                            Context::CContextAnalyzer& analyzer,
                                                            const IRecognitionLanguage* language,
                                                            const IDictionaryDescription* description)
{
    if (kind == Context::EProcessorKind::Word && language != nullptr)
        return std::make_unique<CWordProcessor>(analyzer, language);
    if (kind == Context::EProcessorKind::Number) return std::make_unique<CNumberProcessor>(analyzer);
    if (kind == Context::EProcessorKind::MixedWords) return std::make_unique<CMixedWordsProcessor>(analyzer, false);
    return CreateLanguageProcessor(kind, analyzer, language, description);
}

void InstallProcessors()
{
    g_previousCreate = Context::SetCreateContextProcessorFunction(&CreateProcessor);
    g_wordContext.Install();
    g_previousSpaces = Context::SetLineSpacesFunction(&CorrectLineSpaces);
}

void RemoveProcessors()
{
    Context::SetLineSpacesFunction(g_previousSpaces);
    g_wordContext.Remove();
    Context::SetCreateContextProcessorFunction(g_previousCreate);
}

LUMEN_STARTUP_STEP(kLanguageProcessorsStep, EStartupRank::CreatableClasses, 7, "language processors",
                   InstallProcessors, RemoveProcessors);

}  // namespace
}  // namespace Models
