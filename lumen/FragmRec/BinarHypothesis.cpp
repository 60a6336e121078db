#include "lumen/FragmRec/BinarHypothesis.h"

#include <algorithm>
#include <cstdlib>

#include "lumen/FragmRec/PieceLines.h"
#include "lumen/page/MultiFragmentLine.h"
#include "lumen/page/TopLevelLineImage.h"
#include "platform/Marrow/Exception.h"

namespace FragmRec {
namespace {

constexpr uint8_t kBinarLine = 0x10;  // line flag bit 12 (position byte bit 4)

bool IsBinarLine(const CLine& line) { return (line.GetRequest().positionBits & kBinarLine) != 0; }

bool SameVersion(const CTopLevelLineImage& t, int a, int b) {
    const CRLEImage& x = t.GetRasterVersion(a);
    const CRLEImage& y = t.GetRasterVersion(b);
    if (x.IsEmpty() || y.IsEmpty()) return x.IsEmpty() == y.IsEmpty();
    return x.GetData() == y.GetData() || x.IsEqual(y);
}

// The connection count: the runs of the first row, less one for every overlapping pair of
// runs in consecutive rows, plus one for every step to a run that does not overlap.
int64_t ConnectionCount(const CRLEImage& image) {
    const int rows = image.GetHeight();
    const uint32_t* upper = image.GetRunData();
    int64_t c = 0;
    for (const uint32_t* r = upper; *r != RLE_LINE_END; ++r) ++c;
    if (rows < 2) return c;
    for (int y = 0; y + 1 < rows; ++y) {
        const uint32_t* lower = SkipRLELines(upper, 1);
        for (const uint32_t* a = upper; *a != RLE_LINE_END; ++a)
            for (const uint32_t* b = lower; *b != RLE_LINE_END; ++b) {
                const bool overlap = RLEStart(*b) < RLEEnd(*a) && RLEStart(*a) < RLEEnd(*b);
                c += overlap ? -1 : 1;
            }
        upper = lower;
    }
    return c;
}

}  // namespace

int ScaleExponent(const CLine& line) {
    int e = line.GetRequest().blockScale;
    if (const CTopLevelLineImage* t = line.GetContext(); t != nullptr && t->IsRescaled()) --e;
    return e;
}

int ToLineScale(int value, int e) {
    if (e > 0) return int(int64_t(value) << std::min(e, 30));
    if (e < 0) return value / (1 << std::min(-e, 30));
    return value;
}

CBinarHypothesis::CBinarHypothesis(const CLeftContext& leftContext, const CQueuedPiece* pieces, int count,
                                   int32_t recognizerFlags, int32_t direction)
    : CComplexHypothesis(leftContext, pieces, count, recognizerFlags), m_direction(direction) {
    if (direction != BINAR_LIGHTER && direction != BINAR_DARKER) MRW_INTERNAL_ERROR();
}

int CBinarHypothesis::VersionIndex(int32_t direction, int c) { return (c == 0 || c == direction) ? direction : 0; }

bool CBinarHypothesis::ChooseDirection(const CRLEImage& image, const CLine& line, int32_t direction) {
    if (image.IsEmpty()) return false;
    const int64_t B = image.GetBlackPixelCount(), W = image.GetWidth(), h = line.GetLetterHeight();
    if (W * h < 2 * B) return direction == BINAR_LIGHTER;
    if (7 * B < W * h) return direction == BINAR_DARKER;
    const int64_t L = image.GetRunDataLength(), R = image.GetHeight();
    const int64_t C = ConnectionCount(image);
    const int64_t left = R * std::llabs(C / 2) * 2, right = 5 * (L - R);
    if (left >= right && left != right) return direction == BINAR_DARKER;
    return direction == BINAR_LIGHTER;
}

bool CBinarHypothesis::CanUseOtherBinarization(const CQueuedPiece& piece, int32_t direction) {
    const CLine& line = *piece.line;
    if (IsBinarLine(line)) return false;
    const CTopLevelLineImage* t = line.GetContext();
    if (t == nullptr) return false;
    const int c = std::clamp(line.GetRequest().reserved2, 0, 2);
    const int i = VersionIndex(direction, c);
    if (SameVersion(*t, i, c)) return false;
    return ChooseDirection(piece.image, line, direction);
}

bool CBinarHypothesis::HasEnoughContrast(const CQueuedPiece& piece) {
    const CLine& line = *piece.line;
    const CLineRequest& d = line.GetRequest();
    const CTopLevelLineImage* t = line.GetContext();
    if (t == nullptr || d.reserved2 != 0 || SameVersion(*t, 2, 0)) return false;
    const std::vector<SLineSegment>& segments = line.GetSegments();
    if (piece.segment < 0 || piece.segment >= int(segments.size())) return false;
    const SLineSegment& seg = segments[size_t(piece.segment)];
    const int e = ScaleExponent(line);
    const Mrw::CPoint origin = t->GetPageOrigin();
    // A line offset vertically from its page-level image has no columns to compare.
    if (d.originY - ToLineScale(origin.y, e) != 0) return false;
    const int dx = d.originX - ToLineScale(origin.x, e);
    const int n = int(t->GetColumnProfile(0).size());
    const int left = std::min(ToLineScale(seg.left + dx, -e), n);
    const int right = std::min(ToLineScale(seg.right + d.reserved1 + dx, -e), n);
    return ProfilesShowContrast(t->GetColumnProfile(0), t->GetColumnProfile(2), left, right);
}

bool CBinarHypothesis::ProfilesShowContrast(const std::vector<uint8_t>& first, const std::vector<uint8_t>& third,
                                            int left, int right) {
    const int n = int(first.size());
    if (left < 0 || left >= right || n < right) return false;
    if (third.size() != first.size()) MRW_INTERNAL_ERROR();
    int64_t D = 0;
    for (int x = left; x < right; ++x) D += int(first[size_t(x)]) - int(third[size_t(x)]);
    return D / (right - left) > 58;
}

Mrw::CPtr<CLine> CBinarHypothesis::CreatePieceLine(const CQueuedPiece& piece) {
    const CLine& line = *piece.line;
    CTopLevelLineImage* t = line.GetContext();
    if (t == nullptr || piece.image.IsEmpty()) return nullptr;
    const CLineRequest& src = line.GetRequest();
    const std::vector<SLineSegment>& segments = line.GetSegments();
    if (piece.segment < 0 || piece.segment >= int(segments.size())) MRW_INTERNAL_ERROR();
    const SLineSegment& seg = segments[size_t(piece.segment)];
    const int c = std::clamp(src.reserved2, 0, 2);
    const int i = VersionIndex(m_direction, c);
    const CRLEImage& version = t->GetFilteredVersion(i);
    if (version.IsEmpty()) return nullptr;
    const int e = ScaleExponent(line);
    const CRLEImage S = e == 0 ? version : version.ScaleByPowerOfTwo(e);
    const Mrw::CPoint origin = t->GetPageOrigin();
    const int dx = src.originX - ToLineScale(origin.x, e), dy = src.originY - ToLineScale(origin.y, e);
    // A line offset vertically from its page-level image gets no new line.
    if (dy != 0) return nullptr;
    Mrw::CRect R;
    R.left = std::max(seg.left + dx, 0);
    R.top = 0;
    R.right = std::min(seg.right + src.reserved1 + dx, S.GetWidth());
    R.bottom = S.GetHeight();
    if (R.left >= R.right || R.top >= R.bottom) return nullptr;
    const CRLEImage cut = S.CropToRect(R);
    const int64_t H = R.bottom - R.top;
    const int64_t bc = cut.GetBlackPixelCount(), bp = piece.image.GetBlackPixelCount();
    if (!CutKeepsInk(bc, bp, H)) return nullptr;
    CLineRequest desc = src;
    desc.originX += seg.left;
    desc.baseInBand += desc.reserved1;
    desc.reserved1 = 0;
    desc.modeBits = uint8_t((desc.modeBits & ~(LF_BASE_FLAG | LF_CONTINUES)) |
                            ((seg.flags & 1) ? LF_CONTINUES : 0));
    desc.positionBits |= kBinarLine;
    desc.reserved2 = i;
    Mrw::CPtr<CLine> made(new CMultiFragmentLine(ReferenceOf(piece), desc, cut));
    if (!made->Prepare()) return nullptr;
    return HandOver(std::move(made));
}

}  // namespace FragmRec
