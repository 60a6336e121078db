// The graphic image of a character and its cleaning.
#include "lumen/VidOvide/images/GraphicImage.h"

#include <algorithm>

#include "lumen/VidOvide/images/RLELines.h"

namespace {

// The largest size the working scale may keep without halving, and the reference height at or
// below which the image is doubled.
constexpr int kKeepWidth = 61, kKeepHeight = 81;
constexpr int kSmallHeight = 14;

// Joins the gaps of at most maxGap pixels in the first and last band lines of the image.
void CloseBandGaps(CRLEImage& image, int band, int maxGap) {
    const int h = image.GetHeight();
    uint32_t* words = image.GetWritableRunData();
    uint32_t* dst = CloseRLEGaps(words, words, maxGap, band);
    const uint32_t* src = SkipRLELines(words, band);
    const int middle = h - 2 * band;
    dst = CopyRLELines(src, dst, middle);
    src = SkipRLELines(src, middle);
    CloseRLEGaps(src, dst, maxGap, band);
}

// One pass of the band cleaning on the lines of image (measure: its effective size across the
// lines), then its empty first and last lines removed; top and bottom receive their counts.
// The image becomes empty when no ink is left.
void CleanBands(CRLEImage& image, int size, int measure, int& top, int& bottom) {
    MRW_ASSERT(size >= 0);
    top = bottom = 0;
    if (image.IsEmpty()) return;
    const int h = image.GetHeight(), w = image.GetWidth();
    if (size != 0 && 2 * size < w) {
        const int band = std::min(std::max(size, measure / 10), h / 2);
        if (band > 0) CloseBandGaps(image, band, std::min(size, 4));
    }
    int emptyTop, emptyBottom, minStart, maxEnd;
    GetRLELinesBounds(image.GetRunData(), emptyTop, emptyBottom, minStart, maxEnd, h);
    if (emptyTop == h) {
        top = h;
        image = CRLEImage();
        return;
    }
    top = emptyTop;
    bottom = emptyBottom;
    if (top != 0 || bottom != 0) image = image.CropToRect(Mrw::CRect(0, top, w, h - bottom));
}

}  // namespace

int GraphicImageShortRunLimit(const CRLEImage& image, int halfWidth, int halfHeight) {
    // Our rule: only a character at least 16 pixels across in both directions at working scale
    // loses runs, and then only single pixels, and only while they are rare (at most one run in
    // 16): there they are specks of noise, while on a smaller character, or where thin strokes
    // make many one-pixel runs, they carry the shape.
    if (std::min(halfWidth, halfHeight) < 8) return 0;
    int single, pixels, words;
    image.CountShortRuns(1, single, pixels, words);
    const int runs = words - image.GetHeight();
    if (single == 0 || 16 * single > runs) return 0;
    return 1;
}

CGraphicImage::CGraphicImage(const CRLEImage& source, const CGraphicImageSource& description,
                             int callerValue)
    : Image(source),
      ReferenceRow(description.ReferenceRow),
      ReferenceHeight(description.ReferenceHeight),
      StrokeSize(description.StrokeSize),
      CallerValue(callerValue) {
    MRW_ASSERT(!source.IsEmpty());
    int& h = ReferenceHeight;
    const int w0 = Image.GetWidth(), h0 = Image.GetHeight();
    if (h > kSmallHeight && w0 > 2 && h0 > 2) {
        while (h / 2 > kSmallHeight) {
            const int w = Image.GetWidth(), ih = Image.GetHeight();
            if (w < 2 || ih < 2 || (w < kKeepWidth && ih < kKeepHeight)) break;
            CRLEImage half = Image.HalveSize();
            int cutTop = 0, cutLeft = 0;
            if (!half.IsEmpty()) half.TrimToBlackBounds(cutTop, cutLeft);
            if (half.IsEmpty()) break;
            ++ScaleCount;
            h /= 2;
            StrokeSize /= 2;
            ReferenceRow = ReferenceRow / 2 - cutTop;
            OffsetRight = (w + 1) / 2 + OffsetRight / 2 - half.GetWidth() - cutLeft;
            OffsetBottom = (ih + 1) / 2 + OffsetBottom / 2 - half.GetHeight() - cutTop;
            OffsetLeft = OffsetLeft / 2 + cutLeft;
            OffsetTop = OffsetTop / 2 + cutTop;
            Image = half;
        }
    } else if (h <= kSmallHeight) {
        Image = Image.DoubleSize();
        h *= 2;
        ReferenceRow *= 2;
        StrokeSize *= 2;
        ScaleCount = -1;
    }
    Clean();
    MRW_ASSERT(!Image.IsEmpty() && !TransposedImage.IsEmpty());
}

void CGraphicImage::SetScales() {
    const int w = Image.GetWidth(), h = Image.GetHeight();
    HorizontalScale = std::max(h / 3, w);
    VerticalScale = std::max(w / 3, h);
}

void CGraphicImage::Clean() {
    SetScales();
    MRW_ASSERT(StrokeSize >= 0);
    CRLEImage work = Image;
    const int limit = GraphicImageShortRunLimit(work, HorizontalScale / 2, VerticalScale / 2);
    if (limit > 0) work.RemoveShortRuns(limit);
    int top, bottom, left = 0, right = 0;
    CleanBands(work, StrokeSize, VerticalScale, top, bottom);
    CRLEImage transposed;
    if (!work.IsEmpty()) {
        transposed = work.Transpose();
        CleanBands(transposed, StrokeSize, HorizontalScale, left, right);
    }
    if (!transposed.IsEmpty()) {
        CRLEImage cleaned = transposed.Transpose();
        const int w = cleaned.GetWidth(), h = cleaned.GetHeight();
        const int effW = std::max(h / 3, w), effH = std::max(w / 3, h);
        if (std::max(left, right) <= std::max(2 * StrokeSize, effW / 5) &&
            std::max(top, bottom) <= std::max(2 * StrokeSize, effH / 5)) {
            Image = cleaned;
            TransposedImage = transposed;
            TrimLeft = left;
            TrimTop = top;
            TrimRight = right;
            TrimBottom = bottom;
            // Rows are counted from the top row of the working image.
            ReferenceRow -= top;
            SetScales();
            return;
        }
    }
    TransposedImage = Image.Transpose();
    TrimLeft = TrimTop = TrimRight = TrimBottom = 0;
    SetScales();
}

void CGraphicImage::MapRectToSource(Mrw::CRect& r) const {
    if (ScaleCount < 0) {
        r = Mrw::CRect();
        return;
    }
    const bool atRight = r.right >= Image.GetWidth() - 1;
    const bool atBottom = r.bottom >= Image.GetHeight() - 1;
    r.left += TrimLeft;
    r.right += TrimLeft + (atRight ? TrimRight : 0);
    r.top += TrimTop;
    r.bottom += TrimTop + (atBottom ? TrimBottom : 0);
    r.OffsetRect(OffsetLeft, OffsetTop);
    const int k = ScaleCount;
    r.left <<= k;
    r.top <<= k;
    r.right = (r.right << k) + (1 << k) - 1;
    r.bottom = (r.bottom << k) + (1 << k) - 1;
}
