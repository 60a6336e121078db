// The contour image of a bilevel image: a tree of closed crack-step contours with their
// lazily computed measures.
//
// Contour points are pixel corners: (x, y) is the top-left corner of pixel (x, y), y down.
// A step is one of four codes; the black pixel lies on the right of travel, so outer
// contours run clockwise on the page with positive area and holes counter-clockwise with
// negative area. The children of an outer contour are the holes directly inside it; the
// children of a hole are the outer contours of the black regions directly inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "lumen/VidOvide/contours/ImageTypes.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/MemoryManager.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/Tree.h"

class CRLEImage;
class CContourImage;
class CRasterToContourMap;
struct SRasterToContourEntry;

// Per code 0..3: the step, and the black pixel on its right and the white pixel on its left,
// both relative to the step's start point.
namespace ContourCodes {
inline constexpr int16_t kStepX[4] = {1, 0, -1, 0};
inline constexpr int16_t kStepY[4] = {0, 1, 0, -1};
inline constexpr int16_t kRightX[4] = {0, -1, -1, 0};
inline constexpr int16_t kRightY[4] = {0, 0, -1, -1};
inline constexpr int16_t kLeftX[4] = {0, 0, -1, -1};
inline constexpr int16_t kLeftY[4] = {-1, 0, 0, -1};
// Whether code turns right from previous (same black pixel as the step before).
constexpr bool IsRightTurn(int previous, int code) { return code == ((previous + 1) & 3); }
}  // namespace ContourCodes

// Signed area of codes[first..last] walked from a point at y: code 0 subtracts the running y,
// code 2 adds it, 1 and 3 move it down and up. 0 when first > last.
int64_t CalcCodeArea(const uint8_t* codes, int first, int last, int y);

// One closed contour. Allocated with its codes (one byte a step) directly behind the object,
// on the current memory manager.
class CContour : public Mrw::CTree<CContour> {
public:
    // A contour of count codes (count >= 0, each 0..3) from start; the crack rectangle and
    // the signed area are computed. A code outside 0..3 is an internal error.
    static CContour* Create(CContourImage* owner, CShortPair start, const uint8_t* codes, int count);
    // As Create, with the codes written by fill(uint8_t* codes) into the contour's own bytes.
    template <class Fill>
    static CContour* CreateWith(CContourImage* owner, CShortPair start, int count, Fill fill) {
        CContour* c = new (count) CContour(owner, start, count);
        fill(c->Codes());
        c->Finish();
        return c;
    }
    ~CContour() override;

    static void* operator new(std::size_t size, int codeCount);
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, int codeCount) noexcept;

    CShortPair GetStartPoint() const { return m_start; }
    CContourImage* GetOwner() const { return m_owner; }
    // Minimum and maximum x and y over the crack points (right and bottom are the maxima).
    const CImageRect& GetCrackRect() const { return m_crackRect; }
    int GetArea() const { return m_area; }
    int GetCodeCount() const { return m_codeCount; }
    const uint8_t* GetCodes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    bool IsOuter() const { return m_area >= 1; }

    // Boundary pixels: one per visited black pixel, empty until built.
    const Mrw::CArray<CShortPair>& GetPixels() const { return m_pixels; }
    int GetPixelCount() const { return m_pixels.GetSize(); }
    // Builds the boundary pixels when the array is empty, and of all descendants with the flag.
    void BuildPixels(bool descendants);

    // Inclusive rectangle of the boundary pixels, from the crack rectangle.
    CImageRect GetPixelRect() const;
    void CalcArea(bool descendants);
    int GetTreeArea() const;
    int GetTreePerimeter();
    int GetPerimeterWithHoles(bool withChildren);
    // Whether other lies anywhere below this contour (false for the contour itself).
    bool IsAncestorOf(const CContour* other) const;
    // Whether a direct child's larger crack-rectangle side times 1024 exceeds size.
    bool HasLargeChild(CFixedNumber size) const;
    int CountRectCrossings(const CImageRect& rect) const;
    // Closed length of the boundary-pixel polygon in whole pixels, on first use.
    int GetPerimeter();
    // The diameter ends (A, B), on first use; the boundary pixels must exist.
    CImageSegment GetDiameter();
    // Length in whole pixels of the boundary path from pixel i to pixel j.
    int GetArcLength(int i, int j) const;
    // Area (fixed point) between the path from pixel i to pixel j and the chord.
    CFixedNumber GetArcChordArea(int i, int j) const;
    // Whether the centre of pixel (x, y) lies inside the contour.
    bool ContainsPixel(int x, int y) const;
    // Moves start point and crack rectangle of this contour and its descendants and empties
    // their boundary pixels.
    void Shift(int dx, int dy);

private:
    CContour(CContourImage* owner, CShortPair start, int count)
        : m_start(start), m_owner(owner), m_codeCount(count) {}
    uint8_t* Codes() { return reinterpret_cast<uint8_t*>(this + 1); }
    void Finish();
    void CalcDiameter();

    CShortPair m_start;
    CContourImage* m_owner;
    CImageRect m_crackRect;
    int32_t m_area = 0;
    int32_t m_codeCount;
    Mrw::CArray<CShortPair> m_pixels;
    CShortPair m_diameterA, m_diameterB;
    int32_t m_perimeter = -1;
};

// The whole contour image, held through Mrw::CPtr. Its children are the outer contours that
// lie in no hole, in the order they closed.
class CContourImage : public Mrw::CTree<CContour>,
                      public Mrw::CFastObject,
                      public Mrw::CAllocatedOn<Mrw::CurrentManager> {
public:
    // Contours of image (its body must exist: an empty handle is an internal error), moved
    // by (shiftX, shiftY); with buildPixels, the boundary pixels of every contour.
    CContourImage(const CRLEImage& image, bool buildPixels, int shiftX = 0, int shiftY = 0);
    ~CContourImage() override;
    CContourImage(const CContourImage&) = delete;
    CContourImage& operator=(const CContourImage&) = delete;

    // Union of the top-level crack rectangles (right and bottom exclusive); all zeros for an
    // image without contours.
    const CImageRect& GetBoundingRect() const { return m_boundingRect; }
    int GetTotalArea() const { return m_totalArea; }
    int GetTotalPerimeter() const { return m_totalPerimeter; }
    Mrw::IMemoryManager* GetMemoryManager() const { return m_manager; }

    void CalcAreas(bool contoursToo);
    void CalcPerimeter();
    // Average stroke width, fixed point, on first use.
    CFixedNumber GetStrokeWidth();
    int CountRectCrossings(const CImageRect& rect) const;
    // Allowed only before the raster-to-contour map exists.
    void Shift(int dx, int dy);
    // The contour and boundary-pixel index on side (0 right, 1 bottom, 2 left, 3 top) of pixel,
    // or false. Builds the map on first call under the image's memory manager.
    bool FindContourByPixel(CShortPair pixel, int side, CContour*& contour, int& index);

    // On any tree node: direct children whose larger crack-rectangle side times 1024 exceeds
    // size; all direct children when size is 0.
    static int CountLargeContours(const Mrw::CTree<CContour>& node, CFixedNumber size);
    int CountLargeContours(CFixedNumber size) const { return CountLargeContours(*this, size); }

    // The next contour after c in depth-first order (a contour, then its children), over every
    // level; null after the last. Start from GetFirstChild().
    CContour* NextContour(const CContour* c) const { return c->GetNextInSubtree(this); }

    // Used by the contourizer.
    void SetBoundingRect(const CImageRect& r) { m_boundingRect = r; }

private:
    Mrw::IMemoryManager* m_manager;
    CImageRect m_boundingRect;
    int32_t m_totalArea = 0;
    int32_t m_totalPerimeter = -1;
    CFixedNumber m_strokeWidth = kUndefinedFixed;
    CRasterToContourMap* m_map = nullptr;
};
