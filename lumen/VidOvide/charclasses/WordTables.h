// Word lists, number suffix tables, punctuation lists and the small character tables that the
// context stage compares recognized words against. All are built at start-up and read-only
// afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/LanguageIdSet.h"
#include "platform/Marrow/UnicodeSet.h"
#include "platform/Marrow/UnicodeString.h"

namespace Lumen {

// Words closed by an empty string: a reader walks up to the first empty one.
using CWordList = std::vector<Mrw::CUnicodeString>;

// Bits of SNumberSuffix::flags.
enum : uint32_t {
    SUFFIX_HYPHEN_ACCEPTED = 1,        // a hyphen between the number and the suffix is accepted
    SUFFIX_BASELINE_NEEDS_HYPHEN = 2,  // written on the base line, it must be joined by a hyphen
    SUFFIX_NEEDS_PERIOD = 4,           // the suffix must be followed by a period
    SUFFIX_APOSTROPHE_ACCEPTED = 8,  // an apostrophe between the number and the suffix is accepted
    SUFFIX_MAY_BE_RAISED = 16,       // may stand raised directly after the number, without hyphen
};

// A suffix that may follow a number. lastDigits, when set, is a module-wide set that the
// number's last digit must belong to; null admits any digit.
struct SNumberSuffix {
    Mrw::CUnicodeString text;
    const Mrw::CUnicodeSet* lastDigits = nullptr;
    uint32_t flags = 0;

    // Whether a number ending in digit may take this suffix by its last digit alone.
    bool AcceptsLastDigit(char16_t digit) const {
        return lastDigits ? lastDigits->Has(digit) : (digit >= u'0' && digit <= u'9');
    }
};
// Suffixes closed by an entry whose text is empty.
using CSuffixTable = std::vector<SNumberSuffix>;

// Punctuation sequences that may stand beside a word, one text a sequence, in list order.
class CPunctuationSet {
public:
    void Add(const Mrw::CUnicodeString& sequence) { m_sequences.push_back(sequence); }
    int GetCount() const { return static_cast<int>(m_sequences.size()); }
    // index must lie in 0..GetCount()-1; outside it is an internal error.
    const Mrw::CUnicodeString& operator[](int index) const;
    bool Has(const Mrw::CUnicodeString& sequence) const;

private:
    std::vector<Mrw::CUnicodeString> m_sequences;
};

// Characters and the neighbours each accepts beside it. The bullet set is the one that stands
// in for a row holding the bullet character (held by pointer; it must outlive the table).
class CPunctuationNeighbours {
public:
    struct SRow {
        char16_t character;
        Mrw::CUnicodeSet neighbours;
    };
    CPunctuationNeighbours(std::vector<SRow> rows, char16_t bullet, const Mrw::CUnicodeSet* bullets)
        : m_rows(std::move(rows)), m_bullet(bullet), m_bullets(bullets) {}

    bool HasRow(char16_t c) const { return FindRow(c) != nullptr; }
    // Whether d may stand beside c: d is in c's row; else, when the row holds the bullet, d is
    // one of the bullet symbols. A character without a row accepts nothing.
    bool Accepts(char16_t c, char16_t d) const;
    const std::vector<SRow>& Rows() const { return m_rows; }

private:
    const SRow* FindRow(char16_t c) const;

    std::vector<SRow> m_rows;
    char16_t m_bullet;
    const Mrw::CUnicodeSet* m_bullets;
};

// Opening and closing character sets, in table order.
struct SBracketPair {
    Mrw::CUnicodeSet opening;
    Mrw::CUnicodeSet closing;
};
using CBracketPairs = std::vector<SBracketPair>;

// Character sets created empty at start-up and filled by their owner on first use.
using CCharacterSetArray = std::vector<Mrw::CUnicodeSet>;

// Ordered pairs of characters (first, second), in table order.
using CCharacterPairs = std::vector<std::pair<char16_t, char16_t>>;

// The names of other constants, in order (a table of constants that some unit walks).
using CConstantList = std::vector<std::string>;

// Rows of a language-id set and the lists that serve its languages. A reader takes the first
// row whose set holds its language, even when that row has no list: a language of such a row
// gets nothing and does not fall through to a later row. The lists are other constants, held
// by pointer; they must outlive the table (they are built before it and destroyed after it).
class CLanguageTable {
public:
    struct SList {
        const void* value;
        const std::type_info* type;
    };
    struct SRow {
        CLanguageIdSet languages;
        std::vector<SList> lists;
    };
    explicit CLanguageTable(std::vector<SRow> rows) : m_rows(std::move(rows)) {}

    // The first row whose set holds language; null when none does.
    const SRow* FindRow(int language) const;
    // The lists of that row, each read as T; a list of another type is an internal error. Empty
    // when no row holds the language or the row has no list.
    template <class T>
    std::vector<const T*> ListsFor(int language) const {
        std::vector<const T*> lists;
        if (const SRow* row = FindRow(language))
            for (const SList& list : row->lists)
                lists.push_back(static_cast<const T*>(Checked(list, typeid(T))));
        return lists;
    }
    const std::vector<SRow>& Rows() const { return m_rows; }

private:
    static const void* Checked(const SList& list, const std::type_info& type);
    std::vector<SRow> m_rows;
};

// One-letter words and the languages in which each is a word, in table order.
struct SLetterWord {
    Mrw::CUnicodeString word;
    CLanguageIdSet languages;
};
using CLetterWords = std::vector<SLetterWord>;

// Graphemes and the characters each may be read as: a filter keeps, of an element whose
// grapheme is a row's grapheme, only the characters of that row.
struct SGraphemeReading {
    int32_t grapheme;
    Mrw::CUnicodeSet characters;
};
using CGraphemeReadings = std::vector<SGraphemeReading>;

// The one-letter word dictionary: for every language id below LangInfo's language count, the
// characters that are a word on their own. Rows are added in table order; a language that no
// row names has no rule (its words are not tested), one whose row is empty has no word.
class COneLetterWords {
public:
    // Every language starts without a row.
    explicit COneLetterWords(int languages);
    // Each character of words becomes a word of every language of the set below the count. A
    // language that an earlier row named already is an internal error.
    void AddRow(const CLanguageIdSet& languages, const Mrw::CUnicodeString& words);
    int GetRowCount() const { return m_rows; }
    int GetLanguageCount() const { return static_cast<int>(m_words.size()); }
    // The words of a language's row; null when no row names the language (or the id is outside
    // the array): the language imposes no test.
    const Mrw::CUnicodeString* Lookup(int language) const;
    // The words of a language in table order; empty for a language without a row too.
    const Mrw::CUnicodeString& WordsOf(int language) const;
    bool IsWord(int language, char16_t c) const;

private:
    std::vector<Mrw::CUnicodeString> m_words;
    std::vector<bool> m_hasRow;
    int m_rows = 0;
};

// A grapheme, a grapheme set and a value, in table order: the character-pair records that
// fragment recognition weighs one reading of a fragment against another by.
struct SGraphemePair {
    int32_t grapheme;
    CGraphemeSet set;
    int32_t value;
};
using CGraphemePairs = std::vector<SGraphemePair>;

// A rule of how badly a cut splits two graphemes: grapheme 0 for any grapheme, code 8 for any
// code below 8. At least one grapheme is named.
struct SCutRule {
    int32_t left;
    int32_t leftCode;
    int32_t right;
    int32_t rightCode;
    int32_t value;
};
using CCutRules = std::vector<SCutRule>;

// A row of a substitution list: the grapheme read, the grapheme it may stand for, a signed
// weight and flag bits, in table order.
struct SGraphemeSubstitution {
    int32_t from;
    int32_t to;
    int32_t weight;
    uint32_t flags;
};
using CGraphemeSubstitutions = std::vector<SGraphemeSubstitution>;

// A row of the division rules: a reading of two letters (their graphemes in order), the one
// letter the same stretch merges into, and the two pattern graphemes of the structural
// comparison that tells them apart, in table order.
struct SDivisionRuleRow {
    int32_t pair[2];
    int32_t merged;
    int32_t patterns[2];
};
using CDivisionRuleRows = std::vector<SDivisionRuleRow>;

// A row of the glue rules as written: a left fragment followed by a right fragment forms the
// glued grapheme. The names stay UTF-8 text here; the rule table resolves them, so that a name
// the catalog lacks costs only its row.
struct SGlueRuleRow {
    std::string left;
    std::string right;
    std::string glued;
    uint32_t flags;
    int32_t firstPenalty;
    int32_t secondPenalty;
};
using CGlueRuleRows = std::vector<SGlueRuleRow>;

}  // namespace Lumen
