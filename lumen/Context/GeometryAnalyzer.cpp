#include "lumen/Context/GeometryAnalyzer.h"

#include <algorithm>
#include <climits>

#include "lumen/Context/ContextAnalyzer.h"
#include "lumen/Context/GeometryDescription.h"
#include "lumen/LineFrag/ContextVariant.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/RasterFrontEnd.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace Context {
namespace {

using LineFrag::CContextVariant;

const CGlyphLevel* E(int i) { return &GeometryElement(i); }

struct SAnalyzerGraphemes {
    int p = Lumen::ModuleConstants().Get<int32_t>("GeometryAnalyzerGrid1");
    int trademark = Lumen::ModuleConstants().Get<int32_t>("GeometryAnalyzerGrid2");
    int shortI = Lumen::ModuleConstants().Get<int32_t>("GeometryAnalyzerGrid3");
    int exclamation = Lumen::ModuleConstants().Get<int32_t>("GeometryAnalyzerGrid4");
};

constexpr char16_t kCyrillicEr = u'\u0440';
constexpr char16_t kCyrillicShortI = u'\u0419';

bool HasLanguageOfGraphicsType(int type)
{
    CContextAnalyzer* a = CContextAnalyzer::Current();
    return a != nullptr && a->HasLanguageOfGraphicsType(type);
}

// The descriptions the "Omnifont" base keeps for character c. Our omnifont base keeps position
// ranges per grapheme and no descriptions of characters: an unknown reading takes none from it.
void AddPatternBaseDescriptions(CGeometryList& list, uint32_t patternFlags, char16_t c, bool capital)
{
    const Mrw::CPtr<IPatternSet> base = LineFrag::SessionPatterns(patternFlags, u"Omnifont");
    (void)base, (void)list, (void)c, (void)capital;
}

SGeometryMeasures Measures(const CContextVariant::SLetter& letter)
{
    return letter.Arc != nullptr ? MeasuresOf(letter.Arc->GetInfo()) : SGeometryMeasures();
}

int Quotient(int64_t sum, int scale) { return sum == 0 ? 0 : static_cast<int>(std::clamp<int64_t>(sum / scale, INT_MIN, INT_MAX)); }

}  // namespace

const CTranslationGeometry& DescAny()
{
    static const CTranslationGeometry d{{E(0), E(0), E(8), E(8)}};
    return d;
}
const CTranslationGeometry& DescSmallDescender()
{
    static const CTranslationGeometry d{{E(1), E(0), E(10), E(9)}};
    return d;
}
const CTranslationGeometry& DescSecondSmallDescender()
{
    static const CTranslationGeometry d{{E(0), E(1), E(10), E(9)}};
    return d;
}
const CTranslationGeometry& DescTrademark()
{
    static const CTranslationGeometry d{{&TrademarkElement(), E(0), E(9), E(8)}};
    return d;
}
const CTranslationGeometry& DescHighTop()
{
    static const CTranslationGeometry d{{E(7), E(0), E(9), E(8)}};
    return d;
}
const CTranslationGeometry& DescSmallDigit()
{
    static const CTranslationGeometry d{{E(1), E(0), E(9), E(8)}};
    return d;
}
const CTranslationGeometry& DescSmallMark()
{
    static const CTranslationGeometry d{{E(1), E(0), E(9), E(8)}};
    return d;
}

CGeometryAnalyzer::CGeometryAnalyzer(const CContextVariant& variant, int scale, uint32_t patternFlags)
    : m_variant(variant), m_scale(scale), m_patternFlags(patternFlags)
{
    if (scale <= 0) MRW_INTERNAL_ERROR();
}

int CGeometryAnalyzer::Grapheme(int i) const
{
    const CContextVariant::SLetter& l = m_variant.Letters[i];
    if (l.Arc == nullptr || l.VariantIndex < 0 || l.VariantIndex >= l.Arc->GetResult().Count()) return l.Grapheme;
    return l.Arc->GetResult()[l.VariantIndex].grapheme;
}

int CGeometryAnalyzer::VerticalClass(int i) const
{
    const CContextVariant::SLetter& l = m_variant.Letters[i];
    if (l.Arc == nullptr || l.VariantIndex < 0 || l.VariantIndex >= l.Arc->GetResult().Count()) return 0;
    return static_cast<int>((l.Arc->GetResult()[l.VariantIndex].flags >> 14) & 3u);
}

bool CGeometryAnalyzer::IsMarked(int i) const
{
    const CImageRecognizer* arc = m_variant.Letters[i].Arc;
    return arc != nullptr && (arc->GetContextFlags() & CImageRecognizer::CF_Marked) != 0;
}

bool CGeometryAnalyzer::AddSpecialDescriptions(const SGeometryMeasures& m, CGeometryList& list, int g, char16_t c) const
{
    const SAnalyzerGraphemes s;
    const bool capital = m_variant.Has(CContextVariant::CV_CapitalSelector);
    if (g == UnknownGrapheme) {
        AddPatternBaseDescriptions(list, m_patternFlags, c, capital);
        return true;
    }
    if (g == s.p && (c == u'p' || c == kCyrillicEr) && !capital) {
        list.push_back(m.m[2] == kNotMeasured ? &DescSmallDescender() : &DescSecondSmallDescender());
        return true;
    }
    if (g == s.trademark) {
        list.push_back(-3 * int64_t(m.m[1]) <= m_scale ? &DescTrademark() : &DescAny());
        return true;
    }
    if (g == s.shortI && c == kCyrillicShortI && (m_patternFlags & 0x20u) != 0) {
        list.push_back(&DescHighTop());
        return true;
    }
    if (c >= u'0' && c <= u'9' && HasLanguageOfGraphicsType(4)) list.push_back(&DescSmallDigit());
    if (g == s.exclamation && HasLanguageOfGraphicsType(4)) list.push_back(&DescSmallMark());
    return false;
}

CGeometryList CGeometryAnalyzer::CollectDescriptions(int i, const char16_t* text, bool atEdge) const
{
    CGeometryList list;
    const CContextVariant::SLetter& l = m_variant.Letters[i];
    if (l.Arc == nullptr) return list;
    const uint32_t flags = l.Arc->GetContextFlags();
    if ((flags & CImageRecognizer::CF_CutCodesValid) == 0 || (flags & CImageRecognizer::CF_Marked) != 0) return list;
    const int g = Grapheme(i);
    if (g == UnknownGrapheme && !atEdge) return list;
    const SGeometryMeasures m = Measures(l);
    const bool digits = m_variant.Has(CContextVariant::CV_Ordering);
    const bool capital = m_variant.Has(CContextVariant::CV_CapitalSelector);
    for (const char16_t* c = text; c != nullptr && *c != 0; ++c)
        if (!AddSpecialDescriptions(m, list, g, *c))
            CollectGeometries(list, GetGlobalTranslationTable(), g, *c, digits, capital);
    RemoveRepeatedGeometries(list);
    return list;
}

int CGeometryAnalyzer::LetterGeometryPenalty(int i, const CGeometryList& list) const
{
    if (list.empty()) return 0;
    const int k = VerticalClass(i);
    const SGeometryMeasures measured = Measures(m_variant.Letters[i]);
    int32_t best = INT32_MAX;
    for (const CTranslationGeometry* d : list) {
        SGeometryMeasures copy = measured;
        AdjustMeasurements(k, *d, m_variant.Letters[i].Grapheme, copy);
        best = std::min(best, DescriptionPenalty(k, *d, copy, m_scale));
    }
    return Quotient(best, m_scale);
}

int CGeometryAnalyzer::VariantPenalty() const
{
    int64_t total = 0;
    for (int i = 0; i < m_variant.Length; ++i) {
        const char16_t* text = m_variant.Letters[i].Text;
        bool lower = true;
        for (const char16_t* c = text; c != nullptr && *c != 0; ++c) lower = lower && UnicodeLangInfo::LowercaseLetters.Has(*c);
        if (IsMarked(i) && lower) total += 10;
        else total += LetterGeometryPenalty(i, CollectDescriptions(i, text, false));
    }
    return static_cast<int>(std::clamp<int64_t>(total, INT_MIN, INT_MAX));
}

int CGeometryAnalyzer::LetterPenalty(char16_t c, int i) const
{
    if (IsMarked(i) && UnicodeLangInfo::LowercaseLetters.Has(c)) return 10;
    const char16_t text[2] = {c, 0};
    return LetterGeometryPenalty(i, CollectDescriptions(i, text, false));
}

int CGeometryAnalyzer::PairPenalty(int a, const CGeometryList& listA, int b, const CGeometryList& listB) const
{
    return MinPairPenalty(VerticalClass(a), listA, Measures(m_variant.Letters[a]), VerticalClass(b), listB,
                          Measures(m_variant.Letters[b]), m_scale);
}

int CGeometryAnalyzer::VariantPairPenalty() const
{
    const int n = m_variant.Length;
    if (n < 2) return 0;
    const CContextVariant::SLetter* letters = m_variant.Letters;
    if (std::all_of(letters, letters + n, [&](const CContextVariant::SLetter& l) { return l.Arc == letters[0].Arc; }))
        return 0;
    auto atEdge = [&](int i) { return i == m_variant.CoreBegin || i == m_variant.CoreEnd - 1; };
    int previous = 0;
    CGeometryList previousList = CollectDescriptions(0, letters[0].Text, atEdge(0));
    int64_t sum = 0;
    for (int j = 1; j < n; ++j) {
        if (letters[j].Arc == letters[j - 1].Arc) continue;
        CGeometryList list = CollectDescriptions(j, letters[j].Text, atEdge(j));
        sum += PairPenalty(previous, previousList, j, list);
        previous = j;
        previousList = std::move(list);
    }
    return Quotient(sum, m_scale);
}

int CGeometryAnalyzer::LetterNeighbourPenalty(char16_t c, int i) const
{
    const CContextVariant::SLetter* letters = m_variant.Letters;
    const char16_t text[2] = {c, 0};
    const CGeometryList current = CollectDescriptions(i, text, false);
    int64_t sum = 0;
    int p = i - 1;
    while (p >= 0 && letters[p].Arc == letters[i].Arc) --p;
    if (p >= 0) {
        while (p > 0 && letters[p - 1].Arc == letters[p].Arc) --p;
        sum += PairPenalty(p, CollectDescriptions(p, letters[p].Text, false), i, current);
    }
    int q = i + 1;
    while (q < m_variant.Length && letters[q].Arc == letters[i].Arc) ++q;
    if (q < m_variant.Length) sum += PairPenalty(i, current, q, CollectDescriptions(q, letters[q].Text, false));
    return Quotient(sum, m_scale);
}

}  // namespace Context
