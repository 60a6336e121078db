// The frame every language model shares: a model takes the readings (context variants) its
// processor offers for a word, decides which can be words of its kind, splits each into leading
// punctuation, body and trailing punctuation, narrows every letter's characters to what its part
// allows, and hands the survivors back with a model weight.
//
// A model holds nine character sets (leading, body and trailing part, each for the normal,
// subscript and superscript script), a neutral and a separator set, a few rules about
// separators, the punctuation strings of the analyzer and, where it has one, a dictionary.
// Its class is told by kind tags (one per class of its constructor chain), compared as pointers.
//
// Models are made, prepared once and then used by one processor on the analyzer's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "lumen/Context/DictionaryRequestProcessor.h"
#include "lumen/LineFrag/ContextVariant.h"
#include "lumen/LineFrag/WordContext.h"
#include "platform/Marrow/UnicodeSet.h"

class CContextFragment;
class IRecognitionLanguage;
namespace Context {
class CContextAnalyzer;
class CPunctuationSet;
}
namespace Trigramms {
class CTrigrammChecker;
}

namespace Models {

using CVariantList = std::vector<LineFrag::CContextVariant>;

// The marks a model leaves on a reading, in the variant's flag word.
enum : uint32_t {
    VF_MustBeInDictionary = 0x00100000,
    VF_DictionaryNotApplicable = 0x00010000,
};

// What the final checks leave on a reading: the digit twin (the comparators' digit-reading
// mark), the stage of the variant search that found it.
enum : uint32_t {
    VF_DigitTwin = LineFrag::CContextVariant::CV_Ordering,
    VF_FoundInStage0 = 0x01,
    VF_FoundInStage1 = 0x02,
};

// Language flags.
enum : uint32_t { LF_LetterCase = 0x1, LF_DictionaryOnly = 0x2, LF_SecondKind = 0x4 };

// Parts of a reading and scripts of a letter.
enum { PartLeading = 0, PartBody = 1, PartTrailing = 2 };
enum { ScriptNormal = 0, ScriptSubscript = 1, ScriptSuperscript = 2 };

// One per model class: the class's type.
struct SModelKindTag {
    const std::type_info* type;
};

// The tag of the regular-expression model, whose readings need no dictionary in a
// dictionary-only language.
const SModelKindTag* RegExpModelTag() noexcept;
// The tag of the unmodelled-word model, which makes no digit twins.
const SModelKindTag* UnmodelWordModelTag() noexcept;

// The bullet-like characters (from "blt" to "lozenge").
const Mrw::CUnicodeSet& BulletCharacters();

// The special characters, from their character names.
char16_t UnknownCharacter();
char16_t CarryCharacter();
char16_t NewLineCharacter();

// The dictionary weight of a body of length letters: 0, 3, 6, 13, 18, 25, 35, then 10 more a
// letter.
int DictionaryWeight(int length) noexcept;
// The weight tables of the models, by min(length, 7) (digit words: min(length, 9)).
int WordWeight(int length) noexcept;
int NumberWeight(int length) noexcept;
int DigitWordWeight(int length) noexcept;
// What a model of weight m reaches at dictionary weight d and dictionary share p (0..100):
// m + (d - m) * p / 100, rounded half away from zero.
int EstimateWeight(int m, int d, int p) noexcept;

// The script of a letter: the two script bits of its chosen recognition variant (normal without
// arc or variant, and for the unused value 3).
int LetterScript(const LineFrag::CContextVariant::SLetter& letter) noexcept;

class CModel : public LineFrag::CModel {
public:
    // secondKindMode 0 or 1 sets the second-kind flag, 2 takes it from the language (its flag
    // 4). A language whose flag 4 differs from the flag is an internal error.
    CModel(LineFrag::EModelKind kind, Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language,
           int secondKindMode, const Trigramms::CTrigrammChecker* trigramChecker);
    ~CModel() override;
    CModel(const CModel&) = delete;
    CModel& operator=(const CModel&) = delete;

    // What the comparators ask.
    uint16_t LanguageId() const override { return uint16_t(m_languageId); }
    int GetLengthScore(int length) const override { return GetModelWeight(length); }

    virtual void StartWord(const CContextFragment& word);
    // The quick structural test; changes nothing.
    virtual bool CanAccept(const LineFrag::CContextVariant& variant) const;
    // Takes the reading and keeps what refinement leaves of it; answers how many were kept.
    virtual int AddVariant(LineFrag::CContextVariant variant);
    // Hands every reading held over to the end of out, the model left empty.
    virtual void FlushVariants(CVariantList& out);
    virtual void FinishWord();
    virtual int GetModelWeight(int length) const = 0;
    // 100 or 0; the base reads no length.
    virtual int GetDictionaryPercent(int length, bool noDictionary) const;
    virtual bool IsDigitModel() const { return false; }
    virtual void AdjustVariants(CVariantList&) {}
    bool IsCaseSensitive() const override;
    // Completes the sets; false makes the model unusable.
    virtual bool Prepare();
    virtual void RefineVariants(CVariantList& list);
    // Marks doubtful the held readings with an apostrophe next to a space.
    virtual void FilterFinalVariants();
    // May give a twin with the e-like letters of "C" graphemes read the other way.
    virtual bool SplitAmbiguousVariant(LineFrag::CContextVariant& variant, LineFrag::CContextVariant& twin);
    virtual bool NeedsDictionaryCheck(const LineFrag::CContextVariant& variant) const
    {
        return !variant.Has(VF_DictionaryNotApplicable);
    }

    // The final checks of FlushVariants, each over the model's own readings, in the order
    // FlushVariants runs them.
    void ResolveCaseReadings();
    void CheckDictionary();
    void DropUnconfirmedVariants();
    void CheckTrigramTwins();
    void CheckPunctuationStrings();
    void MakeDigitTwins();
    // The model weight of every reading of list from its body length and dictionary share;
    // lowers the shortest piece to the shortest run between separators. An empty body is an
    // internal error.
    void SetModelWeights(CVariantList& list) const;
    // Whether every letter not read as the UNKNOWN grapheme offers a character of the ordinary
    // (or small-capitals) forms of its grapheme, or UNKNOWN. A character of neither form met
    // first is an internal error.
    bool HasCaseReading(const LineFrag::CContextVariant& variant, bool smallCapitals) const;
    // Keeps only that form's characters and UNKNOWN; a letter left empty is an internal error.
    void ApplyCaseReading(LineFrag::CContextVariant& variant, bool smallCapitals) const;
    // Readies the readings of list for the dictionary: doubtful "l" letters read one way each
    // (the copies go before their reading), readings still ambiguous marked not applicable.
    void PrepareForDictionary(CVariantList& list);
    // The readings of list[at] with one reading of each doubtful "l", inserted before it;
    // answers how many were inserted.
    int ExpandAmbiguousVariant(CVariantList& list, size_t at);
    // Chooses by trigrams which "C" letters read as e-like letters; whether any does.
    bool ChooseByTrigrams(LineFrag::CContextVariant& variant, bool anyPosition) const;
    void WeighByTrigrams(LineFrag::CContextVariant& variant, bool anyPosition) const;

    // A second tag or one already there is an internal error.
    void AddKindTag(const SModelKindTag* tag);
    bool HasKindTag(const SModelKindTag* tag) const noexcept { return m_tags[0] == tag || m_tags[1] == tag; }
    // The tag check, then Prepare.
    bool CheckAndPrepare();
    // The leading and trailing sets from the text language and its languages; once.
    void CollectPunctuationSets();
    // The dictionaries of one language (monolingual) or two (bilingual); the model keeps the
    // processor only when it found dictionaries. flag makes the checks ask with flags 2.
    // languageCount other than 1 or 2, or a model with a dictionary, is an internal error.
    void AttachDictionary(int languageCount, const IRecognitionLanguage* const* languages, int flag);
    // The dictionaries of every language of the page; whether there were any. A model with a
    // dictionary is an internal error.
    bool AttachMixedDictionary();
    // part 0..2 (beyond is an internal error), script 0..2.
    Mrw::CUnicodeSet& GetSet(int part, int script);
    const Mrw::CUnicodeSet& GetSet(int part, int script) const;
    // Marks doubtful the readings with a "." body letter beside a space or a narrow gap.
    void MarkDotsNextToSpaces(CVariantList& list) const;
    // Some letter in [from, to) may be "'" and has a space beside it.
    bool HasApostropheNextToSpace(int from, const LineFrag::CContextVariant& variant, int to) const;

    bool HasDictionary() const noexcept { return m_dictionary != nullptr; }
    // Null without a dictionary.
    CDictionaryRequestProcessor* DictionaryProcessor() const noexcept { return m_dictionary.get(); }
    bool IsDictionaryOnly() const noexcept { return m_dictionaryOnly; }
    bool IsSecondKind() const noexcept { return m_secondKind; }
    bool IsNonWord() const noexcept { return m_nonWord; }
    const IRecognitionLanguage* Language() const noexcept { return m_language; }
    // Null when the model weighs no trigrams.
    const Trigramms::CTrigrammChecker* TrigramChecker() const noexcept { return m_trigramChecker; }
    // The language's flags; 0 without a language.
    uint32_t LanguageFlags() const override;
    Context::CContextAnalyzer& Analyzer() const noexcept { return m_analyzer; }
    const CContextFragment* CurrentWord() const noexcept { return m_word; }
    const CVariantList& Variants() const noexcept { return m_variants; }
    const Mrw::CUnicodeSet& BulletSet() const noexcept { return m_bullets; }
    // The characters a chosen word is written without.
    const Mrw::CUnicodeSet& NeutralSet() const noexcept { return m_neutral; }
    const Context::CPunctuationSet* LeadingStrings() const noexcept { return m_leadingStrings; }
    const Context::CPunctuationSet* TrailingStrings() const noexcept { return m_trailingStrings; }
    bool TextWriterHint(int i) const noexcept { return m_hints[i]; }

protected:
    // The processor of one or two languages into m_dictionary when it initializes; a processor
    // already there, or another count, is an internal error.
    void CreateRequestProcessor(int languageCount, const IRecognitionLanguage* const* languages, bool flag);
    // Resolves list[at]'s ambiguous letters; answers how many readings went in before it.
    int ResolveAmbiguousPositions(CVariantList& list, size_t at);
    bool HasAmbiguousBodyPosition(const LineFrag::CContextVariant& variant, bool barsOnly) const;
    // Whether the reading passes the dictionary's letter-count and piece tests at multiplier k.
    bool PassesPieceTests(const LineFrag::CContextVariant& variant, int k) const;
    // The text-type flags of the reading's line; 0 without a line.
    static uint32_t TextTypeOf(const LineFrag::CContextVariant& variant);
    // Whether the current word carries its no-dictionary mark.
    bool WordRefusesDictionary() const;
    // Letter i of variant is a candidate in set.
    static bool HasCandidateIn(const LineFrag::CContextVariant& v, int i, const Mrw::CUnicodeSet& set);
    static bool HasCandidate(const LineFrag::CContextVariant& v, int i, char16_t c);

    Context::CContextAnalyzer& m_analyzer;
    bool m_secondKind = false;
    const IRecognitionLanguage* m_language;
    CVariantList m_variants;
    Mrw::CUnicodeSet m_sets[9];  // part-major
    Mrw::CUnicodeSet m_neutral;
    Mrw::CUnicodeSet m_separators;
    bool m_separatorRequired = false;
    bool m_separatorsAtEnds = false;
    bool m_adjacentSeparators = false;
    const Context::CPunctuationSet* m_leadingStrings = nullptr;
    const Context::CPunctuationSet* m_trailingStrings = nullptr;
    std::unique_ptr<CDictionaryRequestProcessor> m_dictionary;
    bool m_leftContext = false;
    bool m_fragmentComparison = false;
    int16_t m_languageId = 0;
    bool m_nonWord = false;
    const Trigramms::CTrigrammChecker* m_trigramChecker;
    bool m_dictionaryOnly = false;
    bool m_hints[2] = {};
    Mrw::CUnicodeSet m_bullets;
    const SModelKindTag* m_tags[2] = {};
    const CContextFragment* m_word = nullptr;

private:
    bool m_punctuationCollected = false;
    int m_greekLetters = -1;  // whether the language writes Greek, once known
};

}  // namespace Models
