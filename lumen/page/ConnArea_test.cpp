// Connected objects over runs against OpenCV's and Leptonica's labelling, and the scan's own
// cases: corner contact, a U delivered once, the single-pixel rule, the speck distribution.
#include "lumen/page/ConnArea.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <random>
#include <tuple>
#include <vector>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"

namespace {

using Object = std::tuple<int, int, int, int, int>;  // left, top, right, bottom, pixels

// Draws '#' as black. Rows may be shorter than w and fewer than h; what they leave out stays
// white.
LumenRender::SBitImage Bits(int w, int h, const std::vector<const char*>& rows = {}) {
    LumenRender::SBitImage b;
    b.width = w;
    b.height = h;
    b.bits.assign(size_t(w) * h, 0);
    for (size_t y = 0; y < rows.size(); ++y)
        for (int x = 0; x < w && rows[y][x]; ++x) b.bits[y * w + x] = rows[y][x] == '#';
    return b;
}

// Keeps what it is given, then deletes it as every processor must.
class CCollector : public CConnectedObjectsDestructor {
public:
    void ProcessObjects(CConnAreaList& list) override {
        // The values are copied out because the records are deleted by the next statement.
        for (const CSimpleConnArea* a : list) objects.emplace_back(a->left, a->top, a->right, a->bottom, a->pixels);
        CConnectedObjectsDestructor::ProcessObjects(list);
    }
    void OnLinesDone(int y) override { notices.push_back(y); }
    std::vector<Object> Sorted() const {
        auto v = objects;
        std::sort(v.begin(), v.end());
        return v;
    }
    std::vector<Object> objects;
    std::vector<int> notices;
};

// Scans the whole image and returns the objects sorted, so that results can be compared whatever
// the order of delivery.
std::vector<Object> Scan(const LumenRender::SBitImage& bits, int connectivity, int* count = nullptr,
                         int batch = 72) {
    // Opens its own pool, so a caller must not hold one during the call: scopes cannot overlap.
    CConnAreaPoolScope pool;
    const CRLEImage image = LumenRender::ToRLEImage(bits);
    CCollector c;
    const Mrw::CRect all(0, 0, bits.width, bits.height);
    const int n = connectivity == 4 ? FindConnectedObjects4(batch, image, all, c) : FindConnectedObjects8(batch, image, all, c);
    if (count) *count = n;
    // The count is kept apart from the delivery, through new objects and joins, so the two
    // agreeing shows that no object was lost or delivered twice.
    EXPECT_EQ(size_t(n), c.objects.size());
    return c.Sorted();
}

std::vector<Object> OpenCV(const LumenRender::SBitImage& bits, int connectivity) {
    // The matrix uses the pixels in place, without a copy; the cast is needed because this
    // constructor takes a non-const pointer. The labelling only reads them.
    cv::Mat m(bits.height, bits.width, CV_8U, const_cast<uint8_t*>(bits.bits.data()));
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(m, labels, stats, centroids, connectivity, CV_32S);
    std::vector<Object> v;
    // Label 0 is the background.
    for (int i = 1; i < n; ++i) {
        const int l = stats.at<int>(i, cv::CC_STAT_LEFT), t = stats.at<int>(i, cv::CC_STAT_TOP);
        // OpenCV reports width and height; the sums give the exclusive right and bottom used by
        // the scan.
        v.emplace_back(l, t, l + stats.at<int>(i, cv::CC_STAT_WIDTH), t + stats.at<int>(i, cv::CC_STAT_HEIGHT),
                       stats.at<int>(i, cv::CC_STAT_AREA));
    }
    std::sort(v.begin(), v.end());
    return v;
}

// Leptonica's boxes (no pixel sums); ours are compared without theirs.
std::vector<std::tuple<int, int, int, int>> Leptonica(const LumenRender::SBitImage& bits, int connectivity) {
    // A new PIX is all white, so only black pixels need setting.
    PIX* pix = pixCreate(bits.width, bits.height, 1);
    for (int y = 0; y < bits.height; ++y)
        for (int x = 0; x < bits.width; ++x)
            if (bits.At(x, y)) pixSetPixel(pix, x, y, 1);
    // The null-free result is a list of boxes alone, which is why pixel counts are checked against
    // OpenCV only.
    BOXA* boxa = pixConnCompBB(pix, connectivity);
    std::vector<std::tuple<int, int, int, int>> v;
    for (int i = 0; i < boxaGetCount(boxa); ++i) {
        l_int32 x, y, w, h;
        boxaGetBoxGeometry(boxa, i, &x, &y, &w, &h);
        v.emplace_back(x, y, x + w, y + h);
    }
    boxaDestroy(&boxa);
    pixDestroy(&pix);
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::tuple<int, int, int, int>> Boxes(const std::vector<Object>& objects) {
    std::vector<std::tuple<int, int, int, int>> v;
    for (const auto& [l, t, r, b, p] : objects) v.emplace_back(l, t, r, b);
    std::sort(v.begin(), v.end());
    return v;
}

LumenRender::SBitImage RandomBits(int w, int h, double density, unsigned seed) {
    // A fixed seed gives the same image on each run, so a failure can be repeated.
    std::mt19937 random(seed);
    std::bernoulli_distribution ink(density);
    LumenRender::SBitImage b = Bits(w, h);
    for (auto& p : b.bits) p = ink(random);
    return b;
}

LumenRender::SBitImage RenderedPage() {
    LumenRender::SRenderRequest r;
    r.text = "Connected objects of a page: letters, dots of i and j, commas; all of them found.\n"
             "A second block with figures 0123456789 and marks (%&$#@!) to close the page.";
    r.fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    r.font.sizePt = 10;
    r.layout = LumenRender::ELayout::page;
    r.page.width = 1200;
    r.page.height = 400;
    r.seed = 7;
    return LumenRender::Render(r).bits;
}

TEST(ConnectedObjects, AgreeWithOpenCVAndLeptonica) {
    std::vector<LumenRender::SBitImage> images;
    for (unsigned seed = 1; seed <= 4; ++seed) images.push_back(RandomBits(97 + 13 * seed, 83, 0.2 + 0.1 * seed, seed));
    images.push_back(RenderedPage());
    for (const auto& bits : images) {
        for (int connectivity : {4, 8}) {
            SCOPED_TRACE(testing::Message() << bits.width << "x" << bits.height << " c" << connectivity);
            const auto ours = Scan(bits, connectivity);
            EXPECT_EQ(ours, OpenCV(bits, connectivity));
            EXPECT_EQ(Boxes(ours), Leptonica(bits, connectivity));
        }
    }
}

TEST(ConnectedObjects, BatchSizeAndRectangleDoNotChangeTheObjects) {
    const auto bits = RandomBits(150, 130, 0.45, 11);
    const auto reference = Scan(bits, 8);
    // A batch of 1 delivers after every line, the most often possible; 1000 covers all 130 lines
    // in one batch and leaves only the deliveries of the 32-line rule.
    for (int batch : {1, 5, 32, 1000}) EXPECT_EQ(Scan(bits, 8, nullptr, batch), reference) << batch;
    // A rectangle clips the runs to its columns without moving them.
    CConnAreaPoolScope pool;
    CCollector c;
    const Mrw::CRect rect(20, 10, 90, 100);
    FindConnectedObjects8(72, LumenRender::ToRLEImage(bits), rect, c);
    LumenRender::SBitImage clipped = Bits(150, 130);
    // The expected picture keeps its full size and is white outside the rectangle. Objects cut by
    // the border must therefore come out in image coordinates, and in pieces where their
    // connection lay outside.
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) clipped.bits[size_t(y) * 150 + x] = bits.At(x, y);
    EXPECT_EQ(c.Sorted(), OpenCV(clipped, 8));
}

TEST(ConnectedObjects, CornerContactUShapeAndEmptyImage) {
    // The upper run is [0,2) and the lower [2,4). They meet at column 2 without sharing a column,
    // which is one object with corners and two without.
    const auto corner = Bits(4, 2, {"##..", "..##"});
    EXPECT_EQ(Scan(corner, 8).size(), 1u);
    EXPECT_EQ(Scan(corner, 4).size(), 2u);

    // The arms join only on the last line; the U comes out once, whole.
    const auto u = Bits(7, 40 + 3, {});
    LumenRender::SBitImage shape = u;
    for (int y = 0; y < 43; ++y) shape.bits[size_t(y) * 7 + 0] = shape.bits[size_t(y) * 7 + 6] = 1;
    for (int x = 0; x < 7; ++x) shape.bits[size_t(42) * 7 + x] = 1;
    const auto objects = Scan(shape, 4);
    ASSERT_EQ(objects.size(), 1u);
    // Each arm has 42 pixels when the last line arrives. Its run of 7 goes to the left arm, and
    // the join adds the right one: 42 + 7 + 42 = 91, the same as 43 * 2 + 5.
    EXPECT_EQ(objects[0], Object(0, 0, 7, 43, 43 * 2 + 5));

    // Starts at a value the scan cannot return, so the 0 below must have been written by it.
    int count = -1;
    EXPECT_TRUE(Scan(Bits(30, 20), 8, &count).empty());
    EXPECT_EQ(count, 0);
}

TEST(ConnectedObjects, RecordsNeedAnInstalledPool) {
    EXPECT_FALSE(CConnAreaPoolScope::IsInstalled());
    // The allocation throws before a record exists, so the delete is not reached.
    EXPECT_THROW(delete new CSimpleConnArea, Mrw::CInternalError);
    CConnAreaPoolScope pool;
    EXPECT_TRUE(CConnAreaPoolScope::IsInstalled());
    EXPECT_THROW(CConnAreaPoolScope second, Mrw::CInternalError);
    // The failed second scope has no destructor call, so it must not have removed the first pool.
    EXPECT_TRUE(CConnAreaPoolScope::IsInstalled());
}

TEST(ConnectedObjects, SinglePixelRunsNeverJoinVertically) {
    // On the third line the run [1,4) meets the single pixel at column 0 only by a corner and
    // joins the two-pixel run above it, giving 2 + 2 + 3 = 7 pixels.
    const auto bits = Bits(6, 4, {"#.##..", "#.##..", ".###..", "...#.."});
    CConnAreaPoolScope pool;
    CCollector c;
    const CConnectedSinglePixelChecker checker;
    const int n = FindConnectedObjects(72, LumenRender::ToRLEImage(bits), Mrw::CRect(0, 0, 6, 4), c, checker);
    // The column of single pixels at x 0 stays two objects; the two-pixel runs join, the last
    // line's single pixel stands alone.
    EXPECT_EQ(n, 4);
    EXPECT_EQ(c.Sorted(), (std::vector<Object>{{0, 0, 1, 1, 1}, {0, 1, 1, 2, 1}, {1, 0, 4, 3, 7}, {3, 3, 4, 4, 1}}));
}

TEST(ConnectedObjects, NoticesAfterBatchesAndAtTheBottom) {
    CConnAreaPoolScope pool;
    CCollector c;
    // The image is blank, as notices do not depend on objects. Batches end at 10, 20, 30 and 35:
    // the first announces nothing, the next three announce 10, 20 and 25, each a batch behind, and
    // the closing notice adds 35.
    FindConnectedObjects8(10, LumenRender::ToRLEImage(Bits(5, 35)), Mrw::CRect(0, 0, 5, 35), c);
    EXPECT_EQ(c.notices, (std::vector<int>{10, 20, 25, 35}));
}

TEST(ConnectedObjects, PropertiesCalculatorCountsSmallObjects) {
    // Three dots of 1, 4 and 9 pixels, and a bar of 30: small means at most 9 pixels and 3 wide.
    auto bits = Bits(40, 5, {"#.##.###..##############################", "..##.###..", ".....###.."});
    CConnAreaPoolScope pool;
    // The histograms reach four times the limits: 36 for pixels and 12 for sizes.
    CImageObjectPropertiesCalculator calc(9, 3);
    EXPECT_EQ(FindConnectedObjects8(72, LumenRender::ToRLEImage(bits), Mrw::CRect(0, 0, 40, 5), calc), 4);
    // The bar fails both limits, with 30 pixels and a width of 30, but it still enters the
    // histograms below.
    EXPECT_EQ(calc.SmallPixels(), 1 + 4 + 9);
    EXPECT_EQ(calc.PixelHistogram().Count(4), 1);
    // 30 lies below 36, so this value is not clamped.
    EXPECT_EQ(calc.PixelHistogram().Count(30), 1);
    EXPECT_EQ(calc.SizeHistogram().Count(12), 1);  // 30 wide, clamped into [0, 12]
    EXPECT_EQ(calc.SizeHistogram().Count(3), 1);
}

TEST(ConnectedObjects, DistributorCounts45AndKeeps39) {
    CConnAreaPoolScope pool;
    // 45 dots in one 72-pixel cell; the row check is left out here (the scan goes through a
    // processor of its own below).
    LumenRender::SBitImage bits = Bits(72, 72);
    std::vector<std::pair<int, int>> dots;
    // Neighbours in a row are 7 columns apart and rows at least 10 lines apart, so no dots touch
    // and each is an object of one pixel.
    for (int i = 0; i < 45; ++i) dots.emplace_back(3 + 7 * (i % 9), 3 + 13 * (i / 9) + 3 * (i % 2));
    for (auto [x, y] : dots) bits.bits[size_t(y) * 72 + x] = 1;
    CTextureCell cell;
    cell.right = cell.bottom = 72;
    std::vector<CTextureCell*> cells{&cell};
    // Every column and row maps to the single cell.
    std::vector<int16_t> table(73, 0);
    CImageObjectDistributor distributor(16, 5, cells, 1, table);
    const CRLEImage image = LumenRender::ToRLEImage(bits);
    // Forwards the objects but not the notices. Otherwise the notice for row 72 would run the row
    // check and empty the list before its length is tested.
    class CNoCheck : public CConnectedObjectsProcessor {
    public:
        explicit CNoCheck(CImageObjectDistributor& d) : m_d(d) {}
        void ProcessObjects(CConnAreaList& l) override { m_d.ProcessObjects(l); }

    private:
        CImageObjectDistributor& m_d;
    } noCheck(distributor);
    EXPECT_EQ(FindConnectedObjects8(72, image, Mrw::CRect(0, 0, 72, 72), noCheck), 45);
    EXPECT_EQ(cell.speckCount, 45);
    // The count went on to 45, but copying stopped at kMaxKeptSpecks.
    EXPECT_EQ(cell.specks.GetCount(), 39);
    CheckTextureCellRow(cell);
    EXPECT_EQ(cell.speckCount, 45);  // above 39: not examined
    EXPECT_TRUE(cell.specks.IsEmpty());
}

TEST(ConnectedObjects, CellCheckLowersSpecksOnALine) {
    // The records made below come from this pool, so it has to be in place before the first new.
    CConnAreaPoolScope pool;
    CTextureCell cell;
    cell.right = cell.bottom = 72;
    // 12 dots of a leader on one row and 8 scattered ones.
    for (int i = 0; i < 20; ++i) {
        CSimpleConnArea* a = new CSimpleConnArea;
        const bool leader = i < 12;
        // The leader dots are 5 columns apart on one row. The others have tops from 8 to 33, so
        // even widened by 2 they stay clear of the leader's band, which starts at position 38.
        a->left = leader ? 2 + 5 * i : (i * 23) % 60;
        a->top = leader ? 40 : 4 + (i * 11) % 30;
        a->right = a->left + 2;
        a->bottom = a->top + 2;
        a->pixels = 4;
        cell.specks.AddTail(a);
    }
    // Set by hand, since no distributor fills this cell; 20 lies in the examined range of 10 to
    // 39.
    cell.speckCount = 20;
    CheckTextureCellRow(cell);
    // Each widened extent is 6, so total is 120, the threshold 8 and the narrow limit 12.
    // Vertically the leader gives occupancy 12 over 6 positions, a narrow band with 12 members;
    // the scattered dots never exceed the threshold. That leaves 20 - 12 = 8.
    EXPECT_LE(cell.speckCount, 8);
    EXPECT_GE(cell.speckCount, 0);
    EXPECT_TRUE(cell.specks.IsEmpty());
}

}  // namespace
