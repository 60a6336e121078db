// The trigram compiler: from the engine's trigrams to a language data file.
#include "lumen/Context/Trigramms/TrigrammCompiler.h"

#include <algorithm>
#include <string>

#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Trigramms {
namespace {

// Walks the set upwards: Next gives the first member at or after its argument and a negative
// number past the last one, so an empty set makes no call.
template <class F>
void ForEachIn(const Mrw::CUnicodeSet& set, F f) {
    for (int c = set.Next(0); c >= 0; c = set.Next(c + 1)) f(static_cast<char16_t>(c));
}

// Refuses kinds whose two low bits are both set: of the 16 kinds tried, 3, 7, 11 and 15 drop out.
// CollectLetters and AddExpansions must share this test, since a kind expanded but not collected
// could yield a letter without a representative, which AddExpansions treats as an internal error.
bool UsableConversion(int kind) { return (kind & 3) != 3; }

// Presents the relations to AddSubstitutionPairs as sets of substitutes. GetSubstitutes returns a
// reference, so the empty set for an unrelated letter has to be a member, and the object must not
// outlive the relations it refers to.
class CRelationSubstitutes final : public ILetterSubstitutes {
public:
    explicit CRelationSubstitutes(const CCharacterEquivalences& relations) : m_relations(relations) {}
    const Mrw::CUnicodeSet& GetSubstitutes(char16_t letter) const override {
        const Mrw::CUnicodeSet* set = m_relations.Find(letter);
        return set ? *set : m_empty;
    }

private:
    const CCharacterEquivalences& m_relations;
    Mrw::CUnicodeSet m_empty;
};

class CTableLetters final : public ILetterRepresentatives {
public:
    explicit CTableLetters(const CLetterToReprTable& table) : m_table(table) {}
    uint8_t GetRepresentative(char16_t letter) const override { return m_table.GetRepresentative(letter); }

private:
    const CLetterToReprTable& m_table;
};

}  // namespace

CTrigrammCompiler::CTrigrammCompiler(int16_t language)
    : m_language(language),
      m_relations(std::make_unique<CCharacterEquivalences>()),
      m_grid(std::make_unique<CGridToReprTable>(m_pool)) {
    for (auto& t : m_tables) t = std::make_unique<CTrigrammTable>();
    m_languageObject = GetEngine()->GetLanguage(language);
}

CTrigrammCompiler::~CTrigrammCompiler() = default;

void CTrigrammCompiler::OnTrigramm(const char16_t trigram[3], int kind) {
    static constexpr int kListOfEngineKind[3] = {KindInner, KindInitial, KindFinal};
    if (kind < 0 || kind > 2 || trigram == nullptr) MRW_INTERNAL_ERROR();
    const int list = kListOfEngineKind[kind];
    // Three 16-bit letters fill 48 bits without overlap, so equal keys mean equal trigrams. insert
    // reports true only the first time, which keeps repeats out of the list.
    const uint64_t key = uint64_t(trigram[0]) << 32 | uint64_t(trigram[1]) << 16 | trigram[2];
    if (m_seen[list].insert(key).second) m_lists[list].push_back(CTrigramm(std::u16string_view(trigram, 3)));
}

void CTrigrammCompiler::Compile(const Mrw::CUnicodeString& fileName) {
    for (auto& list : m_lists) list.clear();
    for (auto& seen : m_seen) seen.clear();
    GetMorphology()->GenerateTrigramms(*m_languageObject, *this);
    // The lists move into locals because CompileLists copies its argument back into m_lists. The
    // letter table, pool, grid and trigram tables are not reset here, so one object serves one
    // compile.
    const CTrigrammList lists[3] = {std::move(m_lists[0]), std::move(m_lists[1]), std::move(m_lists[2])};
    // Swapping with an empty set releases the buckets, which clear() may keep, before the compile
    // needs memory of its own.
    for (auto& seen : m_seen) std::unordered_set<uint64_t>().swap(seen);
    WriteLanguageDataFile(CompileLists(lists), fileName);
}

SLanguageData CTrigrammCompiler::CompileLists(const CTrigrammList lists[3]) {
    for (int k = 0; k < 3; ++k) m_lists[k] = lists[k];
    // The inner list takes in both word-edge lists, so whatever may start or end a word is also
    // admissible anywhere. With initial abc, abd, abc, inner bcb and final cbc, it grows to five
    // entries, and SortUnique leaves four: abc, abd, bcb, cbc.
    m_lists[KindInner].insert(m_lists[KindInner].end(), m_lists[KindInitial].begin(), m_lists[KindInitial].end());
    m_lists[KindInner].insert(m_lists[KindInner].end(), m_lists[KindFinal].begin(), m_lists[KindFinal].end());
    for (auto& list : m_lists) SortUnique(list);
    CollectLetters();
    BuildLetterTable();
    BuildGridStrings();
    FillTables();
    AddBoundaryTrigramms();
    AddExpansions();
    // Runs after the steps that add trigrams, so boundary and expansion trigrams are widened too.
    // The check that follows must precede Renumber: 0 means "no representative" and may not take
    // part in a trigram.
    for (auto& t : m_tables) t->SpreadSubstitutions(m_substitutions);
    for (auto& t : m_tables)
        if (t->UsesZero(m_count)) MRW_INTERNAL_ERROR();
    Renumber();
    return Finish();
}

void CTrigrammCompiler::CollectLetters() {
    const int16_t language = m_languageObject->GetLanguageId();
    for (const auto& list : m_lists)
        for (const CTrigramm& t : list)
            for (char16_t c : t.c) m_a.Add(c);
    Mrw::CUnicodeSet alphabet;
    m_languageObject->GetAlphabet(alphabet);
    alphabet.Remove(u'.');
    m_b = m_a | alphabet;
    // Close the alphabet under case mappings and conversions.
    for (bool grew = true; grew;) {
        // New characters are gathered apart and joined after the walk. A mapped character may
        // itself have further mappings, so passes repeat until the count stands still; the set
        // only grows within 16-bit characters, so the loop ends.
        const int before = m_b.Count();
        Mrw::CUnicodeSet added;
        ForEachIn(m_b, [&](char16_t c) {
            for (int m = 0; m < 4; ++m) {
                added.Add(UnicodeLangInfo::MakeUpper(c, language, m));
                added.Add(UnicodeLangInfo::MakeLower(c, language, m));
                added.Add(UnicodeLangInfo::MakeTitle(c, language, m));
                for (int k = 0; k < 16; ++k)
                    if (UsableConversion(k)) added.Add(UnicodeLangInfo::ConvertCharacter(k, c, language, m));
            }
        });
        added.Remove(0);
        m_b |= added;
        grew = m_b.Count() != before;
    }
    BuildEquivalences(*m_relations, m_b, language);
    // The line end and the hyphen join m_a after the closure. Membership in m_a keeps them out of
    // the two shared classes made below, so AddBoundaryTrigramms can address each by its own
    // representative.
    m_a.Add(UnicodeLangInfo::GetCharacter("NewLine"));
    m_a.Add(u'-');
    m_c = UnicodeLangInfo::MakeSetFromNames("/ - -- +");
    ExpandByEquivalences(*m_relations, m_a);
    ExpandByEquivalences(*m_relations, m_c);
    ExpandByEquivalences(*m_relations, m_b);
    auto oneClass = [&](const Mrw::CUnicodeSet& set) {
        // The lowest member is tied to each other member in both directions. BuildLetterTable
        // walks upwards, meets that member first and numbers the whole class in one step, though
        // the others are not tied to one another.
        const int first = set.Next(0);
        if (first < 0) return;
        ForEachIn(set, [&](char16_t c) {
            // A letter related to itself would count as a partner already numbered in
            // BuildLetterTable and raise its internal error.
            if (c == first) return;
            AddEquivalence(*m_relations, static_cast<char16_t>(first), c);
            AddEquivalence(*m_relations, c, static_cast<char16_t>(first));
        });
    };
    oneClass(m_c - m_a);
    // Letters known only from the alphabet behave alike as far as the lists can tell, so they
    // share one representative. This saves numbers, which are limited.
    oneClass(m_b - (m_a | m_c));
}

uint8_t CTrigrammCompiler::NewRepresentative() {
    // m_count starts at 1, which keeps 0 free to mean "none" in the letter table and to end
    // strings in the pool.
    const int32_t r = AddRepresentative(m_count);
    if (r == 0) MRW_INTERNAL_ERROR();
    return static_cast<uint8_t>(r);
}

void CTrigrammCompiler::BuildLetterTable() {
    const Mrw::CUnicodeSet all = m_a | m_c | m_b;
    auto related = [&](char16_t x, char16_t y) {
        const Mrw::CUnicodeSet* s = m_relations->Find(x);
        return s && s->Has(y);
    };
    ForEachIn(all, [&](char16_t c) {
        if (m_letters.GetRepresentative(c) != 0) return;
        const uint8_t r = NewRepresentative();
        m_letters.SetRepresentative(c, r);
        if (const Mrw::CUnicodeSet* group = m_relations->Find(c))
            ForEachIn(*group, [&](char16_t d) {
                // Only a mutual relation puts two letters in one class. A one-way relation leaves
                // them separate and is handled as a substitution once the letters are numbered. A
                // mutual partner that already has a number would mean overlapping classes.
                if (!related(d, c)) return;
                if (m_letters.GetRepresentative(d) != 0) MRW_INTERNAL_ERROR();
                m_letters.SetRepresentative(d, r);
            });
    });
    AddSubstitutionPairs(m_substitutions, CRelationSubstitutes(*m_relations), m_letters);
}

void CTrigrammCompiler::BuildGridStrings() {
    const CTranslationTable& table = GetGlobalTranslationTable();
    const int16_t language = m_language;
    for (int g = table.Next(-1); g >= 0; g = table.Next(g)) {
        if (g >= FirstUserGrapheme && g <= LastUserGrapheme) continue;
        const CTranslationTable::CEntry& entry = table.Get(g);
        std::vector<std::string> strings;
        for (int i = 0; i < entry.count; ++i) {
            const CTranslation& t = *entry.translations[i];
            if ((t.Flags() & 2) != 0) continue;
            // A translation without a language set holds for every language.
            if (t.Languages() && !t.Languages()->Has(language)) continue;
            std::string s;
            bool spelled = t.Length() > 0;
            for (int k = 0; k < t.Length() && spelled; ++k) {
                const uint8_t r = m_letters.GetRepresentative(t.Text()[k]);
                spelled = r != 0;
                s += static_cast<char>(r);
            }
            // Readings are compared as representatives, not as characters: "a" and "A" share a
            // class in English, so a grapheme translated as both still has a single string.
            if (spelled && std::find(strings.begin(), strings.end(), s) == strings.end()) strings.push_back(s);
        }
        if (strings.empty()) continue;
        if (strings.size() == 1) {
            m_grid->SetRepresentative(g, strings[0].c_str());
            continue;
        }
        // A grapheme read as different letters: each position stands for all of them.
        std::string merged;
        for (size_t p = 0; p < strings[0].size(); ++p) {
            TReprMask mask{};
            for (const std::string& s : strings) {
                if (s.size() != strings[0].size()) MRW_INTERNAL_ERROR();
                AddToMask(mask, static_cast<uint8_t>(s[p]));
            }
            // Looks for a representative that already stands for exactly this set. For readings
            // {3, 7} and {4, 7} the first position has the mask {3, 4}; if none matches, a new
            // number receives that mask, and later graphemes with the same choice reuse it. Unused
            // entries are empty and cannot match, because the mask holds at least one reading.
            int r = 0;
            while (r < TableRepresentatives && m_substitutions[r] != mask) ++r;
            if (r == TableRepresentatives) {
                r = NewRepresentative();
                for (int w = 0; w < 3; ++w) m_substitutions[r][w] |= mask[w];
            }
            merged += static_cast<char>(r);
        }
        m_grid->SetRepresentative(g, merged.c_str());
    }
}

void CTrigrammCompiler::FillTables() {
    const CTableLetters letters(m_letters);
    for (int k = 0; k < 3; ++k) m_tables[k]->Fill(m_lists[k], letters);
    m_tables[KindInner]->Merge(*m_tables[KindInitial]);
    m_tables[KindInner]->Merge(*m_tables[KindFinal]);
}

void CTrigrammCompiler::AddBoundaryTrigramms() {
    auto maskOf = [&](const Mrw::CUnicodeSet& set) {
        TReprMask m{};
        ForEachIn(set, [&](char16_t c) { AddToMask(m, m_letters.GetRepresentative(c)); });
        return m;
    };
    const TReprMask p = maskOf(m_c), b = maskOf(m_b), w = maskOf(m_a | m_c | m_b);
    TReprMask l = b;
    // Letters lose the joining marks by representative, not by character, so l and p have no
    // number in common.
    for (int i = 0; i < 3; ++i) l[i] &= ~p[i];
    TReprMask d{}, r{};
    AddToMask(d, m_letters.GetRepresentative(u'-'));
    AddToMask(r, m_letters.GetRepresentative(UnicodeLangInfo::GetCharacter("NewLine")));
    CTrigrammTable& general = *m_tables[KindInner];
    using TTriple = std::array<const TReprMask*, 3>;
    // The triples cover each three-character window over a join or a line break. "ab/cd" needs
    // (w,l,p), (l,p,l) and (p,l,w), and a single letter between marks needs (p,l,p). "ab-", line
    // end, "cd" needs (w,l,d), (l,d,r), (d,r,b) and (r,b,w); without the hyphen, (w,b,r) and
    // (b,r,b) replace the first three.
    for (const TTriple& t : {TTriple{&l, &p, &l}, TTriple{&p, &l, &w}, TTriple{&p, &l, &p}, TTriple{&w, &l, &p},
                             TTriple{&r, &b, &w}, TTriple{&d, &r, &b}, TTriple{&l, &d, &r}, TTriple{&w, &l, &d},
                             TTriple{&b, &r, &b}, TTriple{&w, &b, &r}})
        general.AddTriples(*t[0], *t[1], *t[2]);
    // A word may open with "a/b" or "ab/" and close with "a/b" or "/ab". The general table already
    // holds these triples, since l is part of w, and so stays a superset of both edge tables.
    m_tables[KindInitial]->AddTriples(l, p, l);
    m_tables[KindInitial]->AddTriples(l, l, p);
    m_tables[KindFinal]->AddTriples(p, l, l);
    m_tables[KindFinal]->AddTriples(l, p, l);
}

void CTrigrammCompiler::AddExpansions() {
    const int16_t language = m_languageObject->GetLanguageId();
    const Mrw::CUnicodeSet& numbered = m_letters.GetLetters();
    for (int kind : {KindInner, KindInitial, KindFinal}) {
        CTrigrammTable& table = *m_tables[kind];
        ForEachIn(numbered, [&](char16_t c) {
            const uint8_t rc = m_letters.GetRepresentative(c);
            for (int m = 0; m < 4; ++m)
                for (int k = 0; k < 16; ++k) {
                    if (!UsableConversion(k)) continue;
                    const Mrw::CUnicodeString text = UnicodeLangInfo::ConvertCharacter(k, c, language, m);
                    // Only results of two or more characters are expansions. If a conversion
                    // turned ß into SS, s would hold the representative of S twice, and the table
                    // would be widened for ß read as that pair.
                    if (text.Length() < 2) continue;
                    std::vector<uint8_t> s;
                    for (char16_t x : text.View()) {
                        const uint8_t rx = m_letters.GetRepresentative(x);
                        if (rx == 0) MRW_INTERNAL_ERROR();
                        s.push_back(rx);
                    }
                    if (rc == 0) MRW_INTERNAL_ERROR();
                    table.AddExpansion(rc, s);
                }
        });
    }
}

void CTrigrammCompiler::Renumber() {
    m_renumber.fill(0xFF);
    m_kept.clear();
    // Number 0 is visited first and so keeps the value 0, which pool strings and the character
    // table rely on. If 1 and 3 are interchangeable among 0 to 3, m_kept becomes 0, 1, 2 and
    // m_renumber 0, 1, 2, 1. A merge needs the agreement of all three tables, as they share one
    // numbering.
    for (int a = 0; a < m_count; ++a) {
        if (m_renumber[a] != 0xFF) continue;
        const uint8_t number = static_cast<uint8_t>(m_kept.size());
        m_renumber[a] = number;
        m_kept.push_back(static_cast<uint8_t>(a));
        for (int b = a + 1; b < m_count; ++b)
            if (m_renumber[b] == 0xFF && m_tables[0]->AreInterchangeable(a, b) &&
                m_tables[1]->AreInterchangeable(a, b) && m_tables[2]->AreInterchangeable(a, b))
                m_renumber[b] = number;
    }
}

SLanguageData CTrigrammCompiler::Finish() const {
    SLanguageData d;
    d.language = m_languageObject->GetLanguageId();
    const int n = static_cast<int>(m_kept.size());
    d.representatives = n;
    if (m_pool.GetSize() > MaxPoolSize) MRW_INTERNAL_ERROR();
    d.pool.resize(m_pool.GetSize());
    // Bytes are renumbered in place, one for one, so string offsets stay valid for the grid below
    // and the zeros still end the strings.
    for (int i = 0; i < m_pool.GetSize(); ++i) {
        const uint8_t r = static_cast<uint8_t>(m_pool.GetBuffer()[i]);
        d.pool[i] = r == 0 ? 0 : m_renumber[r];
    }
    const int last = m_grid->GetLastGrapheme();
    if (last < 0) MRW_INTERNAL_ERROR();
    d.grid.assign(last + 1, NoGridString);
    for (int g = 0; g <= last; ++g)
        if (IsDefinedGrapheme(g) && m_grid->HasRepresentative(g))
            d.grid[g] = static_cast<uint16_t>(m_grid->GetRepresentative(g));
    // The tables are stored as initial, inner, final, but written as general, initial, final; this
    // array must stay in step with sets.
    const CTrigrammTable* order[3] = {m_tables[KindInner].get(), m_tables[KindInitial].get(),
                                      m_tables[KindFinal].get()};
    std::vector<uint8_t>* sets[3] = {&d.general, &d.initial, &d.final};
    for (int s = 0; s < 3; ++s) {
        sets[s]->assign(size_t(TrigramSetBytes(n)), 0);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < n; ++k)
                    if (order[s]->Has(m_kept[i], m_kept[j], m_kept[k])) {
                        // With n = 40 the trigram (1, 2, 3) is bit (1 * 40 + 2) * 40 + 3 = 1683,
                        // that is bit 3 of byte 210. One kept representative answers for its whole
                        // merged group.
                        const int bit = (i * n + j) * n + k;
                        (*sets[s])[bit / 8] |= uint8_t(1u << (bit % 8));
                    }
    }
    d.characters.assign(CharacterTableSize, 0);
    for (int c = 1; c < CharacterTableSize; ++c) {
        const uint8_t r = m_letters.GetRepresentative(static_cast<char16_t>(c));
        d.characters[c] = r == 0 ? 0 : m_renumber[r];
    }
    return d;
}

}  // namespace Trigramms
