#include "lumen/LineFrag/LineFragmentPath.h"

#include <algorithm>
#include <climits>

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/results/OverhangTable.h"
#include "lumen/public/RecognizerContext.h"
#include "platform/Marrow/Exception.h"

namespace LineFrag {
namespace {

// numerator / denominator rounded to nearest, halves away from zero; denominator > 0.
int64_t RoundDiv(int64_t numerator, int64_t denominator)
{
    return numerator >= 0 ? (2 * numerator + denominator) / (2 * denominator)
                          : -((-2 * numerator + denominator) / (2 * denominator));
}

// The characters a grapheme stands for; more than one for a ligature.
int CompositionLength(int grapheme) { return GetGraphemeText(grapheme).Length(); }

bool ReplacesOnTie(const SPathArc& arc, const SPathArc& best)
{
    // A merge that scores no better than its pieces has nothing for it.
    if (arc.merged != best.merged) return best.merged;
    if (arc.variants.IsEmpty() || best.variants.IsEmpty()) return false;
    const CRecVariant& a = arc.variants[0];
    const CRecVariant& b = best.variants[0];
    if (a.weight != b.weight) return a.weight > b.weight;
    return IsCloserByEstimates(a, b);
}

struct SPunctuation {
    int dash = GetGraphemeByName("--");
    int period = GetGraphemeByName(".");
    int comma = GetGraphemeByName(",");
};

constexpr int64_t kNoSplit = INT64_MAX;

}  // namespace

int64_t ArcCost(const SPathArc& arc, const CContextGraphemeSet* alphabet)
{
    const int w = PathWeight(arc.variants, arc.onWeakCuts, alphabet);
    return RoundDiv(int64_t{55 - w} * arc.widthQuality, 256);
}

int64_t SplitCost(const std::vector<SPathVertex>& graph, int from, int to, int steps, const CContextGraphemeSet* alphabet)
{
    int64_t best = kNoSplit;
    if (steps < 2) return best;
    for (const SPathArc& a : graph[static_cast<size_t>(from)].arcs) {
        if (a.decided || a.merged || a.target >= to) continue;
        int64_t rest = kNoSplit;
        for (const SPathArc& b : graph[static_cast<size_t>(a.target)].arcs)
            if (!b.decided && !b.merged && b.target == to) rest = std::min(rest, ArcCost(b, alphabet));
        rest = std::min(rest, SplitCost(graph, a.target, to, steps - 1, alphabet));
        if (rest != kNoSplit) best = std::min(best, ArcCost(a, alphabet) + rest);
    }
    return best;
}

int RoundedRatio(int64_t numerator, int64_t denominator) { return static_cast<int>(RoundDiv(numerator, denominator)); }

bool InAlphabet(const CContextGraphemeSet* alphabet, int grapheme)
{
    return alphabet != nullptr && grapheme >= 0 && grapheme < CContextGraphemeSet::kLimit && alphabet->Has(grapheme);
}

int PathWeight(const CShortRecResult& variants, bool onWeakCuts, const CContextGraphemeSet* alphabet)
{
    for (int i = 0; i < variants.Count(); ++i) {
        const CRecVariant& v = variants[i];
        if (!InAlphabet(alphabet, v.grapheme)) continue;
        if (onWeakCuts && (v.flags & RVF_Marks) != 0) continue;
        int w = v.weight;
        if (CompositionLength(v.grapheme) > 1) w -= 5;
        if ((v.flags & 0xFu) == 4) w -= 5;
        return w;
    }
    return 0;
}

std::vector<SPathStep> SelectBestPath(const std::vector<SPathVertex>& graph, const CContextGraphemeSet* alphabet,
                                      std::vector<int64_t>* best)
{
    const int n = static_cast<int>(graph.size());
    std::vector<int> bestArc(static_cast<size_t>(n), -1);
    std::vector<int64_t> score(static_cast<size_t>(n), int64_t{INT32_MIN});
    for (int v = n - 1; v >= 0; --v) {
        const std::vector<SPathArc>& arcs = graph[static_cast<size_t>(v)].arcs;
        int64_t top = 0;
        for (int i = 0; i < static_cast<int>(arcs.size()); ++i) {
            const SPathArc& arc = arcs[static_cast<size_t>(i)];
            if (arc.decided) continue;
            // The graph lists its cuts left to right, so a target comes after its source.
            MRW_ASSERT(arc.target > v && arc.target < n);
            int64_t cost = ArcCost(arc, alphabet);
            if (arc.merged) {
                const int64_t pieces = SplitCost(graph, v, arc.target, 3, alphabet);
                if (pieces != kNoSplit) cost = std::max(cost, pieces - arc.mergeBonus);
            }
            const int64_t s = score[static_cast<size_t>(arc.target)] - cost;
            const int b = bestArc[static_cast<size_t>(v)];
            if (b < 0 || s > top || (s == top && ReplacesOnTie(arc, arcs[static_cast<size_t>(b)]))) {
                bestArc[static_cast<size_t>(v)] = i;
                top = s;
            }
        }
        score[static_cast<size_t>(v)] = bestArc[static_cast<size_t>(v)] >= 0 ? top : 0;
    }
    if (best != nullptr) *best = score;
    std::vector<SPathStep> path;
    int v = 0;
    while (v < n && bestArc[static_cast<size_t>(v)] < 0) ++v;
    while (v < n && bestArc[static_cast<size_t>(v)] >= 0) {
        const int a = bestArc[static_cast<size_t>(v)];
        path.push_back({v, a});
        v = graph[static_cast<size_t>(v)].arcs[static_cast<size_t>(a)].target;
    }
    return path;
}

int BearingCorrection(const SSpaceArc& left, const SSpaceArc& right, const SSpaceSettings& s)
{
    if (s.bearings == nullptr) return 0;
    const COverhangRow* l = left.grapheme != 0 ? s.bearings->Find(left.grapheme, s.bearingStyle) : nullptr;
    const COverhangRow* r = right.grapheme != 0 ? s.bearings->Find(right.grapheme, s.bearingStyle) : nullptr;
    int64_t c = 0;
    if (l == nullptr && r == nullptr) return 0;
    if (r == nullptr) {
        c = RoundDiv(int64_t{l->right} * left.size, 100);
    } else if (l == nullptr) {
        c = RoundDiv(int64_t{r->left} * right.size, 100);
    } else if (l->group == r->group && l->right >= 0 && r->left >= 0) {
        c = OverhangOverlap(*l, left.size, *r, right.size);
    } else {
        c = RoundDiv(int64_t{r->left} * right.size + int64_t{l->right} * left.size, 100);
    }
    return static_cast<int>(std::max<int64_t>(0, c));
}

int CorrectedGap(const SSpaceArc& left, const SSpaceArc& right, const SSpaceSettings& s)
{
    return right.imageLeft - left.imageRight + BearingCorrection(left, right, s);
}

bool NarrowGapIsSpace(int G, int e, const SSpaceVertex& outerLeft, const SSpaceVertex& outerRight,
                      const SSpaceSettings& s)
{
    const int h = s.heightUnit;
    const int m = std::max({1, outerLeft.cutKind == 1 ? 0 : outerLeft.gapHeight,
                            outerRight.cutKind == 1 ? 0 : outerRight.gapHeight});
    const int n = std::max({1, outerLeft.Extent(), outerRight.Extent()});
    if (e >= h || G < 2 * n) return false;
    const int sixth = RoundedRatio(h, 6), quarter = RoundedRatio(h, 4);
    if (2 * e >= s.minimumGapHeight) {
        if (e >= 3 * m && G >= sixth) return true;
        if (e >= 2 * m && G >= quarter) return true;
    }
    return e > s.spaceThreshold && G >= sixth;
}

void MarkSpaces(std::vector<SSpaceVertex>& vertices, const std::vector<SSpaceArc>& path, const SSpaceSettings& s)
{
    auto at = [&](int i) -> SSpaceVertex& { return vertices.at(static_cast<size_t>(i)); };
    const int n = static_cast<int>(path.size());
    if (n == 0) return;
    if (!s.noSpaceMarks) {
        SSpaceVertex& first = at(path.front().source);
        if (first.cutKind != 1) first.gapWidth = first.gapRecordWidth;
        for (int i = 0; i + 1 < n; ++i) {
            const SSpaceArc& a = path[static_cast<size_t>(i)];
            const SSpaceArc& b = path[static_cast<size_t>(i + 1)];
            if (a.target != b.source) MRW_INTERNAL_ERROR();
            SSpaceVertex& mid = at(a.target);
            if (mid.cutKind != 0 || mid.final) continue;
            mid.gapWidth = b.imageLeft - a.imageRight;
            const int g = CorrectedGap(a, b, s);
            if (g > s.spaceThreshold && (mid.gapFlags & 1)) mid.marks |= SM_Candidate;
            if (g > s.sureSpaceThreshold && (mid.gapFlags & 2)) mid.marks |= SM_Sure;
        }
        SSpaceVertex& last = at(path.back().target);
        if (last.cutKind != 1) last.gapWidth = last.gapRecordWidth;
    }

    // Punctuation: a dash, and a period or comma between clean cuts, end a word.
    const SPunctuation p;
    for (const SSpaceArc& arc : path) {
        SSpaceVertex& src = at(arc.source);
        SSpaceVertex& dst = at(arc.target);
        if (dst.final) continue;
        const int gl = arc.grapheme;
        const bool dash = gl == p.dash;
        if (!dash && !((gl == p.period || gl == p.comma) && !arc.touchesWeakCut)) continue;
        const int w = arc.widthMeasure;
        const bool tight = src.strength == 2 && dst.strength == 2 && 4 * (dst.leftX - src.rightX) >= w;
        if (!dash && !tight && !(src.Spread() * 5 >= w && dst.Spread() * 5 >= w) &&
            !(src.marks & SM_Candidate) && !(dst.marks & SM_Candidate))
            continue;
        const bool keep = !(dst.marks & SM_Candidate) || (dst.marks & SM_WordBreak);
        if (dash) {
            dst.marks |= SM_Sure;
        } else if ((dst.marks & SM_Candidate) && 2 * dst.Spread() >= w && 2 * dst.Spread() >= 5 * src.Spread()) {
            dst.marks |= SM_Sure;
        } else {
            dst.marks |= SM_Candidate;
        }
        if (tight || keep) dst.marks |= SM_WordBreak;
        if ((src.marks & SM_Candidate) && !(src.marks & (SM_Sure | SM_WordBreak))) src.marks &= ~SM_All;
    }

    // Narrow gaps that still read as spaces, on upright lines.
    if (!s.noSpaceMarks && s.upright) {
        for (int i = n - 1; i >= 1; --i) {
            const SSpaceArc& arc = path[static_cast<size_t>(i)];
            const SSpaceArc& before = path[static_cast<size_t>(i - 1)];
            SSpaceVertex& src = at(arc.source);
            if (src.final || src.strength != 1 || !(src.gapFlags & 1)) continue;
            const int G = src.Extent() + BearingCorrection(before, arc, s);
            if (NarrowGapIsSpace(G, src.gapHeight, at(before.source), at(arc.target), s)) src.marks |= SM_Candidate;
        }
    }

    ThinSingleLetterWords(vertices, path);

    if (path.front().continuation) {
        SSpaceVertex& t = at(path.front().target);
        t.marks &= ~SM_All;
        if (!s.noSpaceMarks) t.marks |= SM_Candidate;
    }
}

void ThinSingleLetterWords(std::vector<SSpaceVertex>& vertices, const std::vector<SSpaceArc>& path)
{
    const int n = static_cast<int>(path.size());
    if (n < 2) return;
    constexpr int64_t NoSpace = INT64_MIN, Sure = INT64_MIN + 1;
    // Positions 0 .. n - 2 are the vertices between arcs; a closing no-space mark follows.
    std::vector<int64_t> marks(static_cast<size_t>(n));
    for (int i = 0; i + 1 < n; ++i) {
        const SSpaceVertex& v = vertices.at(static_cast<size_t>(path[static_cast<size_t>(i)].target));
        marks[static_cast<size_t>(i)] = (v.marks & SM_Sure) ? Sure : (v.marks & SM_Candidate) ? v.gapWidth : NoSpace;
    }
    marks[static_cast<size_t>(n - 1)] = NoSpace;

    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < n;) {
            if (marks[static_cast<size_t>(i)] == NoSpace) {
                ++i;
                continue;
            }
            int j = i;
            while (marks[static_cast<size_t>(j)] != NoSpace) ++j;
            const int k = j - i;
            const bool touches = i == 0 || j == n - 1;
            const bool thin = k > 3 || (k == 3 && touches) || (k == 2 && n == 3);
            if (thin) {
                int64_t smallest = NoSpace;
                for (int x = i; x < j; ++x) {
                    const int64_t m = marks[static_cast<size_t>(x)];
                    if (m != Sure && (smallest == NoSpace || m < smallest)) smallest = m;
                }
                if (smallest != NoSpace) {
                    for (int x = 0; x + 1 < n; ++x) {
                        if (marks[static_cast<size_t>(x)] != smallest) continue;
                        marks[static_cast<size_t>(x)] = NoSpace;
                        vertices.at(static_cast<size_t>(path[static_cast<size_t>(x)].target)).marks &= ~SM_All;
                    }
                    changed = true;
                    break;
                }
            }
            i = j;
        }
    }
}

bool IsSpaceBetween(const SSpaceArc& left, const SSpaceArc& right, const std::vector<SSpaceVertex>& vertices,
                    const SSpaceSettings& s)
{
    const CGraphemeSet& ends = Lumen::ModuleConstants().Get<CGraphemeSet>("FragmhypGraphemes1");
    if (ends.Has(left.grapheme) || left.continuation || !left.hasImage || !right.hasImage) return true;
    const int G = CorrectedGap(left, right, s);
    if (G > s.spaceThreshold) return true;
    if (left.target != right.source) MRW_INTERNAL_ERROR();
    return NarrowGapIsSpace(G, vertices.at(static_cast<size_t>(left.target)).gapHeight,
                            vertices.at(static_cast<size_t>(left.source)),
                            vertices.at(static_cast<size_t>(right.target)), s);
}

SWidthRule WidthRule(int languageField, int scriptKind, bool narrowLetters)
{
    if (languageField == 0) return {3, 4, 8};
    switch (scriptKind) {
    case 0:
    case 4: return {2, 3, 8};
    case 1: return narrowLetters ? SWidthRule{3, 4, 8} : SWidthRule{4, 5, 4};
    case 2:
    case 3:
    case 5: return {3, 4, 8};
    default: MRW_INTERNAL_ERROR();
    }
}

int CBreakPositions::Add(int x)
{
    const auto it = std::lower_bound(m_x.begin(), m_x.end(), x);
    const int pos = static_cast<int>(it - m_x.begin());
    if (it == m_x.end() || *it != x) m_x.insert(it, x);
    return pos;
}

int CBreakPositions::FindNext(int x) const
{
    const auto it = std::upper_bound(m_x.begin(), m_x.end(), x);
    return it == m_x.end() ? -1 : *it;
}

}  // namespace LineFrag
