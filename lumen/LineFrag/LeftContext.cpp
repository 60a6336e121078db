#include "lumen/LineFrag/LeftContext.h"

#include <algorithm>
#include <vector>

#include "lumen/LineFrag/WordContext.h"
#include "lumen/VidOvide/charclasses/GraphicsTypes.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/results/LeftContextTranslationsTable.h"
#include "lumen/page/Line.h"
#include "platform/LangInfo/UnicodeLangInfo.h"
#include "platform/Marrow/Exception.h"

namespace {

struct SLeftContextGraphemes {
    int unknown = GetGraphemeByName("UNKNOWN");
    int one = GetGraphemeByName("1");
    int c = Lumen::ModuleConstants().Get<int32_t>("LeftcontGrid1");
    const CGraphemeSet& notLetters = Lumen::ModuleConstants().Get<CGraphemeSet>("LeftcontGraphemes1");
    const CGraphemeSet& strokes = Lumen::ModuleConstants().Get<CGraphemeSet>("LeftcontGraphemes2");
};

// Read per call: the constants may be rebuilt between sessions.
SLeftContextGraphemes Graphemes() { return {}; }

// The characters a grapheme stands for; more than one for a ligature.
int CompositionLength(int grapheme) { return GetGraphemeText(grapheme).Length(); }

bool HasLetter(const std::u16string& text)
{
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return UnicodeLangInfo::Letters.Has(c); });
}

Mrw::rational Proportion(const Mrw::CRect& box)
{
    return Mrw::rational(int64_t{box.Width()}, int64_t{box.Height()});
}

// num / den reduced; a fraction whose reduced terms leave 32 bits (the terms of exact means
// grow with every fraction added) is kept to the nearest thousandth.
Mrw::rational Fitted(__int128 num, __int128 den)
{
    if (den < 0) num = -num, den = -den;
    __int128 a = num < 0 ? -num : num, b = den;
    while (b != 0) {
        const __int128 t = a % b;
        a = b, b = t;
    }
    if (a > 1) num /= a, den /= a;
    constexpr __int128 kLimit = INT32_MAX;
    if (num >= -kLimit && num <= kLimit && den <= kLimit) return Mrw::rational(int64_t(num), int64_t(den));
    const __int128 scaled = num * 1000;
    const __int128 q = (scaled >= 0 ? scaled + den / 2 : scaled - den / 2) / den;
    return Mrw::rational(int64_t(std::clamp<__int128>(q, -kLimit, kLimit)), 1000);
}

Mrw::rational Sum(const Mrw::rational& a, const Mrw::rational& b)
{
    return Fitted(__int128{a.numerator()} * b.denominator() + __int128{b.numerator()} * a.denominator(),
                  __int128{a.denominator()} * b.denominator());
}

// (mean * n + value) / (n + 1).
Mrw::rational RunningMean(const Mrw::rational& mean, int32_t n, const Mrw::rational& value)
{
    const __int128 num = __int128{mean.numerator()} * n * value.denominator() + __int128{value.numerator()} * mean.denominator();
    return Fitted(num, __int128{mean.denominator()} * value.denominator() * (n + 1));
}

}  // namespace

SLeftContextLine LeftContextLineOf(const CLine& line)
{
    return {line.GetRequest().lineNumber, line.GetFirstBaseLine(), line.GetSecondBaseLine(), line.GetTextType()};
}

namespace {

std::shared_ptr<ILineHeightHistogram> CreateDefaultHistogram() { return std::make_shared<CLineHeightHistogram>(); }
LineHeightHistogramCreator g_histogramCreator = nullptr;

}  // namespace

LineHeightHistogramCreator SetLineHeightHistogramCreator(LineHeightHistogramCreator creator) noexcept
{
    LineHeightHistogramCreator old = g_histogramCreator;
    g_histogramCreator = creator;
    return old;
}

std::shared_ptr<ILineHeightHistogram> CreateLineHeightHistogram()
{
    std::shared_ptr<ILineHeightHistogram> h = (g_histogramCreator != nullptr ? g_histogramCreator : CreateDefaultHistogram)();
    if (h == nullptr) MRW_INTERNAL_ERROR();
    return h;
}

SHistogramLine HistogramLineOf(const CLine& line, int graphicsType)
{
    SHistogramLine l;
    l.id = line.GetRequest().lineNumber;
    l.height = line.GetLetterHeight();
    const Mrw::rational& scale = line.GetRequest().scale;
    l.scaleNumerator = scale.numerator();
    l.scaleDenominator = scale.denominator();
    const uint32_t t = line.GetTextType();
    l.flags = ((t & LT_TYPEWRITER) != 0 ? 0x40u : 0u) | ((t & 1u) != 0 ? 0x100u : 0u) |
              ((t & LT_FIXED_WIDTH_MASK) != 0 ? 0x200u : 0u);
    l.graphicsType = graphicsType;
    return l;
}

void CLineHeightHistogram::StartLine(int32_t lineId, int graphicsType)
{
    m_lineId = lineId;
    m_graphicsType = graphicsType;
    m_count = 0;
    m_sum = 0;
}

void CLineHeightHistogram::AddWord(const ILeftContextFragment& word, const SHistogramLine&)
{
    for (int i = 0; i < word.CharacterCount(); ++i) AddHeight(word.Character(i).box.Height());
}

void CLineHeightHistogram::GetStatistics(LineFrag::SHeightStatistics& s) const
{
    s = LineFrag::SHeightStatistics();
    s.count = Count();
    s.flag = HasData() ? 0 : 1;
    s.value = MeanHeight();
    s.referenceHeight = MeanHeight();
}

void CLineHeightHistogram::AddHeight(int height)
{
    if (height <= 0) return;
    ++m_count;
    m_sum += height;
}

CLeftContext::CLeftContext()
{
    m_translations[0][0] = std::make_shared<CLeftContextTranslationsTable>(DefaultLeftContextRows());
    m_histograms[0] = CreateLineHeightHistogram();
    m_histograms[1] = CreateLineHeightHistogram();
}

CLeftContext::~CLeftContext() = default;

template <class T>
T& CLeftContext::MakePrivate(std::shared_ptr<T>& p)
{
    if (!p) p = std::make_shared<T>();
    else if (p.use_count() > 1) p = std::make_shared<T>(*p);
    return *p;
}

ILineHeightHistogram& CLeftContext::MakePrivate(std::shared_ptr<ILineHeightHistogram>& p)
{
    if (!p) p = CreateLineHeightHistogram();
    else if (p.use_count() > 1) p = p->Clone();
    return *p;
}

void CLeftContext::ResetHead(SLeftContextHead& head, const SLeftContextLine& line, int continuation)
{
    if (continuation != 0 && line.firstBaseLine == line.secondBaseLine) MRW_INTERNAL_ERROR();
    head.lineId = line.id;
    head.fragmentCount = 1;
    head.baseLine = continuation != 0 ? line.secondBaseLine : line.firstBaseLine;
    head.position = -1;
    head.textType = line.textType;
}

void CLeftContext::ResetLineHead(const SLeftContextLine& line, int continuation)
{
    ResetHead(m_head, line, continuation);
}

void CLeftContext::StartNewLine(SHistogramLine line)
{
    histogramLineId = line.id;
    flags &= ~0x20u;
    flagBits |= 1u;
    line.graphicsType = Lumen::GetLanguageGraphicsType(language);
    m_histogramLine = line;
    MakePrivate(m_histograms[1]).StartLine(line);
    MakePrivate(m_histograms[0]).ResetRunningValues();
}

void CLeftContext::StartNewLine(int32_t lineId)
{
    SHistogramLine line;
    line.id = lineId;
    StartNewLine(line);
}

void CLeftContext::StartNewLine(const CLine& line) { StartNewLine(HistogramLineOf(line, 0)); }

int CLeftContext::TypicalWidth() const noexcept
{
    if (characterNumber <= 0) return 55;
    const int64_t s = widthSum, n = characterNumber;
    return static_cast<int>(s >= 0 ? (2 * s + n) / (2 * n) : -((-2 * s + n) / (2 * n)));
}

bool CLeftContext::SharesHistogramsWith(const CLeftContext& other) const noexcept
{
    return m_histograms[0] == other.m_histograms[0] && m_histograms[1] == other.m_histograms[1];
}

void CLeftContext::Update(const ILeftContextFragment& fragment)
{
    const int n = fragment.CharacterCount();
    flags = static_cast<uint8_t>((flags & ~0x20u) | ((fragment.FirstMarkByte() & 0x40u) >> 1));

    const uint32_t contextFlags = fragment.ContextFlags();
    if ((contextFlags & 0x4u) == 0) {
        SHistogramLine line = m_histogramLine;
        fragment.GetHistogramLine(line);
        line.graphicsType = m_histogramLine.graphicsType;
        for (auto& h : m_histograms) MakePrivate(h).AddWord(fragment, line);
        if (m_histograms[1]->HasData() && (flagBits & 1u) != 0 && !m_histograms[1]->Check()) flagBits &= ~1u;
    }
    if ((contextFlags & 0x200u) == 0) ApplyGraphemeRules(fragment);
    fragment.UpdateBookkeeping(*this);

    ++fragmentCount;
    characterSum += n;
    largestCharacterCount = std::max(largestCharacterCount, n);
    if (n == 0) ++emptyFragmentCount;

    // Word bookkeeping: a fragment that goes on with the word lengthens it; one of another
    // word starts a new word.
    if (static_cast<int8_t>(fragment.FirstMarkByte()) >= 0) {
        if (fragment.ContinuesWord(*this)) {
            ++wordLength;
        } else {
            if (fragment.WordIdentifier() != currentWord) {
                currentWord = fragment.WordIdentifier();
                wordLength = 0;
                wordCounter = 0;
            }
            ++wordCounter;
        }
    }

    const bool confident = (fragment.SecondMarkByte() & 0x2u) != 0;
    runCounter = confident ? std::min(runCounter + 1, 5) : std::max(runCounter - 1, 0);
    consecutiveEmpty = (n == 0 && !confident) ? consecutiveEmpty + 1 : 0;

    for (int i = 0; i < n; ++i) {
        const ILeftContextFragment::SCharacter& c = fragment.Character(i);
        ++characterNumber;
        widthSum += c.width;
        firstWeightSum += c.weight1;
        secondWeightSum += c.weight2;
    }
}

void CLeftContext::RememberWord(const SLeftContextWord& word)
{
    if (m_lastWords.size() >= 5) m_lastWords.erase(m_lastWords.begin());
    m_lastWords.push_back(word);
}

void CLeftContext::ApplyGraphemeRules(const ILeftContextFragment& fragment)
{
    const SLeftContextGraphemes g = Graphemes();
    const int n = fragment.CharacterCount();

    // Translations: the italic pair for italic text.
    CLeftContextLine line;
    for (int i = 0; i < n; ++i) {
        const ILeftContextFragment::SCharacter& c = fragment.Character(i);
        line.positions.push_back({0, c.grapheme, static_cast<int16_t>(c.weight1), fragment.LanguageEntry(0), c.text});
    }
    const int italic = (m_head.textType & 1u) != 0 ? 1 : 0;
    MakePrivate(m_translations[italic][0]).LearnLine(line, CTranslationCharacterTest());

    // The fragment's letter proportion: width over height of its plain letters. A character
    // whose box is empty has no proportion and is left out.
    Mrw::rational sum(0, 1);
    int counted = 0;
    for (int i = 0; i < n; ++i) {
        const ILeftContextFragment::SCharacter& c = fragment.Character(i);
        if (CompositionLength(c.grapheme) > 1 || c.grapheme == g.unknown) continue;
        if ((c.variantFlags & 0xC000u) != 0 || g.notLetters.Has(c.grapheme) || !HasLetter(c.text)) continue;
        if (c.box.IsRectEmpty()) continue;
        sum = Sum(sum, Proportion(c.box));
        ++counted;
    }
    const Mrw::rational proportion =
        counted > 1 ? Fitted(sum.numerator(), __int128{sum.denominator()} * counted) : Mrw::rational(0, 1);
    // Our rule for the language the mean is kept for: the context's own recognition language.
    if (proportion != Mrw::rational(0, 1) &&
        (fragment.LanguageEntry(0) == language || fragment.LanguageEntry(1) == language)) {
        letterProportion = RunningMean(letterProportion, letterProportionCount, proportion);
        ++letterProportionCount;
    }

    // Per character. The digit one keeps its own proportion; for the others our rule is
    // plain: each character is counted in its class (vertical strokes, the letter "C", the
    // rest), and strokes and "C" keep a running mean of their proportion.
    for (int i = 0; i < n; ++i) {
        const ILeftContextFragment::SCharacter& c = fragment.Character(i);
        if (c.grapheme == g.one) {
            if ((c.imageMarks & 0x2u) != 0 && c.text.find(u'1') != std::u16string::npos)
                digitOneProportion = Mrw::rational(int64_t{c.box.Width()}, int64_t{std::max(1, c.box.Height())});
            else
                digitOneProportion = Mrw::rational(0, 1);
            continue;
        }
        const int kind = g.strokes.Has(c.grapheme) ? 0 : c.grapheme == g.c ? 1 : 2;
        ++letterCounters[kind];
        if (kind == 2 || c.box.IsRectEmpty()) continue;
        Mrw::rational& mean = kind == 0 ? strokeProportion : roundProportion;
        mean = RunningMean(mean, proportionCounts[kind], Proportion(c.box));
        ++proportionCounts[kind];
    }
}
