/*
 * Rereads a piece with its underline or strike line cut out of the image. CreatePieceLine lets a
 * finder cut the image, builds a new line from the result, then sorts the crossings of the cuts
 * into that line's three small lists. On the way it leaves three flags in the hypothesis, which
 * IsUnderlineConfirmed weighs together with the reading's statistics. The flags outlive a single
 * call, so the outcome of one piece also counts for the rest of the run.
 */
#include "lumen/FragmRec/UnderlineHypothesis.h"

#include <algorithm>

#include "lumen/FragmRec/FragmentRecognizer.h"
#include "lumen/FragmRec/PieceLines.h"
#include "lumen/page/UnderlineFinder.h"
#include "platform/Marrow/Exception.h"

namespace FragmRec {

namespace {

constexpr uint32_t kLowUnderline = 0x4, kStrikeLine = 0x8;
// Line flags of a line read without its underline.
constexpr uint8_t kUnderlineRemovedBits = 0x18;  // bits 11 and 12 of the line flags

int Length(const CUnderlineCrossing& c) { return c.end - c.first; }

}  // namespace

CUnderlineHypothesis::CUnderlineHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count,
                                           int32_t recognizerFlags, bool keepMarks)
    : CComplexHypothesis(leftContext, pieces, count, recognizerFlags | 1), m_keepMarks(keepMarks) {}

// A failed marking test vetoes the reading, and a long enough underline then settles it alone.
// Otherwise the text must carry it: at least 3 characters, mean weight from 52, score from 30 and
// one of the top two state bits. With m_keepMarks set the veto cannot arise, because m_noMark
// stays false.
bool CUnderlineHypothesis::IsUnderlineConfirmed() const {
    if (m_noMark) return false;
    if (m_longEnough) return true;
    return stats.characterCount > 2 && stats.meanCharacterWeight > 51 && stats.score > 29 &&
           (stateBytes[0] & 0xC0) != 0;
}

bool UnderlineGoesToFirstList(const CUnderlineFinder& finder, uint32_t lineFlags, int sourceWidth, int sourceHeight,
                              const CLine& newLine) {
    // On a line with flag 0x200 where some piece reaches the bottom, lengths and thickness play no
    // part.
    if ((lineFlags & 0x200) && !finder.NoPieceReachesBottom()) {
        if (lineFlags & 0x400) return true;
        for (const CUnderlineCut& cut : finder.Cuts())
            if (cut.bandTop < sourceHeight) return true;
        return false;
    }
    int64_t length = 0;
    bool thick = false;
    const Mrw::rational& stroke = newLine.GetStrokeWidth();
    for (const CUnderlineCut& cut : finder.Cuts())
        for (const CUnderlineCrossing& c : cut.crossings) {
            // Crossings of every class count towards the length, though only classes 0 and 1 are
            // tested for thickness.
            length += Length(c);
            // Cross-multiplied to avoid rounding: class 1 is thick above a third of the stroke
            // width per column, class 0 above a tenth of the letter height. At height 30, a class
            // 0 crossing 100 columns long is thick from an amount of 301.
            if (cut.cutClass == 1)
                thick |= 3 * int64_t(c.amount) * stroke.denominator() > int64_t(Length(c)) * stroke.numerator();
            else if (cut.cutClass == 0)
                thick |= 10 * int64_t(c.amount) > int64_t(Length(c)) * newLine.GetLetterHeight();
        }
    return length * 4 > int64_t(sourceWidth) * 3 && newLine.GetRaster().GetWidth() == sourceWidth && !thick;
}

// The list must be in ascending column order, since gaps are measured between neighbours. An empty
// list passes through unchanged.
void CleanUnderlineList(std::vector<CUnderlineCrossing>& list, int P, int h) {
    const int m = std::min(3 * h, 2 * P / 3);
    auto gapLimit = [&](const CUnderlineCrossing& other) { return std::min(m / 2, Length(other) / 4); };
    auto farFromPrevious = [&](size_t i) { return list[i].first - list[i - 1].end > gapLimit(list[i - 1]); };
    auto farFromNext = [&](size_t i) { return list[i + 1].first - list[i].end > gapLimit(list[i + 1]); };
    // From the back: short crossings far from their predecessor go, up to the first that stays.
    size_t i = list.size();
    while (i > 1) {
        --i;
        if (Length(list[i]) < m && farFromPrevious(i)) {
            list.erase(list.begin() + ptrdiff_t(i));
            continue;
        }
        break;
    }
    // Then short crossings far from both neighbours, towards the front (never the first).
    while (i > 1) {
        --i;
        if (i + 1 < list.size() && Length(list[i]) < m && farFromPrevious(i) && farFromNext(i))
            list.erase(list.begin() + ptrdiff_t(i));
    }
    if (list.size() > 1 && Length(list[0]) < m && farFromNext(0)) list.erase(list.begin());
    // A lone crossing has no neighbour to vouch for it, so it must reach m by itself, also when
    // the erasures above left it alone.
    if (list.size() == 1 && Length(list[0]) < m) list.clear();
}

Mrw::CPtr<CLine> CUnderlineHypothesis::CreatePieceLine(const CQueuedPiece& piece) {
    if (piece.image.IsEmpty()) return nullptr;
    CLineRequest r = PieceRequest(piece);
    const int h = piece.line->GetLetterHeight();
    CUnderlineFinder finder(piece.image, h, r.baseInBand, r.scale.numerator(), r.scale.denominator(), m_keepMarks);
    if (!finder.FindUnderlines()) return nullptr;
    // Set before the later exits, so Found() can be true although null is returned.
    m_found = true;
    uint32_t marks = 0;
    if (!m_keepMarks) {
        if (finder.HasLowUnderline()) marks |= kLowUnderline;
        if (finder.HasStrikeLine()) marks |= kStrikeLine;
        m_noMark = marks == 0;
    }
    r.style |= marks;
    r.positionBits |= kUnderlineRemovedBits;
    Mrw::CPtr<CLine> line = FactoryLine(piece, r, finder.GetImage());
    if (!line) return nullptr;
    // The crossings of each cut, by its class, into the new line's lists.
    for (CUnderlineCut& cut : finder.Cuts()) finder.ClassifyCut(cut);
    // Reads the cut classes and the new line's stroke width, so it has to follow both ClassifyCut
    // and FactoryLine.
    const bool firstList = UnderlineGoesToFirstList(finder, piece.line->GetLineFlags(), piece.image.GetWidth(),
                                                    piece.image.GetHeight(), *line);
    const int dx = line->GetRequest().originX;
    for (const CUnderlineCut& cut : finder.Cuts()) {
        // Cuts of a class other than 0, 1 or 2 keep -1 and are dropped.
        int k = -1;
        if (cut.cutClass == 0 || cut.cutClass == 1) k = firstList ? 0 : 1;
        if (cut.cutClass == 2) k = 2;
        if (k < 0) continue;
        for (const CUnderlineCrossing& c : cut.crossings)
            MergeInsertCrossing(line->SmallList(k), c.first + dx, c.end + dx, c.amount);
    }
    const std::vector<SLineSegment>& segments = piece.line->GetSegments();
    const int P = piece.segment >= 0 && size_t(piece.segment) < segments.size() ? segments[size_t(piece.segment)].Width()
                                                                                : piece.image.GetWidth();
    std::vector<CUnderlineCrossing>& second = line->SmallList(1);
    if ((line->GetLineFlags() & 0x200) && !finder.NoPieceReachesBottom()) {
        // The measured crossings give way to one per segment of the new line, provided they
        // covered over nine tenths of P; otherwise the list stays empty. The total amount is
        // shared out by width: 300 over segments 40 and 60 wide gives 120 and 180.
        int64_t S = 0, A = 0;
        for (const CUnderlineCrossing& c : second) S += Length(c), A += c.amount;
        second.clear();
        int64_t W = 0;
        for (const SLineSegment& s : line->GetSegments()) W += s.Width();
        if (S * 10 > int64_t(P) * 9 && W > 0)
            for (const SLineSegment& s : line->GetSegments())
                second.push_back(CUnderlineCrossing{s.left + dx, s.right + dx, int32_t(s.Width() * A / W)});
    } else {
        CleanUnderlineList(second, P, h);
    }
    // m_longEnough is only ever lowered, so one short piece decides for the whole run. With h = 20
    // and P = 200, a length of 60 fails, 100 fails if the second list is empty, and anything
    // longer needs 190.
    const int64_t U = finder.GetUnderlineLength();
    if (U <= 3 * int64_t(h) || (U <= 5 * int64_t(h) && second.empty()))
        m_longEnough = false;
    else if (!(U >= 95 * int64_t(P) / 100 || U >= 12 * int64_t(h)))
        m_longEnough = false;
    // While training only an underline that holds up is taken out.
    if (SessionRecognitionMode() == 2 && !IsUnderlineConfirmed()) return nullptr;
    return HandOver(std::move(line));
}

}  // namespace FragmRec
