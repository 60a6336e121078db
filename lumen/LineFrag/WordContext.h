// What the words of a normal hypothesis ask of context analysis and the language models: the
// readings of a word (context variants) with their models, the language's hyphenation and word
// options, the height statistics of the text so far, and the correction of a fragment's space
// thresholds. Context analysis installs its own answers for the language settings, and the
// language models the words' readings (from the analyzer's processors); the rest, and
// everything while none is installed, a stand-in answers: one reading per word from its
// characters' best variants under the emergency model, no model that accepts a word by itself,
// no dictionary, no hyphenation, no language property, no speller, and space thresholds from
// the gap histogram of the fragment's best path.
//
// One thread asks; the installed answers are process-wide and not locked.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/LineFrag/ContextVariant.h"
#include "platform/Marrow/UnicodeSet.h"
#include "platform/Marrow/UnicodeString.h"

class CContextFragment;
class CImageRecognizer;
class CLeftContext;
class CLineFragment;

namespace LineFrag {

// The model classes. The first five are the kinds the hypotheses tell apart; Word is the
// ordinary word model, Unmodel the unmodelled word.
enum class EModelKind : uint8_t {
    Emergency,
    Unmodel,
    PunctString,
    Word,
    Number,
    EnglishWord,
    RomanicWord,
    ParWord,
    MixedUnmodelWord,
    Abbreviations,
    URL,
    FilePath,
    JournalIndex,
    LegalRule,
    MixedWord,
    DualLangWord,
    LangDigitWord,
    MixedWithDigits,
    InnerDigits,
    PrefixPlusNumber,
    NumberPlusSuffix,
    PhoneNumber,
    RomanNumber,
    RegExp,
};

// A language model as the words read it. Each takes a sequence number from a process-wide
// atomic counter when made; orderings of readings use it only to break ties.
class CModel {
public:
    explicit CModel(EModelKind kind) noexcept;
    virtual ~CModel() = default;
    EModelKind Kind() const noexcept { return m_kind; }
    // A model may belong to two classes (a digit word that is also a number with a suffix):
    // its own kind and one more, added once.
    bool IsOfKind(EModelKind kind) const noexcept { return kind == m_kind || (m_hasSecond && kind == m_second); }
    uint32_t SequenceNumber() const noexcept { return m_sequence; }
    // Whether the model takes the reading without a dictionary.
    virtual bool AcceptsByItself(const CContextVariant& variant) const;
    virtual bool ReportsDictionary() const;
    // 1 when the model reads right to left and keeps the letters of its readings in visual
    // order; 0 otherwise.
    virtual int Mode() const { return 0; }
    // What the comparators ask: the language (0 for none), whether its letters have case, the
    // score of a body of length letters, and the model's word property.
    virtual uint16_t LanguageId() const { return 0; }
    virtual bool IsCaseSensitive() const { return false; }
    virtual int GetLengthScore(int) const { return 0; }
    virtual bool HasWordProperty() const { return false; }
    // The flag word of the model's language (bit 0x01: letters have case); 0 without one.
    virtual uint32_t LanguageFlags() const { return 0; }
    // Whether the model reads a second language besides its own.
    virtual bool HasSecondLanguage() const { return false; }

protected:
    // A second kind, or the model's own kind again, is an internal error.
    void AddKind(EModelKind kind);

private:
    EModelKind m_kind;
    EModelKind m_second = EModelKind::Emergency;
    bool m_hasSecond = false;
    uint32_t m_sequence;
};

// The model of readings that no language model explains. Process-wide, never destroyed.
const CModel& EmergencyModel();
// A reading's model; one that no model has taken yet reads as the emergency model's.
inline const CModel& ModelOf(const CContextVariant& v) { return v.Model != nullptr ? *v.Model : EmergencyModel(); }

// What the line-height histogram of a left context reports.
struct SHeightStatistics {
    int count = 0;       // n
    int flag = 1;        // z: 0 when the value may be used
    int value = 0;       // y: the height the text so far is read at
    int offset = 0;      // o: added to the space estimates
    int referenceHeight = 0;  // of a word; 0 when there is none
};

// What the space correction of a fragment finds.
struct SSpaceEstimate {
    int space = 0;      // P
    int sureSpace = 0;  // S
    int state = 0;      // a signed 2-bit value; 0: nothing to say
    bool gapsFound = false;
};

class IWordContext {
public:
    virtual ~IWordContext() = default;
    // Readings of word, whose best path is given in reading order. Readings set aside carry
    // CV_SetAside. Runs with the context fragments' scratch manager current.
    virtual void GenerateWordVariants(const CContextFragment& word, const std::vector<SPathItem>& path,
                                      std::vector<CContextVariant>& variants) = 0;
    // The language processor's score of the word over its readings.
    virtual int32_t ScoreVariants(const CContextFragment& word, std::vector<CContextVariant>& variants) = 0;
    // A marked language entry while the analyzer's option bit 0 is clear: words may be
    // hyphenated across a line end.
    virtual bool IsMarkedLanguage() const = 0;
    // The option byte of the language settings (bit 4: only fragment ends are word boundaries).
    virtual uint8_t LanguageOptionByte() const = 0;
    // A fragment's second aspect-limit pair is the narrow 7/4 one.
    virtual bool UsesNarrowAspect() const = 0;
    // The language query of property bit (1 asks for the strict scan of a line-end hyphen).
    virtual bool QueryLanguage(int bit) const = 0;
    // The flag word of the language settings (bit 3: the text reads right to left).
    virtual uint32_t LanguageFlags() const = 0;
    // The two predicates on the language entries that the character checks read.
    virtual bool LanguageEntryPredicateA() const = 0;
    virtual bool LanguageEntryPredicateB() const = 0;
    virtual SHeightStatistics HeightStatistics(const CLeftContext& context) const = 0;
    // The space correction of one recognized fragment; scale 0 takes the line height.
    virtual SSpaceEstimate CorrectSpaces(const CLineFragment& fragment, int scale) const = 0;
    // Takes the chosen reading of a good word into the speller's cache, whose words later
    // checks of the document accept; a word already there stays as it is.
    virtual void AddWordToSpellerCache(const CContextVariant& reading) = 0;
};

// The installed answers; the stand-in while none is installed.
IWordContext& GetWordContext();

// Installs context (not owned; null restores the stand-in). Answers the one it replaces.
IWordContext* SetWordContext(IWordContext* context) noexcept;

// The stand-in. Test code may derive from it to change single answers.
class CWordContextStandIn : public IWordContext {
public:
    // A word that ends at the start of the next line after a line-end hyphen gets no reading
    // of its own while words may be hyphenated: it is read joined with the next line.
    // Its one reading is built over the path with the global translation table and selector 0,
    // under the emergency model. The module reads words through its language processors; this
    // reading is the line fragments' own test default.
    void GenerateWordVariants(const CContextFragment& word, const std::vector<SPathItem>& path,
                              std::vector<CContextVariant>& variants) override;
    int32_t ScoreVariants(const CContextFragment& word, std::vector<CContextVariant>& variants) override;
    bool IsMarkedLanguage() const override { return false; }
    uint8_t LanguageOptionByte() const override { return 0; }
    bool UsesNarrowAspect() const override { return false; }
    bool QueryLanguage(int) const override { return false; }
    uint32_t LanguageFlags() const override { return 0; }
    bool LanguageEntryPredicateA() const override { return false; }
    bool LanguageEntryPredicateB() const override { return false; }
    SHeightStatistics HeightStatistics(const CLeftContext& context) const override;
    // The word-space threshold T1 and the letter-gap threshold T2 of the gap histogram of the
    // fragment's best path: a gap of T1 or more is a sure space, one of T2 or more may be one.
    // Found only when a valley of the histogram settles T1, not its fallback widths. The module
    // answers from the language models' spaces post-correction; this answer is the line
    // fragments' own test default.
    SSpaceEstimate CorrectSpaces(const CLineFragment& fragment, int scale) const override;
    // No speller: nothing is kept.
    void AddWordToSpellerCache(const CContextVariant&) override {}
};

}  // namespace LineFrag
