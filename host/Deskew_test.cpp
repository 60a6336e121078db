// Skewed pages: the sample page turned by Leptonica is levelled, its lines found as on the
// level page, and their boxes, base lines and measures given back on the turned page.
#include "host/Deskew.h"

#include <gtest/gtest.h>

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "host/PageRecognition.h"

namespace {

const std::string kPages = LUMEN_HOST_TESTDATA;
constexpr double kRadians = std::numbers::pi / 180;

struct STruth {
    Mrw::CRect box;
    int base;
};

std::vector<STruth> ReadTruth() {
    std::ifstream in(kPages + "/page-lines.txt");
    std::vector<STruth> lines;
    for (std::string text; std::getline(in, text);) {
        if (text.empty() || text[0] == '#') continue;
        std::istringstream s(text);
        int block, line;
        STruth t{};
        s >> block >> line >> t.box.left >> t.box.top >> t.box.right >> t.box.bottom >> t.base;
        lines.push_back(t);
    }
    return lines;
}

// Where pixRotate by degrees takes (x, y) on a page of w x h: about (w / 2, h / 2), y down.
void Turn(double degrees, int w, int h, double x, double y, double& tx, double& ty) {
    const double c = std::cos(degrees * kRadians), s = std::sin(degrees * kRadians);
    const double cx = w / 2, cy = h / 2;
    tx = cx + (x - cx) * c - (y - cy) * s;
    ty = cy + (x - cx) * s + (y - cy) * c;
}

// The bounding box of a box's four corner pixels turned.
Mrw::CRect TurnBox(double degrees, int w, int h, const Mrw::CRect& box) {
    double l = 1e9, t = 1e9, r = -1e9, b = -1e9;
    for (int x : {box.left, box.right - 1})
        for (int y : {box.top, box.bottom - 1}) {
            double tx, ty;
            Turn(degrees, w, h, x, y, tx, ty);
            l = std::min(l, tx), r = std::max(r, tx), t = std::min(t, ty), b = std::max(b, ty);
        }
    return Mrw::CRect(int(std::lround(l)), int(std::lround(t)), int(std::lround(r)) + 1, int(std::lround(b)) + 1);
}

int Overlap(const Mrw::CRect& a, const Mrw::CRect& b) {
    const int w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// The sample page turned by degrees: bilevel (Leptonica's shear rotation) or gray (area map).
CPageImage TurnedPage(double degrees, bool gray) {
    Pix* bits = pixRead((kPages + "/page.tif").c_str());
    EXPECT_NE(bits, nullptr);
    const float radians = float(degrees * kRadians);
    CPageImage page;
    if (gray) {
        Pix* values = pixConvert1To8(nullptr, bits, 255, 0);
        CPixPtr turned(pixRotate(values, radians, L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0));
        pixDestroy(&values);
        CPixPtr binary = BinarizeGray(turned.get());
        page = CPageImage::FromPix(std::move(binary), std::move(turned), 300);
    } else {
        page = CPageImage::FromPix(CPixPtr(pixRotate(bits, radians, L_ROTATE_SHEAR, L_BRING_IN_WHITE, 0, 0)),
                                   nullptr, 300);
    }
    pixDestroy(&bits);
    return page;
}

// Pages turned by 1.5 degrees either way, bilevel and gray: the skew is measured, the page
// levelled, and every drawn line is found once, its box within kTolerance pixels of the drawn
// box turned the same way, its base line through the turned base line.
TEST(Deskew, TurnedPageLinesMapBackToTheDrawnLines) {
    constexpr int kTolerance = 2;
    const std::vector<STruth> truth = ReadTruth();
    ASSERT_EQ(truth.size(), 11u);
    for (const double degrees : {1.5, -1.5}) {
        for (const bool gray : {false, true}) {
            SCOPED_TRACE(std::to_string(degrees) + (gray ? " gray" : " bilevel"));
            CPageImage turned = TurnedPage(degrees, gray);
            const int w = turned.Width(), h = turned.Height();
            SLevelPage level = LevelPage(std::move(turned));
            EXPECT_NEAR(level.skew.degrees, -degrees, 0.05);
            ASSERT_FALSE(level.toOriginal.IsNone());
            EXPECT_EQ(level.page.IsGray(), gray);
            ASSERT_EQ(level.page.Width(), w);
            ASSERT_EQ(level.page.Height(), h);

            SRecognitionSettings settings;
            settings.linesOnly = true;
            SRecognitionResult result = RecognizePageImage(level.page, level.layout, settings, {});
            level.toOriginal.MapText(result.text);
            std::vector<const STextLine*> lines;
            for (const STextBlock& block : result.text.blocks)
                for (const STextLine& line : block.lines) lines.push_back(&line);
            EXPECT_EQ(lines.size(), truth.size());
            int worst = 0;
            for (const STruth& t : truth) {
                const Mrw::CRect want = TurnBox(degrees, w, h, t.box);
                SCOPED_TRACE("drawn line at " + std::to_string(t.box.left) + "," + std::to_string(t.box.top));
                const STextLine* found = nullptr;
                int matches = 0;
                for (const STextLine* line : lines)
                    if (2 * Overlap(line->box, want) > std::min(line->box.Width() * line->box.Height(),
                                                                want.Width() * want.Height())) {
                        ++matches;
                        found = line;
                    }
                ASSERT_EQ(matches, 1);
                const Mrw::CRect& got = found->box;
                for (const int error : {got.left - want.left, got.top - want.top, got.right - want.right,
                                        got.bottom - want.bottom})
                    worst = std::max(worst, std::abs(error));
                EXPECT_NEAR(got.left, want.left, kTolerance);
                EXPECT_NEAR(got.top, want.top, kTolerance);
                EXPECT_NEAR(got.right, want.right, kTolerance);
                EXPECT_NEAR(got.bottom, want.bottom, kTolerance);
                // The base line at both ends of the drawn line.
                for (const int x : {t.box.left, t.box.right - 1}) {
                    double bx, by;
                    Turn(degrees, w, h, x, t.base, bx, by);
                    const double at = found->base + found->baseSlope * (bx - got.left);
                    EXPECT_NEAR(at, by, kTolerance) << "at column " << bx;
                }
                // The module's measures: the base line at the middle, the ends along it.
                ASSERT_EQ(found->words.size(), 1u);
                const auto m = ParseLineMeasures(found->words[0].text);
                ASSERT_TRUE(m);
                double lx, ly, rx, ry;
                Turn(degrees, w, h, t.box.left, t.base, lx, ly);
                Turn(degrees, w, h, t.box.right, t.base, rx, ry);
                EXPECT_NEAR(m->base, (ly + ry) / 2, kTolerance);
                EXPECT_NEAR(m->left, lx, kTolerance);
                EXPECT_NEAR(m->right, rx, kTolerance);
                EXPECT_EQ(m->height, m->base - m->top);
                EXPECT_LT(m->bandTop, m->top);
                EXPECT_LE(m->base, m->bandBottom);
            }
            RecordProperty("worst_box_error_" + std::to_string(int(degrees * 10)) + (gray ? "_gray" : "_bilevel"),
                           worst);
            std::printf("[ skew %+.1f %s ] measured %.4f degrees, worst box error %d px\n", degrees,
                        gray ? "gray" : "bilevel", level.skew.degrees, worst);
        }
    }
}

// A level page, or one whose skew a line band holds, is not rotated: its layout is the one
// found on the page as it stands. Above the threshold it is.
TEST(Deskew, PagesBelowTheThresholdAreLeftAsTheyAre) {
    const struct {
        double degrees;
        bool rotated;
    } cases[] = {{0, false}, {0.2, false}, {-0.25, false}, {0.8, true}, {1.5, true}, {3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        CPageImage page = c.degrees == 0 ? CPageImage::Load(kPages + "/page.tif", 0) : TurnedPage(c.degrees, false);
        const SPageLayout direct = FindLayout(page.Bits(), page.Resolution());
        Pix* const before = page.Bits();
        const SLevelPage level = LevelPage(std::move(page));
        EXPECT_EQ(!level.toOriginal.IsNone(), c.rotated);
        EXPECT_EQ(level.page.Bits() == before, !c.rotated);
        if (!c.rotated) {
            ASSERT_EQ(level.layout.blocks.size(), direct.blocks.size());
            for (std::size_t b = 0; b < direct.blocks.size(); ++b)
                EXPECT_EQ(level.layout.blocks[b].lines.size(), direct.blocks[b].lines.size());
        }
    }
    // A page with no text has nothing to measure the drift by.
    CPixPtr blank(pixCreate(400, 300, 1));
    EXPECT_TRUE(LevelPage(CPageImage::FromPix(std::move(blank), nullptr, 300)).toOriginal.IsNone());
}

// Pages held crookedly on a scanner lie well past a few degrees: turned 7 and 12 degrees either
// way, the sample page is measured, levelled and its eleven lines found, as on the level page.
// (A sweep of only 7 degrees found its best angle at the sweep's edge, gave no confidence and
// left such pages crooked, and their text was lost.)
TEST(Deskew, SteeplyTurnedPagesAreLevelled) {
    const CPageImage plain = CPageImage::Load(kPages + "/page.tif", 0);
    int levelLines = 0;
    for (const SLayoutBlock& block : FindLayout(plain.Bits(), plain.Resolution()).blocks)
        levelLines += int(block.lines.size());
    ASSERT_EQ(levelLines, 11);
    for (const double degrees : {7.0, -7.0, 12.0, -12.0}) {
        SCOPED_TRACE(degrees);
        SLevelPage level = LevelPage(TurnedPage(degrees, false));
        EXPECT_NEAR(level.skew.degrees, -degrees, 0.1);
        EXPECT_FALSE(level.toOriginal.IsNone());
        int lines = 0;
        for (const SLayoutBlock& block : level.layout.blocks) lines += int(block.lines.size());
        EXPECT_EQ(lines, levelLines);
    }
}

// A bilevel page turned level keeps its thinnest strokes: hairlines one pixel wide, upright
// and across, spread over the page so that the turn lands some of them half a pixel off the
// grid, each stay one piece of about their own length (an average of the pixels cut at the
// middle halves such a stroke into two pale pixels and loses or doubles it).
TEST(Deskew, TurnedBilevelPageKeepsItsHairlines) {
    const int w = 900, h = 700, length = 30;
    CPixPtr page(pixCreate(w, h, 1));
    int strokes = 0;
    for (int y = 40; y + length < h - 40; y += 45)
        for (int x = 40; x + length < w - 40; x += 50, ++strokes) {
            const bool upright = (x / 50 + y / 45) % 2 == 0;
            pixRasterop(page.get(), x, y, upright ? 1 : length, upright ? length : 1, PIX_SET, nullptr, 0, 0);
        }
    for (const double degrees : {0.1, 0.3, -0.7, 1.0, 3.0}) {
        SCOPED_TRACE(degrees);
        const CPageImage turned =
            RotatePage(CPageImage::FromPix(CPixPtr(pixCopy(nullptr, page.get())), nullptr, 300), degrees);
        ASSERT_FALSE(turned.IsGray());
        PIXA* pieces = nullptr;
        BOXA* boxes = pixConnComp(turned.Bits(), &pieces, 8);
        ASSERT_NE(boxes, nullptr);
        EXPECT_EQ(boxaGetCount(boxes), strokes);
        for (int i = 0; i < pixaGetCount(pieces); ++i) {
            Pix* piece = pixaGetPix(pieces, i, L_CLONE);
            l_int32 ink = 0;
            pixCountPixels(piece, &ink, nullptr);
            EXPECT_NEAR(ink, length, 2) << "piece " << i;
            pixDestroy(&piece);
        }
        pixaDestroy(&pieces);
        boxaDestroy(&boxes);
    }
}

// A gray page turned level keeps its ink (within 3 %), which lands where Leptonica's rotation takes the
// page (its centre within a fifth of a pixel), white is brought in at the corners, and its strokes
// keep more of their contrast than Leptonica's area mapping leaves them: linear weights
// average a stroke landing half a pixel off the grid into two pale pixels, so thin strokes
// fade and the threshold that follows thins or breaks them.
TEST(Deskew, TurnedGrayPageKeepsItsInkAndItsEdges) {
    const int w = 601, h = 401;
    CPixPtr gray(pixCreate(w, h, 8));
    pixSetAllArbitrary(gray.get(), 255);
    for (int y = 30; y + 14 < h - 30; y += 37)
        for (int x = 30; x + 9 < w - 30; x += 23) pixRasterop(gray.get(), x, y, 1 + x % 4, 14, PIX_CLR, nullptr, 0, 0);
    struct SMeasure {
        double ink = 0, cx = 0, cy = 0;
        double contrast = 0;  // the sum of the squared darkness
    };
    const auto measure = [](Pix* pix) {
        SMeasure m;
        for (int y = 0; y < pixGetHeight(pix); ++y)
            for (int x = 0; x < pixGetWidth(pix); ++x) {
                l_uint32 v = 0;
                pixGetPixel(pix, x, y, &v);
                const double dark = 255.0 - v;
                m.ink += dark, m.cx += dark * x, m.cy += dark * y;
                m.contrast += dark * dark;
            }
        m.cx /= m.ink, m.cy /= m.ink;
        return m;
    };
    const SMeasure drawn = measure(gray.get());
    for (const double degrees : {0.3, -1.0, 3.0}) {
        SCOPED_TRACE(degrees);
        const CPageImage turned = RotatePage(
            CPageImage::FromPix(BinarizeGray(gray.get()), CPixPtr(pixCopy(nullptr, gray.get())), 300), degrees);
        ASSERT_TRUE(turned.IsGray());
        CPixPtr theirs(pixRotate(gray.get(), float(degrees * kRadians), L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0));
        const SMeasure ours = measure(turned.Gray()), leptonica = measure(theirs.get());
        double cx, cy;
        Turn(degrees, w, h, drawn.cx, drawn.cy, cx, cy);
        EXPECT_NEAR(ours.ink, drawn.ink, 0.03 * drawn.ink);  // clamping the kernel's lobes darkens a little
        EXPECT_NEAR(ours.cx, cx, 0.2);
        EXPECT_NEAR(ours.cy, cy, 0.2);
        EXPECT_GT(ours.contrast, 1.02 * leptonica.contrast);
        for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
            EXPECT_EQ(turned.Value(x, y), 255);
    }
}

// Boxes mapped by the rotation land where Leptonica's own rotation puts a solid rectangle,
// and are clipped to the page; mapping there and back returns the box.
TEST(Deskew, BoxesMapAsLeptonicaRotatesThem) {
    const int w = 640, h = 480;
    const Mrw::CRect boxes[] = {{100, 200, 400, 240}, {10, 10, 60, 400}, {300, 230, 341, 251}};
    for (const double degrees : {2.0, -4.5, 0.7}) {
        const CPageRotation rotation(degrees, w, h);
        for (const Mrw::CRect& box : boxes) {
            SCOPED_TRACE(std::to_string(degrees) + " degrees, box at " + std::to_string(box.left) + "," +
                         std::to_string(box.top));
            Pix* page = pixCreate(w, h, 8);
            pixSetAllArbitrary(page, 255);
            pixRasterop(page, box.left, box.top, box.Width(), box.Height(), PIX_CLR, nullptr, 0, 0);
            Pix* turned = pixRotate(page, float(degrees * kRadians), L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0);
            Pix* bits = pixThresholdToBinary(turned, 128);
            BOX* ink = nullptr;
            ASSERT_EQ(pixClipToForeground(bits, nullptr, &ink), 0);
            l_int32 x, y, bw, bh;
            boxGetGeometry(ink, &x, &y, &bw, &bh);
            const Mrw::CRect mapped = rotation.MapBox(box);
            EXPECT_NEAR(mapped.left, x, 1);
            EXPECT_NEAR(mapped.top, y, 1);
            EXPECT_NEAR(mapped.right, x + bw, 1);
            EXPECT_NEAR(mapped.bottom, y + bh, 1);
            const Mrw::CRect back = rotation.Inverse().MapBox(mapped);
            EXPECT_TRUE(back.left <= box.left && back.top <= box.top && box.right <= back.right &&
                        box.bottom <= back.bottom);
            boxDestroy(&ink);
            pixDestroy(&bits);
            pixDestroy(&turned);
            pixDestroy(&page);
        }
        // Clipped to the page; an empty box stays empty.
        const Mrw::CRect corner = rotation.MapBox(Mrw::CRect(0, 0, w, 20));
        EXPECT_TRUE(corner.left >= 0 && corner.top >= 0 && corner.right <= w && corner.bottom <= h);
        EXPECT_TRUE(rotation.MapBox(Mrw::CRect()).IsRectEmpty());
    }
}

}  // namespace
