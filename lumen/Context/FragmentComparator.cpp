#include "lumen/Context/FragmentComparator.h"

#include <algorithm>
#include <memory>

#include "lumen/Context/CaseClassSets.h"
#include "lumen/Context/CharacterPairSet.h"
#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/FragmentComparisonTables.h"
#include "lumen/Context/FragmentRules.h"
#include "lumen/LineFrag/ContextFragment.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/VidOvide/charclasses/ConstantRegistry.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/LangInfo/LangInfo.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Context {

using LineFrag::CContextVariant;
using LineFrag::EModelKind;

// ---- tables ------------------------------------------------------------------------------

namespace {

std::unique_ptr<SFragmentComparisonTables> g_tables;

int32_t Grapheme(const char* utf8) { return GetGraphemeByName(Lumen::ToNameList(utf8).Ptr()); }
char16_t Character(const char* utf8) { return UnicodeLangInfo::GetCharacter(Lumen::ToNameList(utf8).Ptr()); }

// A character and every other member of its ring in the letter/accent table.
void AddRing(std::vector<std::pair<char16_t, char16_t>>& pairs, char16_t first, char16_t digit)
{
    const CLetterAccentTable& accents = GetLetterAccentTable();
    pairs.push_back({first, digit});
    for (char16_t c = accents[first].next; c != 0 && c != first; c = accents[c].next) pairs.push_back({c, digit});
}

}  // namespace

void CreateFragmentComparisonTables()
{
    using Lumen::ModuleConstants;
    const Lumen::CConstantRegistry& k = ModuleConstants();
    auto t = std::make_unique<SFragmentComparisonTables>();
    t->innerPunctuation = &k.Get<Mrw::CUnicodeSet>("FragcompCharacters5");
    t->bullets = &k.Get<Mrw::CUnicodeSet>("BulletSymbolCharacters");
    t->zeroLike = &k.Get<Mrw::CUnicodeSet>("FragcompCharacters6");
    t->digits = &k.Get<Mrw::CUnicodeSet>("DigitCharacters");
    t->lettersOrDigits = &k.Get<Mrw::CUnicodeSet>("LetterOrDigitCharacters");
    t->hebrewStrokes = &k.Get<CGraphemeSet>("FragcompGraphemes5");
    t->elisionLanguages = &k.Get<CLanguageIdSet>("FrenchItalianCatalanLanguages");
    t->spanish = LangInfo::GetLanguageId("Spanish");
    t->hebrew = LangInfo::GetLanguageId("Hebrew");
    t->thai = LangInfo::GetLanguageId("Thai");
    t->englishUS = LangInfo::GetLanguageId("EnglishUnitedStates");
    t->german = LangInfo::GetLanguageId("German");
    t->separators = UnicodeLangInfo::MakeSetFromNames("/ - -- +");
    t->unknownGrapheme = Grapheme("UNKNOWN");
    t->capitalO = Grapheme("O");
    t->carry = Character("CARRY");
    t->newLine = Character("NewLine");

    // The ten pairs of single letters, then the two rings that read as "1".
    for (const char* name : {"O", "o", "_О", "_о", "Omicron", "omicron"}) t->lookAlikes.push_back({Character(name), u'0'});
    for (const char* name : {"_З", "_з"}) t->lookAlikes.push_back({Character(name), u'3'});
    t->lookAlikes.push_back({Character("_б"), u'6'});
    t->lookAlikes.push_back({Character("l"), u'1'});
    AddRing(t->lookAlikes, Character("I"), u'1');
    AddRing(t->lookAlikes, Character("_I"), u'1');

    t->oneLetterWords = &k.Get<Lumen::CLetterWords>("SingleLetterWords");
    t->openingQuote = k.Get<int32_t>("FragcompGrid1");
    t->closingQuote = k.Get<int32_t>("FragcompGrid2");
    t->openingMarks = &k.Get<CGraphemeSet>("FragcompGraphemes1");
    t->closingMarks = &k.Get<CGraphemeSet>("FragcompGraphemes2");
    t->exclamation = Grapheme("!");
    t->strokes = &k.Get<CGraphemeSet>("VerticalStrokeGraphemes");
    t->slash = k.Get<int32_t>("FragcompGrid3");
    t->backslash = k.Get<int32_t>("FragcompGrid4");
    t->apostrophe = k.Get<int32_t>("FragcompGrid5");
    t->apostropheStrokes = &k.Get<CGraphemeSet>("FragcompGraphemes4");
    t->apostropheCapitals = &k.Get<CGraphemeSet>("FragcompGraphemes3");
    t->closersAfterDigit = &k.Get<Mrw::CUnicodeSet>("FragcompCharacters1");
    t->openingQuotes = &k.Get<Mrw::CUnicodeSet>("FragcompCharacters2");
    t->cyrillicCapitals = &k.Get<Mrw::CUnicodeSet>("FragcompCharacters3");
    t->capitalOs = &k.Get<Mrw::CUnicodeSet>("FragcompCharacters4");
    t->cyrillicSmallBe = Character("_б");
    g_tables = std::move(t);
}

void DestroyFragmentComparisonTables() { g_tables.reset(); }

const SFragmentComparisonTables& FragmentComparisonTables()
{
    if (!g_tables) MRW_INTERNAL_ERROR();
    return *g_tables;
}

// ---- text helpers --------------------------------------------------------------------------

namespace Rules {

bool Has(const char16_t* t, char16_t c)
{
    for (; t != nullptr && *t != 0; ++t)
        if (*t == c) return true;
    return false;
}

bool HasIn(const char16_t* t, const Mrw::CUnicodeSet& set)
{
    for (; t != nullptr && *t != 0; ++t)
        if (set.Has(*t)) return true;
    return false;
}

bool AllIn(const char16_t* t, const Mrw::CUnicodeSet& set)
{
    for (; t != nullptr && *t != 0; ++t)
        if (!set.Has(*t)) return false;
    return true;
}

bool All(const char16_t* t, char16_t c)
{
    for (; t != nullptr && *t != 0; ++t)
        if (*t != c) return false;
    return true;
}

int Length(const char16_t* t)
{
    int n = 0;
    while (t != nullptr && t[n] != 0) ++n;
    return n;
}

char16_t Single(const CContextVariant::SLetter& letter)
{
    if (Length(letter.Text) != 1) MRW_INTERNAL_ERROR();
    return letter.Text[0];
}

bool Spelled(const CContextVariant& v) { return v.Has(CContextVariant::CV_Spelled); }
bool HasCore(const CContextVariant& v) { return v.Has(CContextVariant::CV_HasCore); }
bool HasLanguage(const CContextVariant& v) { return LineFrag::ModelOf(v).LanguageId() != 0; }
int16_t ModelLanguage(const CContextVariant& v) { return int16_t(LineFrag::ModelOf(v).LanguageId()); }

bool SamePrimary(int16_t a, int16_t b)
{
    return a >= 0 && b >= 0 && LangInfo::GetPrimaryLanguage(a) == LangInfo::GetPrimaryLanguage(b);
}

CFragmentComparator& Self(CDiffComparator& c) { return static_cast<CFragmentComparator&>(c); }

}  // namespace Rules

using namespace Rules;

// ---- the comparator ------------------------------------------------------------------------

void CFragmentComparator::Attach(const CContextFragment* fragment, const CContextFragment* link)
{
    CDiffComparator::Attach(fragment, link);
    m_fragment = fragment != nullptr ? ReadFragment(*fragment) : SFragmentFacts{};
    m_digitContext = (m_fragment.textType & 0x300) != 0;
    m_languageNeutral = (m_fragment.textType & 0x800) != 0;
}

void CFragmentComparator::RankingBoundary(bool begins) noexcept
{
    CDiffComparator::RankingBoundary(begins);
    // Only the outermost ranking's ends forget: an inner one's readers may still hold facts.
    if (OutermostRanking(begins)) m_readingFacts.clear();
}

CFragmentComparator::SReadingFacts* CFragmentComparator::RankingFacts(const CContextVariant& v) const
{
    if (!IsRanking()) return nullptr;
    SReadingFacts& f = m_readingFacts[&v];
    if (f.storage != v.Letters || f.length != v.Length || f.coreBegin != v.CoreBegin || f.coreEnd != v.CoreEnd ||
        f.flags != v.Flags) {
        f = SReadingFacts{};
        f.storage = v.Letters;
        f.length = v.Length;
        f.coreBegin = v.CoreBegin;
        f.coreEnd = v.CoreEnd;
        f.flags = v.Flags;
    }
    return &f;
}

namespace {

const CContextAnalyzer* AnalyzerOf(const IComparatorOwner* owner) { return dynamic_cast<const CContextAnalyzer*>(owner); }

}  // namespace

SFragmentFacts CFragmentComparator::ReadFragment(const CContextFragment& fragment) const
{
    // The words carry no recognition settings of their own yet: the heights are the word's, the
    // languages those of the owning analyzer (foreign words in mode 0), and no text-type flag
    // is set.
    SFragmentFacts facts;
    facts.firstHeight = fragment.Height();
    facts.secondHeight = fragment.AnalysisHeight() > 0 ? fragment.AnalysisHeight() : fragment.Height();
    if (const CContextAnalyzer* analyzer = AnalyzerOf(Owner())) {
        facts.mainLanguage = analyzer->MainLanguage();
        for (const SRecognitionLanguage& l : analyzer->TextLanguage().languages) facts.languages.push_back(l.id);
    }
    return facts;
}

SArcFacts CFragmentComparator::ReadArc(const CImageRecognizer* arc) const
{
    SArcFacts facts;
    if (arc == nullptr) return facts;
    const CFragmentInfo& info = arc->GetInfo();
    facts.left = info.left;
    facts.top = info.top;
    facts.right = info.right;
    facts.bottom = info.bottom;
    facts.grapheme = info.bestGrapheme;
    facts.firstGrapheme = arc->GetResult().IsEmpty() ? -1 : arc->GetResult()[0].grapheme;
    return facts;
}

SLetterVariantFacts CFragmentComparator::ReadLetterVariant(const CContextVariant::SLetter& letter) const
{
    SLetterVariantFacts facts;
    if (letter.Arc == nullptr || letter.VariantIndex < 0 || letter.VariantIndex >= letter.Arc->GetResult().Count())
        return facts;
    const CRecVariant& v = letter.Arc->GetResult()[letter.VariantIndex];
    facts.flags = v.flags;
    facts.weight = v.weight;
    facts.secondScore = v.c[1];
    return facts;
}

// The session's user pattern caches hold no pattern until the pattern cache is built.
bool CFragmentComparator::HasUserPatternCache() const { return false; }

SCachePatternFacts CFragmentComparator::FindCachePattern(const CContextVariant::SLetter&) const { return {}; }

// Our rule: a model without language reads the analyzer's languages, so their letters have case
// when one of them has.
bool CFragmentComparator::LanguageTestWithoutLanguage() const
{
    const CContextAnalyzer* analyzer = AnalyzerOf(Owner());
    return analyzer != nullptr && analyzer->HasFlaggedLanguage();
}

const CTranslationTable& CFragmentComparator::Translations() const
{
    const CContextAnalyzer* analyzer = AnalyzerOf(Owner());
    if (analyzer != nullptr && analyzer->Translations() != nullptr) return *analyzer->Translations();
    return GetGlobalTranslationTable();
}

int32_t CFragmentComparator::ContextHeight(const SRuleContext* context, bool fallback) const
{
    int32_t h = context != nullptr && (context->flags & SRuleContext::Valid) != 0 ? context->height : m_fragment.firstHeight;
    if (fallback && h <= 0) h = m_fragment.secondHeight;
    return h;
}

bool CFragmentComparator::LanguageTest(const CContextVariant& v) const
{
    if (!HasLanguage(v)) return LanguageTestWithoutLanguage();
    return (LineFrag::ModelOf(v).LanguageFlags() & 0x01) != 0;
}

int CFragmentComparator::GetCaseStyle(const CContextVariant& v) const
{
    const Mrw::CUnicodeSet& lowerish = Lumen::GetCaseClassSet(3);
    const Mrw::CUnicodeSet& upperish = Lumen::GetCaseClassSet(5);
    const Mrw::CUnicodeSet& capitals = Lumen::GetCaseClassSet(12);
    auto every = [&](int from, const Mrw::CUnicodeSet& set) {
        for (int i = from; i < v.CoreEnd; ++i)
            if (!HasIn(v.Letters[i].Text, set)) return false;
        return true;
    };
    const int b = v.CoreBegin;
    if (every(b, lowerish)) return 1;
    if (every(b, upperish)) return 2;
    if (v.CoreEnd - b >= 2 && HasIn(v.Letters[b].Text, capitals) && every(b + 1, lowerish)) return 3;
    if (v.CoreEnd > b && AllIn(v.Letters[b].Text, UnicodeLangInfo::UppercaseLetters)) {
        const Mrw::CUnicodeSet& separators = FragmentComparisonTables().separators;
        bool rest = true;
        for (int i = b + 1; i < v.CoreEnd && rest; ++i)
            if (!AllIn(v.Letters[i - 1].Text, separators)) rest = AllIn(v.Letters[i].Text, lowerish);
        if (rest) return 3;
    }
    return 0;
}

// ---- bonus rules ---------------------------------------------------------------------------

int32_t CFragmentComparator::BadPunctuatorsBonus(CDiffComparator&, const SRuleArgs& r)
{
    return (r.a->Has(CContextVariant::CV_LeadingPunctuator) ? -5 : 0) + (r.a->Has(CContextVariant::CV_TrailingPunctuator) ? -5 : 0);
}

int32_t CFragmentComparator::BadInnerPunctBonus(CDiffComparator&, const SRuleArgs& r)
{
    const CContextVariant& v = *r.a;
    if (!IsOfKind(v, EModelKind::Unmodel)) return 0;
    int first = -1, last = -1;
    for (int i = 0; i < v.Length; ++i)
        if (HasIn(v.Letters[i].Text, UnicodeLangInfo::Letters)) {
            if (first < 0) first = i;
            last = i;
        }
    const SFragmentComparisonTables& t = FragmentComparisonTables();
    int32_t p = 0;
    for (int i = first + 1; first >= 0 && i < last; ++i)
        if (HasIn(v.Letters[i].Text, *t.innerPunctuation) || HasIn(v.Letters[i].Text, *t.bullets)) p -= 3;
    return p;
}

int32_t CFragmentComparator::SubstitutedPunctBonus(CDiffComparator& c, const SRuleArgs& r)
{
    const CFragmentComparator& self = Self(c);
    const CContextVariant& v = *r.a;
    if (!Spelled(v)) return 0;
    if (self.Owner() != nullptr && (self.Owner()->ModeFlags() & 0x100) != 0) return 0;
    const int32_t t = self.ContextHeight(r.contextA, true) / 3;
    const int32_t unknown = FragmentComparisonTables().unknownGrapheme;
    int32_t p = 0;
    for (int i = 0; i < v.Length; ++i) {
        const CContextVariant::SLetter& l = v.Letters[i];
        const SArcFacts arc = self.ReadArc(l.Arc);
        if (l.Grapheme == unknown &&
            ((arc.Width() < t && arc.Height() < t) || All(l.Text, u'\'') || All(l.Text, u'.')))
            p -= 50;
        if ((arc.flags & 0x1000) != 0 && !Has(l.Text, u',')) p -= 5;
    }
    return p;
}

int32_t CFragmentComparator::BadPunctPairBonus(CDiffComparator& c, const SRuleArgs& r)
{
    const CContextVariant& v = *r.a;
    if (!Self(c).LanguageTest(v)) return 0;
    const Lumen::CCharacterPairSet* pairs = Lumen::PenalizedCharacterPairs();
    if (pairs == nullptr) MRW_INTERNAL_ERROR();
    int32_t p = 0;
    for (int i = 0; i + 1 < v.Length; ++i)
        if (pairs->HasAllPairs(v.Letters[i].Text, v.Letters[i + 1].Text)) p -= 5;
    return p;
}

int32_t CFragmentComparator::LanguageBonus(CDiffComparator& c, const SRuleArgs& r)
{
    const CFragmentComparator& self = Self(c);
    const CContextVariant& v = *r.a;
    const LineFrag::CModel& model = LineFrag::ModelOf(v);
    const bool hasLanguage = HasLanguage(v);
    const SFragmentFacts& f = self.m_fragment;
    if (hasLanguage && (model.LanguageFlags() & 0x01) == 0 &&
        ((f.textType & 0xA00) != 0 || IsOfKind(v, EModelKind::RegExp)))
        return 0;
    int32_t result = 0;
    bool mismatch = true;
    int32_t p = 0;
    if (f.mainLanguage >= 0 && hasLanguage && SamePrimary(ModelLanguage(v), f.mainLanguage)) {
        mismatch = false;
    } else if (f.mainLanguage >= 0) {
        switch (f.foreignWordMode) {
            case 0:
            case 1: p = 0; break;
            case 2: p = v.Length == 0 ? 0 : -2; break;
            case 3: p = v.Length == 0 ? 0 : v.Length == 1 ? -2 : -5; break;
            default: MRW_INTERNAL_ERROR();
        }
    }
    if (mismatch) {
        int32_t q = 0;
        bool settled = false;
        const SRuleContext* context = r.contextA;
        if (context != nullptr && (context->flags & SRuleContext::Valid) != 0 && context->language > 0) {
            if (!hasLanguage || SamePrimary(ModelLanguage(v), context->language))
                settled = true;
            else
                q = -2;
        }
        if (!settled) result = std::min(p, q);
    }
    if (IsOfKind(v, EModelKind::MixedWord)) return result - 1;
    return hasLanguage && model.HasSecondLanguage() ? result : 0;
}

int32_t CFragmentComparator::BadSingleSuperscriptBonus(CDiffComparator& c, const SRuleArgs& r)
{
    const CFragmentComparator& self = Self(c);
    const CContextVariant& v = *r.a;
    if (!self.LanguageTest(v)) return 0;
    auto raised = [&](int i) { return self.ReadLetterVariant(v.Letters[i]).Class() == 2; };
    const Mrw::CUnicodeSet& zeroLike = *FragmentComparisonTables().zeroLike;
    int32_t p = 0;
    for (int i = 0; i < v.Length; ++i)
        if (raised(i) && AllIn(v.Letters[i].Text, zeroLike) && (i == 0 || !raised(i - 1)) &&
            (i + 1 >= v.Length || !raised(i + 1)))
            p -= 3;
    return p;
}

int32_t CFragmentComparator::LApostropheBonus(CDiffComparator& c, const SRuleArgs& r)
{
    const CContextVariant& v = *r.a;
    if (!Self(c).LanguageTest(v) || !HasLanguage(v) ||
        !FragmentComparisonTables().elisionLanguages->Has(ModelLanguage(v)) || v.CoreEnd - v.CoreBegin <= 2)
        return 0;
    return All(v.Letters[v.CoreBegin].Text, u'1') && All(v.Letters[v.CoreBegin + 1].Text, u'\'') ? -10 : 0;
}

int32_t CFragmentComparator::IosBonus(CDiffComparator& c, const SRuleArgs& r)
{
    const CContextVariant& v = *r.a;
    if (!Spelled(v) || v.CoreEnd - v.CoreBegin != 3) return 0;
    const char16_t word[3] = {u'I', u'o', u's'};
    for (int i = 0; i < 3; ++i) {
        const char16_t* t = v.Letters[v.CoreBegin + i].Text;
        if (Length(t) != 1 || t[0] != word[i]) return 0;
    }
    return Self(c).LanguageTest(v) && HasLanguage(v) && SamePrimary(ModelLanguage(v), FragmentComparisonTables().spanish)
               ? -3
               : 0;
}

int32_t CFragmentComparator::CapitalizationBonus(CDiffComparator& c, const SRuleArgs& r)
{
    const CFragmentComparator& self = Self(c);
    const CContextVariant& v = *r.a;
    if ((Spelled(v) && !HasCore(v)) || IsOfKind(v, EModelKind::RegExp)) return 0;
    const SFragmentComparisonTables& t = FragmentComparisonTables();
    const int n = std::max(0, v.CoreEnd - v.CoreBegin);
    std::vector<int> cls(size_t(n), 0);
    auto letter = [&](int k) -> const CContextVariant::SLetter& { return v.Letters[v.CoreBegin + k]; };
    auto normal = [&](int k) { return self.ReadLetterVariant(letter(k)).Class() == 0; };
    for (int k = 0; k < n; ++k) {
        const char16_t* text = letter(k).Text;
        if (!normal(k)) cls[size_t(k)] = 0;
        else if (AllIn(text, UnicodeLangInfo::LowercaseLetters)) cls[size_t(k)] = 1;
        else if (AllIn(text, UnicodeLangInfo::UppercaseLetters)) cls[size_t(k)] = 2;
        else if (AllIn(text, UnicodeLangInfo::TitlecaseLetters)) cls[size_t(k)] = 3;
    }
    const bool hasLanguage = HasLanguage(v);
    const int16_t language = ModelLanguage(v);
    int32_t p = 0;
    for (int k = 1; k < n; ++k) {
        const int cur = cls[size_t(k)], prev = cls[size_t(k - 1)];
        if (cur == 1) {
            if (prev != 2 || k < 2) continue;
            if (k == n - 1 && cls[size_t(k - 2)] == 2 && Has(letter(n - 1).Text, u's') && hasLanguage &&
                SamePrimary(language, t.englishUS))
                continue;
            if (k >= 3 && cls[0] == 2 && cls[size_t(k - 2)] == 0 && AllIn(letter(k - 2).Text, t.separators) &&
                hasLanguage && SamePrimary(language, t.german))
                continue;
            if (!self.m_languageNeutral) p -= 1;
        } else if (cur == 3) {
            p -= 1;
        } else if (cur == 2 || (cur == 0 && AllIn(letter(k).Text, *t.digits) && normal(k))) {
            if (prev != 1 && prev != 3) continue;
            if (!self.m_languageNeutral) {
                const Mrw::CUnicodeSet& uncased = Lumen::GetCaseClassSet(1);
                for (int j = 0; j < n; ++j)
                    if (!HasIn(letter(j).Text, uncased) || AllIn(letter(j).Text, *t.digits)) {
                        p -= cls[size_t(j)] == 1 ? 5 : 2;
                        break;
                    }
            }
            if (cur == 0) p -= 1;
        }
    }
    return p;
}

int32_t CFragmentComparator::ShortNumSuffBonus(CDiffComparator&, const SRuleArgs& r)
{
    const CContextVariant& v = *r.a;
    if (!IsOfKind(v, EModelKind::NumberPlusSuffix) || v.CoreEnd - v.CoreBegin != 2) return 0;
    return AllIn(v.Letters[v.CoreEnd - 1].Text, UnicodeLangInfo::Letters) &&
                   AllIn(v.Letters[v.CoreBegin].Text, *FragmentComparisonTables().digits)
               ? -1
               : 0;
}

int32_t CFragmentComparator::BadCacheTranslationsBonus(CDiffComparator& c, const SRuleArgs& r)
{
    const CFragmentComparator& self = Self(c);
    if (!self.HasUserPatternCache()) return 0;
    const CContextVariant& v = *r.a;
    int cases = 0, zeros = 0;
    for (int i = 0; i < v.Length; ++i) {
        const CContextVariant::SLetter& l = v.Letters[i];
        if (Length(l.Text) != 1) continue;
        const SLetterVariantFacts rv = self.ReadLetterVariant(l);
        if ((rv.flags & SLetterVariantFacts::FromUserCache) == 0 || rv.secondScore >= rv.weight) continue;
        const SCachePatternFacts pattern = self.FindCachePattern(l);
        if (!pattern.found || pattern.translation == 0) continue;
        // The letter's character stands for its grapheme: both sides are compared as characters.
        const char16_t g = l.Text[0], tr = pattern.translation;
        const int position = (i == v.CoreBegin ? 1 : 0) | (i == v.CoreEnd - 1 ? 2 : 0);
        if (UnicodeLangInfo::AreCaseInsensitiveEqual(g, tr, l.Language, position) &&
            !(v.Has(CContextVariant::CV_CapitalSelector) == pattern.styleMark && g == tr))
            ++cases;
        if (g != tr) {
            if (self.Mode() == 0 && g == u'0' && !IsOfKind(v, EModelKind::Number)) ++zeros;
            if (tr == u'0' && !IsOfKind(v, EModelKind::Word) && !IsOfKind(v, EModelKind::DualLangWord)) ++zeros;
        }
    }
    return -2 * (cases + zeros);
}

int32_t CFragmentComparator::HebrewSuperscriptOneBonus(CDiffComparator& c, const SRuleArgs& r)
{
    const CFragmentComparator& self = Self(c);
    const CContextVariant& v = *r.a;
    const SFragmentComparisonTables& t = FragmentComparisonTables();
    if (!HasLanguage(v) || ModelLanguage(v) != t.hebrew) return 0;
    int32_t p = 0;
    for (int i = 0; i < v.Length; ++i)
        if (self.ReadLetterVariant(v.Letters[i]).Class() == 2 && t.hebrewStrokes->Has(v.Letters[i].Grapheme)) p -= 5;
    return p;
}

int32_t CFragmentComparator::ThaiDustFilteredBonus(CDiffComparator& c, const SRuleArgs& r)
{
    const CFragmentComparator& self = Self(c);
    const CContextVariant& v = *r.a;
    if (!HasLanguage(v) || ModelLanguage(v) != FragmentComparisonTables().thai) return 0;
    int32_t p = 0;
    for (int i = 0; i < v.Length; ++i)
        if ((self.ReadArc(v.Letters[i].Arc).garbageFlags & (SArcFacts::DustFiltered | SArcFacts::ConditionalGarbage)) != 0)
            p -= 2;
    return p;
}

int32_t CFragmentComparator::BadEmergencyWordBonus(CDiffComparator&, const SRuleArgs& r)
{
    const CContextVariant& v = *r.a;
    if (!IsOfKind(v, EModelKind::Emergency)) return 0;
    return v.UnknownCount > v.Length / 2 ? -1000 : 0;
}

// ---- maps ----------------------------------------------------------------------------------

namespace {

using C = CFragmentComparator;

const SRuleEntry kBonusEntries[] = {
    {RK_Bonus, u"BadPunctuatorsBonus", &C::BadPunctuatorsBonus},
    {RK_Bonus, u"BadInnerPunctBonus", &C::BadInnerPunctBonus},
    {RK_Bonus, u"SubstitutedPunctBonus", &C::SubstitutedPunctBonus},
    {RK_Bonus, u"BadPunctPairBonus", &C::BadPunctPairBonus},
    {RK_Bonus, u"LanguageBonus", &C::LanguageBonus},
    {RK_Bonus, u"BadSingleSuperscriptBonus", &C::BadSingleSuperscriptBonus},
    {RK_Bonus, u"LApostropheBonus", &C::LApostropheBonus},
    {RK_Bonus, u"IosBonus", &C::IosBonus},
    {RK_Bonus, u"CapitalizationBonus", &C::CapitalizationBonus},
    {RK_Bonus, u"ShortNumSuffBonus", &C::ShortNumSuffBonus},
    {RK_Bonus, u"BadCacheTranslationsBonus", &C::BadCacheTranslationsBonus},
    {RK_Bonus, u"HebrewSuperscriptOneBonus", &C::HebrewSuperscriptOneBonus},
    {RK_Bonus, u"ThaiDustFilteredBonus", &C::ThaiDustFilteredBonus},
    {},
};

const SRuleEntry kComparisonEntries[] = {
    {RK_Pair, u"SpellingCompare", &C::SpellingCompare},
    {RK_Pair, u"RomanNumbersCompare", &C::RomanNumbersCompare},
    {RK_Pair, u"RightLangCompare", &C::RightLangCompare},
    {RK_Pair, u"SubstitutedExclamationCompare", &C::SubstitutedExclamationCompare},
    {RK_Pair, u"LangWithDigitsCompare", &C::LangWithDigitsCompare},
    {RK_Pair, u"DualLangCompare", &C::DualLangCompare},
    {RK_Pair, u"StructDecisionCompare", &C::StructDecisionCompare},
    {RK_Pair, u"SpellWordAttributesCompare", &C::SpellWordAttributesCompare},
    {RK_Pair, u"ApostropheCompare", &C::ApostropheCompare},
    {RK_LinkPair, u"OneLetterDigitCompare", &C::OneLetterDigitCompare},
    {RK_LinkPair, u"PunctSequenceCompare", &C::PunctSequenceCompare},
    {RK_Stretch, u"UnknownsCompare", &C::UnknownsCompare},
    {RK_Stretch, u"QuoteCompare", &C::QuoteCompare},
    {RK_Stretch, u"SlashWithGapCompare", &C::SlashWithGapCompare},
    {},
};

const SRuleEntry kVariantBonusEntries[] = {
    {RK_Bonus, u"BadEmergencyWordBonus", &C::BadEmergencyWordBonus},
    {},
};

// The image-level comparator's tie-break list without its own image rules.
const SRuleEntry kTieBreakEntries[] = {
    {RK_Pair, u"TrigrammsCompare", &C::TrigrammsCompare},
    {RK_Pair, u"FirstPathCompare", &C::FirstPathCompare},
    {RK_Pair, u"EqualSpellCompare", &C::EqualSpellCompare},
    {RK_Pair, u"RomanNumbersCompare", &C::RomanNumbersCompare},
    {RK_Pair, u"UnexpectedDigitsCompare", &C::UnexpectedDigitsCompare},
    {RK_Pair, u"ListingLetterDigitCompare", &C::ListingLetterDigitCompare},
    {RK_Pair, u"RightLangCompare1", &C::RightLangCompare1},
    {RK_Pair, u"DiacriticsCompare", &C::DiacriticsCompare},
    {RK_Pair, u"ConditionalGarbageCompare", &C::ConditionalGarbageCompare},
    {},
};

}  // namespace

const SRuleMap& CFragmentComparator::BonusMap() const
{
    static const SRuleMap map{&CDiffComparator::BonusMap(), kBonusEntries};
    return map;
}

const SRuleMap& CFragmentComparator::ComparisonMap() const
{
    static const SRuleMap map{&CDiffComparator::ComparisonMap(), kComparisonEntries};
    return map;
}

const SRuleMap& CFragmentComparator::VariantBonusMap() const
{
    static const SRuleMap map{&CDiffComparator::VariantBonusMap(), kVariantBonusEntries};
    return map;
}

const SRuleEntry* CFragmentComparator::TieBreakTable() const { return kTieBreakEntries; }

}  // namespace Context
