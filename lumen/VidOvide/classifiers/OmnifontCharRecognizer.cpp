/*
 * Classifies one character image by a chain of stages that read and rewrite the caller's variant
 * list and best variant. Recognize starts from whatever the list already holds, such as what
 * RecognizeRasterAndCache left there, and first runs MainPass: the leading variant picks a small
 * set of related graphemes, the omnifont patterns are compared with that set or in full, contour
 * patterns are asked about doubtful lists, and close leaders may be reordered. Structural and side
 * passes then adjust the result. Stages rely on the list being in weight order with one entry per
 * identity, so NormalizeVariants is run between them.
 */
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizerSets.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "lumen/VidOvide/classifiers/SidePasses.h"
#include "lumen/VidOvide/classifiers/StickImage.h"
#include "lumen/VidOvide/classifiers/StructuralChecks.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/images/ThreadScratch.h"
#include "lumen/VidOvide/results/StandardSubstitutions.h"
#include "platform/Marrow/Exception.h"

namespace {

// Tags of this file's per-thread scratch (unique across the module).
constexpr int kIdentityTableScratch = 3;
constexpr int kRasterEstimatesScratch = 4;
constexpr int kSortKeysScratch = 5;
constexpr int kSortedVariantsScratch = 6;

// Statistics only; relaxed counts so that recognizers on several threads stay well defined.
std::atomic<int> g_fullComparisons{0};
std::atomic<int> g_contourRuns{0};

// Only these flags of a variant are passed on as the raster form when its distance is measured, so
// its other flags do not reach the pattern lookup.
constexpr uint32_t kFormBits = RVF_Minus | RVF_Plus;

}  // namespace

COmnifontCharRecognizer::COmnifontCharRecognizer(CRecognizerImage* image, uint32_t cacheKey1, uint32_t cacheKey2,
                                                 std::vector<CRecVariant>& variants, uint32_t mode,
                                                 uint32_t options, uint32_t textType, CRecVariant* bestVariant,
                                                 const CGraphemeSet& alphabet, uint32_t orientation,
                                                 IOmnifontPatternCache* cache)
    : m_image(image), m_cacheKey1(cacheKey1), m_cacheKey2(cacheKey2), m_variants(variants), m_alphabet(alphabet),
      m_best(bestVariant), m_cache(cache), m_options(options), m_mode(mode), m_textType(textType),
      m_orientation(orientation) {
    MRW_ASSERT(image != nullptr);
    // The stages read the best variant's weight and grapheme without a null test of their own.
    MRW_ASSERT(bestVariant != nullptr);
}

// The cache image goes before the image it was made from.
COmnifontCharRecognizer::~COmnifontCharRecognizer() { m_cacheImage.reset(); }

int COmnifontCharRecognizer::FullComparisonCount() { return g_fullComparisons.load(std::memory_order_relaxed); }
int COmnifontCharRecognizer::ContourRunCount() { return g_contourRuns.load(std::memory_order_relaxed); }

const CMetricImage& COmnifontCharRecognizer::Metric() const { return m_image->GetDescription().metric; }
const uint8_t* COmnifontCharRecognizer::Features() const { return m_image->GetFeatures().Values; }
const CGraphicImage& COmnifontCharRecognizer::Graph() const { return m_image->GetGraphicImage(); }

// An entry is skipped if it carries even one bit of this mask. Bits 0 to 3 are the text types that
// are absent; options bits 0 and 1 each choose one of two bits, and options bits 3 and 4 lift a
// ban when set. With textType 1 and options 0 the mask is 14 + 16 + 32 + 256 + 512 = 830.
uint32_t COmnifontCharRecognizer::ExclusionMask(uint32_t options, uint32_t textType) {
    uint32_t mask = 0;
    for (uint32_t bit = 0; bit < 4; ++bit)
        if (!(textType & (1u << bit))) mask |= 1u << bit;
    mask |= (options & 1u) ? 64u : 16u;
    mask |= (options & 2u) ? 128u : 32u;
    if (!(options & 8u)) mask |= 256u;
    if (!(options & 16u)) mask |= 512u;
    return mask;
}

void COmnifontCharRecognizer::FilterByAlphabet(std::vector<CRecVariant>& variants) const {
    const bool gothic = (m_textType & (1u << 17)) != 0;
    // In one pass, the kept ones in their order.
    variants.erase(std::remove_if(variants.begin(), variants.end(),
                                  [&](const CRecVariant& v) {
                                      return !m_alphabet.Has(v.grapheme) ||
                                             (!gothic && OmnifontSets::IsGothic(v.grapheme));
                                  }),
                   variants.end());
}

// Expects the list in weight order, since the difference is taken as first minus second without an
// absolute value.
bool COmnifontCharRecognizer::AreCloseForDifSort(const std::vector<CRecVariant>& v) const {
    if (v.size() < 2) return false;
    const int d = v[0].weight - v[1].weight;
    // The base of this name has its own limits and does not look at the omnifont weights: 38 and
    // 31 are close, while 35 and 30 are not because the second is below 31.
    if (m_omnifont && m_omnifont->Name() == Mrw::CUnicodeString(u"Italic")) return d <= 7 && v[1].weight >= 31;
    if (d > 14 || v[1].weight < 14) return false;
    // When both have omnifont weights, both must be above 1 and at least one above 5: 2 and 6
    // pass, 2 and 5 do not.
    if ((v[0].flags & RVF_OEstimate) && (v[1].flags & RVF_OEstimate))
        return std::min(v[0].o[0], v[1].o[0]) > 1 && std::max(v[0].o[0], v[1].o[0]) > 5;
    return true;
}

void COmnifontCharRecognizer::SortByDifPatterns(std::vector<CRecVariant>& variants) {
    if (!m_omnifont) return;
    // Declared at function scope so that whatever the companion call stores in it lives until the
    // sorting is done.
    std::unique_ptr<IOmnifontRasterCompanion> holder;
    // The sorting asks the raster patterns about every pair; without them it cannot run.
    if (!m_omnifont->RasterCompanion(holder)) return;
    const CRLEImage stick = m_raster ? BuildStickImage(Metric(), m_raster->Params()) : CRLEImage();
    // The images hold pointers to the local stick image and the metric image, so they must not
    // outlive this call. Without a raster base the stick pointer is null.
    COmnifontImages images{Graph(), m_raster ? &stick : nullptr, &Metric(), 0};
    m_omnifont->SortByDifPatterns(Features(), images, variants);
}

const CSubstitutionTable& COmnifontCharRecognizer::OrientationTable() const {
    // The orientation indexes a table of two entries, so nothing above 1 may get through.
    MRW_ASSERT(m_orientation <= 1);
    if (const CSubstitutionTable* t = m_tables.orientation[m_orientation]) return *t;
    return StandardSubstitutionTable(int(m_orientation));
}
const CSubstitutionTable& COmnifontCharRecognizer::RelatedTable() const {
    return m_tables.related ? *m_tables.related : StandardSubstitutions();
}
const CSubstitutionTable& COmnifontCharRecognizer::ConfusionTable() const {
    return m_tables.confusion ? *m_tables.confusion : StandardSubstitutions();
}

void COmnifontCharRecognizer::RecognizeWithCache(const CGraphemeSet& allowed) {
    MRW_ASSERT(m_cache != nullptr);
    // Built on the first request and kept, because one recognizer may ask the cache several times:
    // for the whole alphabet, for the restriction and for the added related graphemes.
    if (!m_cacheImage) m_cacheImage = m_cache->CreateImage(*m_image, m_cacheKey1, m_cacheKey2);
    MRW_ASSERT(m_cacheImage != nullptr);
    const int best = m_cache->Recognize(*m_cacheImage, m_variants, allowed, m_orientation);
    if (best < 0) return;
    MRW_ASSERT(size_t(best) < m_variants.size());
    // Only a strictly stronger variant replaces the best one, so on equal weights the earlier find
    // stays.
    if (m_variants[size_t(best)].weight > m_best->weight) *m_best = m_variants[size_t(best)];
}

void COmnifontCharRecognizer::ClassifyRaster(uint32_t form, std::vector<CRecVariant>& list) const {
    if (!(m_mode & OCR_Raster) || !m_raster) return;
    m_raster->Recognize(form, list, Metric(), BuildStickImage(Metric(), m_raster->Params()),
                        (m_mode & OCR_RasterGeometry) != 0);
}

void COmnifontCharRecognizer::RecognizeRasterAndCache() {
    MRW_ASSERT(!m_image->IsEmpty());
    if (m_mode & OCR_Cache) RecognizeWithCache(m_alphabet);
    // The raster patterns are skipped when the cache is on and the best weight has reached 50; at
    // 49, or with the cache off, they run.
    if (m_best->weight < 50 || !(m_mode & OCR_Cache)) ClassifyRaster(0, m_variants);
    FilterByAlphabet(m_variants);
    NormalizeVariants(m_variants, kMinimalVariantWeight);
    // Normalization has just put the list in order, so the cut drops the weakest.
    if (m_variants.size() > 8) m_variants.resize(8);
}

bool COmnifontCharRecognizer::Recognize() {
    MRW_ASSERT(!m_image->IsEmpty());
    MainPass();
    StructuralChecks::SortFirstTwo(*this);
    // Works on whichever variant stands first after the step before it, so the two must not change
    // places.
    RaiseWeight();
    StructuralChecks::Approve(*this);
    // The verdict is taken here and only returned at the end; the later steps go on working on the
    // list whichever way it falls.
    const bool merge = StructuralChecks::CheckMerge(*this);
    StructuralChecks::CheckComma(*this);
    SidePasses::StylePasses(*this);
    StructuralChecks::CheckOne(*this);
    // MainPass may have entered the best variant already, but the checks since then can have
    // changed the list, so it is entered again.
    if (m_mode & OCR_Cache) AddBestVariantCopy();
    SidePasses::AddRelatedGraphemes(*this);
    StructuralChecks::CheckLetterOrDigit(*this);
    StructuralChecks::CheckExclamation(*this);
    return merge;
}

// Lifts the first variant to the best of its own raster and omnifont weights and does not lower
// it: weight 48 with raster 55 and omnifont 52 becomes 55. As only the leader grows, a list in
// order stays in order.
void COmnifontCharRecognizer::RaiseWeight() {
    if (!(m_mode & OCR_RaiseWeight) || m_variants.empty()) return;
    CRecVariant& v = m_variants[0];
    if ((m_mode & OCR_Raster) && (v.flags & RVF_REstimate)) v.weight = std::max(v.weight, v.r[0]);
    if ((m_mode & OCR_Omnifont) && (v.flags & RVF_OEstimate)) v.weight = std::max(v.weight, v.o[0]);
}

void COmnifontCharRecognizer::AddBestVariantCopy() {
    if (m_best->grapheme == 0) return;
    CRecVariant copy = *m_best;
    // The copy is held one below the leader so that it cannot take first place: a best weight of
    // 60 against a leader of 55 enters as 54. If the leader is that same variant, the insertion
    // finds the stronger entry and leaves the list alone. In an empty list the copy keeps its full
    // weight.
    if (!m_variants.empty()) copy.weight = std::min(copy.weight, SaturatedWeight(m_variants[0].weight, -1));
    AddVariantInOrder(m_variants, copy);
}

// Collects the graphemes the leader may be confused with, for the cache and the per-grapheme
// omnifont comparison. An empty restriction with forceFull false means the leader gave no
// guidance, or that no entry survived the mask and the alphabet.
void COmnifontCharRecognizer::RestrictToFirstVariant(CGraphemeSet& restriction, bool& forceFull) {
    if (!(m_mode & OCR_RestrictToRelated) || m_variants.empty()) return;
    const CRecVariant& v = m_variants[0];
    if (!(v.flags & (RVF_CEstimate | RVF_REstimate)) || v.weight < m_minimalWeight) return;
    if (!OmnifontSets::InSubstitutionSet(v.grapheme)) {
        // A grapheme outside the substitution set has no list of rivals to narrow the search to,
        // so the whole omnifont base is to be compared.
        forceFull = true;
        return;
    }
    const uint32_t mask = ExclusionMask();
    const int bullet = OmnifontSets::BulletRepresentative();
    for (const CSubstitution& e : OrientationTable().Range(v.grapheme)) {
        if (e.flags & mask) continue;
        if (e.target == bullet) {
            // The table names one representative for all bullets, so it is widened here to each of
            // them.
            for (int b : OmnifontSets::Bullets()) restriction.Add(b);
        } else {
            restriction.Add(e.target);
        }
    }
    restriction.Intersect(m_alphabet);
}

void COmnifontCharRecognizer::AddRelatedOfFirstVariants() {
    if (!(m_mode & OCR_RestrictToRelated)) return;
    const uint32_t mask = ExclusionMask();
    CGraphemeSet added;
    added.Clear();
    // The count is fixed before the loop so that the variants appended below are not taken as
    // sources themselves, which would chain substitutions.
    const size_t present = m_variants.size();
    for (size_t i = 0; i < present; ++i) {
        // A copy, not a reference: push_back below may reallocate the list while the source is
        // still being read.
        const CRecVariant source = m_variants[i];
        if (!(source.flags & (RVF_CEstimate | RVF_REstimate)) || source.weight < m_minimalWeight) continue;
        for (const CSubstitution& e : RelatedTable().Range(source.grapheme)) {
            if ((e.flags & mask) || !m_alphabet.Has(e.target)) continue;
            CRecVariant v;
            v.flags = RVF_MarkI;
            v.grapheme = e.target;
            v.weight = SaturatedWeight(source.weight, e.cost);
            m_variants.push_back(v);
            added.Add(e.target);
        }
    }
    // Asks the cache about the new graphemes alone, so that they can also gain an estimate of
    // their own. They have passed the alphabet test above.
    if ((m_mode & OCR_Cache) && !added.IsEmpty()) RecognizeWithCache(added);
}

void COmnifontCharRecognizer::MainPass() {
    CGraphemeSet restriction;
    restriction.Clear();
    bool forceFull = false;
    RestrictToFirstVariant(restriction, forceFull);
    if ((m_mode & OCR_Cache) && !restriction.IsEmpty()) RecognizeWithCache(restriction);
    AddRelatedOfFirstVariants();

    constexpr uint32_t kClassifiers = OCR_Omnifont | OCR_RaisedStyle | OCR_LoweredStyle |
                                      OCR_PunctuationByPosition | OCR_Contour;
    // With no classifier on and no sorting wanted, the list is only normalized. This exit also
    // skips the caller's minimal weight and the copy of the best variant.
    if (!(m_mode & kClassifiers) && (!(m_mode & OCR_DifSort) || (m_mode & OCR_NoDifSort))) {
        NormalizeVariants(m_variants, kMinimalVariantWeight);
        return;
    }

    OmnifontStage(restriction, forceFull);
    // The contour stage judges doubt from this list, so the omnifont results must be merged and
    // ordered before it.
    NormalizeVariants(m_variants, m_minimalWeight);
    ContourStage();
    FilterByAlphabet(m_variants);
    NormalizeVariants(m_variants, kMinimalVariantWeight);
    if (m_variants.size() > 12) m_variants.resize(12);

    // Must follow the contour stage, which clears the OCR_NoDifSort bit when it runs and thereby
    // lets the sorting go ahead. The sorting is left out if the leader already agrees with the
    // best variant under OCR_NoPerGrapheme.
    if ((m_mode & OCR_DifSort) && !(m_mode & OCR_NoDifSort) && m_variants.size() >= 2 &&
        !((m_mode & OCR_NoPerGrapheme) && m_variants[0].grapheme == m_best->grapheme) &&
        AreCloseForDifSort(m_variants))
        SortByDifPatterns(m_variants);

    if ((m_mode & OCR_PunctuationByPosition) && SidePasses::IsWeakAndSmall(*this)) {
        SidePasses::PunctuationByPosition(*this);
        FilterByAlphabet(m_variants);
        NormalizeVariants(m_variants, m_minimalWeight);
    }

    // Keeps the leading run of variants that reach the minimum; everything from the first weaker
    // one on is dropped. The best variant is added after the cut, so it is not subject to it.
    size_t keep = 0;
    while (keep < m_variants.size() && m_variants[keep].weight >= m_minimalWeight) ++keep;
    m_variants.resize(keep);
    AddBestVariantCopy();
}

void COmnifontCharRecognizer::OmnifontStage(const CGraphemeSet& restriction, bool forceFull) {
    if (!(m_mode & OCR_Omnifont) || !m_omnifont) return;
    const CMetricImage& m = Metric();
    // Widened to 64 bits so that the products below cannot overflow.
    const int64_t w = m.GetImage().GetWidth(), h = m.GetImage().GetHeight();
    const int64_t y = m.GetBaseLine(), H = m.GetLetterHeight();
    const bool byOthers = (m_mode & OCR_NoPerGrapheme) != 0;
    // Small or low glyphs are compared in full: with a letter height of 40, a glyph 20 high gives
    // 2 * 20 <= 40 and qualifies, one 21 high does not.
    bool full = forceFull || 2 * h <= H || 2 * y <= H;
    if (!byOthers && (m_variants.empty() || m_variants[0].weight < 50)) full = true;
    // Very narrow or very wide glyphs, with sides at 1 to 3 or beyond, are compared in full too:
    // 10 by 30 qualifies, 11 by 30 does not.
    if (!byOthers && !(m_mode & OCR_NoProportionTest) && (3 * w <= h || 3 * h <= w)) full = true;
    // With a letter height of 40, a measure of -9 gives -45 < -40 and forces the full comparison,
    // while -8 gives -40 and does not.
    if (byOthers && int64_t(m_fragmentMeasure) * 5 < -H) full = true;
    if (!full && byOthers) return;

    const bool correction = (m_mode & OCR_PositionCorrection) != 0;
    if (!full) {
        if (m_best->weight >= 50 && m_best->weight <= 54) AddRasterDistances();
        for (int g = restriction.GetFirst(); g >= 0; g = restriction.GetNext(g)) {
            const COmnifontMatch match = m_omnifont->GetGraphemeDistance(g, Features(), Graph(), correction);
            // A negative number means no pattern was matched for this grapheme, so it gets no
            // variant.
            if (match.number < 0) continue;
            CRecVariant v;
            v.grapheme = g;
            v.flags = RVF_OEstimate;
            // The distance is wider than its field; clamping keeps a huge distance huge, where a
            // plain cast could wrap it into a small one. The weight below is still taken from the
            // unclamped value.
            v.o[1] = int16_t(std::clamp<int32_t>(match.distance, INT16_MIN, INT16_MAX));
            v.o[2] = int16_t(match.number);
            v.o[0] = v.weight = SaturatedWeight(m_omnifont->CurveWeight(match.distance));
            m_variants.push_back(v);
        }
        return;
    }
    g_fullComparisons.fetch_add(1, std::memory_order_relaxed);
    m_omnifont->CompareAll(Features(), Graph(), correction, m_variants);
    FilterByAlphabet(m_variants);
}

void COmnifontCharRecognizer::AddRasterDistances() {
    if (!(m_mode & OCR_Raster) || !m_raster) return;
    const CRasterPatternArray& patterns = m_raster->Patterns();
    auto hasPatterns = [&](int g) {
        return g >= 0 && g < GraphemeIdsCount && patterns.First(g) < patterns.End(g);
    };
    // Leaves before the stick image is built if no variant would gain a raster estimate.
    if (std::none_of(m_variants.begin(), m_variants.end(), [&](const CRecVariant& v) {
            return !(v.flags & RVF_REstimate) && hasPatterns(v.grapheme);
        }))
        return;
    const CRLEImage stick = BuildStickImage(Metric(), m_raster->Params());
    // One context a thread, so that its storage is reused from one glyph to the next.
    CRasterCompareCode& code = ThreadScratch<CRasterCompareCode, kRasterEstimatesScratch>();
    CRasterCompareCode::Prepare(stick, m_raster->Params(), false, code);
    // Releases the shared context on every way out of the function, an exception included, so that
    // the thread's next glyph does not find it still in use.
    struct CRelease {
        CRasterCompareCode& code;
        ~CRelease() { CRasterCompareCode::Release(code); }
    } release{code};
    for (CRecVariant& v : m_variants) {
        if ((v.flags & RVF_REstimate) || !hasPatterns(v.grapheme)) continue;
        const auto [number, distance] = m_raster->GetGraphemeDistance(Metric(), code, v.grapheme, v.flags & kFormBits);
        v.r[1] = int16_t(std::clamp(distance, INT16_MIN, INT16_MAX));
        v.r[2] = int16_t(number);
        v.f = patterns.GetByKey(v.grapheme, number)[10];
        v.r[0] = SaturatedWeight(m_raster->WeightOf(distance));
        v.flags |= RVF_REstimate | RVF_FValue;
    }
    // Raises each variant to its raster weight, those that had an estimate before this call
    // included. The order of the list may be broken by this and is restored by the caller's next
    // normalization.
    for (CRecVariant& v : m_variants)
        if (v.flags & RVF_REstimate) v.weight = std::max(v.weight, v.r[0]);
}

void COmnifontCharRecognizer::ContourStage() {
    if (!(m_mode & OCR_Contour) || !m_contour) return;
    const CRLEImage& raster = Metric().GetImage();
    if (!m_contour->IsDoubtful(m_variants, raster.GetWidth(), raster.GetHeight())) return;
    // Changes the recognizer's own mode, so the differential sorting in MainPass and every later
    // reader of Mode sees the bit cleared.
    m_mode &= ~OCR_NoDifSort;
    g_contourRuns.fetch_add(1, std::memory_order_relaxed);
    const bool correction = (m_mode & OCR_PositionCorrection) && m_contour->HasOmnifontCompanion();
    m_contour->Recognize(m_image->EnsureContourFeatures(), m_variants, correction, m_image.Get());
}

int16_t SaturatedWeight(int a, int b) {
    // Summed in 64 bits, so the addition cannot overflow before the clamp: 32760 + 100 gives
    // 32767.
    const int64_t s = int64_t(a) + int64_t(b);
    return int16_t(std::clamp<int64_t>(s, INT16_MIN, INT16_MAX));
}

void NormalizeVariants(std::vector<CRecVariant>& variants, int minimum) {
    // Equal weights go closer raster match first. The curves saturate, so every good match of
    // a clear glyph weighs the same and the weight alone would leave them in pattern order (and
    // merge a grapheme's patterns into its first one rather than its best); a variant without
    // raster data, such as a related grapheme entered at its source's weight, follows those
    // with it.
    const auto rasterDistance = [](const CRecVariant& v) {
        return (v.flags & RVF_REstimate) ? int32_t(v.r[1]) : INT32_MAX;
    };
    const auto before = [&](const CRecVariant& a, const CRecVariant& b) {
        if (a.weight != b.weight) return a.weight > b.weight;
        return rasterDistance(a) < rasterDistance(b);
    };
    // The variants below the minimum would all come last in weight order and be dropped: they
    // go first, in order, so that the sort sees only the ones kept (the candidate lists run to
    // hundreds, most of them weak).
    variants.erase(std::remove_if(variants.begin(), variants.end(),
                                  [minimum](const CRecVariant& v) { return v.weight < minimum; }),
                   variants.end());
    // Short lists, mostly in order already, take a stable insertion in place, which gives the
    // order the stable sort gives without its buffer.
    constexpr size_t kInsertionLimit = 32;
    if (variants.size() <= kInsertionLimit) {
        for (size_t i = 1; i < variants.size(); ++i) {
            // Moves only on a strict advantage, so variants that compare equal keep their places.
            if (!before(variants[i], variants[i - 1])) continue;
            CRecVariant moving = variants[i];
            size_t j = i;
            do {
                variants[j] = variants[j - 1];
                --j;
            } while (j > 0 && before(moving, variants[j - 1]));
            variants[j] = moving;
        }
    } else {
        // Longer lists are ordered through one 64-bit key a variant: the weight, the raster
        // distance and the variant's place, so that equal variants keep their order as in a
        // stable sort while the sort moves eight bytes rather than a whole variant.
        std::vector<uint64_t>& keys = ThreadScratch<std::vector<uint64_t>, kSortKeysScratch>();
        keys.resize(variants.size());
        for (size_t i = 0; i < variants.size(); ++i) {
            const CRecVariant& v = variants[i];
            // Subtracted from the maximum so that an ascending sort puts heavy variants first:
            // weight 60 gives 32707 and weight 50 gives 32717. Every int16 weight lands in 0 to
            // 65535.
            const uint64_t weight = uint16_t(0x7FFF - int(v.weight));
            // Shifted to start from 0, a raster distance takes 0 to 0xFFFF; 0x10000 is one past
            // that, so variants without raster data come last among equal weights. Distance -5
            // gives 32763.
            const uint64_t distance = (v.flags & RVF_REstimate) ? uint64_t(int(v.r[1]) + 0x8000) : 0x10000;
            // Weight in bits 48 to 63, distance in the 17 bits from 31 to 47, place in the low 31
            // bits. The fields do not overlap as long as the list has fewer than 2^31 entries.
            keys[i] = (weight << 48) | (distance << 31) | uint64_t(i);
        }
        std::sort(keys.begin(), keys.end());
        std::vector<CRecVariant>& sorted = ThreadScratch<std::vector<CRecVariant>, kSortedVariantsScratch>();
        sorted.resize(variants.size());
        for (size_t i = 0; i < keys.size(); ++i) sorted[i] = variants[size_t(keys[i] & 0x7FFFFFFFu)];
        // The swap leaves the caller's old storage in the scratch, where the next long list on
        // this thread can reuse it.
        variants.swap(sorted);
    }
    // A later variant of a grapheme and marks already kept merges into the first one kept: the
    // kept ones found through a table of their identities rather than a search of them all.
    std::vector<int32_t>& table = ThreadScratch<std::vector<int32_t>, kIdentityTableScratch>();
    // A power of two, so that size - 1 works as a mask, and at least twice the variant count, so
    // that probing meets a free slot and ends. 20 variants give a table of 64.
    size_t size = 16;
    while (size < variants.size() * 2) size *= 2;
    table.assign(size, -1);
    const auto slotOf = [&](const CRecVariant& v) {
        size_t h = (uint32_t(v.grapheme) * 0x9E3779B1u) ^ (v.Marks() * 0x85EBCA77u);
        // Steps to the next slot until it finds a free one or one whose kept variant has the same
        // identity, wrapping at the end of the table.
        for (h &= size - 1; table[h] >= 0 && !variants[size_t(table[h])].SameIdentity(v); h = (h + 1) & (size - 1)) {
        }
        return h;
    };
    size_t kept = 0;
    for (size_t i = 0; i < variants.size(); ++i) {
        const size_t slot = slotOf(variants[i]);
        if (table[slot] >= 0) {
            // The list is in order here, so the entry merged into is the strongest, or on equal
            // weight the closest raster match, of its identity.
            variants[size_t(table[slot])].MergeEstimatesFrom(variants[i]);
            continue;
        }
        // Kept variants are packed to the front in place. kept does not exceed i, so no variant is
        // overwritten before it has been read, and the indices in the table stay valid.
        if (kept != i) variants[kept] = variants[i];
        table[slot] = int32_t(kept);
        ++kept;
    }
    variants.resize(kept);
}

size_t AddVariantInOrder(std::vector<CRecVariant>& variants, const CRecVariant& variant) {
    for (size_t i = 0; i < variants.size(); ++i) {
        // Only the first entry of this identity is looked at, which is enough for a list without
        // duplicates such as normalization leaves.
        if (!variants[i].SameIdentity(variant)) continue;
        if (variants[i].weight >= variant.weight) return i;
        variants.erase(variants.begin() + std::ptrdiff_t(i));
        break;
    }
    // The new variant goes behind those of equal weight: 50 put into 60, 50, 40 lands at index 2.
    // This needs the list in descending order.
    size_t at = 0;
    while (at < variants.size() && variants[at].weight >= variant.weight) ++at;
    variants.insert(variants.begin() + std::ptrdiff_t(at), variant);
    return at;
}
