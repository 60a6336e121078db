// The top-level line image.
#include "lumen/page/TopLevelLineImage.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/BinarizeRow.h"
#include "lumen/VidOvide/images/Binarizer.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/VidOvide/images/StrokeThickness.h"
#include "lumen/page/ImageReader.h"

namespace {

// Turns the cut-out band of one text line into a raster, a description placing it on the page and
// three raster versions, which are filtered on demand. A bilevel band gives the same raster three
// times; a gray band is binarized into a normal, a light and a dark reading. Both constructors
// hand over to Finish, which filters version 0 at once to measure its strokes. Filtered images and
// column measures are cached, and the gap test and underline removal read what version 0's
// filtering left behind. A gray band may also yield a second, sharpened line.
constexpr const char* kSource = "Lumen/TopLevelLineImage";

void DoubleRect(Mrw::CRect& r) {
    if (r.IsRectEmpty()) return;
    r = Mrw::CRect(2 * r.left, 2 * r.top, 2 * r.right, 2 * r.bottom);
}

}  // namespace

void DoubleLineGeometry(CLineGeometry& g) {
    CLineEntry& e = g.entry;
    e.base *= 2;
    e.top *= 2;
    e.lowerBound *= 2;
    e.upperBound *= 2;
    // A left limit of 0 or less and a right limit of 32767 are kept as they are, so they read the
    // same before and after doubling.
    if (e.leftLimit > 0) e.leftLimit *= 2;
    if (e.rightLimit < 32767) e.rightLimit *= 2;
    for (CLineObstacle& o : e.obstacles) {
        o.left *= 2;
        o.right *= 2;
        o.value *= 2;
    }
    DoubleRect(e.areaAbove);
    DoubleRect(e.areaBelow);
    e.extentLeft *= 2;
    e.extentRight *= 2;
    // -1 stays -1; doubled to -2 it would no longer match a test for that value.
    if (e.hostValue != -1) e.hostValue *= 2;
    g.regionLeft *= 2;
    g.regionTop *= 2;
    g.aboveBase *= 2;
    g.aboveHeight *= 2;
    g.belowTop *= 2;
    g.belowHeight *= 2;
}

namespace {

// The offsets are measured from the upper bound, which makes them rows of the band: upper bound
// 100, top 110 and base 130 give topOffset 10 and baseOffset 30.
CLineDescription DescribeLine(const CLineGeometry& g) {
    CLineDescription d;
    d.geometry = g;
    d.originX = g.regionLeft;
    d.originY = g.regionTop;
    d.offsetX = std::max(g.entry.leftLimit, 0);
    d.offsetY = g.entry.upperBound;
    d.flags = g.lineStyle;
    d.baseOffset = g.entry.base - g.entry.upperBound;
    d.topOffset = g.entry.top - g.entry.upperBound;
    return d;
}

// The page binarizer's parameters for a band: the whole band, its core the letters between
// top and base.
CBinarizationParams BandParams(const CGrayImage& gray, const CLineDescription& description) {
    CBinarizationParams params;
    const int h = gray->height;
    // The top is clamped first because it is the lower limit of the base's clamp, so 0 <= top <=
    // base <= height holds. With height 40, offsets -3 and 50 become 0 and 40.
    params[1] = std::clamp(description.topOffset, 0, h);
    params[0] = std::clamp(description.baseOffset, params[1], h);
    params[2] = h;
    params[11] = 0;
    params[12] = gray->width;
    return params;
}

}  // namespace

CTopLevelLineImage::CTopLevelLineImage(const CRLEImage& band, const CLineGeometry& geometry, int flags,
                                       int resolution) {
    MRW_ASSERT(!band.IsEmpty());
    CLineGeometry g = geometry;
    m_raster = band;
    m_resolution = std::max(resolution, 1);
    // The size limits are strict: a width of 16383 doubles to 32766 and passes, 16384 does not. A
    // 100 x 30 band at 200 dpi becomes 200 x 60 at 400 dpi.
    if ((flags & TLI_TAKE_RASTER) == 0 && resolution < 250 && 2 * band.GetWidth() < 32767 &&
        2 * band.GetHeight() < 32767) {
        m_raster = band.DoubleSize();
        DoubleLineGeometry(g);
        m_resolution *= 2;
    }
    m_description = DescribeLine(g);
    m_versions[0] = m_versions[1] = m_versions[2] = m_raster;
    // The height passed is that of the band before doubling; Finish recognises a rescaled line by
    // the difference.
    Finish(band.GetHeight(), flags);
}

CTopLevelLineImage::CTopLevelLineImage(const CGrayImage& band, const CLineGeometry& geometry, bool grayFlag) {
    MRW_ASSERT(band && band->width > 0 && band->height > 0);
    CLineGeometry g = geometry;
    bool doubled = false;
    CGrayImage gray(DoubleLowResolutionGray(band, doubled));
    m_resolution = std::max(band->resolution, 1) * (doubled ? 2 : 1);
    // The geometry must be doubled before it is described, since BandParams takes its top and base
    // from the description and they have to be rows of the doubled gray image.
    if (doubled) DoubleLineGeometry(g);
    m_description = DescribeLine(g);
    // The binarizer may leave a filtered body in the holder it works on; the row peak test
    // reads the band as it came.
    CGrayImage work(gray);
    const CBandImages images = BinarizeBand(grayFlag, work, BandParams(gray, m_description));
    m_versions[0] = images.normal;
    m_versions[1] = images.light;
    m_versions[2] = images.dark;
    const CThresholds* thresholds[3] = {&images.normalThresholds, &images.lightThresholds, &images.darkThresholds};
    // A reading without thresholds leaves its profile empty.
    for (int k = 0; k < 3; ++k)
        if (*thresholds[k]) {
            const CThresholdsBody& t = **thresholds[k];
            m_profiles[k].assign(t.Data(), t.Data() + t.Size());
        }
    m_raster = m_versions[0];
    // Finish has to run before the row peak test, which reads the m_flags and m_rescaled it sets.
    Finish(band->height, 0);
    TestRowPeaks(gray, grayFlag);
}

void CTopLevelLineImage::TestRowPeaks(const CGrayImage& gray, bool grayFlag) {
    if ((m_flags & TLI_NO_ROW_PEAK_TEST) != 0 || (m_description.flags & 0x4000000) == 0 || !gray) return;
    if (!HasIsolatedRowPeaks(gray)) return;
    // Only the normal reading of the sharpened band is used.
    CGrayImage sharp = SharpenGray(gray);
    // The description already has the scale of this band, so its offsets fit the sharpened image
    // unchanged.
    CBinarizer binarizer(grayFlag, sharp, BandParams(sharp, m_description));
    binarizer.Run();
    const CRLEImage normal = BinarizeGrayImage(sharp, binarizer.GetNormalThresholds(), 0);
    // The sharpened raster and the geometry are already doubled when this line is. Taking the
    // raster as it is prevents a second doubling and still marks the new line as rescaled, though
    // its height equals its band's. The bilevel constructor runs no peak test, so the sharpening
    // does not recurse.
    const int flags = TLI_NO_ROW_PEAK_TEST | (m_rescaled ? TLI_TAKE_RASTER : 0);
    m_sharpened = Mrw::CPtr<CTopLevelLineImage>(
        new CTopLevelLineImage(normal, m_description.geometry, flags, gray->resolution));
}

CHistogram CTopLevelLineImage::BuildRowHistogram(const CGrayImage& image) {
    if (!image) Mrw::GenerateInternalError(kSource, __LINE__);
    const CGrayImageBody& body = *image;
    // An image without rows still gets a valid histogram of one row, 0 to 0, with nothing counted.
    const int w = body.width, h = std::max(body.height, 1);
    CHistogram rows(0, h - 1);
    if (w < 1 || body.height < 1) return rows;
    // The product is formed in 64 bits so that large sizes cannot wrap round and pass the check.
    if (uint64_t(w) * uint64_t(body.height) > body.DataSize()) Mrw::GenerateInternalError(kSource, __LINE__);
    // Differences of up to 3 gray levels (of 64) are the noise and ringing of a scan, not
    // ink: they would make peaks of their own.
    constexpr int64_t kInkTolerance = 3 * 4;
    // Half a window on either side: a quarter of an inch in all.
    const int half = std::max(body.resolution / 8, 1);
    // Prefix sums of one row: sums[b] - sums[a] is the total of columns a to b - 1, so a window's
    // mean costs the same at any width. Entry 0 stays 0 for every row, the others are overwritten.
    std::vector<int64_t> sums(size_t(w) + 1);
    for (int y = 0; y < body.height; ++y) {
        const uint8_t* row = body.Row(y);
        for (int x = 0; x < w; ++x) sums[size_t(x) + 1] = sums[size_t(x)] + row[x];
        int64_t ink = 0;
        for (int x = 0; x < w; ++x) {
            // At 300 dpi half is 37 and the window 75 columns. It shrinks at the edges, so the
            // mean divides by the real count b - a, at least 1 because x itself is inside.
            const int a = std::max(x - half, 0), b = std::min(x + half + 1, w);
            const int64_t mean = (sums[size_t(b)] - sums[size_t(a)]) / (b - a);
            // The tolerance decides whether a pixel counts but is not subtracted: an excess of 12
            // adds nothing, one of 13 adds 13.
            if (row[x] - mean > kInkTolerance) ink += row[x] - mean;
        }
        rows[y] = int32_t(std::min<int64_t>(ink, INT32_MAX));
    }
    return rows;
}

bool CTopLevelLineImage::IsIsolatedPeak(const CHistogram& rows, int row) {
    const int64_t c = rows.Count(row);
    for (const int64_t n : {int64_t(rows.Count(row - 4)), int64_t(rows.Count(row + 4))}) {
        // For n = 100 this is 207 / 14 = 14, so the row needs at least 115. With n = 0 it is 0,
        // and a count of 1 is enough while an empty row fails.
        const int64_t seventh = (2 * n + 7) / 14;  // n / 7 rounded half up, n >= 0
        if (c - n <= seventh) return false;
    }
    return true;
}

bool CTopLevelLineImage::HasIsolatedRowPeaks(const CGrayImage& image) {
    const CHistogram rows = BuildRowHistogram(image);
    int counted = 0, first = 0;
    int start = rows.Min(), peakStart = 0, peakEnd = 0;
    while (start < rows.Max() && rows.FindFirstPeak(start, rows.Max(), peakStart, peakEnd)) {
        const int peak = (peakStart + peakEnd) / 2;
        // The count rises only for isolated peaks, and first keeps the row of the earliest one.
        if (IsIsolatedPeak(rows, peak) && counted++ == 0) first = peak;
        // Each step moves on at least 4 rows, but never past the peak just found: a ripple on
        // the flank of a line must not hide the line's own peak.
        start = std::max(peakEnd, start + 4);
    }
    return counted > 1 || (counted == 1 && first - rows.Min() >= 5);
}

CGrayImage CTopLevelLineImage::SharpenGray(const CGrayImage& image) {
    // The weights sum to 11 + 8 - 16 = 3. With divisor 2 a flat gray of 100 becomes 150, and one
    // of 200 is capped at 255.
    static constexpr int kKernel[25] = {
        -1, -1, -1, -1, -1,  //
        -1, 1,  1,  1,  -1,  //
        -1, 1,  11, 1,  -1,  //
        -1, 1,  1,  1,  -1,  //
        -1, -1, -1, -1, -1,
    };
    return ConvolveGray(image, kKernel, 2, 2);
}

// Expects the raster, versions, resolution and description to be set, because the filtering of
// version 0 that it triggers uses them.
void CTopLevelLineImage::Finish(int bandHeight, int flags) {
    m_flags = flags;
    m_sourceRaster = m_raster;
    m_rasterHeight = m_raster.GetHeight();
    m_rescaled = m_rasterHeight != bandHeight || (flags & TLI_TAKE_RASTER) != 0;
    int area = 0;
    m_strokeThickness = CalculateStrokeThickness(GetFilteredVersion(0), area);
}

CTopLevelLineImage::~CTopLevelLineImage() = default;

Mrw::CPoint CTopLevelLineImage::GetPageOrigin() const noexcept {
    return Mrw::CPoint{m_description.originX + m_description.offsetX, m_description.originY + m_description.offsetY};
}

const std::vector<uint8_t>& CTopLevelLineImage::GetColumnProfile(int k) const {
    if (k < 0 || k > 2) Mrw::GenerateInternalError(kSource, __LINE__);
    return m_profiles[k];
}

const CRLEImage& CTopLevelLineImage::GetRasterVersion(int k) const {
    if (k < 0 || k > 2) Mrw::GenerateInternalError(kSource, __LINE__);
    return m_versions[k];
}

// Filtered versions are made on first demand; a version that is version 0's image shares its
// filtered form and flag.
const CTopLevelLineImage::SColumnInk& CTopLevelLineImage::GetFilteredColumnInk(int left, int right) {
    const CRLEImage& filtered = GetFilteredVersion(0);
    // Clamping left first makes a reversed range empty: 90 to 20 becomes 90 to 90. It also gives
    // ranges reaching past the image the same cache key as their clamped form.
    left = std::clamp(left, 0, filtered.GetWidth());
    right = std::clamp(right, left, filtered.GetWidth());
    // Later insertions do not move the entries of a std::map, so references returned earlier stay
    // valid.
    auto [it, added] = m_columnInk.try_emplace({left, right});
    // The filtered version is made once and never changes, so a measure stays true.
    if (added && right > left) {
        const CRLEImage cut = filtered.CropToRect(Mrw::CRect(left, 0, right, filtered.GetHeight()));
        int area = 0;
        it->second.thickness = CalculateStrokeThickness(cut, area);
        it->second.blackPixels = area;
        it->second.runWords = cut.GetRunDataLength();
    }
    return it->second;
}

const CRLEImage& CTopLevelLineImage::GetFilteredVersion(int k) {
    if (k < 0 || k > 2) Mrw::GenerateInternalError(kSource, __LINE__);
    if (m_versions[0].IsEmpty()) return m_filtered[k];
    if (m_hasFiltered[k]) return m_filtered[k];
    // The inner call has k = 0 and cannot come back to this branch, so the recursion is one level
    // deep.
    if (k != 0 && m_versions[k].GetData() == m_versions[0].GetData()) {
        m_filtered[k] = GetFilteredVersion(0);
        m_filterFlags[k] = m_filterFlags[0];
    } else {
        // Each version is filtered beside a reference reading of the same band.
        static constexpr int kReference[3] = {2, 0, 2};
        const CRLEImage& version = m_versions[k];
        CRLEImage reference = m_versions[kReference[k]];
        if (reference.GetData() == version.GetData() || reference.GetWidth() != version.GetWidth() ||
            reference.GetHeight() != version.GetHeight())
            reference = CRLEImage();
        const CLineBox box = MakeLineBox(m_description.geometry, version.GetWidth(), version.GetHeight());
        // The text type and the languages are those of the block being read.
        CLineImageFilter filter(box, version, reference, m_resolution,
                                LineFilterOptionsFor(m_description.geometry.lineStyle));
        m_filtered[k] = filter.GetImage();
        m_filterFlags[k] = filter.GetDitheringFlag();
        // Only version 0 leaves its areas and underline images behind; IsCleanLineGap and
        // GetLineRaster depend on them.
        if (k == 0) {
            for (const auto& a : filter.GetAreaRecord().areas) m_filterAreas.push_back(*a);
            m_beforeUnderlines = filter.ImageBeforeUnderlines();
            m_afterUnderlines = filter.ImageAfterUnderlines();
        }
    }
    // Set last, so that an exception during filtering leaves the version to be made again on the
    // next call.
    m_hasFiltered[k] = true;
    return m_filtered[k];
}

CRLEImage CTopLevelLineImage::GetLineRaster() {
    // Called for its side effect: it fills the two underline images tested next. They describe
    // version 0, so the change is applied only while the raster holds the same data.
    GetFilteredVersion(0);
    if (m_beforeUnderlines.IsEmpty() || m_raster.IsEmpty() || m_raster.GetData() != m_versions[0].GetData())
        return m_raster;
    // A bar with nothing on it underlines no text: the line keeps it.
    if (m_afterUnderlines.GetBlackPixelCount() == 0) return m_raster;
    return ApplyImageChange(m_raster, m_beforeUnderlines, m_afterUnderlines);
}

uint8_t CTopLevelLineImage::GetFilterFlag(int k) {
    GetFilteredVersion(k);
    return m_filterFlags[k];
}

int CTopLevelLineImage::GetFilterWidth() {
    const CRLEImage& f = GetFilteredVersion(0);
    return f.IsEmpty() ? 0 : f.GetWidth();
}

int CTopLevelLineImage::GetFilterHeight() {
    const CRLEImage& f = GetFilteredVersion(0);
    return f.IsEmpty() ? 0 : f.GetHeight();
}

bool CTopLevelLineImage::IsCleanLineGap(int top, int bottom) {
    if (m_description.flags & 0x220) return false;
    const CRLEImage& f = GetFilteredVersion(0);
    if (f.IsEmpty()) return true;
    const int band = std::max(m_description.baseOffset - m_description.topOffset, 1);
    std::vector<const CLineArea*> meeting;
    for (const CLineArea& a : m_filterAreas) {
        // The bottom of the gap is inclusive, that of a rectangle exclusive. For rows 10 to 14, an
        // area over [14, 20) meets the gap and one over [5, 10) does not.
        if (a.rect.top > bottom || a.rect.bottom <= top) continue;
        if (a.rect.Width() + a.rect.Height() >= 2 * band) return false;
        if (a.rect.top <= top && a.rect.bottom > bottom) return false;  // crosses the rows wholly
        meeting.push_back(&a);
    }
    // Chains of areas one under the other: each one's middle inside the extent of the one above.
    std::stable_sort(meeting.begin(), meeting.end(),
                     [](const CLineArea* a, const CLineArea* b) { return a->rect.top < b->rect.top; });
    // chain[i] is the length of the longest chain ending at area i. The sort by top settles the
    // areas above before they are used; areas with equal tops do not chain.
    std::vector<int> chain(meeting.size(), 1);
    for (size_t i = 0; i < meeting.size(); ++i) {
        const int c = meeting[i]->Centre();
        for (size_t j = 0; j < i; ++j)
            if (meeting[j]->rect.top < meeting[i]->rect.top && meeting[j]->rect.left <= c && c < meeting[j]->rect.right)
                chain[i] = std::max(chain[i], chain[j] + 1);
        if (chain[i] > 2 && meeting[i]->rect.bottom > m_description.baseOffset) return false;
    }
    return true;
}

// The kernel must hold (2 * radius + 1) squared weights, since its size is not checked. The result
// goes to a new image, so the sums read unchanged source pixels.
CGrayImage CTopLevelLineImage::ConvolveGray(const CGrayImage& image, const int* kernel, int radius, int divisor) {
    if (!image || kernel == nullptr || radius < 1) Mrw::GenerateInternalError(kSource, 455);
    const CGrayImageBody& src = *image;
    const int w = src.width, h = src.height;
    if (w < 0 || h < 0 || uint64_t(w) * uint64_t(h) > src.DataSize()) Mrw::GenerateInternalError(kSource, __LINE__);
    CGrayImage result = CGrayImage::Create(w, h, src.resolution);
    const uint8_t* in = src.Data();
    uint8_t* out = result->Data();
    const int side = 2 * radius + 1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int centre = in[size_t(y) * w + x];
            int64_t s = 0;
            for (int dy = -radius; dy <= radius; ++dy) {
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    // Using the centre pixel outside the image keeps a flat area flat up to its
                    // borders, with no dark or light frame.
                    const int p = (xx < 0 || xx >= w || yy < 0 || yy >= h) ? centre : in[size_t(yy) * w + xx];
                    s += int64_t(kernel[(dy + radius) * side + (dx + radius)]) * p;
                }
            }
            int v;
            // Sums below 1 are settled before the divisor is looked at, so a zero divisor acts as
            // a threshold: 0 or 255, with no division.
            if (s < 1)
                v = 0;
            else if (divisor == 0)
                v = 255;
            else {
                const int64_t q = s / divisor;
                v = q < 1 ? 0 : q > 255 ? 255 : int(q);
            }
            out[size_t(y) * w + x] = uint8_t(v);
        }
    }
    return result;
}
