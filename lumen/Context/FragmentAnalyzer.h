// The cascade of language processors over one stretch of a line read as a word: groups of one
// level, lowest first, each ordered by preference; the cascade stops as soon as a processor
// produces a reading the judgement accepts. Every reading of every processor that ran is kept.
//
// One thread at a time; the processors are the analyzer's and outlive the cascade.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "lumen/LineFrag/ContextVariant.h"

namespace LineFrag {
class CModel;
}
class CTranslationTable;

namespace Context {

// A language processor as the cascade drives it.
class ILanguageProcessor {
public:
    static constexpr int32_t NoEstimate = INT32_MIN;
    virtual ~ILanguageProcessor() = default;
    virtual int Level() const = 0;  // 0..3
    virtual int Kind() const = 0;   // kinds 1 and 3 are told apart here
    virtual uint16_t Language() const = 0;
    // Attaches the processor to the fragment; it computes its own estimate.
    virtual void BeginFragment() = 0;
    virtual void EndFragment() = 0;
    // The processor's best estimate under its sets (NoEstimate: none) and its path length.
    virtual int32_t BestEstimate() const = 0;
    // Appends the readings; bound is the cascade's, read and raised by the processors.
    virtual void Generate(std::vector<LineFrag::CContextVariant>& out, int32_t& bound) = 0;
};

// What the cascade asks of the fragment and of the analyzer.
class IFragmentAnalysisContext {
public:
    virtual ~IFragmentAnalysisContext() = default;
    // The fragment's requested language (0: none) and its languages in preference order.
    virtual uint16_t RequestedLanguage() const = 0;
    virtual std::vector<uint16_t> LanguageList() const = 0;
    // The fragment's plausibility test of a reading.
    virtual bool IsPlausible(const LineFrag::CContextVariant& v) const = 0;
    // The language of a reading's model; 0 when the model holds no language.
    virtual uint16_t ModelLanguage(const LineFrag::CModel* model) const = 0;
    virtual bool HasWordProperty(const LineFrag::CModel* model) const = 0;
    // Whether c is in the analyzer's second language character set.
    virtual bool InSecondLanguageSet(char16_t c) const = 0;
    virtual uint16_t PrimaryLanguage(uint16_t language) const = 0;
    // The analyzer's translations, for the accent test.
    virtual const CTranslationTable& Translations() const = 0;
    // A letter's variant weight and its arc's reference weight.
    virtual std::pair<int, int> LetterWeights(const LineFrag::CContextVariant::SLetter& letter) const;
};

// Whether the reading leans on weak letters: one below weight 30, or gaps to the arcs'
// reference weights of 15 or more summed over the letters not read from the best variant.
// Letters that share an arc count once.
bool HasWeakLetters(const LineFrag::CContextVariant& v, const IFragmentAnalysisContext& context);
// Whether a single-character letter stands for an accented form its grapheme does not give.
bool HasAccentMismatch(const LineFrag::CContextVariant& v, const CTranslationTable& table);

class CFragmentAnalyzer {
public:
    // processors: the analyzer's, sorted here by level (stably). fragmentEstimate and
    // fragmentPathLength: the quality predictor's answer over the fragment without set
    // restrictions (NoEstimate and 0 when it found no path).
    CFragmentAnalyzer(std::vector<LineFrag::CContextVariant>& results, const IFragmentAnalysisContext& context,
                      std::vector<ILanguageProcessor*> processors, int32_t fragmentEstimate, int fragmentPathLength);

    // Runs groups until one succeeds or none is left; true when one succeeded.
    bool RunCascade();
    bool RunProcessorLevel(std::vector<ILanguageProcessor*> group);
    bool RunProcessors(const std::vector<ILanguageProcessor*>& group);
    // Whether the judgement accepts one of list's readings. Internal error on a null processor.
    bool AcceptProcessorVariants(const std::vector<LineFrag::CContextVariant>& list, const ILanguageProcessor* processor,
                                 const ILanguageProcessor* rival);
    // Whether a sorts before b within a level.
    bool CompareProcessors(const ILanguageProcessor& a, const ILanguageProcessor& b) const;
    bool SharePrimaryLanguage(const ILanguageProcessor* rival, const ILanguageProcessor& processor) const;

    bool BestWord() const noexcept { return m_bestWord; }
    int32_t ScoreBound() const noexcept { return m_bound; }
    const std::vector<ILanguageProcessor*>& Remaining() const noexcept { return m_processors; }

private:
    std::vector<LineFrag::CContextVariant>& m_results;
    const IFragmentAnalysisContext& m_context;
    std::vector<ILanguageProcessor*> m_processors;
    int32_t m_estimate;
    int m_pathLength;
    bool m_bestWord = false;
    int32_t m_bound = int32_t(0xC0000000u);
};

}  // namespace Context
