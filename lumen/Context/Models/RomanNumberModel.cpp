/*
 * Reads a word as a tens numeral followed by a units numeral, both taken from start-up word lists,
 * with an optional raised ordinal ending behind them. Prepare gathers the letters of those lists
 * and the raised endings of the served languages, so it must run before TestVariant, which narrows
 * and matches against both. RefineVariants lets the base class refine the list first and then
 * keeps the readings to which TestVariant gives a value. Zero is the sign of refusal, which works
 * because an accepted numeral is worth at least 1.
 */
#include "lumen/Context/Models/RomanNumberModel.h"

#include <string>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/Models/NumberModel.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/Exception.h"

namespace Models {

using LineFrag::CContextVariant;

namespace {

// Text-type flag of black-letter text, whose capitals I, V and X some graphemes of the
// ordinary fonts also read.
constexpr uint32_t kGothicText = 0x20000;

const Lumen::CWordList& Tens() { return Lumen::ModuleConstants().Get<Lumen::CWordList>("RomenumTens"); }
const Lumen::CWordList& Units() { return Lumen::ModuleConstants().Get<Lumen::CWordList>("RomenumUnits"); }

// The value of a roman numeral of I, V and X: a letter before a greater one is subtracted.
int RomanValue(const Mrw::CUnicodeString& s)
{
    auto digit = [](char16_t c) { return c == u'I' ? 1 : c == u'V' ? 5 : c == u'X' ? 10 : 0; };
    int value = 0;
    for (int i = 0; i < s.Length(); ++i) {
        const int d = digit(s[i]);
        value += i + 1 < s.Length() && d < digit(s[i + 1]) ? -d : d;
    }
    return value;
}

struct SMatch {
    int length = 0;
    int value = 0;
};

}  // namespace

const SModelKindTag CRomanNumberModel::Tag{&typeid(CRomanNumberModel)};

CRomanNumberModel::CRomanNumberModel(Context::CContextAnalyzer& analyzer)
    : CModel(LineFrag::EModelKind::RomanNumber, analyzer, nullptr, 0, nullptr)
{
    AddKindTag(&Tag);
}

CRomanNumberModel::~CRomanNumberModel()
{
    m_endings.clear();
    m_romanDigits.Empty();
}

int CRomanNumberModel::GetModelWeight(int length) const
{
    static const int weights[8] = {0, 2, 5, 7, 9, 13, 16, 19};
    // Lengths outside the table are clamped to its ends: a negative length weighs 0, and 8 letters
    // weigh 19 just as 7 do.
    return weights[length < 0 ? 0 : length > 7 ? 7 : length];
}

int CRomanNumberModel::ScriptOf(const CContextVariant& variant, int i) const
{
    return LetterScript(variant.Letters[i]);
}

bool CRomanNumberModel::ServesLanguage(uint16_t id) const { return m_servedLanguages.test(id); }

bool CRomanNumberModel::Prepare()
{
    // Roman numbers are told from words by their capitals; a text without letter case should
    // not have made this model. The fault is reported and the model still prepared.
    if (!IsCaseSensitive()) {
        try {
            MRW_INTERNAL_ERROR();
        } catch (const Mrw::CInternalError& e) {
            Mrw::Warning(e);
        }
    }
    m_romanDigits.Empty();
    for (const Lumen::CWordList* table : {&Tens(), &Units()})
        for (const Mrw::CUnicodeString& s : *table) m_romanDigits.Add(s);
    GetSet(PartBody, ScriptNormal) |= m_romanDigits;

    // Both are rebuilt from nothing, so that preparing again does not gather the endings twice.
    m_endings.clear();
    m_servedLanguages.reset();
    const auto& suffixes = Lumen::ModuleConstants().Get<Lumen::CLanguageTable>("NumberSuffixLanguages");
    for (const Context::SRecognitionLanguage& l : m_analyzer.TextLanguage().languages) {
        // A language must have letter case, and its LF_SecondKind flag must agree with this
        // model's m_secondKind.
        if ((l.flags & LF_LetterCase) == 0 || ((l.flags & LF_SecondKind) != 0) != m_secondKind) continue;
        m_servedLanguages.set(uint16_t(l.id));
        for (const Lumen::CSuffixTable* row : suffixes.ListsFor<Lumen::CSuffixTable>(l.id))
            for (const Lumen::SNumberSuffix& e : *row) {
                // An empty text closes the row; what stands behind it is not read.
                if (e.text.Length() == 0) break;
                if ((e.flags & Lumen::SUFFIX_MAY_BE_RAISED) != 0) m_endings.push_back(e);
            }
    }
    for (const Lumen::SNumberSuffix& e : m_endings) GetSet(PartBody, ScriptSuperscript).Add(e.text);

    const int16_t user = LangInfo::GetUserDefaultLanguage();
    bool english = false;
    // A user of one of these kinds of English keeps it as the model's language; with any other
    // setting the model takes United States English.
    for (const char* name : {"EnglishAustralian", "EnglishCanadian", "EnglishNewZealand", "EnglishSouthAfrica",
                             "EnglishUnitedKingdom"})
        english = english || user == LangInfo::GetLanguageId(name);
    m_languageId = english ? user : LangInfo::GetLanguageId("EnglishUnitedStates");
    m_nonWord = true;
    CollectPunctuationSets();
    return CModel::Prepare();
}

// Takes at most one tens entry and one units entry from the start of the core: XXIV is XX and IV,
// 20 + 4.
int CRomanNumberModel::TestVariant(CContextVariant& v, bool checkGraphemes) const
{
    const int begin = v.CoreBegin, end = v.CoreEnd;
    auto match = [&](const Lumen::CWordList& table, int p) {
        // The first fitting entry wins, so table order matters: an X listed before XX would take
        // one letter of XXI and leave XI to the units.
        for (const Mrw::CUnicodeString& s : table) {
            if (s.Length() == 0 || p + s.Length() > end) continue;
            bool fits = true;
            for (int k = 0; fits && k < s.Length(); ++k)
                fits = HasCandidate(v, p + k, s[k]) && ScriptOf(v, p + k) == ScriptNormal;
            if (fits) return SMatch{s.Length(), RomanValue(s)};
        }
        return SMatch{};
    };
    const SMatch tens = match(Tens(), begin);
    const SMatch units = match(Units(), begin + tens.length);
    if (tens.length == 0 && units.length == 0) return 0;
    const int value = tens.value + units.value;
    const int e = begin + tens.length + units.length;
    if (checkGraphemes) {
        const CGraphemeSet& capitals = Lumen::ModuleConstants().Get<CGraphemeSet>("RomenumGraphemes1");
        // Checked before any letter is narrowed, so a reading refused here is left as it came.
        for (int i = begin; i < e; ++i)
            if (capitals.Has(v.Letters[i].Grapheme)) return 0;
    }
    // The roman letters are narrowed before the ending is judged; a reading refused further down
    // has therefore already changed.
    for (int i = begin; i < e; ++i) NarrowLetter(v, i, m_romanDigits);
    if (e == end) return value;
    for (int i = e; i < end; ++i)
        if (ScriptOf(v, i) != ScriptSuperscript) return 0;
    // Endings depend on the last decimal digit alone: 1, 11, 21 and 31 all give '1'. An ending
    // with null lastDigits fits every number.
    const char16_t last = char16_t(u'0' + value % 10);
    for (const Lumen::SNumberSuffix& ending : m_endings) {
        if (ending.text.Length() != end - e) continue;
        if (ending.lastDigits != nullptr && !ending.lastDigits->Has(last)) continue;
        bool offered = true;
        for (int k = 0; offered && k < ending.text.Length(); ++k) offered = HasCandidate(v, e + k, ending.text[k]);
        if (!offered) continue;
        // Written only once every cell was found to offer its letter, so an ending that fails
        // halfway leaves no trace.
        for (int k = 0; k < ending.text.Length(); ++k) WriteLetter(v, e + k, ending.text[k]);
        return value;
    }
    return 0;
}

void CRomanNumberModel::RefineVariants(CVariantList& list)
{
    CModel::RefineVariants(list);
    CVariantList kept;
    for (CContextVariant& v : list) {
        const bool checkGraphemes = (TextTypeOf(v) & kGothicText) != 0;
        if (TestVariant(v, checkGraphemes) != 0) kept.push_back(std::move(v));
    }
    list = std::move(kept);
}

}  // namespace Models
