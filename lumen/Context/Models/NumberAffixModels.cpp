/*
 * Recognises numbers joined to a listed prefix or suffix by comparing a reading, letter by letter,
 * with word lists from the module constants. Prepare has to succeed first: it fills the list, the
 * set of characters the list uses and the character sets inherited from the base model, and the
 * other methods rely on these. CanAccept then drops readings that can't hold both parts, and
 * RefineVariants lets the base model refine the list before passing each remaining reading to
 * MatchPrefix or MatchSuffix. These two look at the letters from CoreBegin up to but not including
 * CoreEnd, and write their result only after every check has passed.
 */
#include "lumen/Context/Models/NumberAffixModels.h"

#include <algorithm>
#include <string>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/Models/NumberModel.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/public/TextLanguage.h"
#include "platform/Marrow/Exception.h"

namespace Models {

using LineFrag::CContextVariant;

namespace {

const Mrw::CUnicodeSet& Characters(const char* name) { return ConstantCharacters(name); }
const Mrw::CUnicodeSet& Digits() { return DigitCharacters(); }
// ". , : x"
const Mrw::CUnicodeSet& NumberSeparators() { return Characters("NumberSeparatorCharacters"); }
// Digits and ". , : x".
const Mrw::CUnicodeSet& NumberBody() { return Characters("NumberBodyCharacters"); }

// The characters of every text.
template <class Range, class Text>
Mrw::CUnicodeSet CharactersOf(const Range& range, Text text)
{
    // An empty range gives an empty set, which the prefix model's Prepare takes as having nothing
    // to match.
    Mrw::CUnicodeSet set;
    for (const auto& item : range) set.Add(text(item));
    return set;
}

// Each reading of list in turn gives its matches in its place.
template <class Match>
void ReplaceByMatches(CVariantList& list, Match match)
{
    // Matches are gathered in a second list because the first is still being walked. A reading
    // without a match disappears, and one with several matches is followed by all of them before
    // the next reading's.
    CVariantList out;
    for (const CContextVariant& v : list) match(v, out);
    list = std::move(out);
}

}  // namespace

const SModelKindTag CPrefixPlusNumberModel::Tag{&typeid(CPrefixPlusNumberModel)};
const SModelKindTag CNumberPlusSuffixModel::Tag{&typeid(CNumberPlusSuffixModel)};

CPrefixPlusNumberModel::CPrefixPlusNumberModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language)
    : CModel(LineFrag::EModelKind::PrefixPlusNumber, analyzer, FirstKindLanguage(language), 2, nullptr)
{
    AddKindTag(&Tag);
}

bool CPrefixPlusNumberModel::Prepare()
{
    if (!HasCasedTextLanguage(m_analyzer)) return false;
    const auto& table = Lumen::ModuleConstants().Get<Lumen::CLanguageTable>("NumberPrefixLanguages");
    if (table.FindRow(m_languageId) == nullptr) return false;
    // Clearing first keeps a repeated Prepare from listing the prefixes twice.
    m_prefixes.clear();
    for (const Lumen::CWordList* list : table.ListsFor<Lumen::CWordList>(m_languageId))
        for (const Mrw::CUnicodeString& p : *list) {
            // An empty string ends its own list only; the outer loop goes on with the language's
            // next list.
            if (p.Length() == 0) break;
            m_prefixes.push_back(p);
        }
    m_prefixCharacters = CharactersOf(m_prefixes, [](const Mrw::CUnicodeString& p) { return p; });
    if (m_prefixCharacters.IsEmpty()) return false;
    CollectPunctuationSets();
    // Letters of the prefix and of the number share one body set, so this set alone doesn't
    // enforce their order; MatchPrefix does.
    GetSet(PartBody, ScriptNormal) |= Digits() | m_prefixCharacters;
    m_separators |= NumberSeparators();
    m_separatorsAtEnds = true;
    m_leftContext = true;
    m_fragmentComparison = true;
    // The base preparation comes last, when the sets and options above are already filled in.
    return CModel::Prepare();
}

bool CPrefixPlusNumberModel::CanAccept(const CContextVariant& variant) const
{
    if (!CModel::CanAccept(variant)) return false;
    // Finds the first letter that could belong to a prefix, then wants a digit strictly after it.
    // Without such a letter i passes the end and the second loop doesn't run. This is only a
    // coarse filter: it doesn't check that a whole prefix is present.
    int i = 0;
    while (i < variant.Length && !HasCandidateIn(variant, i, m_prefixCharacters)) ++i;
    for (++i; i < variant.Length; ++i)
        if (HasCandidateIn(variant, i, Digits())) return true;
    return false;
}

bool CPrefixPlusNumberModel::MatchPrefix(const CContextVariant& v, const Mrw::CUnicodeString& p,
                                         CContextVariant& out) const
{
    const int begin = v.CoreBegin, end = v.CoreEnd;
    // Each character of the prefix takes one letter, so the number starts at k. For "US$12" with
    // prefix "US$", k is 3 and the number is letters 3 and 4; for "US$" alone k equals end and the
    // match fails.
    const int k = begin + p.Length();
    if (k >= end) return false;
    for (int j = 0; j < p.Length(); ++j)
        if (!HasCandidate(v, begin + j, p[j])) return false;
    // Separators belong to the number body too, so "US$,." would pass the set test; at least one
    // digit is required.
    bool digit = false;
    for (int i = k; i < end; ++i) {
        if (!HasCandidateIn(v, i, NumberBody())) return false;
        digit = digit || HasCandidateIn(v, i, Digits());
    }
    if (!digit) return false;
    out = v;
    for (int j = 0; j < p.Length(); ++j) WriteLetter(out, begin + j, p[j]);
    for (int i = k; i < end; ++i) NarrowLetter(out, i, NumberBody());
    return true;
}

void CPrefixPlusNumberModel::RefineVariants(CVariantList& list)
{
    CModel::RefineVariants(list);
    ReplaceByMatches(list, [this](const CContextVariant& v, CVariantList& out) {
        for (const Mrw::CUnicodeString& p : m_prefixes) {
            CContextVariant match;
            if (MatchPrefix(v, p, match)) out.push_back(std::move(match));
        }
    });
}

CNumberPlusSuffixModel::CNumberPlusSuffixModel(Context::CContextAnalyzer& analyzer, const IRecognitionLanguage* language)
    : CModel(LineFrag::EModelKind::NumberPlusSuffix, analyzer, FirstKindLanguage(language), 2, nullptr)
{
    AddKindTag(&Tag);
}

CNumberPlusSuffixModel::~CNumberPlusSuffixModel()
{
    m_suffixCharacters.Empty();
    m_entries.clear();
}

bool CNumberPlusSuffixModel::IsMainlyLatin(const Mrw::CUnicodeSet& letters)
{
    // Latin has to stay first, since the result tests for index 0. The loop bound is written
    // separately from this array and must change with it.
    static const char* const scripts[] = {"LatinLetterCharacters", "CyrillicLetterCharacters", "GreekLetterCharacters",
                                          "ArmenianLetterCharacters", "HebrewLetterCharacters"};
    int best = -1, most = 0;
    for (int s = 0; s < 5; ++s) {
        const int shared = (Characters(scripts[s]) & letters).Count();
        // The strict comparison leaves best at -1 when nothing is shared. Letters "abc" plus one
        // Cyrillic letter score 3 to 1 and count as Latin.
        if (shared > most) {
            most = shared;
            best = s;
        }
    }
    return best == 0;
}

bool CNumberPlusSuffixModel::Prepare()
{
    if (!HasCasedTextLanguage(m_analyzer)) return false;
    m_leftContext = true;
    m_fragmentComparison = true;
    m_entries.clear();
    const auto& table = Lumen::ModuleConstants().Get<Lumen::CLanguageTable>("NumberSuffixLanguages");
    auto append = [this](const Lumen::CSuffixTable& list) {
        for (const Lumen::SNumberSuffix& e : list) {
            if (e.text.Length() == 0) break;
            m_entries.push_back(e);
        }
    };
    // A language without suffixes of its own is not refused here, because the unit list below may
    // still supply entries.
    for (const Lumen::CSuffixTable* list : table.ListsFor<Lumen::CSuffixTable>(m_languageId)) append(*list);
    if (IsMainlyLatin(m_language->GetCharacterSet(0)))
        append(Lumen::ModuleConstants().Get<Lumen::CSuffixTable>("UnitSuffixes"));
    if (m_entries.empty()) return false;
    m_suffixCharacters = CharactersOf(m_entries, [](const Lumen::SNumberSuffix& e) { return e.text; });
    CollectPunctuationSets();
    GetSet(PartBody, ScriptNormal) |= Digits() | m_suffixCharacters;
    GetSet(PartBody, ScriptNormal).Add(u'-');
    // Raised letters are admitted to the body only if some entry allows them; MatchSuffix still
    // checks the flag of the particular entry.
    if (std::any_of(m_entries.begin(), m_entries.end(),
                    [](const Lumen::SNumberSuffix& e) { return (e.flags & Lumen::SUFFIX_MAY_BE_RAISED) != 0; }))
        GetSet(PartBody, ScriptSuperscript) |= Digits() | m_suffixCharacters;
    m_separators |= NumberSeparators();
    m_separatorsAtEnds = true;
    return CModel::Prepare();
}

int CNumberPlusSuffixModel::ScriptOf(const CContextVariant& variant, int i) const
{
    // MatchSuffix asks for scripts only through this virtual method, so an override decides what
    // counts as raised.
    return LetterScript(variant.Letters[i]);
}

bool CNumberPlusSuffixModel::CanAccept(const CContextVariant& variant) const
{
    if (!CModel::CanAccept(variant)) return false;
    // Mirrors the prefix model's filter: the first possible digit, then any suffix character after
    // it.
    int i = 0;
    while (i < variant.Length && !HasCandidateIn(variant, i, Digits())) ++i;
    for (++i; i < variant.Length; ++i)
        if (HasCandidateIn(variant, i, m_suffixCharacters)) return true;
    return false;
}

bool CNumberPlusSuffixModel::MatchSuffix(const CContextVariant& v, const Lumen::SNumberSuffix& e,
                                         CContextVariant& out) const
{
    const int begin = v.CoreBegin, end = v.CoreEnd;
    const Mrw::CUnicodeString& s = e.text;
    // The suffix is aligned to the end of the body and must leave at least one letter before it.
    // For "21st" with "st", k is 2.
    const int k = end - s.Length();
    if (k < begin + 1) return false;
    for (int j = 0; j < s.Length(); ++j)
        if (!HasCandidate(v, k + j, s[j])) return false;
    // The required full stop lies just outside the body, at index end, so the length is tested
    // before that letter is read.
    if ((e.flags & Lumen::SUFFIX_NEEDS_PERIOD) != 0 && (end >= v.Length || !HasCandidate(v, end, u'.'))) return false;
    bool hyphen = false, apostrophe = false;
    // A hyphen is tried before an apostrophe. An entry that needs a hyphen on the baseline also
    // accepts one, even without the accepting flag.
    if (HasCandidate(v, k - 1, u'-')) {
        if ((e.flags & (Lumen::SUFFIX_HYPHEN_ACCEPTED | Lumen::SUFFIX_BASELINE_NEEDS_HYPHEN)) == 0) return false;
        hyphen = true;
    } else if (HasCandidate(v, k - 1, u'\'')) {
        if ((e.flags & Lumen::SUFFIX_APOSTROPHE_ACCEPTED) == 0) return false;
        apostrophe = true;
    }
    // n is the last letter of the number, found by stepping back over the joiner and over a full
    // stop before a hyphen. "21st" gives 1; "5.-" plus a one-letter suffix has k = 3 and gives 0.
    int n = k - 1;
    if (hyphen) n = k - 2 >= begin && HasCandidate(v, k - 2, u'.') ? k - 3 : k - 2;
    else if (apostrophe) n = k - 2;
    if (n < begin) return false;
    bool digit = false;
    for (int i = begin; i <= n && !digit; ++i) digit = HasCandidateIn(v, i, Digits());
    if (!digit) return false;
    for (int i = begin; i < n; ++i)
        if (!HasCandidateIn(v, i, NumberBody())) return false;
    // Some endings follow only certain digits: with "st" restricted to a last 1, "21st" matches
    // and "22st" doesn't. A null set admits any digit.
    const Mrw::CUnicodeSet& last = e.lastDigits != nullptr ? *e.lastDigits : Digits();
    // The number body includes "x", so "x5km" would otherwise pass; a leading "x" is refused here.
    if (!HasCandidateIn(v, n, last) || HasCandidate(v, begin, u'x')) return false;
    bool allSuperscript = true, allNormal = true;
    for (int i = k; i < end; ++i) {
        allSuperscript = allSuperscript && ScriptOf(v, i) == ScriptSuperscript;
        allNormal = allNormal && ScriptOf(v, i) == ScriptNormal;
    }
    // The suffix must be wholly raised or wholly on the baseline. A baseline suffix may need a
    // hyphen, while a raised one needs its flag and must have no hyphen, so an entry with both
    // flags matches raised without a hyphen or on the baseline with one.
    if (!allSuperscript) {
        if (!allNormal) return false;
        if (!hyphen && (e.flags & Lumen::SUFFIX_BASELINE_NEEDS_HYPHEN) != 0) return false;
    } else if ((e.flags & Lumen::SUFFIX_MAY_BE_RAISED) == 0 || hyphen) {
        return false;
    }
    // The number and its joiner stay on the baseline even when the suffix is raised.
    for (int i = begin; i < k; ++i)
        if (ScriptOf(v, i) != ScriptNormal) return false;
    out = v;
    for (int j = 0; j < s.Length(); ++j) WriteLetter(out, k + j, s[j]);
    for (int i = begin; i < n; ++i) NarrowLetter(out, i, NumberBody());
    // The last digit is narrowed to the entry's own set, which can be smaller than the number body
    // used for the letters before it.
    NarrowLetter(out, n, last);
    return true;
}

void CNumberPlusSuffixModel::RefineVariants(CVariantList& list)
{
    CModel::RefineVariants(list);
    ReplaceByMatches(list, [this](const CContextVariant& v, CVariantList& out) {
        // All entries are tried without stopping at the first match, so one reading can yield
        // several, in the order of the entries.
        for (const Lumen::SNumberSuffix& e : m_entries) {
            CContextVariant match;
            if (MatchSuffix(v, e, match)) out.push_back(std::move(match));
        }
    });
}

}  // namespace Models
