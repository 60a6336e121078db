// Punctuation sets, the module-wide sets of the start-up lists, the filler table and the
// per-language selection of the analyzer's sets.
#include "lumen/Context/PunctuationSet.h"

#include <map>
#include <string>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/LineFrag/ContextVariant.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/charclasses/WordTables.h"
#include "lumen/public/TextLanguage.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Context {

namespace {

// The lists that become module-wide sets.
std::map<std::string, CPunctuationSet, std::less<>>* BuildStartupSets()
{
    // Never destroyed: sets handed out may be read by exit-time code of other units.
    auto* sets = new std::map<std::string, CPunctuationSet, std::less<>>();
    const Lumen::CConstantRegistry& constants = Lumen::ModuleConstants();
    // The number is padded to two digits: 9 gives PunctuationSequences09 and 10 gives
    // PunctuationSequences10. StartupPunctuationSet must be asked for names in that form.
    for (int i = 1; i <= 24; ++i) {
        const std::string name = (i < 10 ? "PunctuationSequences0" : "PunctuationSequences") + std::to_string(i);
        sets->emplace(name, CPunctuationSet(constants.Get<Lumen::CPunctuationSet>(name)));
    }
    for (const char* name : {"NumberSignSequences", "StandaloneSequences", "ClosingSequences"})
        sets->emplace(name, CPunctuationSet(constants.Get<Lumen::CPunctuationSet>(name)));
    return sets;
}

const Lumen::CPunctuationNeighbours& FillerTable()
{
    // Held as a static reference, so the search by name happens on the first call and later calls
    // go straight to the table.
    static const Lumen::CPunctuationNeighbours& table =
        Lumen::ModuleConstants().Get<Lumen::CPunctuationNeighbours>("PunctuationNeighbours");
    return table;
}

char16_t BulletCharacter()
{
    static const char16_t bullet = UnicodeLangInfo::GetCharacter("blt");
    return bullet;
}

bool Offers(const LineFrag::CContextVariant& v, int letter, char16_t c)
{
    // Text is a zero-terminated run of the alternative characters of one letter; a null pointer
    // offers none.
    for (const char16_t* p = v.Letters[letter].Text; p != nullptr && *p != 0; ++p)
        if (*p == c) return true;
    return false;
}

}  // namespace

CPunctuationSet::CPunctuationSet(const Lumen::CPunctuationSet& list)
{
    for (int i = 0; i < list.GetCount(); ++i) AddExpanded(list[i]);
}

// Strings stand by falling length, and m_lengthIndex[L] is where length L begins. A
// three-character string added to an empty set makes the index 0,0,0,0 and then 1,1,1,0; a
// one-character string added next goes in at position 1 and makes it 2,1,1,0.
void CPunctuationSet::Add(const Mrw::CUnicodeString& text)
{
    const int n = text.Length();
    // The index has no entry for a length beyond the greatest one held, so Begin must not be asked
    // before this test.
    if (n < int(m_lengthIndex.size()))
        for (int i = Begin(n); i < End(n); ++i)
            if (m_strings[i] == text) return;
    // Longer than anything held: the new lengths start empty at the front.
    if (n >= int(m_lengthIndex.size())) m_lengthIndex.resize(n + 1, 0);
    m_strings.insert(m_strings.begin() + Begin(n), text);
    // One more string now stands ahead of each shorter length, so those starts move by one, while
    // n and the longer lengths keep theirs.
    for (int l = 0; l < n; ++l) ++m_lengthIndex[l];
}

void CPunctuationSet::AddExpanded(const Mrw::CUnicodeString& text)
{
    const char16_t bullet = BulletCharacter();
    if (text.Find(bullet) < 0) {
        Add(text);
        return;
    }
    const Mrw::CUnicodeSet& bullets = BulletLikeSet();
    for (int c = bullets.Next(0); c >= 0; c = bullets.Next(c + 1)) {
        Mrw::CUnicodeString copy = text;
        // Bullets within one copy take the same character, so a text with two bullets yields no
        // mixed pairs.
        for (int i = 0; i < copy.Length(); ++i)
            if (copy[i] == bullet) copy.SetAt(i, char16_t(c));
        Add(copy);
        // Stops before c + 1 leaves the 16-bit range.
        if (c == 0xFFFF) break;
    }
}

void CPunctuationSet::AddAll(const CPunctuationSet& other)
{
    // Insertion at the front turns the order of equal-length strings round: B, A in other arrives
    // as A, B when neither is held yet. A string already held keeps its place.
    for (const Mrw::CUnicodeString& s : other.m_strings) Add(s);
}

Mrw::CUnicodeSet CPunctuationSet::GetCharacters() const
{
    Mrw::CUnicodeSet set;
    for (const Mrw::CUnicodeString& s : m_strings) set.Add(s);
    return set;
}

const Mrw::CUnicodeString* CPunctuationSet::FindMatch(const LineFrag::CContextVariant* variant, int start, int end,
                                                      bool slashForParentheses) const
{
    if (variant == nullptr || start > end) MRW_INTERNAL_ERROR();
    // n may be 0, and then only a held empty string can match.
    const int n = end - start;
    if (n >= int(m_lengthIndex.size())) return nullptr;
    // A string may reach past the variant's letters only to fail there.
    auto spells = [&](const Mrw::CUnicodeString& s, bool slash) {
        for (int k = 0; k < s.Length(); ++k) {
            const int letter = start + k;
            if (letter < 0 || letter >= variant->Length) return false;
            char16_t c = s[k];
            if (slash && (c == u'(' || c == u')')) c = u'/';
            if (!Offers(*variant, letter, c)) return false;
        }
        return true;
    };
    // Both spellings are tried string by string, so an earlier string matched through a slash wins
    // over a later one matched exactly.
    for (int i = Begin(n); i < End(n); ++i) {
        const Mrw::CUnicodeString& s = m_strings[i];
        if (spells(s, false) || (slashForParentheses && spells(s, true))) return &s;
    }
    return nullptr;
}

const Mrw::CUnicodeString& CPunctuationSet::operator[](int index) const
{
    if (index < 0 || index >= GetCount()) MRW_INTERNAL_ERROR();
    return m_strings[index];
}

bool CPunctuationSet::Has(const Mrw::CUnicodeString& text) const
{
    const int n = text.Length();
    if (n >= int(m_lengthIndex.size())) return false;
    for (int i = Begin(n); i < End(n); ++i)
        if (m_strings[i] == text) return true;
    return false;
}

const CPunctuationSet& StartupPunctuationSet(const char* name)
{
    // Built once even if threads arrive together, as the language guards a local static. Map nodes
    // do not move, so the references handed out stay valid.
    static const auto* sets = BuildStartupSets();
    const auto it = sets->find(std::string_view(name));
    if (it == sets->end()) MRW_INTERNAL_ERROR();
    return it->second;
}

const Mrw::CUnicodeSet& BulletLikeSet()
{
    static const Mrw::CUnicodeSet& set = Lumen::ModuleConstants().Get<Mrw::CUnicodeSet>("BulletSymbolCharacters");
    return set;
}

bool IsFillerCharacter(char16_t c)
{
    return FillerTable().HasRow(c);
}

bool IsFillerLookAlike(char16_t filler, char16_t c)
{
    return FillerTable().Accepts(filler, c);
}

void FillLanguagePunctuation(const std::vector<SRecognitionLanguage>& languages, CPunctuationSet& leading,
                             CPunctuationSet& trailing)
{
    const Lumen::CConstantRegistry& constants = Lumen::ModuleConstants();
    const auto& leadingTable = constants.Get<Lumen::CLanguageTable>("LeadingPunctuationLanguages");
    const auto& trailingTable = constants.Get<Lumen::CLanguageTable>("TrailingPunctuationLanguages");
    const CPunctuationSet& leadingDefault = StartupPunctuationSet("PunctuationSequences23");
    const CPunctuationSet& trailingDefault = StartupPunctuationSet("PunctuationSequences24");
    auto fill = [](CPunctuationSet& to, const Lumen::CLanguageTable& table, const CPunctuationSet& fallback,
                   const SRecognitionLanguage& l) {
        if ((l.flags & LANGUAGE_HAS_CASE) == 0) {
            if ((l.flags & LANGUAGE_DICTIONARY_ONLY) == 0 || !l.onlyExpressions) to.AddAll(fallback);
            return;
        }
        if (table.FindRow(l.id) == nullptr) {
            to.AddAll(fallback);
            return;
        }
        // The list goes through a temporary set, and the two front insertions bring strings of one
        // length back into list order, except those that were held before.
        for (const Lumen::CPunctuationSet* list : table.ListsFor<Lumen::CPunctuationSet>(l.id))
            to.AddAll(CPunctuationSet(*list));
    };
    // New strings of a later language go ahead of earlier ones of the same length, so the order of
    // languages affects which string FindMatch reports.
    for (const SRecognitionLanguage& l : languages) {
        fill(leading, leadingTable, leadingDefault, l);
        fill(trailing, trailingTable, trailingDefault, l);
    }
}

}  // namespace Context
