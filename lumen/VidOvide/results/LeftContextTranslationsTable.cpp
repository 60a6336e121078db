#include "lumen/VidOvide/results/LeftContextTranslationsTable.h"

#include <iterator>

#include "lumen/VidOvide/charclasses/ConstantRegistry.h"
#include "lumen/VidOvide/charclasses/GraphemeClasses.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace {

// Character name, grapheme name.
constexpr CLeftContextRow kDefaultRows[] = {
    {"a", "a"},
    {"&", "&"},
    {"$", "$"},
    {"_а", "a"},
    {"k", "k"},
    {"_в", "в"},
    {"_г", "г"},
    {"_д", "д"},
    {"_и", "и"},
    {"_й", "й"},
    {"_п", "п"},
    {"_т", "т"},
};

// Graphemes whose representative in the class table is another grapheme (the "U" family)
// lie below this id.
constexpr int kClassedIds = 16384;

}  // namespace

std::span<const CLeftContextRow> DefaultLeftContextRows() { return kDefaultRows; }

bool CTranslationCharacterTest::AreTranslations(const CLeftContextLine& line, int position) const {
    const CLeftContextPosition& p = line.positions.at(static_cast<size_t>(position));
    const CTranslationTable::CEntry& e = GetGlobalTranslationTable().Get(p.grapheme);
    for (char16_t c : p.characters) {
        bool found = false;
        for (int i = 0; i < e.count && !found; ++i) {
            const CTranslation& t = *e.translations[i];
            found = std::char_traits<char16_t>::find(t.Text(), static_cast<size_t>(t.Length()), c) != nullptr;
        }
        if (!found) return false;
    }
    return true;
}

CLeftContextTranslationsTable::CLeftContextTranslationsTable()
    : m_accents(&GetAccentTable()), m_letters(&GetLetterAccentTable()) {}

CLeftContextTranslationsTable::CLeftContextTranslationsTable(std::span<const CLeftContextRow> rows)
    : CLeftContextTranslationsTable() {
    for (const CLeftContextRow& row : rows) {
        int g = GetGraphemeByName(Lumen::ToNameList(row.grapheme).Ptr());
        char16_t c = UnicodeLangInfo::GetCharacter(Lumen::ToNameList(row.character).Ptr());
        Store(Key(c), BaseGrapheme(g));
    }
}

CLeftContextTranslationsTable::CLeftContextTranslationsTable(const CLeftContextTranslationsTable& source)
    : Mrw::CFastObject(source),
      m_default(source.m_default),
      m_accents(source.m_accents),
      m_letters(source.m_letters) {
    m_pages.resize(source.m_pages.size());
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (source.m_pages[i]) m_pages[i] = std::make_unique<CPage>(*source.m_pages[i]);
}

CLeftContextTranslationsTable::~CLeftContextTranslationsTable() = default;

int CLeftContextTranslationsTable::Lookup(char16_t c) const noexcept {
    char16_t key = Key(c);
    size_t page = key >> 8;
    if (page >= m_pages.size() || !m_pages[page]) return m_default;
    const CPage& p = *m_pages[page];
    unsigned i = key & 0xFF;
    return (p.present[i >> 5] >> (i & 31)) & 1 ? p.entries[i] : m_default;
}

char16_t CLeftContextTranslationsTable::Key(char16_t c) const noexcept {
    char16_t base = (*m_letters)[c].base;
    return base ? base : c;
}

int CLeftContextTranslationsTable::BaseGrapheme(int g) const noexcept {
    return g >= 0 && g < m_accents->Size() ? (*m_accents)[g].base : g;
}

void CLeftContextTranslationsTable::Store(char16_t key, int grapheme) {
    size_t page = key >> 8;
    if (page >= m_pages.size()) m_pages.resize(page + 1);
    if (!m_pages[page]) m_pages[page] = std::make_unique<CPage>(CPage{});
    CPage& p = *m_pages[page];
    unsigned i = key & 0xFF;
    p.entries[i] = grapheme;
    p.present[i >> 5] |= 1u << (i & 31);
}

void CLeftContextTranslationsTable::Learn(const CLeftContextLine& line, int position, char16_t c) {
    if (position < 0 || static_cast<size_t>(position) >= line.positions.size()) MRW_INTERNAL_ERROR();
    const CLeftContextPosition& p = line.positions[static_cast<size_t>(position)];
    int g = p.grapheme;
    if (line.flags & LCL_UpperCase) {
        int place = 0;
        if (position == line.wordFirst) place |= 1;
        if (position + 1 == line.wordEnd) place |= 2;
        c = UnicodeLangInfo::MakeUpper(c, p.language, place);
    }
    const Lumen::CConstantRegistry& constants = Lumen::ModuleConstants();
    int b = BaseGrapheme(g);
    int r = b < kClassedIds ? constants.Get<Lumen::CGraphemeClasses>("UClasses").GetClass(b) : b;
    char16_t key = Key(c);
    if (int s = Lookup(key)) {
        int stem = 0;
        if (constants.Get<CGraphemeSet>("TwoStemGraphemes").Has(s))
            stem = constants.Get<int32_t>(Lumen::NamelessKey("grapheme", "||"));
        else if (constants.Get<CGraphemeSet>("ThreeStemGraphemes").Has(s))
            stem = constants.Get<int32_t>(Lumen::NamelessKey("grapheme", "|||"));
        if (stem != 0 && stem == r) return;
    }
    Store(key, BaseGrapheme(r));
}

void CLeftContextTranslationsTable::LearnLine(const CLeftContextLine& line,
                                              const ILeftContextCharacterTest& test) {
    const CTranslationTable& translations = GetGlobalTranslationTable();
    size_t n = line.positions.size();
    for (size_t i = 0; i < n;) {
        const CLeftContextPosition& p = line.positions[i];
        int position = static_cast<int>(i);
        bool inWord = position >= line.wordFirst && position < line.wordEnd;
        int threshold = (line.flags & LCL_LowerThresholdInWord) && inWord ? 30 : 50;
        if (translations.Get(p.grapheme).length < 2 && test.AreTranslations(line, position) &&
            p.quality >= threshold) {
            for (char16_t c : p.characters) {
                if (c == 0) break;
                Learn(line, position, c);
            }
        }
        for (++i; i < n && line.positions[i].fragment == p.fragment; ++i) {
        }
    }
}
