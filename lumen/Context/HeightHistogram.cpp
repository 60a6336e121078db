#include "lumen/Context/HeightHistogram.h"

#include <algorithm>
#include <new>

#include "lumen/Context/CaseClassSets.h"
#include "lumen/Context/GeometryDescription.h"
#include "lumen/LineFrag/ContextVariant.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/WordContext.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "platform/Marrow/Exception.h"

namespace Context {
namespace {

using i128 = __int128;

// floor(num / den) for den > 0.
template <class T>
T FloorDiv(T num, T den)
{
    T q = num / den;
    if ((num % den) != 0 && num < 0) --q;
    return q;
}

// nearest(num / den) = floor(num / den + 1/2), den > 0.
template <class T>
T Nearest(T num, T den)
{
    return FloorDiv<T>(2 * num + den, 2 * den);
}

template <class T>
T Gcd(T a, T b)
{
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    while (b != 0) {
        const T t = a % b;
        a = b, b = t;
    }
    return a;
}

// num / den in lowest terms with a positive denominator; a fraction whose terms still leave 32
// bits is kept to the nearest millionth, which no line's scale comes near.
void Reduce(int64_t num, int64_t den, int64_t& outNum, int64_t& outDen)
{
    if (den == 0) {
        outNum = 0, outDen = 1;
        return;
    }
    if (den < 0) num = -num, den = -den;
    const int64_t g = Gcd(num, den);
    if (g > 1) num /= g, den /= g;
    if (num > INT32_MAX || num < -INT32_MAX || den > INT32_MAX) {
        const int64_t q = int64_t(Nearest<i128>(i128(num) * 1000000, den));
        num = std::clamp<int64_t>(q, -INT32_MAX, INT32_MAX);
        den = 1000000;
        const int64_t h = Gcd(num, den);
        if (h > 1) num /= h, den /= h;
    }
    outNum = num, outDen = den;
}

int64_t Abs(int64_t v) { return v < 0 ? -v : v; }

bool Measured(int16_t m) { return m != kNotMeasured; }

std::shared_ptr<ILineHeightHistogram> CreateHeightHistogram() { return std::make_shared<CHeightHistogram>(); }

LineHeightHistogramCreator g_previousCreator = nullptr;

}  // namespace

void CapitalRatio(int graphicsType, uint32_t lineFlags, int& numerator, int& denominator) noexcept
{
    numerator = graphicsType == 3 ? 175 : (lineFlags & 0x40u) != 0 ? 135 : 145;
    denominator = 100;
}

std::shared_ptr<ILineHeightHistogram> CHeightHistogram::Clone() const
{
    // make_shared throws std::bad_alloc when it cannot allocate: a copy is never null.
    return std::make_shared<CHeightHistogram>(*this);
}

void CHeightHistogram::SetBins(std::vector<int32_t> bins)
{
    m_bins = std::move(bins);
    m_cachedHeight = -1;
}

bool CHeightHistogram::HasData() const noexcept
{
    return std::any_of(m_bins.begin(), m_bins.end(), [](int32_t b) { return b != 0; });
}

void CHeightHistogram::FindDensestWindow(int start, int end, int64_t& bestSum, int& bestFrom, int& bestTo) const
{
    static_assert(kWindowPercent > 0 && kWindowPercent < 100);
    if (start < 1 || end > static_cast<int>(m_bins.size())) MRW_INTERNAL_ERROR();
    if (start >= end) return;
    int w = (kWindowPercent * start + 50) / 100;
    int r = (kWindowPercent * start + 50) % 100;
    int64_t s = 0;
    int b = start, e = start;
    while (e < end) {
        const int next = std::min(b + std::max(w, 2), end);
        if (next <= e) MRW_INTERNAL_ERROR();
        for (int h = e; h < next; ++h) s += m_bins[size_t(h)];
        e = next;
        if (s > bestSum) bestSum = s, bestFrom = b, bestTo = e;
        s -= m_bins[size_t(b)];
        ++b;
        r += kWindowPercent;
        if (r > 100) ++w, r -= 100;
    }
}

int CHeightHistogram::WeightedMean(int from, int to, int64_t& count) const
{
    if (from < 0 || to > static_cast<int>(m_bins.size())) MRW_INTERNAL_ERROR();
    count = 0;
    int64_t moment = 0;
    for (int h = from; h < to; ++h) {
        count += m_bins[size_t(h)];
        moment += int64_t(h) * m_bins[size_t(h)];
    }
    if (from >= to || count <= 0) MRW_INTERNAL_ERROR();
    return static_cast<int>(moment > 0 ? (moment + count / 2) / count : (moment - count / 2) / count);
}

SHeightAnalysis CHeightHistogram::Analyze() const
{
    SHeightAnalysis a;
    const int n = static_cast<int>(m_bins.size());
    int64_t s1 = 0;
    int f1 = 0, t1 = 0;
    if (n > 1) FindDensestWindow(1, n, s1, f1, t1);
    if (s1 == 0) return a;
    a.mean = WeightedMean(f1, t1, a.count);
    int64_t s2 = 0;
    int f2 = 0, t2 = 0;
    FindDensestWindow(1, f1, s2, f2, t2);
    FindDensestWindow(t1, n, s2, f2, t2);
    if (s2 == 0) return a;
    if (s2 > s1) MRW_INTERNAL_ERROR();
    int64_t c2 = 0;
    a.secondMean = WeightedMean(f2, t2, c2);
    a.ambiguous = s1 - s2 <= s1 / 6;
    return a;
}

int CHeightHistogram::GetReliableHeight() const
{
    const SHeightAnalysis a = Analyze();
    if (a.count < 1400 || a.ambiguous) return 0;
    return a.mean;
}

int CHeightHistogram::GetHeight() const
{
    if (m_cachedHeight == -1) {
        const SHeightAnalysis a = Analyze();
        m_cachedHeight = a.ambiguous ? 0 : a.mean;
    }
    return m_cachedHeight;
}

void CHeightHistogram::GetStatistics(LineFrag::SHeightStatistics& s) const
{
    const SHeightAnalysis a = Analyze();
    s = LineFrag::SHeightStatistics();
    s.count = static_cast<int>(std::min<int64_t>(a.count, INT32_MAX));
    s.flag = a.count > 0 && !a.ambiguous ? 0 : 1;
    s.value = a.mean;
    s.offset = 0;
    s.referenceHeight = GetHeight();
}

void CHeightHistogram::ResetRunningValues()
{
    m_bins.clear();
    m_cachedHeight = -1;
}

void CHeightHistogram::StartLine(const SHistogramLine& line)
{
    m_cachedHeight = -1;
    int64_t rNum = 0, rDen = 1;
    Reduce(int64_t(line.scaleWhole) * line.scaleDenominator + line.scaleNumerator, line.scaleDenominator, rNum, rDen);
    int fNum = 0, fDen = 0;
    CapitalRatio(line.graphicsType, line.flags, fNum, fDen);
    const int64_t A = line.height;
    if (A <= 0) MRW_INTERNAL_ERROR();

    if (((m_lineFlags ^ line.flags) & 0x300u) != 0) {
        m_bins.clear();
    } else if (const SHeightAnalysis a = Analyze(); !a.ambiguous && a.mean > 0) {
        if (m_lineHeight <= 0) MRW_INTERNAL_ERROR();
        const int64_t H = m_lineHeight;
        // How far the new line's height lies from the last one, directly or as capitals.
        const int64_t d = std::min(Abs(H - A), Abs(H - Nearest<int64_t>(A * fDen, fNum)));
        const int64_t t = std::max<int64_t>(Nearest<int64_t>(H * 10, 100), 1);
        const int64_t x = std::max<int64_t>(d - t, 0);
        // w1 = max(1 - x / (15 H / 100), 0) = u1 / v1.
        const i128 v1 = i128(15) * H;
        const i128 u1 = std::max<i128>(v1 - i128(100) * x, 0);
        // w2 = max(1 - max(rel - 1/10, 0) * 10, 0) = u2 / v2 with rel = |scale - R| / R.
        i128 u2 = 1, v2 = 1;
        if (m_scaleNumerator != 0 && rNum != 0) {
            i128 relNum = i128(m_scaleNumerator) * rDen - i128(rNum) * m_scaleDenominator;
            if (relNum < 0) relNum = -relNum;
            i128 relDen = i128(m_scaleDenominator) * rNum;
            if (relDen < 0) relNum = -relNum, relDen = -relDen;
            if (10 * relNum > relDen) {
                u2 = std::max<i128>(2 * relDen - 10 * relNum, 0);
                v2 = relDen;
                const i128 g = Gcd(u2, v2);
                if (g > 1) u2 /= g, v2 /= g;
            }
        }
        const int64_t n = std::min<int64_t>(a.count, 1500);
        const int64_t kept = int64_t(Nearest<i128>(i128(n) * u1 * u2, v1 * v2));
        const int64_t target = std::max(kept, std::min<int64_t>(a.count, 50));
        if (a.count < target) MRW_INTERNAL_ERROR();
        for (int32_t& b : m_bins) b = static_cast<int32_t>(Nearest<i128>(i128(b) * target, a.count));
        while (!m_bins.empty() && m_bins.back() == 0) m_bins.pop_back();
    }
    m_lineHeight = line.height;
    m_scaleNumerator = rNum;
    m_scaleDenominator = rDen;
    m_lineFlags = line.flags;
}

void CHeightHistogram::AddVotes(int bin, int weight)
{
    if (bin <= 0) return;
    if (bin >= static_cast<int>(m_bins.size())) {
        if (m_bins.capacity() <= size_t(bin)) m_bins.reserve(std::max(size_t(bin) + 1, m_bins.capacity() + std::max<size_t>(m_bins.capacity() / 2, 40)));
        m_bins.resize(size_t(bin) + 1, 0);
    }
    int32_t& b = m_bins[size_t(bin)];
    b = static_cast<int32_t>(std::min<int64_t>(int64_t(b) + weight, INT32_MAX));
    m_cachedHeight = -1;
}

void CHeightHistogram::AddFragment(const CGeometryList& list, const SGeometryMeasures& m, int fNum, int fDen, int y)
{
    const CGlyphLevel& e1 = GeometryElement(1);
    const CGlyphLevel& e4 = GeometryElement(4);
    const CGlyphLevel& e9 = GeometryElement(9);
    int a = 0;
    if (AllBottomsAre(list, e9)) a = m.m[1];
    else if (Measured(m.m[3]) && AllSecondBottomsAre(list, e9)) a = m.m[3];
    // As capitals: nearest(h / F).
    auto small = [&](int h) { return static_cast<int>(Nearest<int64_t>(int64_t(h) * fDen, fNum)); };

    const int h = m.m[0] + a + y;
    if (AllTopsAre(list, e1)) {
        AddVotes(h, 500);
    } else if (AllTopsAre(list, e4)) {
        AddVotes(small(h), 200);
    } else if (AllTopsAreEither(list, e1, e4) || (SomeTopIs(list, e1) && SomeTopIs(list, e4))) {
        AddVotes(h, 100);
        AddVotes(small(h), 100);
    }
    if (!Measured(m.m[2])) return;
    const int h2 = m.m[2] + a;
    if (AllSecondTopsAre(list, e1)) {
        AddVotes(h2, 250);
    } else if (AllSecondTopsAre(list, e4)) {
        AddVotes(small(h2), 100);
    } else if (AllSecondTopsAreEither(list, e1, e4)) {
        AddVotes(h2, 50);
        AddVotes(small(h2), 50);
    }
}

namespace {

// Whether none of the letter's characters is in set.
bool NoneIn(const char16_t* text, const Mrw::CUnicodeSet& set)
{
    for (const char16_t* c = text; c != nullptr && *c != 0; ++c)
        if (set.Has(*c)) return false;
    return true;
}

// A word holding a surely capital and a surely small letter in its core, when it may be read so.
bool IsMixedCase(const LineFrag::CContextVariant& v, int32_t permission)
{
    using LineFrag::CContextVariant;
    if (permission == 0 && !v.Has(CContextVariant::CV_CapitalSelector)) return false;
    if (!Lumen::CaseClassSetsBuilt()) Lumen::InitCaseClassSets();
    const Mrw::CUnicodeSet& notUpper = Lumen::GetCaseClassSet(1 | 2);  // caseless or lowercase
    const Mrw::CUnicodeSet& notLower = Lumen::GetCaseClassSet(1 | 4);  // caseless or uppercase
    bool upper = false, lower = false;
    for (int i = std::max<int>(v.CoreBegin, 0); i < std::min<int>(v.CoreEnd, v.Length); ++i) {
        upper = upper || NoneIn(v.Letters[i].Text, notUpper);
        lower = lower || NoneIn(v.Letters[i].Text, notLower);
    }
    return upper && lower;
}

}  // namespace

// One vote per arc of the word's reading, from the letters that stand at their normal height
// on an arc read with some confidence. Our arcs record no measured size: a letter votes when
// its recognition variant weighs 30 or more. A letter without a measured top, or without any
// description of where its top lies, adds nothing.
void CHeightHistogram::AddWord(const ILeftContextFragment& word, const SHistogramLine& line)
{
    using LineFrag::CContextVariant;
    m_cachedHeight = -1;
    const CContextVariant* v = word.Reading();
    if (v == nullptr || v->Has(CContextVariant::CV_Ordering)) return;
    int fNum = 0, fDen = 0;
    CapitalRatio(line.graphicsType, line.flags, fNum, fDen);
    const bool mixed = IsMixedCase(*v, word.MixedCasePermission());
    const bool capital = v->Has(CContextVariant::CV_CapitalSelector);
    const CTranslationTable& table = GetGlobalTranslationTable();
    const int y = word.LineOffset();

    for (int i = 0; i < v->Length;) {
        const CContextVariant::SLetter& letter = v->Letters[i];
        int next = i + 1;
        while (next < v->Length && v->Letters[next].Arc == letter.Arc) ++next;
        i = next;
        const CImageRecognizer* arc = letter.Arc;
        if (arc == nullptr || (arc->GetContextFlags() & CImageRecognizer::CF_Marked) != 0) continue;
        if (letter.VariantIndex < 0 || letter.VariantIndex >= arc->GetResult().Count()) continue;
        const CRecVariant& rv = arc->GetResult()[letter.VariantIndex];
        if (((rv.flags >> 14) & 3u) != 0 || rv.weight < 30) continue;
        const SGeometryMeasures m = MeasuresOf(arc->GetInfo());
        if (!Measured(m.m[0])) continue;

        CGeometryList list;
        if (mixed) {
            for (const char16_t* c = letter.Text; c != nullptr && *c != 0; ++c)
                CollectGeometries(list, table, rv.grapheme, *c, false, capital);
        } else {
            const CTranslationTable::CEntry& e = table.Get(letter.Grapheme);
            for (int k = 0; k < e.count; ++k)
                if ((e.translations[k]->Flags() & (capital ? TF_Capital : TF_Small)) != 0)
                    list.push_back(&e.translations[k]->Geometry());
        }
        if (list.empty()) continue;
        AddFragment(list, m, fNum, fDen, y);
    }
}

void InstallHeightHistograms() { g_previousCreator = SetLineHeightHistogramCreator(&CreateHeightHistogram); }
void RemoveHeightHistograms() { SetLineHeightHistogramCreator(g_previousCreator); }

}  // namespace Context
