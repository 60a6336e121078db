/*
 * Walks closed contours of a bilevel image, held as a start point plus one-byte direction codes,
 * to derive their areas, lengths, diameters and rectangle crossings. The image constructor has the
 * contourizer fill the tree, shifts it if asked and then builds boundary pixels. Crack rectangle
 * and signed area exist from creation, while perimeter, arc length, arc-chord area and diameter
 * need the boundary pixels first. Perimeter, diameter, stroke width and the pixel lookup map are
 * computed on first use and kept. The image totals run over contours of all nesting levels. Failed
 * precondition checks raise an internal error.
 */
#include "lumen/VidOvide/contours/ContourImage.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "lumen/VidOvide/contours/Contourizer.h"
#include "lumen/VidOvide/contours/RasterToContourMap.h"
#include "lumen/VidOvide/contours/VecTools.h"
#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr char kSource[] = "VidOvide/ContourImage";

[[noreturn]] void Fail(int line) { Mrw::GenerateInternalError(kSource, line); }

// Half away from zero, of a length in 1/32 pixel.
int RoundThirtySeconds(int64_t sum) { return int((sum > 0 ? sum + 16 : sum - 16) / 32); }

int SegmentLength32(CShortPair a, CShortPair b) {
    // Scaling by 32 first keeps the fraction in an integer: a diagonal pixel step gives 45, about
    // 1.41 pixels. Callers sum in this unit and round once at the end.
    return GetVectorLength((b.x - a.x) * 32, (b.y - a.y) * 32);
}

// The larger crack-rectangle side, times 1024, exceeds size.
bool IsLarge(const CContour& c, CFixedNumber size) {
    const CImageRect& r = c.GetCrackRect();
    int side = std::max(r.right - r.left, r.bottom - r.top);
    // The comparison is strict: a side of 3 passes size 3071 but not 3072.
    return int64_t(side) * CFixedNumber::kOne > size.value;
}

}  // namespace

int64_t CalcCodeArea(const uint8_t* codes, int first, int last, int y) {
    // Every code of the run counts, a run of one code too: the area of a path is then the
    // same whatever its length, and an arc-chord area of one step is 0.
    int64_t area = 0;
    for (int i = first; i <= last; ++i) {
        switch (codes[i]) {
            case 0: area -= y; break;
            case 1: ++y; break;
            case 2: area += y; break;
            case 3: --y; break;
            default: Fail(__LINE__);
        }
    }
    return area;
}

// ---- CContour ----

void* CContour::operator new(std::size_t size, int codeCount) {
    // Object and codes share one block, so GetCodes finds them at this + 1 and a single free
    // releases both.
    return Mrw::Allocate(size + std::size_t(codeCount));
}
void CContour::operator delete(void* block) noexcept { Mrw::Free(block); }
// The counterpart of the placement new above; the language calls it if the constructor throws.
void CContour::operator delete(void* block, int) noexcept { Mrw::Free(block); }

CContour* CContour::Create(CContourImage* owner, CShortPair start, const uint8_t* codes, int count) {
    // Checked before allocation, where a negative count would convert to a huge size.
    if (count < 0) Fail(__LINE__);
    return CreateWith(owner, start, count, [&](uint8_t* out) {
        for (int i = 0; i < count; ++i) out[i] = codes[i];
    });
}

CContour::~CContour() = default;

void CContour::Finish() {
    // One pass for the crack rectangle and the signed area: code 0 subtracts the running y,
    // code 2 adds it, 1 and 3 move it.
    static constexpr int8_t kAreaSign[4] = {-1, 0, 1, 0};
    const uint8_t* codes = GetCodes();
    int x = m_start.x, y = m_start.y;
    // The extremes begin at the start point, so a contour without codes gets a rectangle of that
    // single point and area 0.
    int l = x, t = y, r = x, b = y;
    int64_t area = 0;
    for (int i = 0; i < m_codeCount; ++i) {
        int c = codes[i];
        // Must come before c indexes the sign and step tables.
        if (c > 3) [[unlikely]]
            Fail(__LINE__);
        area += kAreaSign[c] * y;
        x += ContourCodes::kStepX[c];
        y += ContourCodes::kStepY[c];
        l = std::min(l, x);
        r = std::max(r, x);
        t = std::min(t, y);
        b = std::max(b, y);
    }
    m_crackRect = CImageRect(l, t, r, b);
    m_area = int32_t(area);
}

CImageRect CContour::GetPixelRect() const {
    const CImageRect& c = m_crackRect;
    // The black pixels lie inside an outer crack polygon but outside a hole's, so a hole's
    // rectangle grows by one pixel at left and top instead of shrinking at right and bottom. A
    // one-pixel hole with crack rectangle (1, 1, 2, 2) gives (0, 0, 2, 2).
    if (m_area >= 1) return CImageRect(c.left, c.top, c.right - 1, c.bottom - 1);
    return CImageRect(c.left - 1, c.top - 1, c.right, c.bottom);
}

void CContour::CalcArea(bool descendants) {
    m_area = int32_t(CalcCodeArea(GetCodes(), 0, m_codeCount - 1, m_start.y));
    if (descendants)
        for (CContour* child : *this) child->CalcArea(true);
}

int CContour::GetTreeArea() const {
    int64_t sum = 0;
    // Holes carry negative area, so summing the subtree of an outer contour leaves its black
    // pixels, including blobs inside holes.
    for (const CContour* c = this; c; c = c->GetNextInSubtree(this)) sum += c->m_area;
    return int(sum);
}

int CContour::GetTreePerimeter() {
    int64_t sum = 0;
    // Boundary pixels must exist for the whole subtree, since GetPerimeter fails on a contour
    // without them.
    for (CContour* c = this; c; c = c->GetNextInSubtree(this)) sum += c->GetPerimeter();
    return int(sum);
}

int CContour::GetPerimeterWithHoles(bool withChildren) {
    int sum = GetPerimeter();
    if (withChildren)
        for (CContour* child : *this) sum += child->GetPerimeter();
    return sum;
}

bool CContour::IsAncestorOf(const CContour* other) const {
    // Starting at the parent excludes the contour itself; a null other yields false.
    for (const Mrw::CTreeBase* p = other ? other->GetParent() : nullptr; p; p = p->GetParent())
        if (p == this) return true;
    return false;
}

bool CContour::HasLargeChild(CFixedNumber size) const {
    for (const CContour* child : *this)
        if (IsLarge(*child, size)) return true;
    return false;
}

int CContour::CountRectCrossings(const CImageRect& rect) const {
    // Leaving here skips the descendants too, which is sound because their pixel rectangles lie
    // within this one.
    if (!GetPixelRect().Meets(rect)) return 0;
    const uint8_t* codes = GetCodes();
    int x = m_start.x, y = m_start.y;
    bool inside = rect.Contains(x, y);
    int count = 0;
    // The last step is left out because the test below reads the code after the current one.
    for (int i = 0; i + 1 < m_codeCount; ++i) {
        int c = codes[i];
        x += ContourCodes::kStepX[c];
        y += ContourCodes::kStepY[c];
        bool now = rect.Contains(x, y);
        // Counts a point where the path enters or leaves rect, and also a turn at a point inside
        // it. A straight run wholly inside adds nothing.
        if (now != inside || (now && codes[i + 1] != c)) ++count;
        inside = now;
    }
    for (const CContour* child : *this) count += child->CountRectCrossings(rect);
    return count;
}

void CContour::BuildPixels(bool descendants) {
    if (m_pixels.IsEmpty() && m_codeCount > 0) {
        const uint8_t* codes = GetCodes();
        int x = m_start.x, y = m_start.y;
        int previous = -1;
        for (int i = 0; i < m_codeCount; ++i) {
            int c = codes[i];
            // A right turn goes round a corner of the same black pixel, so it adds none. A lone
            // pixel with codes 2, 3, 0, 1 is therefore recorded once, at the first step.
            if (previous < 0 || !ContourCodes::IsRightTurn(previous, c))
                m_pixels.Add(CShortPair(x + ContourCodes::kRightX[c], y + ContourCodes::kRightY[c]));
            x += ContourCodes::kStepX[c];
            y += ContourCodes::kStepY[c];
            previous = c;
        }
        int n = m_pixels.GetSize();
        // The path can end on the pixel it began with. A two-pixel bar collects right, left,
        // right, and the repeated last entry is dropped.
        if (n > 1 && m_pixels[n - 1] == m_pixels[0]) m_pixels.SetSize(n - 1);
    }
    if (descendants)
        for (CContour* child : *this) child->BuildPixels(true);
}

int CContour::GetPerimeter() {
    if (m_perimeter < 0) {
        int n = m_pixels.GetSize();
        if (n == 0) Fail(__LINE__);
        const CShortPair* p = m_pixels.GetBuffer();
        // The closing segment from last to first pixel seeds the sum; with one pixel it has length
        // 0.
        int64_t sum = SegmentLength32(p[n - 1], p[0]);
        for (int i = 1; i < n; ++i) sum += SegmentLength32(p[i - 1], p[i]);
        m_perimeter = RoundThirtySeconds(sum);
    }
    return m_perimeter;
}

int CContour::GetArcLength(int i, int j) const {
    int n = m_pixels.GetSize();
    if (i < 0 || j < 0 || i >= n || j >= n) Fail(__LINE__);
    const CShortPair* p = m_pixels.GetBuffer();
    int64_t sum = 0;
    if (i <= j) {
        for (int k = i + 1; k <= j; ++k) sum += SegmentLength32(p[k - 1], p[k]);
    } else {
        // The path runs in array order, so i > j means going past the last pixel and over the
        // closing segment to reach j.
        for (int k = i + 1; k < n; ++k) sum += SegmentLength32(p[k - 1], p[k]);
        sum += SegmentLength32(p[n - 1], p[0]);
        for (int k = 1; k <= j; ++k) sum += SegmentLength32(p[k - 1], p[k]);
    }
    return RoundThirtySeconds(sum);
}

CImageSegment CContour::GetDiameter() {
    if (!m_diameterA.IsDefined() || !m_diameterB.IsDefined()) CalcDiameter();
    return CImageSegment{m_diameterA, m_diameterB};
}

void CContour::CalcDiameter() {
    int n = m_pixels.GetSize();
    if (n == 0) Fail(__LINE__);
    if (m_diameterA.IsDefined() && m_diameterB.IsDefined()) Fail(__LINE__);
    const CShortPair* p = m_pixels.GetBuffer();
    // With one or two pixels the first and last are the ends, and a lone pixel is both.
    if (n < 3) {
        m_diameterA = p[0];
        m_diameterB = p[n - 1];
        return;
    }
    Mrw::CArray<CShortPair> corners;
    for (int i = 0; i < n; ++i) {
        CShortPair prev = p[(i + n - 1) % n], cur = p[i], next = p[(i + 1) % n];
        // Equal steps in and out mean a straight run. A farthest pair can be found among turning
        // pixels, so dropping the others shortens the quadratic search below.
        if (prev.x - cur.x == cur.x - next.x && prev.y - cur.y == cur.y - next.y) continue;
        corners.Add(cur);
    }
    // A closed chain always keeps its turning pixels, so corners is never empty.
    const CShortPair* k = corners.GetBuffer();
    int m = corners.GetSize();
    int best = -1;
    m_diameterA = k[0];
    m_diameterB = k[0];
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < i; ++j) {
            int d = SegmentLength32(k[i], k[j]);
            // Starting from -1 accepts the first pair, and the strict comparison keeps the
            // earliest of equally long ones.
            if (d > best) {
                best = d;
                m_diameterA = k[i];
                m_diameterB = k[j];
            }
        }
}

CFixedNumber CContour::GetArcChordArea(int i, int j) const {
    int n = m_pixels.GetSize();
    if (i < 0 || j < 0 || i >= n || j >= n || i == j) Fail(__LINE__);
    int lo = std::min(i, j), hi = std::max(i, j);
    const uint8_t* codes = GetCodes();
    int x = m_start.x, y = m_start.y;
    int pixel = -1, previous = -1;
    CShortPair a, b;
    int stepA = -1, stepB = -1;
    for (int s = 0; s < m_codeCount && stepB < 0; ++s) {
        int c = codes[s];
        // Must number pixels by the same rule as BuildPixels, or i and j would refer to other
        // pixels than the array's.
        if (previous < 0 || !ContourCodes::IsRightTurn(previous, c)) {
            ++pixel;
            if (pixel == lo) {
                a = CShortPair(x, y);
                stepA = s;
            }
            if (pixel == hi) {
                b = CShortPair(x, y);
                stepB = s;
            }
        }
        x += ContourCodes::kStepX[c];
        y += ContourCodes::kStepY[c];
        previous = c;
    }
    if (stepA < 0 || stepB < 0) Fail(__LINE__);
    int64_t area;
    // Signed area under the chord from a to b; the factor 512 is 1024 for fixed point times one
    // half for the trapezoid.
    int64_t trapezoid = int64_t(a.x - b.x) * (a.y + b.y) * 512;
    if (i < j) {
        area = CalcCodeArea(codes, stepA, stepB - 1, a.y) * 1024 - trapezoid;
    } else {
        // The path from pixel hi wraps past the last code to pixel lo, so the chord runs the other
        // way and its term changes sign. On a two-pixel bar from pixel 1 to 0 the codes give 1 *
        // 1024 and the trapezoid 1024, so 2048, the bar's full area of 2.
        area = (CalcCodeArea(codes, stepB, m_codeCount - 1, b.y) +
                CalcCodeArea(codes, 0, stepA - 1, m_start.y)) * 1024 + trapezoid;
    }
    return CFixedNumber(int32_t(area < 0 ? -area : area));
}

bool CContour::ContainsPixel(int px, int py) const {
    const uint8_t* codes = GetCodes();
    int x = m_start.x, y = m_start.y;
    int crossings = 0;
    for (int i = 0; i < m_codeCount; ++i) {
        int c = codes[i];
        // Counts vertical cracks to the right of the pixel in its row; an odd number means inside.
        // A downward step covers row y before the move, an upward one the row after it, hence the
        // different order of test and update.
        if (c == 1) {
            if (y == py && x > px) ++crossings;
            ++y;
        } else if (c == 3) {
            --y;
            if (y == py && x > px) ++crossings;
        } else {
            x += ContourCodes::kStepX[c];
        }
    }
    return crossings & 1;
}

void CContour::Shift(int dx, int dy) {
    for (CContour* c = this; c; c = c->GetNextInSubtree(this)) {
        c->m_start = CShortPair(c->m_start.x + dx, c->m_start.y + dy);
        CImageRect& r = c->m_crackRect;
        r = CImageRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
        // Boundary pixels hold absolute positions, so they are dropped and need BuildPixels again.
        c->m_pixels.SetSize(0);
    }
}

// ---- CContourImage ----

CContourImage::CContourImage(const CRLEImage& image, bool buildPixels, int shiftX, int shiftY)
    : m_manager(Mrw::GetCurrentMemoryManager()) {
    if (image.IsEmpty()) Fail(__LINE__);
    {
        CContourizer contourizer(image.GetWidth(), *this);
        contourizer.Contourize(image);
    }
    // Shifting before building matters, because Shift empties the boundary pixels.
    if (shiftX != 0 || shiftY != 0) Shift(shiftX, shiftY);
    if (buildPixels)
        for (CContour* c : *this) c->BuildPixels(true);
}

CContourImage::~CContourImage() {
    // The map's entries point at contours, so it goes before them.
    delete m_map;
    DeleteChildren();
}

void CContourImage::CalcAreas(bool contoursToo) {
    int64_t sum = 0;
    for (CContour* c = GetFirstChild(); c; c = NextContour(c)) {
        // The loop itself reaches the descendants, so no recursion is asked for.
        if (contoursToo) c->CalcArea(false);
        sum += c->GetArea();
    }
    m_totalArea = int32_t(sum);
}

void CContourImage::CalcPerimeter() {
    int64_t sum = 0;
    for (CContour* c = GetFirstChild(); c; c = NextContour(c)) sum += c->GetPerimeter();
    m_totalPerimeter = int32_t(sum);
}

CFixedNumber CContourImage::GetStrokeWidth() {
    if (m_strokeWidth.value == kUndefinedFixed.value) {
        if (m_totalPerimeter < 0) CalcPerimeter();
        // Products in 64 bits: (P + 4)^2 passes 2^31 for a page-sized image.
        int64_t p4 = int64_t(m_totalPerimeter) + 4;
        // A stroke of length L and width w has area A = L * w and pixel-centre perimeter P = 2L +
        // 2w - 4, so w is the smaller root of a quadratic with this discriminant. A 3 by 3 frame
        // with P = 14 and A = 8 gives 18 * 18 - 128 = 196, root 14 and width (18 - 14) / 4 = 1.
        int64_t x = p4 * p4 - 16 * int64_t(m_totalArea);
        int64_t w;
        if (x > 0)
            w = (p4 * 1024 - int64_t(std::sqrt(double(x)) * 1024)) / 4;
        else
            w = (p4 / 4) * 1024;
        if (w < 0) Fail(__LINE__);
        m_strokeWidth = CFixedNumber(int32_t(w));
    }
    return m_strokeWidth;
}

int CContourImage::CountRectCrossings(const CImageRect& rect) const {
    int count = 0;
    for (const CContour* c : *this) count += c->CountRectCrossings(rect);
    return count;
}

void CContourImage::Shift(int dx, int dy) {
    // The map is looked up by pixel position, which a move would make stale.
    if (m_map) Fail(__LINE__);
    for (CContour* c : *this) c->Shift(dx, dy);
    CImageRect& r = m_boundingRect;
    r = CImageRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
}

bool CContourImage::FindContourByPixel(CShortPair pixel, int side, CContour*& contour, int& index) {
    if (!m_map) {
        // The map lives as long as the image, so it is built on the image's manager whatever the
        // caller's current one is.
        Mrw::CMemoryManagerSwitcher use(m_manager);
        m_map = new CRasterToContourMap(*this);
    }
    const SRasterToContourEntry* e = m_map->Find(side, pixel);
    // On a miss contour and index keep the caller's values.
    if (!e) return false;
    contour = e->contour;
    index = e->index;
    return true;
}

int CContourImage::CountLargeContours(const Mrw::CTree<CContour>& node, CFixedNumber size) {
    int count = 0;
    // Size 0 is tested first, so it admits a child whatever its extent.
    for (const CContour* child : node)
        if (size.value == 0 || IsLarge(*child, size)) ++count;
    return count;
}
