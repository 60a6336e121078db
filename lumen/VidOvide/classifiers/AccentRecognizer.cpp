/*
 * Reads a character image as a base letter with marks above or below it, when reading the picture
 * whole leaves room for doubt. Recognize reads the whole first, then looks for horizontal cuts and
 * takes the rows between an upper and a lower cut as the base; the rows outside are read as
 * accents. Composed letters are merged into m_whole or into the m_output entry covering the same
 * rows, and the base pays penalties for what was cut off. The pairs share m_cuts, the accent cache
 * m_parts and the per-pair m_contact. RunParts builds the recognizer for both entry points, which
 * work once InstallAccentsRecognizer has supplied a creator.
 */
#include "lumen/VidOvide/classifiers/AccentRecognizer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace {

// Weights are 16-bit: a penalty saturates instead of wrapping.
void LowerWeights(CRecResult& result, int amount) {
    // The penalty is the same for all variants, so it keeps their order; only weights that hit the
    // saturation limit can become equal.
    if (amount == 0) return;
    for (int n = 0; n < result.Count(); ++n) result[n].weight = SaturatedWeight(result[n].weight, -amount);
}

// Drops from the tail, so the list must already be ordered best first. A list of count variants or
// fewer is left alone.
void KeepBest(CRecResult& result, int count) {
    while (result.Count() > count) result.RemoveAt(result.Count() - 1);
}

// Builds a fresh variant instead of copying the base: of the base's flags only kAttributeValidFlag
// is carried over, and f goes with it, staying 0 when the flag is absent. The other flags of the
// base reading do not pass to the composed letter.
CRecVariant ComposedVariant(int grapheme, int weight, const CRecVariant& base) {
    CRecVariant v;
    v.flags = kComposedVariantFlag;
    v.f = 0;
    if (base.flags & kAttributeValidFlag) {
        v.flags |= kAttributeValidFlag;
        v.f = base.f;
    }
    v.grapheme = grapheme;
    v.weight = SaturatedWeight(weight);
    return v;
}

// A base reading that may take an accent: not marked off from composition, a letter of the set.
bool IsComposable(const CRecVariant& b, const CGraphemeSet& letters) {
    return (b.flags & kNoCompositionFlags) == 0 && letters.Has(b.grapheme);
}

// A few graphemes named once: the lists are constants of the catalog, made at their first
// use and searched in place (no grapheme set per character image).
class CMarkList {
public:
    explicit CMarkList(const char* names) : m_ids(GraphemeListFromString(names)) {}
    // Joins two lists and some more names. Duplicates are not removed, which is harmless because
    // Has only asks whether a grapheme occurs.
    CMarkList(const CMarkList& a, const CMarkList& b, const char* more) : m_ids(a.m_ids) {
        m_ids.insert(m_ids.end(), b.m_ids.begin(), b.m_ids.end());
        const std::vector<int> rest = GraphemeListFromString(more);
        m_ids.insert(m_ids.end(), rest.begin(), rest.end());
    }
    bool Has(int grapheme) const noexcept { return std::find(m_ids.begin(), m_ids.end(), grapheme) != m_ids.end(); }

private:
    std::vector<int> m_ids;
};

// Member order matters: marks is built from highMarks and lowMarks, and members are initialised in
// order of declaration, so it has to stay below both.
struct CMarkLists {
    // Two-part signs, whose parts look like a letter and an accent.
    CMarkList twoPart{": ; = +- |1 arr_UD_ div ~= == <= >="};
    CMarkList highMarks{"' \" `"};
    CMarkList lowMarks{", . _ ,rev \"1"};
    CMarkList marks{highMarks, lowMarks, "- --"};
    // A comma or a period is never read as an accent.
    CMarkList notAccents{", ."};
};

const CMarkLists& MarkLists() {
    static const CMarkLists lists;
    return lists;
}

}  // namespace

// The recognizer, image, stick, result, extra variant and output list are bound from the caller
// and written in place where they are results. The caller must keep them, and the sets behind the
// pointers, alive until Recognize has returned.
CAccentsRecognizer::CAccentsRecognizer(IAccentPartRecognizer& parts, const CRLEImage& stick, CMetricImage& image,
                                       uint32_t key1, uint32_t key2, const CAccentSets& sets, CRecResult& whole,
                                       CRecVariant& extra, std::vector<CImagePartResult>& output)
    : m_recognizer(parts), m_image(image), m_stick(stick), m_key1(key1), m_key2(key2), m_output(output),
      m_whole(whole), m_extra(extra), m_sets(sets) {
    MRW_ASSERT(!image.GetImage().IsEmpty() && !stick.IsEmpty());
    MRW_ASSERT(sets.alphabet && sets.upperAccents && sets.lowerAccents && sets.upperLetters && sets.lowerLetters &&
               sets.skip);
    m_frameHeight = std::max({image.GetImage().GetHeight(), image.GetBaseLine(), image.GetLetterHeight()});
    m_parts.reserve(20);
}

// The weight a reading must reach to matter, tied to the best whole reading: a best of 60 asks for
// 60 - 25 = 35, unless the fixed minimum is higher. It is computed anew at each call, because
// merging composed letters into m_whole can move it during the search.
int CAccentsRecognizer::Threshold() const {
    return std::max(kMinimalVariantWeight, (m_whole.IsEmpty() ? 0 : int(m_whole[0].weight)) - 25);
}

// The flags must be set before this call, since they steer the reading, the search test and the
// cuts. The return value starts as the verdict on the whole image and can turn true later, when
// MarkSuccessful is called for the whole.
bool CAccentsRecognizer::Recognize(bool preliminary) {
    m_result = RecognizeWhole(m_image, &m_stick, m_whole, m_extra, true, preliminary, CAccentRecognition::Whole);
    if (!IsSearchNeeded()) return m_result;

    // The profile has one record per image row, and its size serves as the image height from here
    // on. It must exist before FindAccentCuts and CheckBasePart run.
    m_profile = BuildAccentRowProfile(m_image.GetImage());
    CAccentCutSetting setting;
    setting.baseLine = m_image.GetBaseLine();
    setting.letterHeight = m_image.GetLetterHeight();
    setting.frameTop = m_image.GetRect().top;
    setting.frameBottom = m_image.GetRect().bottom;
    setting.frameHeight = m_frameHeight;
    setting.weak = IsWeakRecognition();
    setting.stacked = Stacked();
    m_cuts = FindAccentCuts(m_profile, setting, m_image);
    MRW_ASSERT(m_cuts.upper.Size() > 0 && m_cuts.lower.Size() > 0);

    // Cuts may be appended while pairs are processed: the upper size is read on every pass.
    const int upperBefore = m_cuts.upper.Size(), lowerBefore = m_cuts.lower.Size();
    for (int i = 0; i < m_cuts.upper.Size(); ++i) {
        for (int j = 0; j < lowerBefore; ++j) {
            // Index 0 on both sides means nothing is cut off, which is the whole image already
            // read above.
            if (i == 0 && j == 0) continue;
            const bool forced = i == upperBefore && j == 0;
            if (m_cuts.upperFromMetric || m_cuts.lowerFromMetric || i == 0 || i == m_cuts.upper.best || j == 0 ||
                j == m_cuts.lower.best)
                ProcessCutPair(i, j, forced);
        }
    }
    // An appended lower cut is handled after the loop, whose inner bound is fixed at lowerBefore.
    // It is paired with upper index 0, so the base keeps everything above the cut.
    if (m_cuts.lower.Size() > lowerBefore) ProcessCutPair(0, lowerBefore, true);
    // Has to come last: it looks through m_parts for marks found by the pairs.
    FinalAdjust();
    return m_result;
}

// With update set, the reading uses the full mode word and may write m_verdicts; this is the case
// of the whole image. A base part is read without mode bits 0xC and without verdicts, so it leaves
// the state of the whole untouched. Variants already in result are handed to the recognizer as its
// starting list, and at most eight remain afterwards.
bool CAccentsRecognizer::RecognizeWhole(const CMetricImage& image, const CRLEImage* stick, CRecResult& result,
                                        CRecVariant& extra, bool update, bool preliminary,
                                        CAccentRecognition::EKind kind) {
    MRW_ASSERT(!image.GetImage().IsEmpty());
    CAccentRecognition what;
    what.kind = kind;
    what.image = &image;
    what.stick = stick;
    what.key1 = m_key1;
    what.key2 = m_key2;
    what.mode = update ? m_mode : m_mode & ~0xCu;
    what.options = m_kind;
    what.textType = m_text;
    what.alphabet = m_sets.alphabet;
    what.preliminary = preliminary;
    CRecResult variants(result);
    const bool merged = m_recognizer.RecognizeImage(what, variants, extra, update ? &m_verdicts : nullptr);
    result = variants;
    KeepBest(result, 8);
    return merged;
}

// Decides whether cutting is worth its cost. If nothing was read, or the picture touches the top
// or bottom of the frame, only the extra variant counts: a weight of 50 or more stops the search.
// Otherwise a picture without an empty row is not cut, and one with such a row is cut unless its
// best reading exceeds 53, belongs to the skip set and carries no composition bar.
bool CAccentsRecognizer::IsSearchNeeded() const {
    const Mrw::CRect& frame = m_image.GetRect();
    if (m_whole.IsEmpty() || frame.top == 0 || frame.bottom == m_frameHeight) return m_extra.weight < 50;
    if (!m_image.HasEmptyRow()) return false;
    const CRecVariant& best = m_whole[0];
    MRW_ASSERT(m_sets.alphabet->Has(best.grapheme));
    return !(best.weight > 53 && m_sets.skip->Has(best.grapheme) && (best.flags & kNoCompositionFlags) == 0);
}

// Tells the cut search how little the whole reading is worth. A best weight below 25 is weak
// unless the sign itself has two parts, as a colon does. From there up to 39 it is weak only if
// the reading is marked off from composition; 40 and above is never weak.
bool CAccentsRecognizer::IsWeakRecognition() const {
    if (m_kind & 3) return false;
    if (m_whole.IsEmpty()) return true;
    const CRecVariant& best = m_whole[0];
    if (best.weight < 25 && !MarkLists().twoPart.Has(best.grapheme)) return true;
    return !(best.weight > 39 || (best.flags & kNoCompositionFlags) == 0);
}

CMetricImage CAccentsRecognizer::MakePartImage(int first, int end) const {
    const CRLEImage& image = m_image.GetImage();
    const Mrw::CRect& s = m_image.GetRect();
    MRW_ASSERT(0 <= first && first < end && end <= image.GetHeight());
    const CRLEImage rows = image.CropToRect(Mrw::CRect(0, first, image.GetWidth(), end));
    const Mrw::CRect frame(s.left, s.top + first, s.right, s.top + end);
    const int baseLine = m_image.GetBaseLine() - first;
    if (rows.IsEmpty() || rows.GetBlackPixelCount() == 0) return CMetricImage(frame, rows, baseLine, m_image.GetLetterHeight());
    return CMetricImage(rows, baseLine, m_image.GetLetterHeight(), frame, CMetricImage::kNoLowerLimit,
                        m_image.GetCountWord(), CMetricImage::kNoUpperLimit, true);
}

// Handles one pair of cuts from start to end. Order matters: m_contact is cleared before
// CheckBasePart adds to it, the base is read before any accent is tried, and it is stored only
// after all penalties, so the final test sees the lowered weights.
void CAccentsRecognizer::ProcessCutPair(int i, int j, bool forced) {
    MRW_ASSERT(i >= 0 && i < m_cuts.upper.Size() && j >= 0 && j < m_cuts.lower.Size() && (i != 0 || j != 0));
    m_contact = 0;
    // Cuts that do not come from the metric count only if they are index 0, the best cut, or
    // forced. Each side is judged by itself, so a metric upper cut does not let in a poor lower
    // one.
    const bool upperOk = m_cuts.upperFromMetric || i == 0 || i == m_cuts.upper.best || forced;
    const bool lowerOk = m_cuts.lowerFromMetric || j == 0 || j == m_cuts.lower.best || forced;
    if (!upperOk || !lowerOk) return;
    const int top = m_cuts.upper.rows[size_t(i)], bottom = m_cuts.lower.rows[size_t(j)];
    // A cut added while pairs are processed may lie below a lower cut: no base part between.
    if (bottom <= top) return;
    const Mrw::CRect& frame = m_image.GetRect();
    // One side is uncut and the picture is bounded there, by metric cuts or by touching the frame.
    // Such a base skips the column test in CheckBasePart and the mark test before it is stored.
    const bool edge = (j == 0 && (m_cuts.upperFromMetric || frame.top == 0)) ||
                      (i == 0 && (m_cuts.lowerFromMetric || frame.bottom == m_frameHeight));
    if (!CheckBasePart(top, bottom, edge)) return;

    CImagePartResult base;
    base.image = MakePartImage(top, bottom);
    if (base.image.GetImage().IsEmpty()) return;
    OnPartImage(base.image);
    base.success = RecognizeWhole(base.image, nullptr, base.result, base.extra, false, true, CAccentRecognition::Base);

    // With metric or forced cuts no accent is composed; the piece cut off merely costs the base
    // weight. The plain branches may be entered with index 0, where TryAccent returns at once.
    const bool plainLower = !m_cuts.lowerFromMetric && !forced, plainUpper = !m_cuts.upperFromMetric && !forced;
    if (plainLower)
        TryLowerAccent(base, j);
    else if (j > 0)
        PenalizeCutOff(base);
    if (plainUpper)
        TryUpperAccent(base, i);
    else if (i > 0)
        PenalizeCutOff(base);
    // Runs on top of the two single attempts, so the base already carries their penalties. Where
    // composition with both marks does not apply, a base cut on both sides pays once more.
    if (i > 0 && j > 0) {
        if (plainLower && plainUpper && Stacked())
            TryBothAccents(base, j, i);
        else
            PenalizeCutOff(base);
    }

    // The threshold is read again here, since the merges above may have raised the best whole
    // reading. A base exactly at the threshold is dropped.
    if (base.result.IsEmpty() || base.result[0].weight <= Threshold()) return;
    if (edge || forced || IsAcceptableBase(i > 0, j > 0, base.result[0])) m_output.push_back(std::move(base));
}

// Checks that the rows hold ink and, away from the edge, that their columns are acceptable. It has
// two side effects: it raises m_contact for pieces standing beside the base, and it may append a
// cut for Recognize to try later. That second step happens even when the result is false because
// of the columns.
bool CAccentsRecognizer::CheckBasePart(int top, int bottom, bool edge) {
    MRW_ASSERT(bottom > top && top >= 0 && bottom <= int(m_profile.size()));
    const int H = int(m_profile.size()), W = m_image.GetImage().GetWidth();
    // The ink box of rows first .. end-1: rows, columns and black pixels; false when empty.
    struct CBox {
        int first = -1, end = -1, left = 0, right = 0, black = 0;
    };
    auto box = [&](int first, int end) {
        CBox b;
        b.left = W;
        for (int y = first; y < end; ++y) {
            const CAccentRowRecord& r = m_profile[size_t(y)];
            if (r.IsEmpty()) continue;
            if (b.first < 0) b.first = y;
            b.end = y + 1;
            // Margins are turned into a half-open column range: in an image 40 wide, margins of 5
            // and 10 give columns 5 to 30. Starting left at W and right at 0 lets the first inked
            // row set both.
            b.left = std::min(b.left, r.leftMargin);
            b.right = std::max(b.right, W - r.rightMargin);
            b.black += r.blackCount;
        }
        return b;
    };
    const CBox part = box(top, bottom);
    if (part.first < 0 || part.black == 0) return false;

    bool ok = true;
    if (!edge) {
        if (!m_image.CheckColumns(part.left, part.right)) {
            ok = false;
        } else {
            auto touch = [&](const CBox& other) {
                // A neighbour with no column in common with the base stands beside it, not over or
                // under it, which speaks against an accent. Each such side adds 5, so m_contact is
                // at most 10.
                if (other.first >= 0 && (other.right <= part.left || other.left >= part.right)) m_contact += 5;
            };
            if (bottom < H) touch(box(bottom, H));
            if (top > 0) touch(box(0, top));
        }
    }
    // Compared before either list grows, because an appended cut changes what Last returns.
    const bool lastUpper = top == m_cuts.upper.Last(), lastLower = bottom == m_cuts.lower.Last();
    if ((m_kind & 3) == 0) {
        const Mrw::CRect& frame = m_image.GetRect();
        // The base runs from the last upper cut to the bottom row, short of the frame's bottom. If
        // the rows above hold more ink, say 300 black pixels against 40, the roles are swapped by
        // a new lower cut at the first inked row of this part.
        if (lastUpper && part.end == H && frame.bottom < m_frameHeight) {
            // The heavier part above becomes the letter and this part its lower accent.
            if (box(0, top).black > part.black) m_cuts.lower.rows.push_back(part.first);
        } else if (lastLower && part.first == 0 && frame.top > 0) {
            // The mirrored case: a light part at the top with heavier ink below. Its end becomes a
            // new upper cut, so the part is cut off as a piece above the letter.
            if (box(part.end, H).black > part.black) m_cuts.upper.rows.push_back(part.end);
        }
    }
    return ok;
}

// Rejects a base that is itself only a mark. After an upper cut the rest may not be a low mark,
// after a lower cut not a high mark, and after both not a mark of either kind or a dash: the cut
// has probably parted a sign, not a letter from its accent.
bool CAccentsRecognizer::IsAcceptableBase(bool upper, bool lower, const CRecVariant& best) const {
    MRW_ASSERT(upper || lower);
    const CMarkLists& lists = MarkLists();
    const CMarkList& set = upper && lower ? lists.marks : upper ? lists.lowMarks : lists.highMarks;
    return !set.Has(best.grapheme);
}

// Applies when the picture reaches the top of the frame. If no part starting at row 0 was read as
// an accent with a weight above 30, the whole reading loses 2.
void CAccentsRecognizer::FinalAdjust() {
    if (m_image.GetRect().top != 0 || m_cuts.upperFromMetric) return;
    MRW_ASSERT(m_cuts.upper.Size() > 0);
    for (const CAccentPart& p : m_parts)
        if (p.first == 0 && !p.result.IsEmpty() && p.result[0].weight > 30) return;
    LowerWeights(m_whole, 2);
}

void CAccentsRecognizer::TryUpperAccent(CImagePartResult& base, int i) { TryAccent(base, true, i); }

void CAccentsRecognizer::TryLowerAccent(CImagePartResult& base, int j) { TryAccent(base, false, j); }

// The accent above the upper cut index (rows 0 .. cut) or below the lower one (cut .. H).
void CAccentsRecognizer::TryAccent(CImagePartResult& base, bool isUpper, int index) {
    const CAccentCutList& cuts = isUpper ? m_cuts.upper : m_cuts.lower;
    if (index == 0 || (isUpper ? m_sets.upperAccents : m_sets.lowerAccents)->IsEmpty()) return;
    MRW_ASSERT(index > 0 && index < cuts.Size());
    // Without a base reading that may take such an accent, the cut-off piece stays unexplained, so
    // the base is charged as in the metric case.
    if (!CanTakeAccent(*(isUpper ? m_sets.upperLetters : m_sets.lowerLetters), base.result)) {
        PenalizeCutOff(base);
        return;
    }
    const int cut = cuts.rows[size_t(index)];
    const int k = isUpper ? RecognizeAccentPart(0, cut, true, base)
                          : RecognizeAccentPart(cut, int(m_profile.size()), false, base);
    // An index of -1 means there was no usable piece over or under the base, so only the penalty
    // collected by CheckBasePart is applied.
    if (k >= 0)
        CombineAccent(base, k, isUpper);
    else
        LowerWeights(base.result, m_contact);
}

// Tries a letter with a mark on each side. The lower accent is composed first, so the base is
// tested against the letters that take one.
void CAccentsRecognizer::TryBothAccents(CImagePartResult& base, int j, int i) {
    if (j == 0 || m_sets.lowerAccents->IsEmpty() || i == 0 || m_sets.upperAccents->IsEmpty()) return;
    MRW_ASSERT(j > 0 && j < m_cuts.lower.Size() && i < m_cuts.upper.Size());
    if (!CanTakeAccent(*m_sets.lowerLetters, base.result)) {
        PenalizeCutOff(base);
        return;
    }
    // Indices are kept instead of references, because reading the second part may append to
    // m_parts and move its elements.
    const int lower = RecognizeAccentPart(m_cuts.lower.rows[size_t(j)], int(m_profile.size()), false, base);
    const int upper = RecognizeAccentPart(0, m_cuts.upper.rows[size_t(i)], true, base);
    if (lower >= 0 && upper >= 0)
        CombineBothAccents(base, lower, upper);
    else
        LowerWeights(base.result, m_contact);
}

// One composable variant anywhere in the list is enough, but the strength test looks at the best
// variant, which must lie above the threshold and not merely reach it.
bool CAccentsRecognizer::CanTakeAccent(const CGraphemeSet& letters, const CRecResult& result) const {
    if (letters.IsEmpty()) return false;
    bool any = false;
    for (int n = 0; n < result.Count() && !any; ++n)
        any = letters.Has(result[n].grapheme) && (result[n].flags & kNoCompositionFlags) == 0;
    if (!any) return false;
    const int best = result[0].weight;
    return best != 0 && best > Threshold();
}

// Charges the base for ink it does not explain, more when it is much narrower than the whole:
// widths 40 and 30 with letter height 32 give 10 * 8 / 32 = 2. The share is held between 1 and 4,
// so a cut always costs something, and m_contact is added to it.
void CAccentsRecognizer::PenalizeCutOff(CImagePartResult& base) {
    if (base.result.IsEmpty()) return;
    const int b = std::max(1, m_image.GetLetterHeight());
    const int p = std::clamp((m_image.GetImage().GetWidth() - base.image.GetImage().GetWidth()) * 8 / b, 1, 4);
    LowerWeights(base.result, m_contact + p);
}

// Reads rows from .. to - 1 as an accent and returns an index into m_parts, or -1 if the piece is
// blank or not placed over the base. An index is also returned when the reading gave no variants;
// the callers test for that.
int CAccentsRecognizer::RecognizeAccentPart(int from, int to, bool isUpper, const CImagePartResult& base) {
    if (from >= to) return -1;
    const int H = int(m_profile.size());
    MRW_ASSERT(from >= 0 && to <= H);
    for (size_t k = 0; k < m_parts.size(); ++k)
        if (m_parts[k].first == from && m_parts[k].end == to) return int(k);
    while (from < to && m_profile[size_t(from)].IsEmpty()) ++from;
    while (to > from && m_profile[size_t(to - 1)].IsEmpty()) --to;
    if (from >= to) return -1;
    const CMetricImage part = MakePartImage(from, to);
    if (part.GetImage().IsEmpty() || part.GetImage().GetBlackPixelCount() == 0) return -1;
    if (!IsAccentOverBase(base.image, part)) return -1;

    CAccentRecognition what;
    what.kind = CAccentRecognition::Accent;
    what.image = &part;
    what.key1 = m_key1;
    what.key2 = m_key2;
    // Without an accent bit the part is still read, with an empty mode word: the composition is
    // computed even when it will not be stored.
    what.mode = m_mode & kAccentPartModeBits;
    what.options = m_kind;
    what.textType = m_text;
    what.alphabet = isUpper ? m_sets.upperAccents : m_sets.lowerAccents;
    what.preliminary = true;
    what.upperAccent = isUpper;
    CRecResult variants;
    CRecVariant extra{};
    m_recognizer.RecognizeImage(what, variants, extra, nullptr);
    // Removal runs from the end so that the indices still to be visited stay valid. It comes
    // before caching, so no later composition meets a comma or a period.
    const CMarkList& notAccents = MarkLists().notAccents;
    for (int n = variants.Count() - 1; n >= 0; --n)
        if (notAccents.Has(variants[n].grapheme)) variants.RemoveAt(n);

    CAccentPart cached;
    // The rows kept are those left after blank ones were trimmed at both ends. The extent of the
    // composed letter is worked out from them, while top, bottom, left and right are in the
    // coordinates of the whole picture.
    cached.first = int16_t(from);
    cached.end = int16_t(to);
    cached.result = variants;
    KeepBest(cached.result, 8);
    // The count is stored in 16 bits, so it is capped at 32767 instead of wrapping to a negative
    // number.
    cached.black = int16_t(std::min(part.GetImage().GetBlackPixelCount(), int(std::numeric_limits<int16_t>::max())));
    const Mrw::CRect& r = part.GetRect();
    cached.top = int16_t(r.top);
    cached.bottom = int16_t(r.bottom);
    cached.left = int16_t(r.left);
    cached.right = int16_t(r.right);
    m_parts.push_back(std::move(cached));
    return int(m_parts.size()) - 1;
}

// The centre of the accent must fall within the middle three fifths of the base: for columns 10 to
// 60 that is 20 to 50. In stacked mode the right limit moves a tenth of the width past the base,
// here to 65.
bool CAccentsRecognizer::IsAccentOverBase(const CMetricImage& base, const CMetricImage& part) const {
    const int L = base.GetRect().left, R = base.GetRect().right;
    const int centre = (part.GetRect().left + part.GetRect().right) / 2;
    const int lo = (4 * L + R) / 5, hi = Stacked() ? R + (R - L) / 10 : (L + 4 * R) / 5;
    return lo <= centre && centre <= hi;
}

// Returns the accented grapheme, or 0, which callers take as no such letter. Outside stacked mode
// an already accented base is first reduced to its plain letter, so the new mark replaces the old
// one; in stacked mode it is added to it. The accent must be a real mark of the table, not a
// look-alike, as the assertion demands.
int CAccentsRecognizer::ComposeAccented(int base, int accent) const {
    const CGridAccentTable& table = GetAccentTable();
    if (!Stacked() && table[base].kind != 0) base = table[base].base;
    const CAccentMark& mark = FindAccentMark(accent);
    MRW_ASSERT(mark.grapheme == accent && mark.kind != 0 && mark.kind != LookAlikeAccent);
    return FindAccentedGrapheme(false, base, mark.kind, table);
}

// Here d is twice the distance between the centres, as sums of edges are compared. A part over
// columns 30 to 40 and a base over 20 to 60 give d = 10 and w = 40, hence 8 * 10 / 40 = 2; this
// share stops at 4. Stacked mode waives it if the part starts left of the base's right edge.
int CAccentsRecognizer::AccentOffsetPenalty(const CAccentPart& part, const CMetricImage& base, bool contact) const {
    const Mrw::CRect& r = base.GetRect();
    const int d = std::abs((part.left + part.right) - (r.left + r.right));
    const int w = std::max({r.right - r.left, m_image.GetLetterHeight() / 2, 1});
    int p = std::min(8 * d / w, 4);
    if (Stacked() && part.left < r.right) p = 0;
    // Positive only when the part lies below the base, so marks above pay nothing here. With a gap
    // of 4, a part 3 high and letter height 20, q is max(1 * 40 / 20, 20) = 20, which adds 1.
    const int g = part.top - r.bottom;
    if (contact && g > 0) {
        const int bb = std::max(1, base.GetLetterHeight());
        const int q = std::max(std::max(0, g - (part.bottom - part.top)) * 40 / bb, 5 * g);
        p += q / bb;
    }
    return p;
}

// Charges the base when the piece is close or heavy. Integer division makes the first term 1 for a
// gap of 0 and 0 for a small positive gap; an overlap of 10 rows on a base 30 high gives 60 / 30 =
// 2. The second term gives 1 for 200 black pixels against a base of 30 by 20.
int CAccentsRecognizer::AccentContactPenalty(bool isUpper, const CMetricImage& base, const CAccentPart& part) const {
    const Mrw::CRect& r = base.GetRect();
    const int g = isUpper ? r.top - part.bottom : part.top - r.bottom;
    const int h = std::max(1, base.GetImage().GetHeight()), w = std::max(1, base.GetImage().GetWidth());
    return std::max(0, (h - 3 * g) / h) + std::max(0, 3 * part.black / (h * w));
}

// Pairs the base readings with the accent readings, both lists cut off at the threshold, and
// merges the letters found into the result covering base and accent together. Afterwards it lowers
// the base, so that the composed letter can win over the bare one.
void CAccentsRecognizer::CombineAccent(CImagePartResult& base, int k, bool isUpper) {
    const CGraphemeSet& letters = isUpper ? *m_sets.upperLetters : *m_sets.lowerLetters;
    const CGraphemeSet& accents = isUpper ? *m_sets.upperAccents : *m_sets.lowerAccents;
    const int T = Threshold();
    const CAccentPart& part = m_parts[size_t(k)];
    if (letters.IsEmpty() || accents.IsEmpty() || part.result.IsEmpty() || part.result[0].weight < T) return;

    bool first = false;
    CRecResult list;
    for (int n = 0; n < base.result.Count() && base.result[n].weight >= T; ++n) {
        const CRecVariant& b = base.result[n];
        if (!IsComposable(b, letters)) continue;
        for (int m = 0; m < part.result.Count() && part.result[m].weight >= T; ++m) {
            const CRecVariant& a = part.result[m];
            const int c = ComposeAccented(b.grapheme, a.grapheme);
            if (c == 0 || !m_sets.alphabet->Has(c)) continue;
            const bool contact = (FindAccentMarkByKind(GetAccentTable()[c].kind).placement & 4) != 0;
            const int offset = AccentOffsetPenalty(part, base.image, contact);
            // Before the offset this is the mean of both weights: accent 50 and base 40 give 55 -
            // (110 - 90) / 2 = 45, and an offset of 2 leaves 43.
            list.Add(ComposedVariant(c, 55 - (110 - a.weight - b.weight) / 2 - offset, b));
            // Records whether the best base reading composed. A low mark that should touch the
            // letter but sits off centre does not count, so the base then escapes the stronger
            // penalty below.
            if (n == 0) first = isUpper || offset == 0 || !contact;
        }
    }
    list.Clean(T);
    int w = 0;
    if (!list.IsEmpty()) {
        const Mrw::CRect& s = m_image.GetRect();
        // Outer rows of letter and accent in picture coordinates. They are the key by which
        // FindTargetResult picks the whole image or a stored part.
        const int top = isUpper ? s.top + part.first : base.image.GetRect().top;
        const int bottom = isUpper ? base.image.GetRect().bottom : s.top + part.end;
        const int target = FindTargetResult(top, bottom);
        // The reference is taken only after FindTargetResult, which may append to m_output and
        // move its elements.
        CRecResult& result = TargetResult(target);
        MergeVariants(list, result);
        // Takes the weight the composed letter has in the target after merging. It stays 0 if the
        // letter is not there, for instance when the mode forbids merging, and the base is then
        // spared the penalty d.
        for (int n = 0; n < result.Count() && w == 0; ++n)
            if (result[n].grapheme == list[0].grapheme) w = result[n].weight;
        if (!result.IsEmpty() && result[0].grapheme == list[0].grapheme && base.success) MarkSuccessful(target);
    }

    const Mrw::CRect& frame = m_image.GetRect();
    // The accent reaches the edge of the frame. The base keeps its weight in that case, as it does
    // in the matching case at the bottom.
    if (isUpper && frame.top == 0 && part.first == 0) return;
    if (!isUpper && frame.bottom == m_frameHeight && part.end == int(m_profile.size())) return;
    int d = 0;
    if (first && w != 0 && !base.result.IsEmpty()) {
        // Pushes the bare letter under the composed one while the two are close. With w = 45, a
        // base of 48 has diff 3, pays 5 and falls to 43. From 10 to 15 the charge fades: diff 10
        // pays 10, diff 12 pays 6, diff 15 pays 0. A base further ahead pays nothing here.
        const int diff = base.result[0].weight - w;
        if (diff < 10)
            d = std::max(diff + 2, 5);
        else if (diff <= 15)
            d = 30 - 2 * diff;
    }
    LowerWeights(base.result, d + AccentContactPenalty(isUpper, base.image, part));
}

// Composes in two passes: base with lower mark, then that result with the upper mark. This depends
// on ComposeAccented keeping the first accent, which it does in stacked mode, the mode in which
// ProcessCutPair comes here.
void CAccentsRecognizer::CombineBothAccents(CImagePartResult& base, int kLower, int kUpper) {
    const int T = Threshold();
    const CAccentPart& lower = m_parts[size_t(kLower)];
    const CAccentPart& upper = m_parts[size_t(kUpper)];
    if (m_sets.lowerLetters->IsEmpty() || m_sets.lowerAccents->IsEmpty() || lower.result.IsEmpty() ||
        lower.result[0].weight < T)
        return;
    CRecResult withLower;
    for (int n = 0; n < base.result.Count() && base.result[n].weight >= T; ++n) {
        const CRecVariant& b = base.result[n];
        if (!IsComposable(b, *m_sets.lowerLetters)) continue;
        for (int m = 0; m < lower.result.Count() && lower.result[m].weight >= T; ++m) {
            const CRecVariant& a = lower.result[m];
            const int c = ComposeAccented(b.grapheme, a.grapheme);
            if (c != 0 && m_sets.alphabet->Has(c))
                withLower.Add(ComposedVariant(c, 55 - (110 - a.weight - b.weight) / 2, b));
        }
    }
    // From here the base list holds letters that already carry the lower accent, best eight at
    // most. If none could be composed it stays empty, and ProcessCutPair then does not store the
    // base.
    base.result.RemoveAll();
    for (int n = 0; n < withLower.Count(); ++n) {
        base.result.Insert(withLower[n]);
        KeepBest(base.result, 8);
    }
    CRecResult list;
    for (int n = 0; n < base.result.Count() && base.result[n].weight >= T; ++n) {
        const CRecVariant& b = base.result[n];
        for (int m = 0; m < upper.result.Count() && upper.result[m].weight >= T; ++m) {
            const CRecVariant& a = upper.result[m];
            const int c = ComposeAccented(b.grapheme, a.grapheme);
            // The shortfall is divided by 3 instead of 2, so the second mark costs less: an upper
            // mark of 50 and a composed letter of 45 give 55 - 15 / 3 = 50.
            if (c != 0 && m_sets.alphabet->Has(c))
                list.Add(ComposedVariant(c, 55 - (110 - a.weight - b.weight) / 3, b));
        }
    }
    list.Clean(T);
    if (list.IsEmpty()) return;
    const Mrw::CRect& s = m_image.GetRect();
    const int target = FindTargetResult(s.top + upper.first, s.top + lower.end);
    CRecResult& result = TargetResult(target);
    MergeVariants(list, result);
    if (!result.IsEmpty() && result[0].grapheme == list[0].grapheme && base.success) MarkSuccessful(target);
}

// Maps an extent to a result: -1 for the whole image, otherwise an index into m_output. An unknown
// extent gets a new entry with its own image and no variants yet. The base being processed is not
// in the list at this time, so growth does not disturb it.
int CAccentsRecognizer::FindTargetResult(int top, int bottom) {
    const Mrw::CRect& s = m_image.GetRect();
    if (top == s.top && bottom == s.bottom) return -1;
    for (size_t n = 0; n < m_output.size(); ++n) {
        const Mrw::CRect& r = m_output[n].image.GetRect();
        if (r.top == top && r.bottom == bottom) return int(n);
    }
    CImagePartResult part;
    part.image = MakePartImage(top - s.top, bottom - s.top);
    m_output.push_back(std::move(part));
    return int(m_output.size()) - 1;
}

CRecResult& CAccentsRecognizer::TargetResult(int target) {
    return target < 0 ? m_whole : m_output[size_t(target)].result;
}

void CAccentsRecognizer::MarkSuccessful(int target) {
    if (target < 0)
        m_result = true;
    else
        m_output[size_t(target)].success = true;
}

// Adds the composed letters to the variants already there, then cleans and trims to eight, so a
// weak composition may not survive. Without an accent pattern bit in the mode the target stays as
// it was, although the compositions were computed.
void CAccentsRecognizer::MergeVariants(CRecResult& list, CRecResult& target) const {
    MRW_ASSERT(!list.IsEmpty());
    if ((m_mode & kAccentPatternModeBits) == 0) return;
    CRecResult all(target);
    for (int n = 0; n < list.Count(); ++n) all.Add(list[n]);
    all.Clean(kMinimalVariantWeight);
    KeepBest(all, 8);
    target = all;
}

namespace {

CreateAccentPartRecognizerFunction g_createParts = nullptr;

// A set as the non-empty pages of its bits (page index, its 8 64-bit words).
using CSetPages = std::vector<std::pair<int, std::array<uint64_t, 8>>>;

// Splits each grapheme number into page, word and bit: 1000 is on page 1, where its offset 488
// falls in word 7, bit 40. Repeated members set the same bit again, so callers need not remove
// duplicates.
CSetPages PagesOf(const std::vector<int>& members) {
    CSetPages pages;
    for (int g : members) {
        const int p = g / 512;
        auto at = std::find_if(pages.begin(), pages.end(), [p](const auto& page) { return page.first == p; });
        if (at == pages.end()) at = pages.insert(pages.end(), {p, {}});
        at->second[size_t(g % 512 / 64)] |= uint64_t(1) << (g % 64);
    }
    return pages;
}

void UnitePages(CGraphemeSet& set, const CSetPages& pages) {
    for (const auto& [p, words] : pages) set.UnitePage(p, words.data());
}

// The accent tables' four sets, from constant tables: their bits are worked out once, while
// the sets themselves, on the module's set allocator, are made per run.
struct CTableSetPages {
    CSetPages upper, lower, upperLetters, lowerLetters;
    CTableSetPages() {
        std::vector<int> up, low, upLetters, lowLetters;
        for (const CAccentMark& m : GetAccentMarks()) {
            // Look-alikes and entries without a kind are left out, which keeps the default accent
            // sets within what ComposeAccented asserts.
            if (m.grapheme <= 0 || m.kind == 0 || m.kind == LookAlikeAccent) continue;
            (IsAccentBelow(m.kind) ? low : up).push_back(m.grapheme);
        }
        const CGridAccentTable& table = GetAccentTable();
        for (int g = 0; g < table.Size(); ++g) {
            const CGridAccentTable::CEntry e = table[g];
            // A letter is listed once for each accented form it has, and may land in both lists if
            // it takes marks on either side.
            if (IsAccentAbove(e.kind)) upLetters.push_back(e.base);
            if (IsAccentBelow(e.kind)) lowLetters.push_back(e.base);
        }
        upper = PagesOf(up);
        lower = PagesOf(low);
        upperLetters = PagesOf(upLetters);
        lowerLetters = PagesOf(lowLetters);
    }
};

const CTableSetPages& TableSetPages() {
    static const CTableSetPages pages;
    return pages;
}

// The sets of the accent tables: every grapheme may be answered; accents are the marks above
// and below; the letters that take them are the bases of the table's accented letters. Only
// the sets the run does not give are filled (the others stay empty and are never read): the
// run comes once an arc, and the whole alphabet cost more than the arc's classification.
struct CTableSets {
    CGraphemeSet alphabet, upper, lower, upperLetters, lowerLetters, skip;
    explicit CTableSets(const CAccentSets& given) {
        for (CGraphemeSet* s : {&alphabet, &upper, &lower, &upperLetters, &lowerLetters, &skip}) s->Clear();
        if (given.alphabet == nullptr) alphabet.AddAll();
        // Marks and letters are each filled as a pair if either member is missing. A set the run
        // does give is still used, because RunParts puts the given pointers over these.
        const bool marks = given.upperAccents == nullptr || given.lowerAccents == nullptr;
        const bool letters = given.upperLetters == nullptr || given.lowerLetters == nullptr;
        if (!marks && !letters) return;
        const CTableSetPages& pages = TableSetPages();
        if (marks) {
            UnitePages(upper, pages.upper);
            UnitePages(lower, pages.lower);
        }
        if (letters) {
            UnitePages(upperLetters, pages.upperLetters);
            UnitePages(lowerLetters, pages.lowerLetters);
        }
    }
    // Hands out pointers to the members, so this object must outlive the recognizer that uses
    // them. The skip set stays empty unless the run brings one, and then no reading is exempt from
    // the search by that set.
    CAccentSets Get() const { return {&alphabet, &upper, &lower, &upperLetters, &lowerLetters, &skip}; }
};

// Returns false before out is touched if there is no creator, no ink, no part recognizer or no
// stick. True means only that the recognizer ran; its verdict is in out.found. The locals it
// refers to are declared before it, so they are destroyed after it.
bool RunParts(const CAccentsRunRequest& run, const CSingleCharRequest& request, IPatternSet* raster,
              IPatternSet* omnifont, IPatternSet* contour, void* context, CAccentsRunResult& out) {
    if (!g_createParts || run.image == nullptr || run.image->GetImage().IsEmpty() ||
        run.image->GetImage().GetBlackPixelCount() == 0)
        return false;
    std::unique_ptr<IAccentPartRecognizer> parts = g_createParts(request, raster, omnifont, contour, context);
    if (!parts) return false;
    const CRLEImage stick = run.stick != nullptr && !run.stick->IsEmpty() ? *run.stick : parts->BuildStick(*run.image);
    if (stick.IsEmpty()) return false;
    // The recognizer keeps a reference to its image; the copy shares the caller's picture.
    CMetricImage image(*run.image);
    const CTableSets tables(run.sets);
    CAccentSets sets = tables.Get();
    for (auto member : {&CAccentSets::alphabet, &CAccentSets::upperAccents, &CAccentSets::lowerAccents,
                        &CAccentSets::upperLetters, &CAccentSets::lowerLetters, &CAccentSets::skip})
        if (run.sets.*member != nullptr) sets.*member = run.sets.*member;
    CAccentsRecognizer recognizer(*parts, stick, image, run.key1, run.key2, sets, out.whole, out.extra, out.parts);
    recognizer.SetFlags(run.mode, run.text, run.kind);
    if (run.frameHeight > 0) recognizer.SetFrameHeight(run.frameHeight);
    out.found = recognizer.Recognize(run.preliminary);
    return true;
}

class CAccentsFront : public IAccentsRecognizer {
public:
    CAccentsFront(const CSingleCharRequest& request, IPatternSet* raster, void* context)
        : m_request(request), m_raster(raster), m_context(context) {}

    void Run(IPatternSet* omnifont, IPatternSet* contour) override {
        // Results of an earlier run are cleared before the checks, so a run that stops early
        // leaves an empty list and a false flag. The creator is tested again here because it may
        // have been uninstalled since this object was made.
        m_variants.clear();
        m_flag = false;
        if (!g_createParts || !m_request.hasImage || m_request.image.image.IsEmpty()) return;
        const CRLEImage& image = m_request.image.image;
        if (image.GetBlackPixelCount() == 0) return;
        // A lone character: its base line at its bottom, its height the letter height.
        const Mrw::CRect& r = m_request.image.rect;
        const CMetricImage metric(image, image.GetHeight(), image.GetHeight(), r, CMetricImage::kNoLowerLimit,
                                  std::max(1, m_request.image.value1), CMetricImage::kNoUpperLimit, false);
        CAccentsRunRequest run;
        run.image = &metric;
        run.key1 = uint32_t(m_request.image.value1);
        run.key2 = uint32_t(m_request.image.value2);
        run.mode = m_request.modeMask;
        run.text = m_request.styleWord;
        run.kind = m_request.extraFlags;
        // Two rows more than the picture, so a rectangle ending at the picture's own height does
        // not count as touching the bottom of the frame.
        run.frameHeight = image.GetHeight() + 2;
        run.preliminary = true;
        CAccentsRunResult result;
        if (!RunParts(run, m_request, m_raster, omnifont, contour, m_context, result)) return;
        m_flag = result.found;
        for (int n = 0; n < result.whole.Count(); ++n) {
            const CRecVariant& v = result.whole[n];
            // The better of the raster and omnifont estimates, each read only if its flag is set:
            // 40 and 52 give 52. With neither flag it stays -1.
            int16_t pattern = -1;
            if (v.flags & RVF_REstimate) pattern = std::max<int16_t>(pattern, v.RasterEstimate().weight);
            if (v.flags & RVF_OEstimate) pattern = std::max<int16_t>(pattern, v.OmnifontEstimate().weight);
            m_variants.push_back({v.grapheme, v.weight, v.flags, pattern});
        }
    }
    const std::vector<CClassifierVariant>& GetVariants() const override { return m_variants; }
    bool GetResultFlag() const override { return m_flag; }

private:
    CSingleCharRequest m_request;
    IPatternSet* m_raster;
    void* m_context;
    std::vector<CClassifierVariant> m_variants;
    bool m_flag = false;
};

std::unique_ptr<IAccentsRecognizer> CreateFront(const CSingleCharRequest& request, IPatternSet* raster,
                                                void* context) {
    return std::make_unique<CAccentsFront>(request, raster, context);
}

}  // namespace

bool RunInstalledAccentsRecognizer(const CAccentsRunRequest& run, IPatternSet* raster, IPatternSet* omnifont,
                                   IPatternSet* contour, CAccentsRunResult& out) {
    // The creator expects a character request, so one is put together from the run. Without an
    // image hasImage is not set here, and RunParts refuses the run.
    CSingleCharRequest request;
    if (run.image != nullptr) {
        request.hasImage = true;
        request.image.image = run.image->GetImage();
        request.image.rect = run.image->GetRect();
    }
    request.modeMask = run.mode;
    request.styleWord = run.text;
    request.extraFlags = run.kind;
    // The whole image's result and extra variant are taken in and updated.
    CAccentsRunResult result;
    // Works on copies, so out keeps its content if RunParts fails. On success out is replaced as a
    // whole, including its list of parts, which starts empty here.
    result.whole = out.whole;
    result.extra = out.extra;
    if (!RunParts(run, request, raster, omnifont, contour, nullptr, result)) return false;
    out = std::move(result);
    return true;
}

// Creator and factory are set together, so the front is offered only while it has something to
// run. Passing null withdraws both.
void InstallAccentsRecognizer(CreateAccentPartRecognizerFunction create) noexcept {
    g_createParts = create;
    SetAccentsRecognizerFactory(create ? &CreateFront : nullptr);
}
