/*
 * Turns the step codes of every contour into two sorted tables, one for horizontal and one for
 * vertical pixel sides, and answers which contour step runs along a given side. The constructor
 * collects the steps, sorts them and then builds a column index over each table; the index depends
 * on the sort and fails on unsorted entries. Find uses the index to scan just one column. Entries
 * point into the contours, which must outlive the map.
 */
#include "lumen/VidOvide/contours/RasterToContourMap.h"

#include <utility>

#include "lumen/VidOvide/contours/ContourImage.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr char kSource[] = "VidOvide/RasterToContourMap";
[[noreturn]] void Fail(int line) { Mrw::GenerateInternalError(kSource, line); }

}  // namespace

CShortPair SRasterToContourEntry::Pixel() const { return contour->GetPixels().GetBuffer()[index]; }

namespace {

// Index of columns 0..columns-1 over entries sorted by column(entry), closed by the count.
template <class Column>
void BuildIndex(Mrw::CArray<int32_t>& index, const SRasterToContourEntry* e, int count, int columns,
                Column column) {
    // index[v] becomes the first position whose column is v or more, so an empty column gets an
    // empty slice. Entry columns 0, 0, 2 over three columns give 0, 2, 2 and the closing 3.
    int last = -1;
    for (int pos = 0; pos < count; ++pos) {
        int v = column(e[pos]);
        if (v < last) Fail(__LINE__);
        last = v;
        if (v < 0) continue;
        if (v >= columns) Fail(__LINE__);
        while (index.GetSize() <= v) index.Add(pos);
    }
    while (index.GetSize() < columns) index.Add(count);
    if (index.GetSize() != columns) Fail(__LINE__);
    // The closing count lets Find read index[k + 1] for the last column as well.
    index.Add(count);
}

}  // namespace

CRasterToContourMap::CRasterToContourMap(CContourImage& image) {
    const CImageRect& box = image.GetBoundingRect();
    m_origin = box.left;
    m_columns = box.right - box.left;
    for (CContour* c = image.GetFirstChild(); c; c = image.NextContour(c)) {
        // The entries refer to positions in the boundary pixel list, so it must exist first.
        c->BuildPixels(false);
        int n = c->GetPixelCount();
        const uint8_t* codes = c->GetCodes();
        const CShortPair* pixels = c->GetPixels().GetBuffer();
        int pixel = 0, previous = -1;
        for (int s = 0; s < c->GetCodeCount(); ++s) {
            int code = codes[s];
            if (code > 3) Fail(__LINE__);
            // A right turn goes round a corner of the same pixel; after any other step the walk is
            // on the next one. A single pixel has four steps, all with index 0.
            if (previous >= 0 && !ContourCodes::IsRightTurn(previous, code))
                if (++pixel == n) pixel = 0;
            previous = code;
            CShortPair p = pixels[pixel];
            switch (code) {
                case 0: m_horizontal.Add({c, pixel, int16_t(p.y - 1)}); break;
                case 2: m_horizontal.Add({c, pixel, p.y}); break;
                case 1: m_vertical.Add({c, pixel, int16_t(p.x - 1)}); break;
                default: m_vertical.Add({c, pixel, p.x}); break;
            }
        }
    }
    SortEntries(m_horizontal.GetBuffer(), m_horizontal.GetSize(),
                [](const SRasterToContourEntry& a, const SRasterToContourEntry& b) {
                    int ax = a.Pixel().x, bx = b.Pixel().x;
                    return ax != bx ? ax < bx : a.key < b.key;
                });
    SortEntries(m_vertical.GetBuffer(), m_vertical.GetSize(),
                [](const SRasterToContourEntry& a, const SRasterToContourEntry& b) {
                    return a.key != b.key ? a.key < b.key : a.Pixel().y < b.Pixel().y;
                });
    int origin = m_origin;
    BuildIndex(m_horizontalIndex, m_horizontal.GetBuffer(), m_horizontal.GetSize(), m_columns,
               [origin](const SRasterToContourEntry& e) { return e.Pixel().x - origin; });
    // The right edges of the leftmost pixels are keyed one column left of the origin: the
    // vertical index starts there, so that they are found like every other side.
    BuildIndex(m_verticalIndex, m_vertical.GetBuffer(), m_vertical.GetSize(), m_columns + 1,
               [origin](const SRasterToContourEntry& e) { return e.key - (origin - 1); });
}

const SRasterToContourEntry* CRasterToContourMap::Find(int side, CShortPair p) const {
    if (side < 0 || side > 3) Fail(__LINE__);
    if (side == 0 || side == 2) {
        // With the origin at 10, the right side of pixel 10 gives k = 0 and its left side k = 1.
        int k = (side == 0 ? p.x - 1 : p.x) - (m_origin - 1);
        if (k < 0 || k > m_columns) return nullptr;
        const SRasterToContourEntry* e = m_vertical.GetBuffer();
        // The slice already fixes the key, so comparing the pixel is enough.
        for (int i = m_verticalIndex.GetBuffer()[k]; i < m_verticalIndex.GetBuffer()[k + 1]; ++i)
            if (e[i].Pixel() == p) return &e[i];
        return nullptr;
    }
    int k = p.x - m_origin;
    if (k < 0 || k >= m_columns) return nullptr;
    // Keys are compared exactly, -1 too: in a shifted image row -1 is a row like any other.
    int key = side == 1 ? p.y : p.y - 1;
    const SRasterToContourEntry* e = m_horizontal.GetBuffer();
    // Top and bottom edges of a pixel share this column, so the key must match too.
    for (int i = m_horizontalIndex.GetBuffer()[k]; i < m_horizontalIndex.GetBuffer()[k + 1]; ++i)
        if (e[i].Pixel() == p && e[i].key == key) return &e[i];
    return nullptr;
}
