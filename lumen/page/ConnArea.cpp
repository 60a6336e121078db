// Connected objects over runs: the line-by-line scan with its three connectivity rules, and
// the processors that count, measure and distribute the finished objects.
#include "lumen/page/ConnArea.h"

#include <algorithm>
#include <vector>

#include "lumen/VidOvide/images/RLELines.h"
#include "platform/Marrow/Exception.h"

namespace {

constexpr const char* kSource = "Rle/inc/ConnArea";
constexpr size_t kRecordsPerPage = 40960;
// Finished objects leave memory at least this often (in lines).
constexpr int kDeliveryLines = 32;

// Points into the live CConnAreaPoolScope, which owns the pool. Null means that new fails and
// delete does nothing.
Mrw::CBlockManager* g_connAreaPool = nullptr;

// The scan over the lines of rect; Checker is one of the final checker classes, or the
// abstract one for a checker given from outside.
template <class Checker>
class CScan {
public:
    CScan(int batchSize, const CRLEImage& image, const Mrw::CRect& rect, CConnectedObjectsProcessor& processor,
          const Checker& checker)
        : m_batch(batchSize), m_image(image), m_rect(rect), m_processor(processor), m_checker(checker) {
        m_previous.reserve(2048);
        m_current.reserve(2048);
    }
    // After a full run the list is already empty, because the last line delivers everything. This
    // matters when an exception leaves Run early.
    ~CScan() { m_live.DeleteAll(); }

    int Run();

private:
    void Feed(const uint32_t* line, int y);
    void Join();
    void Deliver();

    const int m_batch;
    const CRLEImage& m_image;
    Mrw::CRect m_rect;
    CConnectedObjectsProcessor& m_processor;
    const Checker& m_checker;
    bool m_clip = false;
    std::vector<CConnRun> m_previous, m_current;
    // Parallel lists used for one line at a time: the objects that lost their root status on that
    // line, and the final root of each.
    std::vector<CSimpleConnArea*> m_joined, m_roots;
    CConnAreaList m_live, m_setAside;
    // Goes up with each new object and down with each join, so at the end it equals the number of
    // objects delivered.
    int m_count = 0;
};

// Drives the scan: each line is fed in, finished objects are handed over at certain lines, and the
// processor is told about completed rows. An empty image or a rectangle outside it returns 0
// without a single call to the processor.
template <class Checker>
int CScan<Checker>::Run() {
    if (m_batch < 1) Mrw::GenerateInternalError(kSource, __LINE__);
    if (m_image.IsEmpty()) return 0;
    const int w = m_image.GetWidth(), h = m_image.GetHeight();
    Mrw::CRect r;
    if (!r.IntersectRect(m_rect, Mrw::CRect(0, 0, w, h))) return 0;
    m_rect = r;
    m_clip = r.left > 0 || r.right < w;
    // Lines above the rectangle are empty lines: the scan starts with no previous runs.
    const uint32_t* line = SkipRLELines(m_image.GetRunData(), r.top);
    int y = r.top;
    int lastNotice = INT32_MIN;
    while (y < r.bottom) {
        // Batches lie on a grid counted from image row 0, not from the top of the rectangle: with
        // top 10, bottom 100 and batches of 72 they end at 72 and 100.
        const int batchEnd = std::min((y / m_batch + 1) * m_batch, int(r.bottom));
        for (; y < batchEnd; ++y) {
            Feed(line, y);
            line = SkipRLELines(line, 1);
            if (y == r.bottom - 1) {
                // Deliver holds back whatever the current line touches. No line follows this one,
                // so the runs are dropped and every remaining object goes out.
                m_current.clear();
                Deliver();
            } else if (y % kDeliveryLines == 0 || y == batchEnd - 1) {
                Deliver();
            }
        }
        if (batchEnd - m_batch > 0) {
            lastNotice = batchEnd - m_batch;
            m_processor.OnLinesDone(lastNotice);
        } else if (batchEnd == r.bottom) {
            // Reached when the first batch already covers the whole rectangle, such as 43 lines
            // with batches of 72. Recording the bottom here keeps the check after the loop from
            // announcing it twice.
            lastNotice = r.bottom;
            m_processor.OnLinesDone(lastNotice);
        }
    }
    // The last batch's notice names the row a batch before its end: the grid row that ends at
    // the bottom would never be told that it is complete.
    if (lastNotice != r.bottom) m_processor.OnLinesDone(r.bottom);
    return m_count;
}

// Cuts the line into runs and attaches each to the objects of the touching runs above, or to a new
// object. Joins found on the way are only marked; Join carries them out once the line is complete.
template <class Checker>
void CScan<Checker>::Feed(const uint32_t* line, int y) {
    // The old previous runs may still point at objects that Join has deleted. The swap and clear
    // drop them before anything reads them, and both buffers keep their capacity.
    std::swap(m_previous, m_current);
    m_current.clear();
    const int left = m_rect.left, right = m_rect.right;
    for (const uint32_t* p = line; *p != RLE_LINE_END; ++p) {
        int s = RLEStart(*p), e = RLEEnd(*p);
        if (m_clip) {
            if (e <= left) continue;
            // Runs come in ascending order, so nothing further on this line can lie inside the
            // rectangle.
            if (s >= right) break;
            s = std::max(s, left);
            e = std::min(e, right);
        }
        m_current.push_back(CConnRun{int16_t(s), int16_t(e), nullptr});
    }
    bool joins = false;
    // First upper run that can still touch. It only moves forward, as both lines are sorted. Ends
    // are exclusive, so an upper run [0,2) stays a candidate for a lower run [2,4): that is corner
    // contact, left to the checker.
    size_t j = 0;
    const size_t np = m_previous.size();
    for (CConnRun& run : m_current) {
        while (j < np && m_previous[j].end < run.start) ++j;
        CSimpleConnArea* object = nullptr;
        // A separate index is needed because one wide upper run can touch several lower runs.
        for (size_t k = j; k < np && m_previous[k].start <= run.end; ++k) {
            if (!m_checker.AreConnected(m_previous[k], run)) continue;
            // An earlier run of this same line may already have joined that object into another
            // one.
            CSimpleConnArea* root = CSimpleConnArea::Root(m_previous[k].object);
            if (object == nullptr) {
                object = root;
            } else if (root != object) {
                // Only the link is set now, since runs of both lines still point at this object.
                // It was a root until here, so it enters m_joined once.
                root->parent = object;
                m_joined.push_back(root);
                joins = true;
            }
        }
        if (object == nullptr) {
            object = new CSimpleConnArea;
            m_live.AddTail(object);
            ++m_count;
            // Lines come from top to bottom, so the first line seen is the top; only a join can
            // lower it.
            object->top = y;
        } else {
            object = CSimpleConnArea::Root(object);
        }
        run.object = object;
        object->pixels += run.end - run.start;
        object->left = std::min<int32_t>(object->left, run.start);
        object->right = std::max<int32_t>(object->right, run.end);
        object->bottom = y + 1;
    }
    if (joins) Join();
}

// Folds the objects joined on this line into their final roots and deletes them. The runs are
// redirected first, because they become the previous line of the next Feed and must not point at
// deleted records.
template <class Checker>
void CScan<Checker>::Join() {
    for (CConnRun& run : m_current) run.object = CSimpleConnArea::Root(run.object);
    // Every root first: a chain may run through objects that are about to go.
    m_roots.clear();
    for (CSimpleConnArea* o : m_joined) m_roots.push_back(CSimpleConnArea::Root(o));
    for (size_t i = 0; i < m_joined.size(); ++i) {
        CSimpleConnArea* o = m_joined[i];
        CSimpleConnArea* root = m_roots[i];
        root->left = std::min(root->left, o->left);
        root->top = std::min(root->top, o->top);
        root->right = std::max(root->right, o->right);
        root->bottom = std::max(root->bottom, o->bottom);
        // Each object adds its own pixels straight to the final root. If A (3 pixels) went into B
        // (5) and B into C (7), C ends with 15 and nothing is counted twice.
        root->pixels += o->pixels;
        delete m_live.Remove(o);
        --m_count;
    }
    m_joined.clear();
}

// Hands over the objects that have no run on the current line. No later run can touch them, so
// they are finished; the others wait in m_setAside during the call and then return to m_live.
template <class Checker>
void CScan<Checker>::Deliver() {
    if (!m_setAside.IsEmpty()) Mrw::GenerateInternalError(kSource, __LINE__);
    for (const CConnRun& run : m_current) {
        // Several runs may share an object, as the two arms of an H do after its bar. The list
        // test moves it at the first run and skips it at the next.
        if (run.object->GetList() == &m_live) m_setAside.AddTail(m_live.Remove(run.object));
    }
    if (!m_live.IsEmpty()) {
        m_processor.ProcessObjects(m_live);
        // A processor deletes everything it is given.
        if (!m_live.IsEmpty()) Mrw::GenerateInternalError(kSource, __LINE__);
    }
    m_live.AddTailList(m_setAside);
}

}  // namespace

void* CSimpleConnArea::operator new(size_t size) {
    if (g_connAreaPool == nullptr || size > g_connAreaPool->BlockSize()) Mrw::GenerateInternalError(kSource, __LINE__);
    return g_connAreaPool->Allocate();
}

void CSimpleConnArea::operator delete(void* p) noexcept {
    // Without a pool the record's memory has already gone with it, so there is nothing to give
    // back.
    if (g_connAreaPool != nullptr) g_connAreaPool->Free(p);
}

CConnAreaPoolScope::CConnAreaPoolScope() : m_pool(sizeof(CSimpleConnArea), kRecordsPerPage) {
    // A throw here leaves the earlier pool installed, because the destructor does not run for an
    // object whose constructor failed.
    if (g_connAreaPool != nullptr) Mrw::GenerateInternalError(kSource, __LINE__);
    g_connAreaPool = &m_pool;
}

// The body runs before m_pool is destroyed, so the global pointer never refers to a pool being
// taken down.
CConnAreaPoolScope::~CConnAreaPoolScope() { g_connAreaPool = nullptr; }

bool CConnAreaPoolScope::IsInstalled() { return g_connAreaPool != nullptr; }

void CSmallImageObjectCounter::ProcessObjects(CConnAreaList& objects) {
    for (const CSimpleConnArea* a : objects)
        if (IsSmall(*a)) m_smallPixels += a->pixels;
    objects.DeleteAll();
}

CImageObjectPropertiesCalculator::CImageObjectPropertiesCalculator(int maxPixels, int maxSize)
    : CSmallImageObjectCounter(maxPixels, maxSize),
      m_pixelHistogram(0, std::max(4 * maxPixels, 0)),
      m_sizeHistogram(0, std::max(4 * maxSize, 0)) {}

void CImageObjectPropertiesCalculator::ProcessObjects(CConnAreaList& objects) {
    for (const CSimpleConnArea* a : objects) {
        m_pixelHistogram.Add(std::clamp<int>(a->pixels, 0, m_pixelHistogram.Max()));
        m_sizeHistogram.Add(std::clamp<int>(std::max(a->Width(), a->Height()), 0, m_sizeHistogram.Max()));
    }
    // Must come last: the base class deletes the objects that the loop above reads.
    CSmallImageObjectCounter::ProcessObjects(objects);
}

void CImageObjectDistributor::ProcessObjects(CConnAreaList& objects) {
    const int n = int(m_table.size());
    for (const CSimpleConnArea* a : objects) {
        if (!IsSmall(*a)) continue;
        if (a->left < 0 || a->top < 0 || a->right > n || a->bottom > n) Mrw::GenerateInternalError(kSource, __LINE__);
        // Right and bottom are exclusive, hence the -1. With cells of 72, an object over columns
        // 70 to 74 has right 75 and enters cell columns 0 and 1.
        const int c0 = m_table[size_t(a->left)], c1 = m_table[size_t(a->right - 1)];
        const int r0 = m_table[size_t(a->top)], r1 = m_table[size_t(a->bottom - 1)];
        for (int row = r0; row <= r1; ++row) {
            for (int col = c0; col <= c1; ++col) {
                const size_t index = size_t(row) * size_t(m_columns) + size_t(col);
                // The column needs its own test: a column equal to m_columns would still give a
                // valid index, that of the next row's first cell.
                if (col >= m_columns || index >= m_cells.size()) Mrw::GenerateInternalError(kSource, __LINE__);
                CTextureCell& cell = *m_cells[index];
                // The count goes on past the limit while copying stops, so 45 specks give a count
                // of 45 and 39 copies. Copies are needed because one object may enter several
                // cells and the original is deleted below.
                if (++cell.speckCount <= kMaxKeptSpecks) cell.specks.AddTail(new CSimpleConnArea(*a));
            }
        }
    }
    objects.DeleteAll();
}

void CImageObjectDistributor::OnLinesDone(int y) {
    // The step is at least 1, so the loop also ends with zero columns.
    for (size_t first = 0; first < m_cells.size(); first += size_t(std::max(m_columns, 1))) {
        // Only the first cell is looked at, so the cells of a grid row must share their bottom. A
        // notice that matches no row does nothing.
        if (m_cells[first]->bottom != y) continue;
        for (size_t i = first; i < std::min(first + size_t(m_columns), m_cells.size()); ++i)
            CheckTextureCellRow(*m_cells[i]);
    }
}

// Our rule for specks that line up. Along each axis every speck covers the positions of its
// extent widened by 2 on both sides. A band is a maximal stretch of positions whose occupancy
// is above total / 15 (total: the occupancy summed over the axis); it is narrow when it is at
// most twice the mean widened extent long. A speck whose widened extent lies inside a narrow
// band that holds at least 5 such specks is on a line; each speck counts once.
void CheckTextureCellRow(CTextureCell& cell) {
    const int n = cell.specks.GetCount();
    // Above kMaxKeptSpecks the list holds only part of the specks, so alignment cannot be judged
    // from it.
    if (cell.speckCount >= 10 && cell.speckCount <= kMaxKeptSpecks && n > 0) {
        constexpr int kWiden = 2, kMinInLine = 5;
        std::vector<const CSimpleConnArea*> specks(cell.specks.begin(), cell.specks.end());
        std::vector<char> inLine(specks.size(), 0);
        for (int axis = 0; axis < 2; ++axis) {
            auto lo = [axis](const CSimpleConnArea* a) { return (axis == 0 ? a->left : a->top) - kWiden; };
            auto hi = [axis](const CSimpleConnArea* a) { return (axis == 0 ? a->right : a->bottom) + kWiden; };
            // A speck touching the cell may stick out of it, so the axis gets 64 extra positions
            // on each side; anything beyond is clamped.
            const int origin = (axis == 0 ? cell.left : cell.top) - 64;
            const int extent = (axis == 0 ? cell.right - cell.left : cell.bottom - cell.top) + 128;
            std::vector<int> occupancy(size_t(std::max(extent, 1)), 0);
            int64_t total = 0, extents = 0;
            for (const CSimpleConnArea* a : specks) {
                const int a0 = std::clamp(lo(a) - origin, 0, extent), a1 = std::clamp(hi(a) - origin, 0, extent);
                for (int p = a0; p < a1; ++p) ++occupancy[size_t(p)];
                total += a1 - a0;
                extents += hi(a) - lo(a);
            }
            const int64_t threshold = total / 15;
            // Twelve specks 2 pixels wide have widened extents of 6, so total is 72, the threshold
            // 4 and the narrow limit 12. Stacked in one column they give 6 positions of occupancy
            // 12, a narrow band.
            const int64_t narrow = 2 * extents / int64_t(specks.size());
            for (int p = 0; p < extent;) {
                if (occupancy[size_t(p)] <= threshold) {
                    ++p;
                    continue;
                }
                int q = p;
                while (q < extent && occupancy[size_t(q)] > threshold) ++q;
                if (q - p <= narrow) {
                    std::vector<size_t> members;
                    for (size_t i = 0; i < specks.size(); ++i)
                        if (lo(specks[i]) - origin >= p && hi(specks[i]) - origin <= q) members.push_back(i);
                    if (int(members.size()) >= kMinInLine)
                        for (size_t i : members) inLine[i] = 1;
                }
                p = q;
            }
        }
        // The flags are shared by both axes, so a speck lying on a row and on a column is
        // subtracted once.
        const int lined = int(std::count(inLine.begin(), inLine.end(), 1));
        cell.speckCount -= std::min(lined, cell.speckCount);
    }
    cell.specks.DeleteAll();
}

int FindConnectedObjects(int batchSize, const CRLEImage& image, const Mrw::CRect& rect,
                         CConnectedObjectsProcessor& processor, const CConnectedChecker& checker) {
    // Connectivity is decided by a virtual call for each candidate pair; the two variants below
    // name a final class, so their calls can be resolved at compile time.
    return CScan<CConnectedChecker>(batchSize, image, rect, processor, checker).Run();
}

int FindConnectedObjects4(int batchSize, const CRLEImage& image, const Mrw::CRect& rect,
                          CConnectedObjectsProcessor& processor) {
    const CConnected4Checker checker;
    return CScan<CConnected4Checker>(batchSize, image, rect, processor, checker).Run();
}

int FindConnectedObjects8(int batchSize, const CRLEImage& image, const Mrw::CRect& rect,
                          CConnectedObjectsProcessor& processor) {
    const CConnected8Checker checker;
    return CScan<CConnected8Checker>(batchSize, image, rect, processor, checker).Run();
}
