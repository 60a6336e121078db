// The language-level comparator of word readings: between the comparison engine and the
// image-level comparator, it tells two readings of one image apart by language rules (spelled
// against unspelled, one language against two, punctuation that fits or does not, capitals in
// the wrong place). Its rules are static functions published in three chained maps: bonuses of
// one reading (kind 1), comparisons of two readings (kinds 3 to 5) and the variant bonus, plus
// the tie-break rules that a derived comparator lists in its own table.
//
// What the rules read of the attached word, of the arcs and of their recognition variants
// comes through protected accessors, so that a derived class (or a test) may answer them
// itself. One thread at a time; Attach, work, Detach.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "lumen/Context/DiffComparator.h"
#include "lumen/LineFrag/WordContext.h"

class CTranslationTable;

namespace Context {

// What the rules read of the attached word.
struct SFragmentFacts {
    uint32_t textType = 0;           // the word's text-type flags
    int16_t mainLanguage = -1;       // -1: not set
    int foreignWordMode = 0;         // 0 to 3
    std::vector<int16_t> languages;  // the recognition languages in order
    int32_t firstHeight = 0;         // the word's two height estimates
    int32_t secondHeight = 0;
    bool neighbourTest = false;      // the word has neighbouring words on the line
    uint8_t flagByte = 0;            // bit 7 read
    uint32_t modeFlags = 0;          // the recognition mode flags (bits of 0x3000 read)
    int textDescriptionCount = 0;
};

// What the rules read of an arc. Width and height are right - left and bottom - top.
struct SArcFacts {
    static constexpr uint32_t DustFiltered = 0x01, ConditionalGarbage = 0x20;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    uint32_t flags = 0;           // bits 0x20 and 0x1000 read
    int32_t grapheme = 0;         // the arc's own grapheme
    int32_t firstGrapheme = -1;   // of its first recognition variant; -1 without variants
    uint32_t garbageFlags = 0;
    int style = 0;
    int32_t Width() const noexcept { return right - left; }
    int32_t Height() const noexcept { return bottom - top; }
};

// What the rules read of the recognition variant a letter was taken from.
struct SLetterVariantFacts {
    static constexpr uint32_t FromUserCache = 0x01, SubstitutedMark = 0x200;
    uint32_t flags = 0;  // bits 14-15: the class (2 raised)
    int16_t weight = 0;
    int16_t secondScore = 0;
    int Class() const noexcept { return int(flags >> 14) & 3; }
};

// The user-cache pattern that produced a letter's variant.
struct SCachePatternFacts {
    bool found = false;
    char16_t translation = 0;  // 0: the pattern has no translation
    bool styleMark = false;    // compared with the reading's capital selector
};

class CFragmentComparator : public CDiffComparator {
public:
    // Model-kind and letter facts read by the rules.
    using EModelKind = LineFrag::EModelKind;

    explicit CFragmentComparator(const IComparatorOwner* owner) noexcept : CDiffComparator(owner) {}

    // The engine's Attach, then the digit context and the language neutrality from the
    // attached word's text-type flags.
    void Attach(const CContextFragment* fragment, const CContextFragment* link) override;
    const SRuleMap& BonusMap() const override;
    const SRuleMap& ComparisonMap() const override;
    const SRuleMap& VariantBonusMap() const override;
    // This layer's tie-break rules in the order a derived comparator lists them.
    const SRuleEntry* TieBreakTable() const override;

    bool DigitContext() const noexcept { return m_digitContext; }
    bool LanguageNeutral() const noexcept { return m_languageNeutral; }
    const SFragmentFacts& Fragment() const noexcept { return m_fragment; }

    // 1 lowercase core, 2 uppercase core, 3 capitalised core, 0 anything else.
    int GetCaseStyle(const LineFrag::CContextVariant& v) const;
    // The rule context's height when it is valid, else the word's first estimate; with
    // fallback, a result of 0 or less becomes the second estimate.
    int32_t ContextHeight(const SRuleContext* context, bool fallback = false) const;
    // Whether the reading's model reads a language whose letters have case (for a model
    // without language, the owner's answer).
    bool LanguageTest(const LineFrag::CContextVariant& v) const;
    // The accessors below, for the rules.
    SArcFacts ReadArcFacts(const CImageRecognizer* arc) const { return ReadArc(arc); }
    SLetterVariantFacts ReadLetterVariantFacts(const LineFrag::CContextVariant::SLetter& letter) const
    {
        return ReadLetterVariant(letter);
    }
    const CTranslationTable& TranslationsTable() const { return Translations(); }

    // What a ranking keeps of one reading for the rules that weigh each reading on its own:
    // values[k] is made when bit k of made is set. Kept by the reading's address, and made empty
    // again when its letters' storage, length, core or flags differ.
    struct SReadingFacts {
        enum ESlot { UnexpectedDigits, AccentMismatches, ConditionalGarbage, CaseRank };
        const void* storage = nullptr;
        int length = 0, coreBegin = 0, coreEnd = 0;
        uint32_t flags = 0;
        uint32_t made = 0;
        int32_t values[4] = {};
    };
    // v's facts while a ranking runs (valid until it ends); null outside one.
    SReadingFacts* RankingFacts(const LineFrag::CContextVariant& v) const;
    // The value of v in slot: kept while a ranking runs, made by make() at its first request;
    // outside a ranking always made.
    template <class F>
    int32_t KeptFact(const LineFrag::CContextVariant& v, SReadingFacts::ESlot slot, F make) const
    {
        SReadingFacts* f = RankingFacts(v);
        if (f == nullptr) return make();
        if ((f->made & (1u << slot)) == 0) {
            f->values[slot] = make();
            f->made |= 1u << slot;
        }
        return f->values[slot];
    }

    // The rules. Each takes the arguments of its kind; the comparator is a CFragmentComparator.
    static int32_t BadPunctuatorsBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t BadInnerPunctBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t SubstitutedPunctBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t BadPunctPairBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t LanguageBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t BadSingleSuperscriptBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t LApostropheBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t IosBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t CapitalizationBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t ShortNumSuffBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t BadCacheTranslationsBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t HebrewSuperscriptOneBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t ThaiDustFilteredBonus(CDiffComparator& c, const SRuleArgs& r);
    static int32_t BadEmergencyWordBonus(CDiffComparator& c, const SRuleArgs& r);

    static int32_t SpellingCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t RomanNumbersCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t RightLangCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t RightLangCompare1(CDiffComparator& c, const SRuleArgs& r);
    static int32_t SubstitutedExclamationCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t LangWithDigitsCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t DualLangCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t StructDecisionCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t SpellWordAttributesCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t ApostropheCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t TrigrammsCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t FirstPathCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t EqualSpellCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t UnexpectedDigitsCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t ListingLetterDigitCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t DiacriticsCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t ConditionalGarbageCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t OneLetterDigitCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t PunctSequenceCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t UnknownsCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t QuoteCompare(CDiffComparator& c, const SRuleArgs& r);
    static int32_t SlashWithGapCompare(CDiffComparator& c, const SRuleArgs& r);

protected:
    // The facts of the attached word (read once, by Attach).
    virtual SFragmentFacts ReadFragment(const CContextFragment& fragment) const;
    // Of a letter's arc; a null arc gives empty facts.
    virtual SArcFacts ReadArc(const CImageRecognizer* arc) const;
    // Of the variant letter was read from; a letter without one gives empty facts.
    virtual SLetterVariantFacts ReadLetterVariant(const LineFrag::CContextVariant::SLetter& letter) const;
    // Whether the session keeps a user pattern cache for the first style.
    virtual bool HasUserPatternCache() const;
    // The cache pattern behind a letter's variant, searched in the cache of its arc's style.
    virtual SCachePatternFacts FindCachePattern(const LineFrag::CContextVariant::SLetter& letter) const;
    // The language test of a model without language.
    virtual bool LanguageTestWithoutLanguage() const;
    // The translations the accent rule looks a letter's grapheme up in.
    virtual const CTranslationTable& Translations() const;
    void RankingBoundary(bool begins) noexcept override;

private:
    SFragmentFacts m_fragment;
    bool m_digitContext = false;
    bool m_languageNeutral = false;
    mutable std::unordered_map<const LineFrag::CContextVariant*, SReadingFacts> m_readingFacts;
};

// Whether v's model is of kind k; a reading without model is the emergency model's.
inline bool IsOfKind(const LineFrag::CContextVariant& v, LineFrag::EModelKind k)
{
    return LineFrag::ModelOf(v).IsOfKind(k);
}

// The module step that builds the comparator's tables and the one that frees them again.
void CreateFragmentComparisonTables();
void DestroyFragmentComparisonTables();

}  // namespace Context
