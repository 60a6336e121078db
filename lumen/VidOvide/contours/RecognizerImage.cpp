/*
 * Holds a run-length image placed in a frame and keeps derived forms of it, such as raster,
 * contours and features, which are built on first request. Edits follow one order: compute the new
 * pixels from the current ones, call Reset to drop the old image and everything derived from it,
 * then install the result, in most cases trimmed to its black pixels. The image rectangle excludes
 * its right and bottom, while CImageRect arguments include theirs. Intersect also uses a
 * process-wide cache of one operand pair, which Reset empties.
 */
#include "lumen/VidOvide/contours/RecognizerImage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "lumen/VidOvide/contours/ImageStick.h"
#include "lumen/VidOvide/contours/MultipleContourParts.h"
#include "lumen/VidOvide/contours/VecTools.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "platform/Marrow/CriticalSection.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr char kSource[] = "RecognizerImage";

[[noreturn]] void Fail(int line) { Mrw::GenerateInternalError(kSource, line); }

// Runs of one row, [start, end) in frame columns, ordered and apart.
using Row = std::vector<std::pair<int, int>>;

// The rows of image placed at rect, in frame columns.
std::vector<Row> DecodeRows(const CRLEImage& image, const Mrw::CRect& rect) {
    std::vector<Row> rows;
    // An empty image gives no rows at all, so callers must not index the result in that case.
    if (image.IsEmpty()) return rows;
    rows.resize(size_t(image.GetHeight()));
    const uint32_t* p = image.GetRunData();
    // The inner loop stops on the end mark of the row, and the outer ++p steps over it.
    for (int y = 0; y < image.GetHeight(); ++y, ++p)
        for (; *p != RLE_LINE_END; ++p) rows[size_t(y)].emplace_back(rect.left + RLEStart(*p), rect.left + RLEEnd(*p));
    return rows;
}

// An image of rows (frame columns) inside columns [left, right).
// Runs are clipped to those columns.
CRLEImage EncodeRows(const std::vector<Row>& rows, int left, int right) {
    std::vector<uint32_t> words;
    for (const Row& row : rows) {
        for (auto [s, e] : row) {
            // Clipping comes before the shift to local columns, so s - left cannot be negative; a
            // run wholly outside ends up with s >= e and is dropped.
            s = std::max(s, left);
            e = std::min(e, right);
            if (s < e) words.push_back(MakeRLERun(s - left, e - left));
        }
        // Every row is closed, even one without runs, so the number of marks equals the height.
        words.push_back(RLE_LINE_END);
    }
    if (rows.empty() || right <= left) return CRLEImage();
    return CRLEImage::FromRunWords(right - left, int(rows.size()), words.data(), words.size());
}

// Walks both rows once and moves on from the run that ends first, as it cannot meet later runs of
// the other row. [0, 5), [7, 9) with [3, 8) gives [3, 5), [7, 8).
Row IntersectRow(const Row& a, const Row& b) {
    Row out;
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        int s = std::max(a[i].first, b[j].first), e = std::min(a[i].second, b[j].second);
        if (s < e) out.emplace_back(s, e);
        if (a[i].second < b[j].second)
            ++i;
        else
            ++j;
    }
    return out;
}

// Cuts the runs of b out of the runs of a. [0, 10) without [2, 4) and [6, 12) leaves [0, 2) and
// [4, 6).
Row SubtractRow(const Row& a, const Row& b) {
    Row out;
    size_t j = 0;
    for (auto [s, e] : a) {
        while (j < b.size() && b[j].second <= s) ++j;
        // A separate index, since one run of b may reach over several runs of a and must be seen
        // again by the next one.
        for (size_t k = j; k < b.size() && b[k].first < e; ++k) {
            if (b[k].first > s) out.emplace_back(s, b[k].first);
            s = std::max(s, b[k].second);
        }
        if (s < e) out.emplace_back(s, e);
    }
    return out;
}

// Pixel (0, 0) is bit 16 of the first word in raster row 1. For x = 20 the bit position is 36,
// hence word 1, bit 4. The coordinates are local to the raster and are not checked.
void ClearRasterBit(CRasterImage& r, int x, int y) {
    r.Bits()[size_t(y + 1) * size_t(r.Stride()) + size_t(x + 16) / 32] &= ~(uint32_t(1) << ((x + 16) % 32));
}

Mrw::CRect ToExclusive(const CImageRect& r) { return Mrw::CRect(r.left, r.top, r.right + 1, r.bottom + 1); }

// a / b rounded to nearest, halves towards zero (b > 0).
int64_t RoundHalfTowardZero(int64_t a, int64_t b) {
    // 5 / 2 gives 2 and -5 / 2 gives -2, while 7 / 4 has remainder 3, more than half of 4, and
    // becomes 2.
    int64_t q = a / b, r = a % b;
    if (2 * (r < 0 ? -r : r) > b) q += a < 0 ? -1 : 1;
    return q;
}

// The pair cache of Intersect: both operands and the result, under one lock with its users.
struct SPairCache {
    Mrw::CCriticalSection lock;
    // An entry is stored and looked up only while this is above 0.
    int users = 0;
    int hits = 0;
    // Counted pointers keep the operands alive, so a new image cannot turn up at a cached address
    // and match by mistake.
    Mrw::CPtr<CRecognizerImage> first, second;
    // A private copy, so that no image body is shared between threads.
    CRLEImage result;
    // Frame position of result; it belongs to the pair and is replaced together with it.
    Mrw::CRect resultRect;

    // Moves the entry out, to be released after the lock is let go.
    void TakeEntry(Mrw::CPtr<CRecognizerImage>& a, Mrw::CPtr<CRecognizerImage>& b) {
        a = std::move(first);
        b = std::move(second);
        result = CRLEImage();
        resultRect = Mrw::CRect();
    }
};

SPairCache& PairCache() {
    static SPairCache* cache = new SPairCache;  // lives to the end of the process
    return *cache;
}

// Duplicates the run data itself rather than handing out another reference to the same body.
CRLEImage PrivateCopy(const CRLEImage& image) {
    return image.IsEmpty() ? CRLEImage() : CRLEImage(image.GetData()->Duplicate());
}

}  // namespace

// ---- construction ----

CRecognizerImage::CRecognizerImage(const CImageDescription& description, Mrw::IObject* owner)
    : m_description(description), m_owner(owner) {
    if (m_description.HasImage()) {
        m_baseLine = m_description.GetRect().top + m_description.metric.GetBaseLine();
        m_lineHeight = m_description.metric.GetLineHeight();
    }
}

CRecognizerImage::CRecognizerImage(const CMetricImage& metric, Mrw::IObject* owner) : m_owner(owner) {
    m_description.metric = metric;
    if (m_description.HasImage()) {
        m_baseLine = metric.GetRect().top + metric.GetBaseLine();
        m_lineHeight = metric.GetLineHeight();
    }
}

// For an image without pixels: base line and line height cannot be read from a metric and are
// passed in. A description that has an image is refused.
CRecognizerImage::CRecognizerImage(const CImageDescription& description, int baseLine, int lineHeight)
    : m_description(description), m_baseLine(baseLine), m_lineHeight(lineHeight) {
    if (m_description.HasImage()) Fail(__LINE__);
}

CRecognizerImage::~CRecognizerImage() = default;

// Derived forms are not copied; the clone builds its own when they are asked for.
CRecognizerImage* CRecognizerImage::Clone() const {
    CRecognizerImage* copy = new CRecognizerImage(m_description, m_owner.Get());
    // Without an image the constructor has no metric to read, so the line values are carried over
    // by hand.
    if (!m_description.HasImage()) {
        copy->m_baseLine = m_baseLine;
        copy->m_lineHeight = m_lineHeight;
    }
    copy->m_slant = m_slant;
    copy->m_horizontal = m_horizontal;
    return copy;
}

// Keeps the text line's position and height but neither the owner nor the slant.
CRecognizerImage* CRecognizerImage::CreateEmpty() const {
    return new CRecognizerImage(CImageDescription(), m_baseLine, m_lineHeight);
}

// ---- accessors ----

CImageRect CRecognizerImage::GetBoundingRect() const {
    // The reversed rectangle marks an empty image; the edits recognise it by its left of 32767.
    if (IsEmpty()) return CImageRect(32767, 32767, -32768, -32768);
    const Mrw::CRect& r = GetRect();
    return CImageRect(r.left, r.top, r.right - 1, r.bottom - 1);
}

const CRasterImage& CRecognizerImage::GetRasterImage() {
    if (!m_raster) {
        Mrw::CPtr<CRasterImage> raster(new CRasterImage);
        // An empty image still gets a raster object, just without pixels, so callers need no null
        // check.
        if (!IsEmpty()) raster->CreateFromRLEImage(GetImage());
        m_raster = raster;
    }
    return *m_raster;
}

CContourImage& CRecognizerImage::GetContourImage() {
    if (!m_contours) {
        // There are no contours to return for an empty image; callers test IsEmpty first.
        if (IsEmpty()) Fail(__LINE__);
        // The offset puts contour coordinates into the frame, whereas the raster counts from the
        // image's own corner.
        m_contours = new CContourImage(GetImage(), true, GetRect().left, GetRect().top);
    }
    return *m_contours;
}

const SContourFeatures& CRecognizerImage::EnsureContourFeatures() {
    if (!m_contourFeatures.computed) {
        if (IsEmpty()) Fail(__LINE__);
        SContourFeatureSource source;
        source.raster = GetImage();
        source.rect = GetRect();
        // Without a usable line height the image's own height sets the scale.
        source.referenceSize = m_lineHeight > 0 ? m_lineHeight : GetRect().Height();
        CContourFeaturesCalculator().Calculate(source, m_contourFeatures);
    }
    return m_contourFeatures;
}

const CRLEImage& CRecognizerImage::GetTransposedImage() {
    // Emptiness serves as the mark for not yet built, so an empty image passes this test on every
    // call and returns the empty member.
    if (m_transposed.IsEmpty() && !IsEmpty()) m_transposed = GetImage().Transpose();
    return m_transposed;
}

const CGraphicImage& CRecognizerImage::GetGraphicImage() {
    // An empty image gets a default object, which GetFeatures recognises by its empty Image.
    if (!m_graphic && IsEmpty()) m_graphic = std::make_unique<CGraphicImage>();
    if (!m_graphic) {
        CGraphicImageSource source;
        source.ReferenceRow = m_description.metric.GetBaseLine();
        source.ReferenceHeight = m_lineHeight > 0 ? m_lineHeight : GetRect().Height();
        m_graphic = std::make_unique<CGraphicImage>(GetImage(), source);
        // Black pixels going in must give an image coming out; anything else is an internal error.
        if (m_graphic->Image.IsEmpty()) Fail(__LINE__);
    }
    return *m_graphic;
}

const CImageFeatures& CRecognizerImage::GetFeatures() {
    if (!m_features.IsCalculated) {
        const CGraphicImage& graphic = GetGraphicImage();
        if (graphic.Image.IsEmpty()) {
            // Nothing to measure: every value 0, and the block counts as computed.
            m_features = CImageFeatures();
            m_features.IsCalculated = 1;
        } else {
            ExtractRasterFeatures(graphic, m_features);
        }
    }
    return m_features;
}

Mrw::IObject* CRecognizerImage::GetOwnerObject() const {
    if (!m_owner) Fail(__LINE__);
    return m_owner.Get();
}

bool CRecognizerImage::HasOnlySmallContours(CImagePoint p1, CImagePoint p2) {
    if (IsEmpty()) return true;
    // The larger extent of the span decides, and the limit is a fifth of it: 204.8 is 1024 / 5, so
    // a span of 10 gives a raw 2048, or 2 pixels.
    int d = std::max(p2.x - p1.x, p2.y - p1.y);
    CFixedNumber size(int32_t(d * 204.8));
    // A contour's crack rectangle is at least one pixel wide, so a size of 0 (every
    // contour counts) and "exceeds 0" agree.
    return GetContourImage().CountLargeContours(size) == 0;
}

Mrw::CPtr<CMultipleContourParts> CRecognizerImage::GetContours() {
    Mrw::CPtr<CMultipleContourParts> set(new CMultipleContourParts());
    if (IsEmpty()) return set;
    for (CContour* c : GetContourImage()) set->AddContour(CConnectedContour(c));
    return set;
}

// Follows NextContour through holes and nested contours too, where GetContours iterates the top
// level.
Mrw::CPtr<CMultipleContourParts> CRecognizerImage::GetAllContours() {
    Mrw::CPtr<CMultipleContourParts> set(new CMultipleContourParts());
    if (IsEmpty()) return set;
    CContourImage& image = GetContourImage();
    for (CContour* c = image.GetFirstChild(); c; c = image.NextContour(c)) set->AddContour(CConnectedContour(c));
    return set;
}

// The tangent of angle in thousandths, rounded to nearest with halves away from zero: 30 degrees
// gives 577. A vertical direction, or a value that does not fit an int, raises the overflow check.
int CRecognizerImage::SlopeOf(int angle) {
    int a = NormalizeAngle(angle);
    int s = SinDegreesFixed(a), c = CosDegreesFixed(a);
    if (c == 0) Mrw::GenerateCheck(Mrw::ERR_RATIONAL_OVERFLOW);
    double slope = 1000.0 * s / c;
    slope = slope < 0 ? slope - 0.5 : slope + 0.5;
    // The cast truncates, so everything strictly between these two bounds still fits 32 bits.
    if (slope >= 2147483648.0 || slope <= -2147483649.0) Mrw::GenerateCheck(Mrw::ERR_RATIONAL_OVERFLOW);
    return int(slope);
}

CImagePoint CRecognizerImage::ShearPoint(CImagePoint p) const {
    // Uses the slant accumulated by Shear, not the angle of the last call.
    int slope = SlopeOf(m_slant);
    // With a slope of 1000 the point (50, 20) moves to (30, 20): rows shift left as y grows.
    if (m_horizontal) return CImagePoint(int(p.x - RoundHalfTowardZero(int64_t(p.y) * slope, 1000)), p.y);
    // Columns move down by the rounded x * slope / 1000, as Shear moves them.
    return CImagePoint(p.x, int(p.y + RoundHalfTowardZero(int64_t(p.x) * slope, 1000)));
}

// ---- internal steps ----

void CRecognizerImage::CheckEditable() const {
    // The edits call this before they read or change anything, so a refused edit leaves the image
    // as it was.
    if (m_frozen) Fail(__LINE__);
    if (m_lineHeight == -1) Fail(__LINE__);
}

void CRecognizerImage::Reset() {
    CheckEditable();
    m_features.IsCalculated = 0;
    m_contourFeatures.computed = false;
    // An edited image no longer belongs to its source object; GetOwnerObject fails from here on.
    m_owner = nullptr;
    m_raster = nullptr;
    m_contours = nullptr;
    m_graphic.reset();
    m_transposed = CRLEImage();
    m_working = CRLEImage();
    // Base line, line height and slant are left alone, because SetImage builds the new metric from
    // the first two.
    m_description = CImageDescription();
    // The cached pair may include this image, whose pixels are about to change, so the entry has
    // to go.
    ReleaseGlobalSharedObjects();
}

// Prepares m_working as a canvas covering both the image and rect, and returns the canvas's place
// in the frame. The description stays untouched until the caller has drawn and calls Reset.
Mrw::CRect CRecognizerImage::ExtendToRect(const CImageRect& rect) {
    if (rect.IsEmpty()) Fail(__LINE__);
    Mrw::CRect want = ToExclusive(rect), canvas;
    if (IsEmpty()) {
        canvas = want;
        if (canvas.Width() > RLE_MAX_SIZE || canvas.Height() > RLE_MAX_SIZE) Fail(__LINE__);
        m_working = EncodeRows(std::vector<Row>(size_t(canvas.Height())), canvas.left, canvas.right);
        return canvas;
    }
    canvas.UnionRect(GetRect(), want);
    // Checked before the rows are allocated, as rect may lie far away from the image.
    if (canvas.Width() > RLE_MAX_SIZE || canvas.Height() > RLE_MAX_SIZE) Fail(__LINE__);
    std::vector<Row> rows(size_t(canvas.Height()));
    std::vector<Row> own = DecodeRows(GetImage(), GetRect());
    // Row 0 of an image with top 20 becomes row 5 of a canvas with top 15; rows of the canvas
    // outside the image stay white.
    for (size_t y = 0; y < own.size(); ++y) rows[size_t(GetRect().top - canvas.top) + y] = std::move(own[y]);
    m_working = EncodeRows(rows, canvas.left, canvas.right);
    return canvas;
}

// Expects the description to be empty already, as Reset leaves it. If no black pixel remains it
// returns early, and the image is then simply empty.
void CRecognizerImage::SetImageTight(CRLEImage image, const Mrw::CRect& rect) {
    if (image.IsEmpty()) return;  // stays the empty description
    int top = 0, left = 0;
    image.TrimToBlackBounds(top, left);
    if (image.IsEmpty()) return;
    // The trimmed-off margins are added to the old corner, so each pixel keeps its place in the
    // frame.
    Mrw::CRect tight(rect.left + left, rect.top + top, rect.left + left + image.GetWidth(),
                     rect.top + top + image.GetHeight());
    SetImage(image, tight);
}

void CRecognizerImage::SetImage(const CRLEImage& image, const Mrw::CRect& rect) {
    // The base line is stored relative to the new top, which keeps its frame position whatever the
    // edit cut off.
    m_description.metric = CMetricImage(rect, image, m_baseLine - rect.top, m_lineHeight);
    m_working = CRLEImage();
}

void CRecognizerImage::InstallRaster(const CRasterImage& raster, const Mrw::CRect& rect) {
    CRLEImage image = raster.GetRLEImage();
    Reset();
    SetImageTight(image, rect);
}

// ---- edits ----

void CRecognizerImage::CropToRect(const CImageRect& rect) {
    CheckEditable();
    // A left of 32767 marks an undefined rectangle and leaves the image unchanged; a defined one
    // that misses the image empties it.
    if (rect.left == 32767 || IsEmpty()) return;
    Mrw::CRect cut;
    CRLEImage result;
    if (cut.IntersectRect(GetRect(), ToExclusive(rect))) {
        Mrw::CRect local = cut;
        // The crop works in the image's own coordinates, so the cut is moved by the image's
        // corner.
        local.OffsetRect(-GetRect().left, -GetRect().top);
        result = GetImage().CropToRect(local);
    }
    Reset();
    SetImageTight(result, cut);
}

void CRecognizerImage::EraseRect(const CImageRect& rect) {
    CheckEditable();
    if (rect.IsEmpty() || rect.left == 32767 || IsEmpty()) return;
    Mrw::CRect r = GetRect();
    std::vector<Row> rows = DecodeRows(GetImage(), r);
    Row cut{{rect.left, rect.right + 1}};
    // rect.bottom is included and r.bottom is not, hence the - 1 on one of them.
    for (int y = std::max<int>(rect.top, r.top); y <= std::min<int>(rect.bottom, r.bottom - 1); ++y)
        rows[size_t(y - r.top)] = SubtractRow(rows[size_t(y - r.top)], cut);
    CRLEImage result = EncodeRows(rows, r.left, r.right);
    Reset();
    SetImageTight(result, r);
}

void CRecognizerImage::DrawLine(CImagePoint a, CImagePoint b, CFixedNumber thickness) {
    CheckEditable();
    // Whole pixels across, rounded up in 64 bits: a raw width near the top of its range must
    // not wrap.
    const int64_t t = thickness.value > 0
                          ? (int64_t(thickness.value) + CFixedNumber::kOne - 1) >> CFixedNumber::kFractionBits
                          : 0;
    // A line without thickness or length draws nothing. Returning here also guarantees L > 0 for
    // the division below.
    if (t == 0 || GetVectorLength(b.x - a.x, b.y - a.y) == 0) return;
    // The canvas grows to the box of the end points; the thickness does not enlarge it further.
    Mrw::CRect canvas = ExtendToRect(CImageRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)));
    CRasterImage raster;
    raster.CreateFromRLEImage(m_working);
    // Stepping along the longer axis visits each major coordinate once, so the line has no gaps.
    bool alongX = std::abs(b.x - a.x) >= std::abs(b.y - a.y);
    // Major and minor coordinates of the end points, ordered along the major axis.
    int m0 = alongX ? a.x : a.y, n0 = alongX ? a.y : a.x, m1 = alongX ? b.x : b.y, n1 = alongX ? b.y : b.x;
    if (m0 > m1) {
        std::swap(m0, m1);
        std::swap(n0, n1);
    }
    // h adds half a step for even widths. With L = 4 and D = 2 the minor offsets are 0, 0, 1, 1, 2
    // for an odd width and 0, 1, 1, 2, 2 for an even one.
    int L = m1 - m0, D = n1 - n0, h = t % 2 == 0 ? L / 2 : 0;
    // The canvas along the minor axis: the band of each step is clamped to it before the
    // pixels are set, since the width comes from program data and may be far wider.
    const int64_t low = alongX ? canvas.top : canvas.left, high = (alongX ? canvas.bottom : canvas.right) - 1;
    const int majorLow = alongX ? canvas.left : canvas.top, majorEnd = alongX ? canvas.right : canvas.bottom;
    for (int i = 0; i <= L; ++i) {
        const int m = m0 + i;
        if (m < majorLow || m >= majorEnd) continue;
        const int64_t p = n0 + (int64_t(i) * D + h) / L;
        // Width 3 covers p - 1 to p + 1; width 4 covers p - 1 to p + 2, the extra pixel going to
        // the higher side.
        const int from = int(std::max(p - (t - 1) / 2, low)), to = int(std::min(p + t / 2, high));
        for (int q = from; q <= to; ++q) {
            int x = alongX ? m : q, y = alongX ? q : m;
            raster.SetPixel(x - canvas.left, y - canvas.top);
        }
    }
    InstallRaster(raster, canvas);
}

void CRecognizerImage::FillRect(const CImageRect& rect) {
    CheckEditable();
    if (rect.left > rect.right || rect.top > rect.bottom || rect.left == 32767) return;
    Mrw::CRect canvas = ExtendToRect(rect);
    // The canvas is decoded, not the old image, so there is a row for every y of rect.
    std::vector<Row> rows = DecodeRows(m_working, canvas);
    for (int y = rect.top; y <= rect.bottom; ++y) {
        Row& row = rows[size_t(y - canvas.top)];
        Row merged;
        std::pair<int, int> fill(rect.left, rect.right + 1);
        bool placed = false;
        for (auto run : row) {
            // The strict comparisons let runs that merely touch the fill join it. [0, 3), [8, 10)
            // with a fill of [3, 6) becomes [0, 6), [8, 10).
            if (run.second < fill.first || placed) {
                merged.push_back(run);
            } else if (run.first > fill.second) {
                merged.push_back(fill);
                merged.push_back(run);
                placed = true;
            } else {
                fill = {std::min(fill.first, run.first), std::max(fill.second, run.second)};
            }
        }
        // Reached when no run lies beyond the fill, also in an empty row.
        if (!placed) merged.push_back(fill);
        row = std::move(merged);
    }
    CRLEImage result = EncodeRows(rows, canvas.left, canvas.right);
    Reset();
    SetImageTight(result, canvas);
}

void CRecognizerImage::EraseContourInterior(const CContour& contour) {
    CheckEditable();
    if (IsEmpty()) return;
    Mrw::CPtr<CContourImage> keep(contour.GetOwner());  // the contour outlives the reset
    Mrw::CRect r = GetRect();
    CImageRect p = contour.GetPixelRect();
    CRasterImage raster;
    raster.CreateFromRLEImage(GetImage());
    // The contour may come from another image, so the loops are limited to what its rectangle
    // shares with this one.
    for (int y = std::max<int>(p.top, r.top); y <= std::min<int>(p.bottom, r.bottom - 1); ++y)
        for (int x = std::max<int>(p.left, r.left); x <= std::min<int>(p.right, r.right - 1); ++x)
            if (contour.ContainsPixel(x, y)) ClearRasterBit(raster, x - r.left, y - r.top);
    InstallRaster(raster, r);
}

void CRecognizerImage::FillContourInterior(const CContour& contour) {
    CheckEditable();
    Mrw::CPtr<CContourImage> keep(contour.GetOwner());
    CImageRect p = contour.GetPixelRect();
    // Works on an empty image too, and as the canvas covers p the loops below need no clipping.
    Mrw::CRect canvas = ExtendToRect(p);
    CRasterImage raster;
    raster.CreateFromRLEImage(m_working);
    for (int y = p.top; y <= p.bottom; ++y)
        for (int x = p.left; x <= p.right; ++x)
            if (contour.ContainsPixel(x, y)) raster.SetPixel(x - canvas.left, y - canvas.top);
    InstallRaster(raster, canvas);
}

void CRecognizerImage::CropToContour(const CContour& contour) {
    CheckEditable();
    if (IsEmpty()) return;
    // The contour may belong to this image's own contour image, which Reset lets go.
    Mrw::CPtr<CContourImage> keep(contour.GetOwner());
    Mrw::CRect r = GetRect();
    CImageRect p = contour.GetPixelRect();
    CRasterImage raster;
    raster.CreateFromRLEImage(GetImage());
    // All pixels are visited, not just those of p, because everything outside the contour has to
    // be cleared.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (!p.Contains(x, y) || !contour.ContainsPixel(x, y)) ClearRasterBit(raster, x - r.left, y - r.top);
    InstallRaster(raster, r);
}

void CRecognizerImage::CutByLine(CImagePoint point, int angle, int reference) {
    CheckEditable();
    if (IsEmpty()) return;
    int a = ((angle % 360) + 360) % 360;
    // Picks the side that reference points to. For angle 0 and reference 90, d is 270, so the side
    // towards angle + 90 stays: with the line through row 10 that is row 10 and the rows below it.
    int d = (((angle - reference) % 360) + 360) % 360;
    int s = SinDegreesFixed(NormalizeAngle(a)), c = CosDegreesFixed(NormalizeAngle(a));
    // n = (-s, c) points towards angle + 90; a pixel centre's offset along n decides its side.
    bool keepPlus = d >= 180;
    KeepPixelsOnArc([&](CImagePoint p) {
        // Pixels exactly on the line give 0 and stay with either choice.
        int64_t side = -(int64_t(p.x) - point.x) * s + (int64_t(p.y) - point.y) * c;
        return keepPlus ? side >= 0 : side <= 0;
    });
}

void CRecognizerImage::KeepPixelsOnArc(const std::function<bool(CImagePoint)>& keep) {
    CheckEditable();
    if (IsEmpty()) return;
    Mrw::CRect r = GetRect();
    std::vector<Row> rows = DecodeRows(GetImage(), r);
    for (size_t i = 0; i < rows.size(); ++i) {
        int y = r.top + int(i);
        Row kept;
        for (auto [x0, x1] : rows[i]) {
            int start = -1;
            // Goes one step past the run: there on is false without asking keep, which closes a
            // stretch reaching the run's end.
            for (int x = x0; x <= x1; ++x) {
                bool on = x < x1 && keep(CImagePoint(x, y));
                if (on && start < 0) start = x;
                if (!on && start >= 0) {
                    kept.emplace_back(start, x);
                    start = -1;
                }
            }
        }
        rows[i] = std::move(kept);
    }
    CRLEImage result = EncodeRows(rows, r.left, r.right);
    Reset();
    SetImageTight(result, r);
}

int CRecognizerImage::ExtractStickPixels(const CImageStick& stick, const CRecognizerImage& source) {
    CheckEditable();
    // The source may be this image: take its pixels before the reset drops them.
    bool none = stick.IsUndefined() || source.IsEmpty();
    CRLEImage sourceImage = none ? CRLEImage() : source.GetImage();
    Mrw::CRect r = none ? Mrw::CRect() : source.GetRect();
    Reset();
    if (none) return 0;
    // Folds the angle into -90 to 89, as a stick has no direction: 135 becomes -45.
    int a = ((stick.GetA() + 90) % 180 + 180) % 180 - 90;
    bool across = std::abs(a) <= 45;  // nearer horizontal: columns are cut
    // Work on rows; for a stick nearer horizontal on the transposed image with the stick
    // mirrored about the diagonal.
    CRLEImage image = across ? sourceImage.Transpose() : sourceImage;
    // In the transposed image rows stand for frame columns, so left and top change places.
    int left = across ? r.top : r.left, top = across ? r.left : r.top;
    int right = left + image.GetWidth();
    // Mirroring about the diagonal swaps x and y and turns angle 10 into 80, which makes the band
    // steep enough to cut row by row.
    CImageStick band = across ? CImageStick(stick.GetY(), stick.GetX(), 90 - stick.GetA(), stick.GetBandWidth(), 0,
                                            0, stick.GetL(), nullptr, 90 - stick.GetA())
                              : stick;
    std::vector<Row> rows = DecodeRows(image, Mrw::CRect(left, top, right, top + image.GetHeight()));
    int widest = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        SStickSpan span = band.GetRowSpan(top + int(i));
        Row kept;
        if (!span.IsEmpty())
            for (auto [x0, x1] : rows[i]) {
                int from = std::max<int>(x0, span.start), to = std::min<int>(x1, span.end);
                if (to > from) kept.emplace_back(from, to);
            }
        // Measured from the first kept pixel to the last, white gaps included: [2, 4) and [7, 9)
        // count as 7.
        if (!kept.empty()) widest = std::max(widest, kept.back().second - kept.front().first);
        rows[i] = std::move(kept);
    }
    CRLEImage result = EncodeRows(rows, left, right);
    Mrw::CRect rect(left, top, right, top + image.GetHeight());
    if (across) {
        // Turned back before installing, with the corner swapped back to frame order.
        result = result.Transpose();
        rect = Mrw::CRect(top, left, top + result.GetWidth(), left + result.GetHeight());
    }
    SetImageTight(result, rect);
    return widest;
}

namespace {

// tan of angle from the sine table, in floating point.
double TableTangent(int angle) {
    int a = NormalizeAngle(angle);
    return double(SinDegreesFixed(a)) / double(CosDegreesFixed(a));
}

// The movement of ShearPoint without its rounding, so a stick keeps its fractional position.
void MoveStick(CImageStick& stick, bool horizontal, double t) {
    if (horizontal)
        stick.SetX(stick.GetX() - t * stick.GetY());
    else
        stick.SetY(stick.GetY() + t * stick.GetX());
}

}  // namespace

void CRecognizerImage::ShearStick(CImageStick& stick) const {
    if (stick.IsUndefined()) Fail(__LINE__);
    // The stick's own image is sheared along with its geometry, so that image must be editable as
    // well.
    CRecognizerImage& object = stick.GetObject();
    object.SetHorizontal(m_horizontal);
    object.Shear(m_slant);
    stick.SetA(stick.GetA() + m_slant);
    MoveStick(stick, m_horizontal, TableTangent(m_slant));
}

// Undoes ShearStick with the opposite angle. The coordinate that drives the movement is not
// changed by it, so the same amount is added back.
void CRecognizerImage::UnshearStick(CImageStick& stick) const {
    if (stick.IsUndefined()) Fail(__LINE__);
    CRecognizerImage& object = stick.GetObject();
    object.SetHorizontal(m_horizontal);
    object.Shear(-m_slant);
    stick.SetA(stick.GetA() - m_slant);
    MoveStick(stick, m_horizontal, -TableTangent(m_slant));
}

void CRecognizerImage::Intersect(CRecognizerImage& other) {
    CheckEditable();
    SPairCache& cache = PairCache();
    CRLEImage result;
    Mrw::CRect rect;
    bool found = false;
    {
        std::lock_guard<Mrw::CCriticalSection> hold(cache.lock);
        // The order of the operands does not matter to an intersection. After a.Intersect(b), a
        // holds the common pixels, and b.Intersect(a) would compute the same set again, so the
        // stored result serves it.
        if (cache.users > 0 && ((cache.first.Get() == this && cache.second.Get() == &other) ||
                                (cache.first.Get() == &other && cache.second.Get() == this))) {
            result = PrivateCopy(cache.result);
            rect = cache.resultRect;
            found = true;
            ++cache.hits;
        }
    }
    if (!found) {
        // Without a common rectangle the result stays empty, and so does this image after the
        // reset.
        if (!IsEmpty() && !other.IsEmpty() && rect.IntersectRect(GetRect(), other.GetRect())) {
            std::vector<Row> mine = DecodeRows(GetImage(), GetRect());
            std::vector<Row> theirs = DecodeRows(other.GetImage(), other.GetRect());
            std::vector<Row> rows(size_t(rect.Height()));
            for (int y = rect.top; y < rect.bottom; ++y)
                rows[size_t(y - rect.top)] = IntersectRow(mine[size_t(y - GetRect().top)], theirs[size_t(y - other.GetRect().top)]);
            result = EncodeRows(rows, rect.left, rect.right);
        }
    }
    // Only images held through counted pointers can be kept by the cache; both stay alive
    // across the reset, which clears the entry.
    bool counted = RefCount() > 0 && other.RefCount() > 0;
    Mrw::CPtr<CRecognizerImage> self(counted ? this : nullptr), partner(counted ? &other : nullptr);
    // Clears the cache as well, so a result found there had to be copied out beforehand.
    Reset();
    SetImageTight(result, rect);
    if (found || !counted) return;
    // Declared outside the locked block, so that the old operands are released after the lock.
    Mrw::CPtr<CRecognizerImage> oldFirst, oldSecond;
    {
        std::lock_guard<Mrw::CCriticalSection> hold(cache.lock);
        // Tested again because the lock was given up during the computation and the last user may
        // have left.
        if (cache.users > 0) {
            cache.TakeEntry(oldFirst, oldSecond);
            cache.first = self;
            cache.second = partner;
            cache.result = PrivateCopy(GetImage());
            cache.resultRect = GetRect();
        }
    }
}

void CRecognizerImage::Subtract(const CRecognizerImage& other) {
    CheckEditable();
    if (IsEmpty()) return;
    Mrw::CRect r = GetRect();
    std::vector<Row> rows = DecodeRows(GetImage(), r);
    if (!other.IsEmpty()) {
        std::vector<Row> theirs = DecodeRows(other.GetImage(), other.GetRect());
        // Rows outside the other image's rectangle have nothing to lose and are skipped.
        for (int y = std::max(r.top, other.GetRect().top); y < std::min(r.bottom, other.GetRect().bottom); ++y)
            rows[size_t(y - r.top)] = SubtractRow(rows[size_t(y - r.top)], theirs[size_t(y - other.GetRect().top)]);
    }
    CRLEImage result = EncodeRows(rows, r.left, r.right);
    Reset();
    SetImageTight(result, r);
}

void CRecognizerImage::Shear(int angle) {
    CheckEditable();
    // The slant is counted even when there are no pixels to move.
    m_slant += angle;
    if (angle == 0 || IsEmpty()) return;
    int slope = SlopeOf(angle);
    Mrw::CRect r = GetRect();
    CRLEImage image;
    Mrw::CRect rect;
    int left = 0;
    if (m_horizontal) {
        image = GetImage();
        // left receives the shift of the new image's left edge, which places the result in the
        // frame.
        image.Shear(slope, 1000, left, nullptr, std::max(0, r.top));
        rect = Mrw::CRect(r.left + left, r.top, r.left + left + image.GetWidth(), r.bottom);
    } else {
        image = GetImage().Transpose();
        // A vertical shear is done on the transposed image. The slope is negated because columns
        // move down where rows move left.
        image.Shear(-slope, 1000, left, nullptr, std::max(0, r.left));
        image = image.Transpose();
        rect = Mrw::CRect(r.left, r.top + left, r.right, r.top + left + image.GetHeight());
    }
    int slant = m_slant;
    Reset();
    m_slant = slant;
    // Installed as it is, without the trimming done by the other edits.
    SetImage(image, rect);
}

// ---- the pair cache ----

void CRecognizerImage::AddPairCacheUser() {
    SPairCache& cache = PairCache();
    std::lock_guard<Mrw::CCriticalSection> hold(cache.lock);
    ++cache.users;
}

void CRecognizerImage::ReleasePairCacheUser() {
    SPairCache& cache = PairCache();
    // Declared before the guard and therefore destroyed after it, so the images are released once
    // the lock is free.
    Mrw::CPtr<CRecognizerImage> a, b;
    std::lock_guard<Mrw::CCriticalSection> hold(cache.lock);
    // A release without a matching AddPairCacheUser is an internal error.
    if (cache.users <= 0) Fail(__LINE__);
    if (--cache.users == 0) cache.TakeEntry(a, b);
}

void CRecognizerImage::ReleaseGlobalSharedObjects() {
    SPairCache& cache = PairCache();
    // As in ReleasePairCacheUser, the images must be let go after the lock.
    Mrw::CPtr<CRecognizerImage> a, b;
    std::lock_guard<Mrw::CCriticalSection> hold(cache.lock);
    cache.TakeEntry(a, b);
}

bool CRecognizerImage::HasPairCacheEntry() {
    SPairCache& cache = PairCache();
    std::lock_guard<Mrw::CCriticalSection> hold(cache.lock);
    return !cache.first.IsNull();
}

int CRecognizerImage::GetPairCacheHits() {
    SPairCache& cache = PairCache();
    std::lock_guard<Mrw::CCriticalSection> hold(cache.lock);
    // Counts over the life of the process; emptying the entry does not reset it.
    return cache.hits;
}
