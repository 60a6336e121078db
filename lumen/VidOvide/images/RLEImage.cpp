// Run-length image body, handle, structural checks and queries.
#include "lumen/VidOvide/images/RLEImage.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>

// Stores black runs as 32-bit words, the start column in the low half and the exclusive end in the
// high half, with RLE_LINE_END closing each line. Words from a caller pass CheckRunWords before
// FromRunWords copies them into a new body, and IsValid and CheckValid apply the same check to an
// existing one. The queries walk the words by counting lines against the height, without a bounds
// test, so they rely on a well-formed body.
const Mrw::CError ERR_LU_BAD_RLE_IMAGE(u"ERR_LU_BAD_RLE_IMAGE", 1);

namespace {

[[noreturn]] void BadRuns(const char* what) {
    Mrw::GenerateCheck(ERR_LU_BAD_RLE_IMAGE, Mrw::CUnicodeString::FromUtf8(what));
}

// Checks count words as height lines of the given width; returns the fault, or null.
const char* CheckRunWords(const uint32_t* words, size_t count, int width, int height) {
    if (width < 1 || width > RLE_MAX_SIZE || height < 1 || height > RLE_MAX_SIZE)
        return "size out of range";
    size_t i = 0;
    for (int y = 0; y < height; ++y) {
        int prevEnd = -1;
        for (;;) {
            if (i >= count) return "line not closed";
            const uint32_t w = words[i++];
            if (w == RLE_LINE_END) break;
            const int s = RLEStart(w), e = int16_t(w >> 16);
            if (s == RLE_END_START) return "bad line end";
            // As prevEnd starts at -1, a first run at column 0 passes. Touching runs fail as well
            // as overlapping ones: after 3..5 a start of 5 is refused and 6 is accepted, so a
            // picture has one encoding and IsEqual can compare words.
            if (s <= prevEnd) return "runs out of order";
            if (e <= s) return "empty run";
            if (e > width) return "run beyond the width";
            prevEnd = e;
        }
    }
    return nullptr;
}

}  // namespace

void* CRLEImageData::operator new(size_t size, int capacity) {
    // The two extra words hold the leading terminator and the guard; widening before the addition
    // keeps the sum from overflowing int.
    return ::operator new(size + (size_t(capacity) + 2) * sizeof(uint32_t));
}

void CRLEImageData::operator delete(void* p) { ::operator delete(p); }
// Pairs with the placement form of new, so the language calls it if the constructor throws.
void CRLEImageData::operator delete(void* p, int) { ::operator delete(p); }

CRLEImageData* CRLEImageData::Create(int capacity) {
    MRW_ASSERT(capacity >= 0);
    CRLEImageData* data = new (capacity) CRLEImageData();
    data->m_capacity = capacity;
    data->Block()[0] = RLE_LINE_END;
    data->Block()[size_t(capacity) + 1] = RLE_GUARD_WORD;
    return data;
}

CRLEImageData* CRLEImageData::Duplicate() const {
    CRLEImageData* copy = Create(m_capacity);
    copy->SetSize(m_width, m_height);
    std::memcpy(copy->Words(), Words(), size_t(m_capacity) * sizeof(uint32_t));
    return copy;
}

CRLEImage CRLEImage::FromRunWords(int width, int height, const uint32_t* words, size_t count) {
    if (const char* fault = CheckRunWords(words, count, width, height)) BadRuns(fault);
    // Must follow the check, because SkipRLELines is given no count to stop at. Words past the
    // last line are dropped.
    const size_t used = size_t(SkipRLELines(words, height) - words);
    CRLEImageData* data = CRLEImageData::Create(int(used));
    std::memcpy(data->Words(), words, used * sizeof(uint32_t));
    data->SetSize(width, height);
    return CRLEImage(data);
}

void CRLEImage::Detach() {
    if (m_data->RefCount() == 1) return;
    // Other handles keep the old body; a pointer taken from GetRunData before this call does not
    // follow to the new one.
    m_data = m_data->Duplicate();
}

int CRLEImage::GetRunDataLength() const {
    const uint32_t* p = GetRunData();
    // Terminators count, spare capacity does not: a line with one run and an empty line give 3.
    return int(SkipRLELines(p, GetHeight()) - p);
}

int CRLEImage::GetBlackPixelCount() const {
    const uint32_t* p = GetRunData();
    int pixels = 0;
    for (int y = GetHeight(); y > 0; --y) {
        uint32_t w;
        while ((w = *p++) != RLE_LINE_END) pixels += RLEEnd(w) - RLEStart(w);
    }
    return pixels;
}

int CRLEImage::CountBlackPixelsInRect(const Mrw::CRect& r) const {
    MRW_ASSERT(0 <= r.left && r.left <= r.right && r.right <= GetWidth());
    MRW_ASSERT(0 <= r.top && r.top <= r.bottom && r.bottom <= GetHeight());
    if (r.left == r.right || r.top == r.bottom) return 0;
    return CountRLEPixelsInColumns(SkipRLELines(GetRunData(), r.top), r.bottom - r.top, r.left,
                                   r.right);
}

void CRLEImage::CountShortRuns(int maxLength, int& count, int& pixels, int& usedWords) const {
    MRW_ASSERT(maxLength >= 0);
    const uint32_t* start = GetRunData();
    const uint32_t* p = start;
    count = 0;
    pixels = 0;
    for (int y = GetHeight(); y > 0; --y) {
        uint32_t w;
        while ((w = *p++) != RLE_LINE_END) {
            const int length = RLEEnd(w) - RLEStart(w);
            if (length <= maxLength) {
                ++count;
                pixels += length;
            }
        }
    }
    usedWords = int(p - start);
}

void CRLEImage::GetBoundaryStatistics(int& convex, int& concave, int& perimeter) const {
    convex = concave = perimeter = 0;
    // The empty line stands in above the first row, and below the last one after the loop, so
    // border rows also have a neighbour to be compared with.
    const uint32_t* prev = g_EmptyRLELine;
    const uint32_t* p = GetRunData();
    int runs = 0;
    for (int y = GetHeight(); y > 0; --y) {
        AccumulateRLEBoundary(prev, p, convex, concave, perimeter);
        prev = p;
        while (*p++ != RLE_LINE_END) ++runs;
    }
    AccumulateRLEBoundary(prev, g_EmptyRLELine, convex, concave, perimeter);
    // Adds the left and right side of each run, so three runs add 6.
    perimeter += 2 * runs;
}

uint32_t CRLEImage::GetHashCode() const {
    auto rotl5 = [](uint32_t v) { return (v << 5) | (v >> 27); };
    uint32_t h = 0;
    const uint32_t* p = GetRunData();
    for (int y = GetHeight(); y > 0; --y) {
        uint32_t w;
        while ((w = *p++) != RLE_LINE_END) {
            // Line ends and sizes are not mixed in, so equal images agree, but images that differ
            // only in blank lines collide too. A lone run 0..1 gives 0, then 32.
            h = rotl5(h ^ uint32_t(int32_t(int16_t(w & 0xFFFF))));
            h = rotl5(h ^ uint32_t(int32_t(int16_t(w >> 16))));
        }
    }
    return h;
}

bool CRLEImage::IsEqual(const CRLEImage& other) const {
    const CRLEImageData& a = *m_data;
    const CRLEImageData& b = *other.m_data;
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    const int used = GetRunDataLength();
    // The used words contain exactly height terminators, so comparing them covers all lines
    // whatever the capacities. A smaller body cannot match, and returning here keeps memcmp inside
    // it.
    if (b.Capacity() < used) return false;
    return std::memcmp(a.Words(), b.Words(), size_t(used) * sizeof(uint32_t)) == 0;
}

bool CRLEImage::IsValid() const {
    if (IsEmpty()) return true;
    const CRLEImageData& d = *m_data;
    if (d.LeadingWord() != RLE_LINE_END) return false;
    if (d.GuardWord() != RLE_GUARD_WORD) return false;
    if (d.Capacity() < d.Height()) return false;
    if (d.RefCount() < 1) return false;
    return CheckRunWords(d.Words(), size_t(d.Capacity()), d.Width(), d.Height()) == nullptr;
}

void CRLEImage::CheckValid() const {
    if (IsEmpty()) return;
    const CRLEImageData& d = *m_data;
    if (d.LeadingWord() != RLE_LINE_END || d.GuardWord() != RLE_GUARD_WORD)
        BadRuns("body overwritten");
    if (d.Capacity() < d.Height()) BadRuns("capacity below the height");
    if (const char* fault = CheckRunWords(d.Words(), size_t(d.Capacity()), d.Width(), d.Height()))
        BadRuns(fault);
}

Mrw::CRect CRLEImage::GetBlackBox() const {
    int emptyTop, emptyBottom, minStart, maxEnd;
    GetRLELinesBounds(GetRunData(), emptyTop, emptyBottom, minStart, maxEnd, GetHeight());
    if (emptyTop == GetHeight()) return Mrw::CRect();
    // With height 10, two empty lines above and three below, top is 2 and bottom is 7, exclusive.
    return Mrw::CRect(minStart, emptyTop, maxEnd, GetHeight() - emptyBottom);
}
