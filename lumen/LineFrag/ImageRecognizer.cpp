#include "lumen/LineFrag/ImageRecognizer.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <string_view>

#include "lumen/LineFrag/GraphFragment.h"
#include "lumen/LineFrag/ImageSplitter.h"
#include "lumen/VidOvide/charclasses/ConstantGeneration.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/images/StrokeThickness.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/page/Line.h"
#include "platform/Marrow/Exception.h"

namespace LineFrag {
namespace {

int Grapheme(std::string_view name)
{
    return Lumen::ModuleConstants().Get<int32_t>(Lumen::NamelessKey("grapheme", name));
}

const CGraphemeSet& Set(std::string_view name) { return Lumen::ModuleConstants().Get<CGraphemeSet>(name); }

// The graphemes and sets the rules read, from the start-up constants (which may be rebuilt
// between sessions).
struct SGraphemes {
    int unknown = Grapheme("UNKNOWN");
    int stroke2 = Grapheme("||");
    int stroke3 = Grapheme("|||");
    int dash = Grapheme("-");
    int verticalDash = Lumen::ModuleConstants().Get<int32_t>("SegmentGrid1");
    int period = Grapheme(".");
    int comma = Grapheme(",");
    const CGraphemeSet& graphic = Set("SymbolGraphemes");
    const CGraphemeSet& protectedSigns = Set("QuoteFractionGraphemes");
    const CGraphemeSet& twoStroke = Set("TwoStemGraphemes");
    const CGraphemeSet& threeStroke = Set("ThreeStemGraphemes");

    // The stroke a letter is read as, or 0.
    int StrokeOf(int g) const noexcept
    {
        if (twoStroke.Has(g)) return stroke2;
        if (threeStroke.Has(g)) return stroke3;
        return 0;
    }
};

// The rules run for nearly every fragment: the constants are read again only when they change.
const SGraphemes& Graphemes() { return Lumen::KeptFromConstants<SGraphemes>(); }

StructuralDecisionRunner g_structuralRunner = nullptr;

int Interpolate(int x, const int (&xs)[3], const int (&ys)[3])
{
    if (x <= xs[0]) return ys[0];
    for (int i = 1; i < 3; ++i)
        if (x <= xs[i]) return ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
    return ys[2];
}

int StrengthBonus(int strength)
{
    switch (strength) {
    case 0: return 0;
    case 1: return 20;
    case 2: return 50;
    default: MRW_INTERNAL_ERROR();
    }
}

constexpr uint32_t LevelA = 9, LevelB = 12;

void SetLevel(CRecVariant& v, uint32_t shift, int level)
{
    v.packed = (v.packed & ~(7u << shift)) | (static_cast<uint32_t>(level) << shift);
}

}  // namespace

int WidthQuality(int pictureWidth, int lineHeight, bool japaneseTranslation)
{
    if (lineHeight <= 0) return 256;
    const int x = static_cast<int>(static_cast<int64_t>(pictureWidth) * 100 / lineHeight);
    static constexpr int xsN[3] = {0, 100, 500}, ysN[3] = {256, 256, 976};
    static constexpr int xsJ[3] = {9, 100, 500}, ysJ[3] = {256, 256, 2256};
    return japaneseTranslation ? Interpolate(x, xsJ, ysJ) : Interpolate(x, xsN, ysN);
}

int RaiseWeightByQuality(int weight, int quality)
{
    if (quality <= 256) return weight;
    int numerator = (55 - weight) * 256;
    if (numerator > 0) numerator += quality - 1;
    return 55 - numerator / quality;
}

int CompareArcs(const SArcRank& a, const SArcRank& b)
{
    const int d = (a.quality + StrengthBonus(a.targetStrength)) - (b.quality + StrengthBonus(b.targetStrength));
    if (d != 0) return d;
    return b.targetLeftX - a.targetLeftX;
}

int ConfidenceLevelA(const CRecVariant& v) noexcept { return static_cast<int>((v.packed >> LevelA) & 7); }
int ConfidenceLevelB(const CRecVariant& v) noexcept { return static_cast<int>((v.packed >> LevelB) & 7); }

void SetConfidenceLevels(CShortRecResult& list)
{
    const int unknown = Grapheme("UNKNOWN");
    for (int i = 0; i < list.Count(); ++i) {
        CRecVariant& v = list[i];
        int a = 4, b = 4;
        if (v.grapheme == unknown || v.weight < 15) a = 1;
        if (v.weight >= 15 && v.weight <= 34) {
            b = 1;
            if (v.Marks() != 0) a = std::min(a, 2);
        }
        SetLevel(v, LevelA, a);
        SetLevel(v, LevelB, b);
    }
}

bool IsReserveConfident(const CShortRecResult& list, const CRecVariant& reserve)
{
    if (reserve.weight > 44) return true;
    return reserve.weight > 29 && !list.IsEmpty() && list[0].weight > 44 &&
           list[0].grapheme == reserve.grapheme;
}

void CleanVariants(CShortRecResult& list, int spannedCount, bool maySkipUnknown)
{
    const SGraphemes& g = Graphemes();
    const bool skip = list.FindIndex(g.unknown) >= 0 ||
                      (!list.IsEmpty() && list[0].weight > 44 && !g.graphic.Has(list[0].grapheme) &&
                       maySkipUnknown);
    if (!skip) {
        CRecVariant u;
        u.grapheme = g.unknown;
        u.flags = RVF_MarkI;
        if (list.IsEmpty()) {
            u.weight = 10;
            list.Insert(u);
        } else if (list.Count() == CShortRecResult::Capacity) {
            u.weight = static_cast<int16_t>(std::min<int>(list[7].weight, 10));
            list[7] = u;
        } else {
            u.weight = static_cast<int16_t>(std::min<int>(list[list.Count() - 1].weight - 1, 10));
            list.Insert(u);
        }
    }

    // One stroke variant at most: the first.
    int s = -1;
    for (int i = 0; i < list.Count();) {
        const int gr = list[i].grapheme;
        if (gr == g.stroke2 || gr == g.stroke3) {
            if (s < 0) {
                s = i++;
                continue;
            }
            list.RemoveAt(i);
            continue;
        }
        ++i;
    }
    for (int i = 0; i < list.Count(); ++i) list[i].unused = 0;
    if (s < 0) return;

    const int sg = list[s].grapheme;
    const int ws = list[s].weight;
    for (int i = 0; i < list.Count(); ++i) {
        if (i == s || g.StrokeOf(list[i].grapheme) != sg) continue;
        const int wv = list[i].weight;
        if (spannedCount < 1 && wv > 49) {
            list.RemoveAt(s);
            return;
        }
        if (wv > ws) {
            MRW_ASSERT(i < s);
            for (int j = list.Count() - 1; j > s; --j)
                if (g.StrokeOf(list[j].grapheme) == sg) list.RemoveAt(j);
            return;
        }
        list[i].unused = 1;  // reads as the same strokes
    }
}

bool IsDashVariant(const CShortRecResult& list, bool verticalText)
{
    const SGraphemes& g = Graphemes();
    const int d = list.FindIndex(verticalText ? g.verticalDash : g.dash);
    if (d < 0) return false;
    if (d == 0) return true;
    const int first = list[0].grapheme;
    if (first == g.period || first == g.comma) return false;
    const int wd = list[d].weight;
    return wd > 29 && (list[0].weight - wd < 11 || g.graphic.Has(first));
}

bool AddOuterVariant(CShortRecResult& list, int grapheme, int weight, int widthQuality,
                     int targetStrength)
{
    const SGraphemes& g = Graphemes();
    CRecVariant v;
    v.grapheme = grapheme;
    v.flags = RVF_MarkM;
    int w = RaiseWeightByQuality(weight, widthQuality);
    const int w0 = list.IsEmpty() ? 0 : list[0].weight;
    const int g0 = list.IsEmpty() ? 0 : list[0].grapheme;
    int d = w - w0;
    if (d == 0) {
        --w;
        d = -1;
    }
    bool raised = false;
    if (w0 > 29 && d >= 0 && grapheme != g0 && g.StrokeOf(g0) != grapheme &&
        (targetStrength == 0 || g.protectedSigns.Has(g0))) {
        const int k = std::min(d, 45 - w0);
        if (k > 0) {
            list.AddToWeights(static_cast<int16_t>(k));
            raised = true;
        }
        w = list[0].weight - 1;
    }
    v.weight = static_cast<int16_t>(w);
    list.Insert(v);
    return raised;
}

int StoredStructuralDecision(const CRecVariant& v) noexcept
{
    if (v.flags & RVF_Structural) return static_cast<int>(v.StructuralKind());
    return 1;
}

void SetStructuralDecisionRunner(StructuralDecisionRunner runner) noexcept { g_structuralRunner = runner; }
StructuralDecisionRunner GetStructuralDecisionRunner() noexcept { return g_structuralRunner; }

}  // namespace LineFrag

namespace {

// Process-wide and atomic, as the sequence numbers of readings and models are: the orderings
// of readings break ties by it, and a context may be built on another host thread than the
// session's.
std::atomic<int> g_recognizerSerial{0};

bool SettingOn(CStaticObject<Mrw::CCacheSetup<bool>>& setting)
{
    return setting.IsBuilt() && setting->Get();
}

// Bytes a picture takes: its size words, the leading and guard words and its run words.
int64_t PictureBytes(const CRLEImage& picture)
{
    return picture.IsEmpty() ? 0 : 4 * (5 + static_cast<int64_t>(picture.GetCapacity()));
}

int16_t Low16(int value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }

int16_t Clamp16(int64_t v)
{
    return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

// a * num / den rounded to nearest, halves away from zero.
int64_t MulDivRound(int64_t a, int64_t num, int64_t den)
{
    const int64_t p = a * num;
    const int64_t q = (p >= 0) == (den > 0) ? (std::llabs(p) + std::llabs(den) / 2) / std::llabs(den)
                                            : -((std::llabs(p) + std::llabs(den) / 2) / std::llabs(den));
    return q;
}

}  // namespace

CImageRecognizer::CImageRecognizer(const CMetricImage& image, const CLine& line, LineFrag::IGraphFragment& fragment)
    : m_image(image), m_serial(g_recognizerSerial++), m_line(&line), m_fragment(&fragment)
{
    std::fill(std::begin(m_accent), std::end(m_accent), 0);
    BuildWorkingImage();
    if (HasPicture())
        m_widthQuality = LineFrag::WidthQuality(m_image.GetImage().GetWidth(), line.GetLetterHeight(),
                                                SettingOn(setupUseJapaneseQualityTranslation));
    fragment.CountWork(LineFrag::EWork::Recognizer);
    fragment.CountWork(LineFrag::EWork::Bytes, PictureBytes(m_image.GetImage()));
}

CImageRecognizer::CImageRecognizer(const CImageRecognizer& other) : CImageRecognizer(other, *other.m_fragment, 0) {}

CImageRecognizer::CImageRecognizer(const CImageRecognizer& other, LineFrag::IGraphFragment& fragment)
    : CImageRecognizer(other, fragment, 0)
{
    m_state |= RS_Foreign;
}

CImageRecognizer::CImageRecognizer(const CImageRecognizer& other, LineFrag::IGraphFragment& fragment, int)
    : CGLDArc(other), m_image(other.m_image), m_working(other.m_working), m_result(other.m_result),
      m_resultFlags(other.m_resultFlags), m_reserve(other.m_reserve), m_serial(g_recognizerSerial++),
      m_info(other.m_info), m_line(other.m_line), m_fragment(&fragment), m_widthQuality(other.m_widthQuality),
      m_mergeBonus(other.m_mergeBonus),
      m_baseLineOffset(other.m_baseLineOffset), m_state(other.m_state), m_extraFlag(other.m_extraFlag)
{
    // The last word of the accent description starts at 0 in every copy.
    std::copy(std::begin(other.m_accent), std::end(other.m_accent), std::begin(m_accent));
    m_accent[19] = 0;
    // Copies share the pictures: only the record is new.
    fragment.CountWork(LineFrag::EWork::Recognizer);
}

CImageRecognizer::~CImageRecognizer() = default;

void CImageRecognizer::BuildWorkingImage()
{
    if (!HasPicture() || !SettingOn(setupRotatedVerticalText)) {
        m_working = m_image;
        return;
    }
    // Vertical text is read turned: rows become columns.
    const CRLEImage turned = m_image.GetImage().Transpose();
    const Mrw::CRect& r = m_image.GetRect();
    const Mrw::CRect rect(r.top, r.left, r.top + turned.GetWidth(), r.left + turned.GetHeight());
    m_working = CMetricImage(rect, turned, turned.GetHeight(),
                             std::max(turned.GetHeight(), m_image.GetLineHeight() / 2));
}

CImageSplitter* CImageRecognizer::GetSource() const { return static_cast<CImageSplitter*>(Source); }
CImageSplitter* CImageRecognizer::GetTarget() const { return static_cast<CImageSplitter*>(Target); }

int CImageRecognizer::SerialCounter() noexcept { return g_recognizerSerial; }

bool CImageRecognizer::IsAfter(const CGLDArc& other) const
{
    const auto& o = static_cast<const CImageRecognizer&>(other);
    MRW_ASSERT(Target != nullptr && o.Target != nullptr);
    const LineFrag::SArcRank a{GetQuality(), GetTarget()->GetCutStrength(), GetTarget()->GetCutLeftX()};
    const LineFrag::SArcRank b{o.GetQuality(), o.GetTarget()->GetCutStrength(), o.GetTarget()->GetCutLeftX()};
    return LineFrag::IsArcAfter(a, b);
}

void CImageRecognizer::Teach(int, int, int) {}

void CImageRecognizer::FillFragmentInfo()
{
    const CImageSplitter* source = GetSource();
    const CImageSplitter* target = GetTarget();
    MRW_ASSERT(source != nullptr && target != nullptr);
    CFragmentInfo& info = m_info;

    info.sourcePosition = Low16(source->GetPosition());
    info.targetPosition = Low16(target->GetPosition());
    info.bestGrapheme = m_result.IsEmpty() ? 0 : m_result[0].grapheme;
    info.bestWeight = m_result.IsEmpty() ? 0 : m_result[0].weight;
    info.flagsA |= CFragmentInfo::FA_Certain;
    info.flagsA = static_cast<uint8_t>(IsReserveConfident() ? info.flagsA | CFragmentInfo::FA_ReserveConfident
                                                            : info.flagsA & ~CFragmentInfo::FA_ReserveConfident);
    info.reserveGrapheme = m_reserve.grapheme;
    info.reserveWeight = m_reserve.weight;
    info.reserveCacheIndex = m_reserve.cNumber;

    info.cutKinds = static_cast<uint32_t>(GetLeftCutKind() & 31) | (static_cast<uint32_t>(GetRightCutKind() & 31) << 5);
    const auto put = [](uint8_t& flags, uint8_t bit, bool on) {
        flags = static_cast<uint8_t>(on ? flags | bit : flags & ~bit);
    };
    put(info.flagsB, CFragmentInfo::FB_Doubtful, HasState(RS_Doubtful));
    put(info.flagsB, CFragmentInfo::FB_Optional, HasState(RS_Optional));
    put(info.flagsA, CFragmentInfo::FA_Predefined, HasState(RS_Continuation));
    put(info.flagsA, CFragmentInfo::FA_HasPicture, HasPicture());
    info.baseLineReliable = (source->GetFlags() & CImageSplitter::SF_ReliableBase) != 0 ? 1 : 0;

    if (!HasPicture()) {
        info.ascent = info.descent = 0;
        info.measures[0] = info.measures[1] = 0;
        info.left = info.top = info.right = info.bottom = 0;
        info.flagsA &= static_cast<uint8_t>(~(CFragmentInfo::FA_SourceThroughInk | CFragmentInfo::FA_TargetThroughInk |
                                              CFragmentInfo::FA_SpansOne | CFragmentInfo::FA_SpansTwo));
        info.flagsB &= static_cast<uint8_t>(~(CFragmentInfo::FB_RightOfSourceCut | CFragmentInfo::FB_OmnifontCertain));
        LineFrag::SetConfidenceLevels(m_result);
        return;
    }

    const CRLEImage& picture = m_image.GetImage();
    const Mrw::CRect& r = m_image.GetRect();
    info.ascent = Clamp16(m_image.GetBaseLine());
    info.descent = Clamp16(int64_t(picture.GetHeight()) - m_image.GetBaseLine());
    // Our metric image keeps no further measures yet.
    info.measures[0] = info.measures[1] = 0;

    int64_t left = r.left, right = r.right;
    const Mrw::rational slant = m_line->GetSlant();
    if (slant.numerator() != 0) {
        // A slanted line: each row is moved back by its share of the slant.
        int64_t lo = INT64_MAX, hi = INT64_MIN;
        const uint32_t* pos = picture.GetRunData();
        for (int row = 0; row < picture.GetHeight(); ++row) {
            const uint32_t* first = pos;
            const uint32_t* last = nullptr;
            while (*pos != RLE_LINE_END) last = pos++;
            ++pos;
            if (last == nullptr) continue;
            const int64_t shift = MulDivRound(-(int64_t(r.top) + row), slant.numerator(), slant.denominator());
            lo = std::min(lo, RLEStart(*first) + shift);
            hi = std::max(hi, RLEEnd(*last) + shift);
        }
        MRW_ASSERT(lo <= hi);  // a picture without rows of ink
        left = lo + r.left;
        right = hi + r.left;
    }
    const CLineRequest& request = m_line->GetRequest();
    const int64_t adjust = request.reserved1;
    left += request.originX;
    right += request.originX + adjust;
    int64_t top = int64_t(r.top) + request.originY;
    int64_t bottom = int64_t(r.bottom) + request.originY + adjust;
    left = std::max<int64_t>(left, 0);
    right = std::max(right, left + 1);
    bottom = std::max(bottom, top + 1);
    info.left = Clamp16(left);
    info.top = Clamp16(top);
    info.right = Clamp16(right);
    info.bottom = Clamp16(bottom);

    // The top measure: where the image starts in its line.
    put(info.flagsB, CFragmentInfo::FB_TopZero, r.top == 0);
    const int spanned = GetSpannedCount();
    put(info.flagsA, CFragmentInfo::FA_SpansOne, spanned > 0);
    put(info.flagsA, CFragmentInfo::FA_SpansTwo, spanned > 1);
    put(info.flagsA, CFragmentInfo::FA_SourceThroughInk, source->GetCutKind() == 1);
    put(info.flagsA, CFragmentInfo::FA_TargetThroughInk, target->GetCutKind() == 1);

    LineFrag::CleanVariants(m_result, spanned, m_fragment->MaySkipUnknownVariant());

    bool certain = false;
    if (!m_result.IsEmpty()) {
        const CRecVariant& v0 = m_result[0];
        const bool bothWeights = (v0.flags & RVF_OEstimate) != 0 && (v0.flags & RVF_REstimate) != 0;
        if ((m_reserve.grapheme == 0 || m_reserve.grapheme == v0.grapheme) && bothWeights) {
            // The two shape measures are the omnifont and the raster distance.
            const bool alone = m_result.Count() == 1 || (m_result[1].flags & RVF_REstimate) == 0 ||
                               v0.RasterEstimate().distance < m_result[1].RasterEstimate().distance;
            if (alone)
                certain = m_fragment->AcceptsOmnifontMeasures(v0.OmnifontEstimate().distance,
                                                              v0.RasterEstimate().distance);
        }
    }
    put(info.flagsB, CFragmentInfo::FB_OmnifontCertain, certain);
    LineFrag::SetConfidenceLevels(m_result);
}

int CImageRecognizer::GetStructuralDecision(CRecVariant& variant)
{
    if ((variant.flags & RVF_Structural) != 0) return LineFrag::StoredStructuralDecision(variant);
    if ((m_fragment->GetModeFlags() & LineFrag::FM_Structural) == 0) return 1;
    // Without a structural program (none installed, or the grapheme has none) nothing can
    // judge the variant: it counts as plausible.
    const LineFrag::StructuralDecisionRunner run = LineFrag::GetStructuralDecisionRunner();
    if (run == nullptr) return 1;
    const int decision = run(m_working, m_fragment->GetSettings().textType, variant);
    return decision < 0 ? 1 : decision;
}

bool CImageRecognizer::IsDashVariant() const
{
    return LineFrag::IsDashVariant(m_result, (m_line->GetLineFlags() & (1u << 17)) != 0);
}

bool CImageRecognizer::TouchesWeakCut() const
{
    return (GetSource() != nullptr && GetSource()->GetCutKind() == 1) ||
           (GetTarget() != nullptr && GetTarget()->GetCutKind() == 1);
}

void CImageRecognizer::AddOuterVariant(int grapheme, int weight, const CImageSplitter& target, CImageSplitter& splitter)
{
    if (LineFrag::AddOuterVariant(m_result, grapheme, weight, m_widthQuality, target.GetCutStrength()))
        splitter.CollectConfidentVariants();
}

int CImageRecognizer::GetVariantDecision(int index)
{
    MRW_ASSERT(index >= 0 && index < m_result.Count());
    return GetStructuralDecision(m_result[index]);
}

double CImageRecognizer::GetThicknessAndCount(int& accumulator) const
{
    MRW_ASSERT(HasPicture());
    const CRLEImage& picture = m_image.GetImage();
    if (m_thicknessOf.GetData() != picture.GetData()) {
        int area = 0;
        m_thickness = CalculateStrokeThickness(picture, area);
        m_thicknessOf = picture;
    }
    accumulator += picture.GetRunDataLength() * m_line->GetRequest().reserved1;
    return m_thickness;
}
