// Connected black objects of a run-length image found line by line over its runs, and the
// processors that receive the finished objects in batches: counting small objects, size
// histograms, distribution into the cells of a texture grid.
//
// Objects are never kept with their pixels: a bounding rectangle and a pixel count are enough,
// and an object leaves memory at the first delivery after its last line.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/Histogram.h"
#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/BlockManager.h"
#include "platform/Marrow/List.h"
#include "platform/Marrow/Rect.h"

// One connected object: its bounding rectangle (right and bottom exclusive), the object it
// has been joined into (null for a root) and its black pixels. Records come from the
// process-wide pool that CConnAreaPoolScope installs; new without a pool is an internal error.
struct CSimpleConnArea : public Mrw::CListNode<CSimpleConnArea> {
    int32_t left = 0x7FFFFFFF;
    int32_t top = 0x7FFFFFFF;
    int32_t right = INT32_MIN;
    int32_t bottom = INT32_MIN;
    CSimpleConnArea* parent = nullptr;
    int32_t pixels = 0;

    CSimpleConnArea() = default;
    // A copy of the rectangle and the pixel count, unlinked and a root.
    CSimpleConnArea(const CSimpleConnArea& other)
        : left(other.left), top(other.top), right(other.right), bottom(other.bottom), pixels(other.pixels) {}
    ~CSimpleConnArea() override = default;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    Mrw::CRect Rect() const { return Mrw::CRect(left, top, right, bottom); }
    // The object this one has been joined into at last (itself for a root).
    static CSimpleConnArea* Root(CSimpleConnArea* a) {
        while (a->parent) a = a->parent;
        return a;
    }

    static void* operator new(size_t size);
    static void operator delete(void* p) noexcept;
};
using CConnAreaList = Mrw::CList<CSimpleConnArea>;

// Installs a block pool for CSimpleConnArea records as the process-wide pool for its life
// (40,960 records a page) and destroys it, with every record still in it, at the end. Scopes
// must not overlap: installing a second pool while one is in place is an internal error.
class CConnAreaPoolScope {
public:
    CConnAreaPoolScope();
    ~CConnAreaPoolScope();
    CConnAreaPoolScope(const CConnAreaPoolScope&) = delete;
    CConnAreaPoolScope& operator=(const CConnAreaPoolScope&) = delete;
    static bool IsInstalled();

private:
    Mrw::CBlockManager m_pool;
};

// Run record of the scan: start, exclusive end, object.
struct CConnRun {
    int16_t start;
    int16_t end;
    CSimpleConnArea* object;
};

// Whether two runs of neighbouring lines, which the scan has found to touch (lower start <=
// upper end and upper start <= lower end), belong to one object.
class CConnectedChecker {
public:
    virtual ~CConnectedChecker() = default;
    virtual bool AreConnected(const CConnRun& upper, const CConnRun& lower) const = 0;
};
// Touching is enough: corners connect.
class CConnected8Checker final : public CConnectedChecker {
public:
    bool AreConnected(const CConnRun&, const CConnRun&) const override { return true; }
};
// The runs must share a column.
class CConnected4Checker final : public CConnectedChecker {
public:
    bool AreConnected(const CConnRun& u, const CConnRun& l) const override {
        return u.start < l.end && l.start < u.end;
    }
};
// Both runs at least 2 pixels long and sharing a column: single pixels never join vertically.
class CConnectedSinglePixelChecker final : public CConnectedChecker {
public:
    bool AreConnected(const CConnRun& u, const CConnRun& l) const override {
        return u.end - u.start >= 2 && l.end - l.start >= 2 && u.start < l.end && l.start < u.end;
    }
};

// Receives finished objects. ProcessObjects takes every object of the list and deletes them
// all before it returns.
class CConnectedObjectsProcessor {
public:
    virtual ~CConnectedObjectsProcessor() = default;
    virtual void ProcessObjects(CConnAreaList& objects) = 0;
    // After each batch of lines (the row is that of the scan's batch rule); nothing by default.
    virtual void OnLinesDone(int y) { (void)y; }
};

// Deletes what it receives.
class CConnectedObjectsDestructor : public CConnectedObjectsProcessor {
public:
    void ProcessObjects(CConnAreaList& objects) override { objects.DeleteAll(); }
};

// An object is small when its pixel count is at most maxPixels and max(width, height) at most
// maxSize.
class CSmallObjectDeterminant {
public:
    CSmallObjectDeterminant(int maxPixels, int maxSize) : m_maxPixels(maxPixels), m_maxSize(maxSize) {}
    bool IsSmall(const CSimpleConnArea& a) const {
        return a.pixels <= m_maxPixels && a.Width() <= m_maxSize && a.Height() <= m_maxSize;
    }
    int MaxPixels() const { return m_maxPixels; }
    int MaxSize() const { return m_maxSize; }

private:
    int m_maxPixels;
    int m_maxSize;
};

// Sums the pixels of the small objects.
class CSmallImageObjectCounter : public CConnectedObjectsDestructor, public CSmallObjectDeterminant {
public:
    CSmallImageObjectCounter(int maxPixels, int maxSize) : CSmallObjectDeterminant(maxPixels, maxSize) {}
    void ProcessObjects(CConnAreaList& objects) override;
    int SmallPixels() const { return m_smallPixels; }

private:
    int m_smallPixels = 0;
};

// Besides the small pixels: a histogram of pixel counts over [0, 4 maxPixels] and one of
// max(width, height) over [0, 4 maxSize], values clamped into their ranges.
class CImageObjectPropertiesCalculator : public CSmallImageObjectCounter {
public:
    CImageObjectPropertiesCalculator(int maxPixels, int maxSize);
    void ProcessObjects(CConnAreaList& objects) override;
    const CHistogram& PixelHistogram() const { return m_pixelHistogram; }
    const CHistogram& SizeHistogram() const { return m_sizeHistogram; }

private:
    CHistogram m_pixelHistogram;
    CHistogram m_sizeHistogram;
};

// A cell of the texture grid and its statistics.
struct CTextureCell {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t speckCount = 0;       // small objects touching the cell
    int32_t shortRuns = 0;        // short black runs and white gaps inside the cell
    int32_t shortRunsDilated = 0;  // the same on the dilated image
    int32_t growth2 = 0;          // black pixels added inside the cell by dilating by 2
    int32_t growth4 = 0;          // and by 4
    CConnAreaList specks;         // at most kMaxKeptSpecks copies of the small objects
};
constexpr int kMaxKeptSpecks = 39;

// Runs on a cell once its grid row is complete: lowers the speck count of a cell holding 10 to
// 39 specks by those that line up in a straight row or column (dotted rules and leaders are
// not texture), never raising it, and always empties the cell's speck list.
void CheckTextureCellRow(CTextureCell& cell);

// Enters every small object into each cell its rectangle touches (the speck count grows; a copy
// is kept while the count stays below 40) and deletes every object. The cells are in row order,
// columns a row; table maps a column or row to its cell column or row (square cells).
class CImageObjectDistributor : public CConnectedObjectsDestructor, public CSmallObjectDeterminant {
public:
    CImageObjectDistributor(int maxPixels, int maxSize, std::vector<CTextureCell*>& cells, int columns,
                            const std::vector<int16_t>& table)
        : CSmallObjectDeterminant(maxPixels, maxSize), m_cells(cells), m_columns(columns), m_table(table) {}
    void ProcessObjects(CConnAreaList& objects) override;
    // Checks every cell of the grid row whose bottom is y.
    void OnLinesDone(int y) override;

private:
    std::vector<CTextureCell*>& m_cells;
    int m_columns;
    const std::vector<int16_t>& m_table;
};

// The scan of the objects inside rect (clipped to the image) with batches of batchSize lines;
// returns the number of objects found. A pool must be installed (CConnAreaPoolScope).
int FindConnectedObjects(int batchSize, const CRLEImage& image, const Mrw::CRect& rect,
                         CConnectedObjectsProcessor& processor, const CConnectedChecker& checker);
int FindConnectedObjects4(int batchSize, const CRLEImage& image, const Mrw::CRect& rect,
                          CConnectedObjectsProcessor& processor);
int FindConnectedObjects8(int batchSize, const CRLEImage& image, const Mrw::CRect& rect,
                          CConnectedObjectsProcessor& processor);
