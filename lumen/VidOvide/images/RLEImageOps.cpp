// Operations on whole run-length images: crop, trim, power-of-two scaling, transposition,
// mirroring, shearing, stretching in place, one-directional morphology and bitmaps.
#include "lumen/VidOvide/images/RLEImage.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

#include "lumen/VidOvide/images/BitRow.h"
#include "lumen/VidOvide/images/RLEImageStretcher.h"
#include "lumen/VidOvide/images/ThreadScratch.h"
#include "platform/Marrow/Rational.h"

namespace {

// A capacity computed in 64 bits; internal error when a body cannot hold it.
int CheckedCapacity(int64_t words) {
    MRW_ASSERT(words >= 0 && words <= INT_MAX);
    return int(words);
}

CRLEImage Finish(CRLEImageData* data, int width, int height, const uint32_t* end) {
    MRW_ASSERT(end - data->Words() <= data->Capacity());
    data->SetSize(width, height);
    return CRLEImage(data);
}

// The image of width by height that k > 0 passes down the rows make of the runs src, in a body
// of capacity words. Each pass reads what the one before wrote; pass(dst, src, i) writes pass
// i and returns the end of its words. The passes alternate between the body and a scratch
// area, the last one writing the body.
template <class Pass>
CRLEImage PassesDown(const uint32_t* src, int capacity, int k, int width, int height, Pass pass) {
    CRLEImageData* data = CRLEImageData::Create(capacity);
    CRLEImage result(data);
    std::vector<uint32_t> scratch(size_t(capacity) + 1);
    uint32_t* targets[2] = {data->Words(), scratch.data()};
    uint32_t* end = nullptr;
    for (int i = 0; i < k; ++i) {
        uint32_t* dst = targets[(k - 1 - i) & 1];
        end = pass(dst, src, i);
        src = dst;
    }
    return Finish(data, width, height, end);
}

// The integer nearest to num / den, exact halves towards zero (5/2 gives 2, -5/2 gives -2);
// den > 0. Exact for every num: the remainder is compared with den - |r| instead of doubled.
int64_t RoundHalfTowardZero(int64_t num, int64_t den) {
    const int64_t q = num / den, r = num % den;
    const int64_t magnitude = r < 0 ? -r : r;
    if (magnitude > den - magnitude) return num < 0 ? q - 1 : q + 1;
    return q;
}

// Words enough for every pass of k > 0 passes down over an image of width w whose h lines use
// `used` words: a line made from k + 1 source lines (their union or their intersection) has
// at most their runs together, and no line holds more than (w + 1) / 2 runs. The bound comes
// from the words in use, not from the source's capacity, so that chained calls do not
// multiply spare room.
int64_t PassesDownCapacity(int64_t used, int k, int w, int outHeight) {
    const int64_t fromRuns = (int64_t(k) + 1) * (used + 1);
    const int64_t fromWidth = int64_t(outHeight + 1) * ((int64_t(w) + 1) / 2 + 1);
    return std::min(fromRuns, fromWidth);
}

}  // namespace

CRLEImage CRLEImage::CropToRect(const Mrw::CRect& r) const {
    const int w = GetWidth(), h = GetHeight();
    MRW_ASSERT(0 <= r.left && r.left <= r.right && r.right <= w);
    MRW_ASSERT(0 <= r.top && r.top <= r.bottom && r.bottom <= h);
    if (r.left == r.right || r.top == r.bottom) return CRLEImage();
    CRLEImageData* data = CRLEImageData::Create(m_data->Capacity());
    CRLEImage result(data);
    const uint32_t* src = SkipRLELines(GetRunData(), r.top);
    uint32_t* end = ClipRLELines(src, r.left, r.right, data->Words(), -r.left, r.bottom - r.top);
    return Finish(data, r.Width(), r.Height(), end);
}

void CRLEImage::TrimToBlackBounds(int& top, int& left) {
    const int h = GetHeight();
    int emptyTop, emptyBottom, minStart, maxEnd;
    GetRLELinesBounds(GetRunData(), emptyTop, emptyBottom, minStart, maxEnd, h);
    top = emptyTop;
    left = minStart;
    if (emptyTop == h) {
        m_data = nullptr;
        return;
    }
    if (emptyTop == 0 && emptyBottom == 0 && minStart == 0 && maxEnd == GetWidth()) return;
    Detach();
    const int newHeight = h - emptyTop - emptyBottom;
    uint32_t* words = m_data->Words();
    const uint32_t* from = SkipRLELines(words, emptyTop);
    if (minStart > 0) {
        ShiftRLELines(from, words, -minStart, newHeight);
    } else if (emptyTop > 0) {
        CopyRLELines(from, words, newHeight);
    }
    m_data->SetSize(maxEnd - minStart, newHeight);
}

CRLEImage CRLEImage::HalveSize() const {
    const int w = GetWidth(), h = GetHeight();
    MRW_ASSERT(w <= RLE_MAX_SIZE);
    if (h < 2) return CRLEImage();
    CRLEImageData* data = CRLEImageData::Create(m_data->Capacity());
    CRLEImage result(data);
    uint32_t* dst = ReduceRLELinePairs(GetRunData(), data->Words(), h / 2);
    return Finish(data, (w + 1) / 2, h / 2, dst);
}

CRLEImage CRLEImage::DoubleSize() const {
    const int w = GetWidth(), h = GetHeight();
    // Twice the size must stay inside the 16-bit coordinates.
    MRW_ASSERT(2 * w <= RLE_MAX_SIZE && 2 * h <= RLE_MAX_SIZE);
    CRLEImageData* data = CRLEImageData::Create(CheckedCapacity(2 * int64_t(m_data->Capacity())));
    CRLEImage result(data);
    const uint32_t* src = GetRunData();
    uint32_t* dst = data->Words();
    for (int y = 0; y < h; ++y) {
        uint32_t* line = dst;
        dst = DoubleRLECoordinates(src, dst, 1);
        dst = CopyRLELines(line, dst, 1);
        src = SkipRLELines(src, 1);
    }
    return Finish(data, 2 * w, 2 * h, dst);
}

CRLEImage CRLEImage::ScaleByPowerOfTwo(int k) const {
    if (k != 0) GetWidth();  // the empty image is shared only with k = 0
    CRLEImage image = *this;
    for (; k < 0 && !image.IsEmpty(); ++k) image = image.HalveSize();
    for (; k > 0; --k) image = image.DoubleSize();
    return image;
}

CRLEImage CRLEImage::Transpose() const {
    const int w = GetWidth(), h = GetHeight();
    // Scratch storage a thread, kept from one image to the next.
    struct SScratch {
        std::vector<int32_t> counts;
        std::vector<uint16_t> spans;
        std::vector<uint32_t> ends;
        std::vector<uint16_t*> cursors;  // RLEHalf pointers
    };
    auto& [counts, spans, ends, cursors] = ThreadScratch<SScratch>();
    counts.resize(size_t(w) + 1);
    cursors.resize(size_t(w) + 1);
    CollectRLEColumnChanges(GetRunData(), counts.data(), w, h, spans, ends);
    int64_t total = 0;
    for (int x = 0; x < w; ++x) total += counts[x] + 1;
    CRLEImageData* data = CRLEImageData::Create(CheckedCapacity(total));
    CRLEImage result(data);
    uint32_t* p = data->Words();
    for (int x = 0; x < w; ++x) {
        cursors[x] = reinterpret_cast<RLEHalf*>(p);
        p += counts[x] + 1;
    }
    WriteRLEColumnChanges(spans, ends, reinterpret_cast<RLEHalf**>(cursors.data()), w);
    return Finish(data, h, w, p);
}

void CRLEImage::MirrorHorizontally() {
    uint32_t* words = GetWritableRunData();
    MirrorRLELines(words, words, GetWidth(), GetHeight());
}

void CRLEImage::Shear(int numerator, int denominator, int& left, int* lineShifts, int firstLine) {
    MRW_ASSERT(firstLine >= 0);
    // The slope as a fraction in lowest terms with a positive denominator (a zero one is the
    // division-by-zero error). Each line's shift is then (y + firstLine) * num / den rounded:
    // |y + firstLine| < 2^31 + 2^15 and |num| <= 2^31, so the product is exact in 64 bits.
    int64_t num = numerator, den = denominator;
    Mrw::rational::reduce(num, den);
    Detach();
    const int h = GetHeight();
    uint32_t* words = m_data->Words();
    auto shiftOf = [&](int y) { return RoundHalfTowardZero((int64_t(y) + firstLine) * num, den); };
    int64_t minX = INT64_MAX, maxX = INT64_MIN;
    const uint32_t* p = words;
    for (int y = 0; y < h; ++y) {
        if (*p != RLE_LINE_END) {
            const int64_t s = shiftOf(y);
            minX = std::min(minX, RLEStart(*p) - s);
            while (p[1] != RLE_LINE_END) ++p;
            maxX = std::max(maxX, RLEEnd(*p) - s);
            ++p;
        }
        ++p;
    }
    if (minX >= maxX) {
        minX = 0;
        maxX = 1;
    }
    MRW_ASSERT(maxX - minX < 32767);
    // A black line's shift keeps its runs inside the new width; an empty line's may not fit an
    // int when the slope is steep, and then it cannot be reported.
    MRW_ASSERT(minX >= INT_MIN && minX <= INT_MAX);
    m_data->SetSize(int(maxX - minX), h);
    left = int(minX);
    uint32_t* line = words;
    for (int y = 0; y < h; ++y) {
        const int64_t dx = -(shiftOf(y) + minX);
        if (lineShifts) {
            MRW_ASSERT(dx >= INT_MIN && dx <= INT_MAX);
            lineShifts[y] = int(dx);
        }
        line = *line == RLE_LINE_END ? line + 1 : ShiftRLELines(line, line, int(dx), 1);
    }
}

void CRLEImage::StretchWidthInPlace(int newWidth) {
    MRW_ASSERT(newWidth >= 1);
    const int w = GetWidth();
    std::vector<int32_t> table(size_t(w) + 1);
    BuildRoundingTable(newWidth, w, table.data(), w / 2);
    uint32_t* words = GetWritableRunData();
    MapAndMergeRLELines(words, words, table.data(), table.data(), GetHeight());
    m_data->SetSize(newWidth, GetHeight());
}

void CRLEImage::StretchHeightInPlace(int newHeight) {
    MRW_ASSERT(newHeight >= 1);
    const int w = GetWidth(), h = GetHeight();
    if (newHeight == h) return;
    if (newHeight > h) {
        std::vector<int32_t> table(size_t(h) + 1);
        BuildRoundingTable(newHeight, h, table.data(), h / 2);
        const int64_t times = (int64_t(newHeight) + h - 1) / h;
        CRLEImageData* data = CRLEImageData::Create(CheckedCapacity(times * m_data->Capacity()));
        CRLEImage result(data);
        uint32_t* end = RepeatRLELines(data->Words(), GetRunData(), h, table.data());
        *this = Finish(data, w, newHeight, end);
        return;
    }
    std::vector<int32_t> table(size_t(newHeight) + 1);
    BuildRoundingTable(h, newHeight, table.data(), newHeight / 2);
    std::vector<uint32_t> buffers(2 * (size_t(w + 3) / 2));
    uint32_t* words = GetWritableRunData();
    MergeRLELineGroups(buffers.data(), buffers.data() + buffers.size() / 2, words, words, newHeight,
                       table.data());
    m_data->SetSize(w, newHeight);
}

CRLEImage CRLEImage::Stretch(int newWidth, int newHeight) const {
    MRW_ASSERT(newWidth >= 1 && newHeight >= 1);
    if (newWidth == GetWidth() && newHeight == GetHeight()) return *this;
    CRLEImageStretcher stretcher(*this, newWidth, newHeight);
    return stretcher.Run();
}

int CRLEImage::DilateRight(int amount) {
    MRW_ASSERT(amount >= 0 && GetWidth() + amount <= RLE_MAX_SIZE);
    uint32_t* words = GetWritableRunData();
    ExtendRLERunsRight(words, words, amount, GetHeight());
    m_data->SetSize(GetWidth() + amount, GetHeight());
    return GetWidth();
}

void CRLEImage::TrimEroded(int& dy, int& dx) {
    dy = 0;
    int emptyTop, emptyBottom, minStart, maxEnd;
    uint32_t* words = m_data->Words();
    GetRLELinesBounds(words, emptyTop, emptyBottom, minStart, maxEnd, GetHeight());
    dx = minStart;
    if (minStart >= maxEnd) {
        m_data = nullptr;
        return;
    }
    if (minStart > 0) ShiftRLELines(words, words, -minStart, GetHeight());
    m_data->SetSize(maxEnd - minStart, GetHeight());
}

void CRLEImage::ErodeRight(int amount, int& dy, int& dx) {
    dy = dx = 0;
    uint32_t* words = GetWritableRunData();
    ErodeRLERunsRight(words, words, amount, GetHeight());
    TrimEroded(dy, dx);
}

CRLEImage CRLEImage::DilateDown(int k) const {
    MRW_ASSERT(k >= 0);
    if (k == 0) return *this;
    const int h = GetHeight();
    const int capacity = CheckedCapacity(PassesDownCapacity(GetRunDataLength(), k, GetWidth(), h + k));
    return PassesDown(GetRunData(), capacity, k, GetWidth(), h + k, [h](uint32_t* dst, const uint32_t* src, int pass) {
                          return DilateRLELinesDown(dst, src, h + pass);
                      });
}

CRLEImage CRLEImage::ErodeDown(int k, int& dy, int& dx) const {
    MRW_ASSERT(k >= 0);
    dy = dx = 0;
    if (k == 0) return *this;
    const int h = GetHeight();
    if (k >= h) return CRLEImage();
    const int capacity = CheckedCapacity(PassesDownCapacity(GetRunDataLength(), k, GetWidth(), h));
    CRLEImage result =
        PassesDown(GetRunData(), capacity, k, GetWidth(), h - k, [h](uint32_t* dst, const uint32_t* src, int pass) {
                       return ErodeRLELinesDown(dst, src, h - pass);
                   });
    result.TrimEroded(dy, dx);
    return result;
}

void CRLEImage::ShortenRuns(int amount) {
    uint32_t* words = GetWritableRunData();
    ShortenRLERuns(words, words, amount, GetHeight());
    int emptyTop, emptyBottom, minStart, maxEnd;
    GetRLELinesBounds(words, emptyTop, emptyBottom, minStart, maxEnd, GetHeight());
    if (emptyTop == GetHeight()) {
        m_data = nullptr;
        return;
    }
    m_data->SetSize(maxEnd, GetHeight());
}

void CRLEImage::RemoveShortRuns(int minLength) {
    MRW_ASSERT(minLength >= 0);
    uint32_t* words = GetWritableRunData();
    KeepLongRLERuns(words, words, minLength, GetHeight());
}

void CRLEImage::CloseGaps(int maxGap) {
    MRW_ASSERT(maxGap >= 0);
    uint32_t* words = GetWritableRunData();
    CloseRLEGaps(words, words, maxGap, GetHeight());
}

std::unique_ptr<CMonochromeBitmap> CRLEImage::CreateMonochromeBitmap() const {
    const int w = GetWidth(), h = GetHeight();
    std::unique_ptr<CMonochromeBitmap> bitmap;
    try {
        bitmap = std::make_unique<CMonochromeBitmap>();
        bitmap->width = w;
        bitmap->height = h;
        bitmap->widthBytes = (w + 15) / 16 * 2;
        bitmap->bits.resize(size_t(h) * size_t(bitmap->widthBytes));
    } catch (const std::bad_alloc&) {
        Mrw::GenerateCheckLastError(ENOMEM);
    }
    RLELinesToBits(GetRunData(), bitmap->bits.data(), w, false, 2, h);
    return bitmap;
}
