/*
 * Lets the leading three or five variants of a character image compete for first place, then
 * rewrites their weights to fit the new order. Sort plays the current top against each next
 * candidate: IsEligible decides whether the pair is judged, and ScorePair finds and runs the
 * pattern for it. The margins travel from Sort to AdjustWeights in the variants' own merged field,
 * whose earlier content is lost. AdjustWeights therefore needs a preceding Sort, which also sets
 * m_considered.
 */
#include "lumen/Spl/StructDiffSorter.h"

#include <algorithm>

#include "lumen/Spl/CalligraphAnalyzerContext.h"
#include "lumen/VidOvide/charclasses/ConstantGeneration.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizerSets.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "platform/Marrow/Exception.h"

namespace {

// The sorter's fixed grapheme sets, from the start-up constants (which may be built again).
struct CSorterSets {
    // The sets are bound by reference and not copied, so an instance must not outlive the
    // constants it was read from; SorterSets takes care of that.
    const CGraphemeSet& q;      // symbols
    const CGraphemeSet& n0a;    // upright text: punctuation, closing brackets, digits
    const CGraphemeSet& n0b;    // upright text: shapes, opening brackets, digits
    const CGraphemeSet& n1a;    // upside-down text
    const CGraphemeSet& n1b;
    const CGraphemeSet& l1;
    const CGraphemeSet& cy1;    // Latin and Cyrillic look-alikes
    const CGraphemeSet& cy2;
    const CGraphemeSet& ff;
    const CGraphemeSet& jj;
    const CGraphemeSet& uu;
    const CGraphemeSet& thin;
    const CGraphemeSet& wide;
    const CGraphemeSet& vertical;
    int32_t t;
    int32_t f;

    CSorterSets()
        : q(Set("StructDiffSorterGraphemes1")), n0a(Set("StructDiffSorterGraphemes2")),
          n0b(Set("StructDiffSorterGraphemes3")), n1a(Set("StructDiffSorterGraphemes4")),
          n1b(Set("StructDiffSorterGraphemes5")), l1(Set("StructDiffSorterGraphemes6")),
          cy1(Set("StructDiffSorterGraphemes7")), cy2(Set("StructDiffSorterGraphemes8")),
          ff(Set("StructDiffSorterGraphemes9")), jj(Set("StructDiffSorterGraphemes10")),
          uu(Set("StructDiffSorterGraphemes11")), thin(Set("StructDiffSorterGraphemes12")),
          wide(Set("StructDiffSorterGraphemes13")), vertical(Set("LeftcontGraphemes1")),
          t(Lumen::ModuleConstants().Get<int32_t>("StructDiffSorterGrid1")),
          f(Lumen::ModuleConstants().Get<int32_t>("StructDiffSorterGrid2")) {}

    static const CGraphemeSet& Set(const char* name) { return Lumen::ModuleConstants().Get<CGraphemeSet>(name); }
};

// Judged for every pair of candidates: the sets are read again only when the constants change.
const CSorterSets& SorterSets() { return Lumen::KeptFromConstants<CSorterSets>(); }

// The omnifont recognizer's punctuation: the graphemes of its punctuation pairs.
bool IsPunctuation(int grapheme) {
    // The test for grapheme >= 0 keeps a negative number in the pair table from matching a
    // negative candidate.
    for (const OmnifontSets::CPunctuationPair& p : OmnifontSets::PunctuationPairs())
        if (grapheme >= 0 && (p.first == grapheme || p.second == grapheme)) return true;
    return false;
}

bool Both(const CGraphemeSet& set, int a, int b) { return set.Has(a) && set.Has(b); }

// Weights are computed in 32 bits and clipped on the way back, so 40000 is stored as 32767 and
// does not wrap to a negative weight.
int16_t Saturated(int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

// The unsigned field carries a signed score: -5 goes in as 0xFFFFFFFB and comes out as -5.
int32_t ScoreOf(const CRecVariant& v) { return int32_t(v.merged); }
void SetScore(CRecVariant& v, int32_t score) { v.merged = uint32_t(score); }

}  // namespace

CStructDiffSorter::CStructDiffSorter(std::span<CRecVariant> variants, const CStructPatternSet& patternSet,
                                     Mrw::CPtr<CRecognizerImage> image)
    : m_variants(variants), m_patternSet(&patternSet), m_image(std::move(image)) {
    // Tests the member, since the parameter has been moved from. The variants and the pattern set
    // are not owned and must outlive the sorter.
    if (m_image.IsNull() || m_variants.size() < 2) Mrw::GenerateInternalError("VidOvide/StructDiffSorter", 44);
}

void CStructDiffSorter::Run(int16_t topWeight) {
    Sort();
    if (m_applied) AdjustWeights(topWeight);
}

void CStructDiffSorter::Sort() {
    const CRasterImage& image = m_image->GetRasterImage();
    const int32_t w = image.Width(), h = image.Height();
    const int32_t l = m_image->GetDescription().metric.GetLetterHeight();
    // Five variants compete if one side is at least 2.5 times the other and the width is at most
    // 1.2 letter heights. With letter height 40, an image 10 wide and 30 high qualifies (50 <= 60,
    // 50 <= 240); one 60 wide and 20 high does not, as 300 > 240.
    const bool elongated = (5 * h <= 2 * w || 5 * w <= 2 * h) && 5 * w <= 6 * l;
    m_considered = std::min<int32_t>(elongated ? 5 : 3, int32_t(m_variants.size()));
    // Clears what an earlier stage left in merged, which AdjustWeights would otherwise take for
    // margins.
    for (int32_t i = 0; i < m_considered; ++i) SetScore(m_variants[size_t(i)], kNoScore);

    CCalligraphAnalyzerContext context(m_image, m_patternSet->GetName(), this->raster, omnifont, contour);
    // Before each round slot 0 holds the winner so far, with kNoScore, and a loser holds the
    // margin by which it lost to the top of that moment.
    for (int32_t i = 1; i < m_considered; ++i) {
        CRecVariant& top = m_variants[0];
        CRecVariant& candidate = m_variants[size_t(i)];
        if (!IsEligible(top, candidate)) {
            SetScore(candidate, kNoScore);
            continue;
        }
        const int32_t s = ScorePair(top, candidate, context);
        if (s == kNoScore) {
            SetScore(candidate, kNoScore);
        } else if (s >= 0) {
            SetScore(candidate, s);
        } else {
            // The margin goes to the loser and has to be stored before the rotation, after which
            // top and candidate refer to the same slots but other variants. A, B, C with C winning
            // becomes C, A, B.
            SetScore(top, -s);
            std::rotate(m_variants.begin(), m_variants.begin() + i, m_variants.begin() + i + 1);
        }
    }
}

int32_t CStructDiffSorter::ScorePair(const CRecVariant& top, const CRecVariant& candidate,
                                     CCalligraphAnalyzerContext& context) {
    // Patterns are filed with the lower grapheme first, and their score is seen from that side.
    // With first the smaller, testing it for negative and second for the upper limit covers both
    // numbers.
    const bool topFirst = top.grapheme < candidate.grapheme;
    CRecVariant* first = const_cast<CRecVariant*>(topFirst ? &top : &candidate);
    CRecVariant* second = const_cast<CRecVariant*>(topFirst ? &candidate : &top);
    // The file stores graphemes in 16 bits: beyond them no pattern exists.
    if (first->grapheme < 0 || second->grapheme > INT16_MAX) return kNoScore;
    const int32_t index = m_patternSet->FindDiffPattern(first->grapheme, -1, second->grapheme, -1);
    if (index < 0) return kNoScore;
    CDiffFeaturesVector features;
    features.firstVariant = first;
    features.secondVariant = second;
    features.context = &context;
    const int32_t score = m_patternSet->GetPattern(index).Compute(features);
    // Set once a pattern has run, whatever it answered, so Run adjusts the weights even after a
    // kNoScore.
    m_applied = true;
    // kNoScore must not be negated, or Sort would read it as a huge win for the candidate.
    // Otherwise, with top 70 and candidate 65, a score of 40 favours 65 and is returned as -40.
    if (topFirst || score == kNoScore) return score;
    return -score;
}

bool CStructDiffSorter::IsEligible(const CRecVariant& a, const CRecVariant& b) const {
    const CSorterSets& sets = SorterSets();
    const int ga = a.grapheme, gb = b.grapheme;
    const bool italic = m_patternSet->GetName() == Mrw::CUnicodeString(u"Italic");
    const bool preferredTop = preferredGrapheme != 0 && ga == preferredGrapheme;

    if ((a.flags | b.flags) & 0xC000) return false;
    // In the Italic set, two punctuation marks skip the weight tests altogether.
    if (!(italic && IsPunctuation(ga) && IsPunctuation(gb))) {
        if (b.weight <= 10 || a.weight <= 12) return false;
        // Negative when a lighter variant has already won its way to the top; such a gap passes
        // both limits. A gap of 15 is refused if only the top has flag 0x0001, but is within the
        // usual limit of 30.
        const int gap = int(a.weight) - int(b.weight);
        if ((a.flags & 0x0001) && !(b.flags & 0x0001)) {
            if (gap > 10) return false;
        } else if ((a.flags & 0x0002) && (b.flags & 0x0002) && a.o[1] > b.o[1]) {
            // The omnifont distances speak for the candidate.
        } else if (gap > 30) {
            return false;
        }
    }
    if (ga == gb) Mrw::GenerateInternalError("VidOvide/StructDiffSorter", 108);
    // The tests so far bind every pair. From here on the order matters: the first rule that
    // matches settles the answer.
    if (!restricted) return true;
    if (preferredGrapheme != 0 && gb == preferredGrapheme) return true;
    if (italic && !preferredTop && (a.flags == 0x0400 || Both(sets.wide, ga, gb))) return true;

    const int32_t width = m_image->GetRasterImage().Width();
    const int32_t line = m_image->GetDescription().metric.GetLetterHeight();
    const int32_t baseLine = m_image->GetDescription().metric.GetBaseLine();
    if ((options & SO_GeometryVeto) && width >= line / 2 && baseLine >= line / 2 && baseLine - width <= line / 2)
        return false;
    if (italic && ((ga == sets.t && sets.thin.Has(gb)) || (gb == sets.t && sets.thin.Has(ga)))) return true;
    if (Both(sets.q, ga, gb)) return true;
    if ((options & SO_CyrillicLookAlikes) && (Both(sets.cy1, ga, gb) || Both(sets.cy2, ga, gb))) return true;
    if (!(a.flags & 0x0001) && !(b.flags & 0x0001) && (Both(sets.ff, ga, gb) || Both(sets.jj, ga, gb))) return true;

    // Accented forms of one base, or of the two look-alike bases of "U".
    const CGridAccentTable& accents = GetAccentTable();
    const CGridAccentTable::CEntry ea = accents[ga], eb = accents[gb];
    // A grapheme that is its own base counts as plain.
    const bool accentedA = ea.base != ga, accentedB = eb.base != gb;
    if ((accentedA || accentedB) && (ea.base == eb.base || Both(sets.uu, ea.base, eb.base))) {
        if (accentedA && accentedB) return true;
        const bool lookAlike = (!accentedA && eb.kind == LookAlikeAccent) || (!accentedB && ea.kind == LookAlikeAccent);
        // One plain and one accented form need an image wider than 4/3 of the letter height: at
        // height 30, width 41 passes and 40 does not. A failure here is no refusal; the later
        // rules still apply.
        if (!lookAlike && 3 * width > 4 * line && !sets.vertical.Has(ea.base)) return true;
    }

    // Shields a preferred top from the rules below, though not from those above.
    if (!(b.flags & 0x0001) && preferredTop) return false;
    if (!italic && ((ga == sets.t && gb == sets.f) || (ga == sets.f && gb == sets.t) || sets.l1.Has(ga))) return true;
    // Both graphemes must lie in the same set; one in each does not count. The initial mode 2 ends
    // in the internal error, so a restricted caller has to set it.
    switch (mode) {
    case 0: return Both(sets.n0a, ga, gb) || Both(sets.n0b, ga, gb);
    case 1: return Both(sets.n1a, ga, gb) || Both(sets.n1b, ga, gb);
    default: Mrw::GenerateInternalError("VidOvide/StructDiffSorter", 207);
    }
}

void CStructDiffSorter::AdjustWeights(int16_t topWeight) {
    if (m_considered < 1) Mrw::GenerateInternalError("VidOvide/StructDiffSorter", 256);
    // Works downwards and changes only the lower weight of each pair, so gaps already settled stay
    // as they are.
    for (int32_t i = 0; i + 1 < m_considered; ++i) {
        CRecVariant& upper = m_variants[size_t(i)];
        CRecVariant& lower = m_variants[size_t(i) + 1];
        const int32_t d = ScoreOf(lower);
        if (d == kNoScore && upper.weight < lower.weight) {
            lower.weight = Saturated(upper.weight - 4);
        } else {
            if (d < 0) Mrw::GenerateInternalError("VidOvide/StructDiffSorter", 261);
            // Each 20 points of margin demand one point of gap, up to 4: d = 50 gives k = 2, so 60
            // and 59 become 60 and 58, while 60 and 40 stay. kNoScore also lands here when the
            // order is already right, and asks for 4.
            const int32_t k = std::min(d / 20, 4);
            if (upper.weight - lower.weight < k) lower.weight = Saturated(upper.weight - k);
        }
        if (upper.weight == lower.weight) lower.weight = Saturated(lower.weight - 1);
    }
    if (size_t(m_considered) > m_variants.size()) Mrw::GenerateInternalError("VidOvide/StructDiffSorter", 275);
    // Taken before the loop, which changes slot 0 itself. For topWeight 80, weights 55, 51, 49
    // become 80, 76, 74.
    const int32_t shift = int32_t(topWeight) - m_variants[0].weight;
    for (int32_t i = 0; i < m_considered; ++i)
        m_variants[size_t(i)].weight = Saturated(m_variants[size_t(i)].weight + shift);
    // Variants that did not compete were not shifted and may now outweigh those above them. After
    // a 30, the weights 35 and 33 become 29 and 28.
    for (size_t i = 1; i < m_variants.size(); ++i)
        if (m_variants[i - 1].weight <= m_variants[i].weight)
            m_variants[i].weight = Saturated(m_variants[i - 1].weight - 1);
}
