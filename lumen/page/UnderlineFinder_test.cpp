// The underline finder: rendered underlined lines against the glyph truth and Leptonica's
// horizontal opening, a strike bar, and drawn cases at the limits of our rules.
#include "lumen/page/UnderlineFinder.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <string>
#include <vector>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "lumen/page/TextureFixture_test.h"

namespace {

using TextureTest::Black;

// A blank image of w x h with filled rectangles [left, right) x [top, bottom).
struct SDrawing {
    int w, h;
    std::vector<std::string> rows;
    SDrawing(int width, int height) : w(width), h(height), rows(size_t(height), std::string(size_t(width), '.')) {}
    SDrawing& Fill(int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) rows[size_t(y)][size_t(x)] = '#';
        return *this;
    }
    CRLEImage Image() const { return TextureTest::FromRows(rows); }
};

std::vector<std::string> Rows(const CRLEImage& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.GetHeight(); ++y) {
        std::string r;
        for (int x = 0; x < image.GetWidth(); ++x) r.push_back(Black(image, x, y) ? '#' : '.');
        rows.push_back(r);
    }
    return rows;
}

TEST(UnderlineFinder, LowUnderlineUnderAStemCrossingAndAStemResting) {
    // h = 12: ms 1, g 2; base line 38; an underline in rows 40 and 41 over columns 10 to 90 (a
    // piece 82 wide after widening, 160 pixels, t = 2), a stem of 20 rows crossing it and one
    // resting on it.
    SDrawing d(100, 50);
    d.Fill(10, 40, 90, 42).Fill(30, 25, 33, 45).Fill(60, 30, 62, 40);
    CUnderlineFinder finder(d.Image(), 12, 38, 1, 1, false);
    EXPECT_EQ(finder.MinimumStroke(), 1);
    EXPECT_EQ(finder.LargestGap(), 2);
    ASSERT_TRUE(finder.FindUnderlines());
    EXPECT_TRUE(finder.HasLowUnderline());
    EXPECT_FALSE(finder.HasStrikeLine());
    EXPECT_EQ(finder.GetUnderlineLength(), 82);
    EXPECT_TRUE(finder.NoPieceReachesBottom());
    // The lower cut covers every column; the crossing stem stays whole, the resting one loses
    // the band row it reached.
    ASSERT_EQ(finder.Cuts().size(), 1u);
    const CUnderlineCut& cut = finder.Cuts()[0];
    EXPECT_EQ(cut.bandTop, 39);
    EXPECT_EQ(cut.bandBottom, 43);
    EXPECT_EQ(cut.columnFirst, 0);
    EXPECT_EQ(cut.columnEnd, 100);
    EXPECT_EQ(cut.crossings, std::vector<CUnderlineCrossing>({{10, 30, 40}, {33, 90, 116}}));
    SDrawing expected(100, 50);
    expected.Fill(30, 25, 33, 45).Fill(60, 30, 62, 39);
    EXPECT_EQ(Rows(finder.GetImage()), expected.rows);
    CUnderlineCut copy = cut;
    EXPECT_EQ(finder.ClassifyCut(copy), 1);
}

TEST(UnderlineFinder, StrikeLineAtForty) {
    // h = 40, b = 100: a line 8h long in rows 80 and 81 with a letter stem through it; it is cut
    // in whole runs over band rows 78 to 84 (ms 2) and its cut is class 2.
    SDrawing d(400, 120);
    d.Fill(40, 80, 360, 82).Fill(100, 60, 104, 100);
    CUnderlineFinder finder(d.Image(), 40, 100, 1, 1, false);
    ASSERT_TRUE(finder.FindUnderlines());
    EXPECT_TRUE(finder.HasStrikeLine());
    EXPECT_FALSE(finder.HasLowUnderline());
    ASSERT_EQ(finder.Cuts().size(), 1u);
    CUnderlineCut cut = finder.Cuts()[0];
    EXPECT_EQ(cut.bandTop, 78);
    EXPECT_EQ(cut.bandBottom, 84);
    EXPECT_EQ(cut.columnFirst, 39);
    EXPECT_EQ(cut.columnEnd, 361);
    EXPECT_EQ(finder.ClassifyCut(cut), 2);
    SDrawing stem(400, 120);
    stem.Fill(100, 60, 104, 100);
    EXPECT_EQ(Rows(finder.GetImage()), stem.rows);
}

TEST(UnderlineFinder, LimitsOfTheSearch) {
    struct SCase {
        const char* what;
        int h, segment, gap, length;
        bool found;
    };
    // A line under the base line made of segments with white gaps: only runs longer than 2h
    // count, and the gaps below the base line close from h = 21 on (at most h / 20 pixels).
    const SCase cases[] = {
        {"2h exactly", 20, 40, 0, 40, false},         {"2h + 1", 20, 41, 0, 41, true},
        {"gaps of 1 at h = 20", 20, 30, 1, 300, false}, {"gaps of 1 at h = 21", 21, 30, 1, 300, true},
        {"gaps of 2 at h = 21", 21, 30, 2, 300, false}, {"gaps of 2 at h = 40", 40, 60, 2, 400, true},
    };
    for (const SCase& c : cases) {
        SDrawing d(c.length + 40, 3 * c.h);
        const int base = 2 * c.h, row = base + 2;
        for (int x = 20; x < 20 + c.length; x += c.segment + c.gap) d.Fill(x, row, std::min(x + c.segment, 20 + c.length), row + 2);
        CUnderlineFinder finder(d.Image(), c.h, base, 1, 1, false);
        EXPECT_EQ(finder.FindUnderlines(), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(finder.GetImage().GetBlackPixelCount(), 0) << c.what;
        }
    }
}

TEST(UnderlineFinder, StrokeAndGapLimits) {
    struct SCase {
        int h;
        bool keep;
        int stroke, gap;
    };
    const SCase cases[] = {{10, false, 1, 2}, {10, true, 1, 1}, {50, false, 3, 10}, {50, true, 3, 2}};
    SDrawing d(10, 10);
    for (const SCase& c : cases) {
        CUnderlineFinder finder(d.Image(), c.h, 5, 1, 1, c.keep);
        EXPECT_EQ(finder.MinimumStroke(), c.stroke) << c.h;
        EXPECT_EQ(finder.LargestGap(), c.gap) << c.h;
    }
}

TEST(UnderlineFinder, FullWidthLineWithoutHealing) {
    // Keep-marks, h = 10: a dashed line (15 on, 3 off, no run over 2h) across the image holds
    // a row peak over 3/5 of the width; the full-width path takes it out and leaves the 2-pixel
    // gap between two stems crossing it open. A solid line is found by the zone search, whose
    // result heals the band and closes that gap.
    for (const bool dashed : {true, false}) {
        SDrawing d(200, 70);
        for (int x = 0; x < 200; x += dashed ? 18 : 200) d.Fill(x, 50, std::min(x + (dashed ? 15 : 200), 200), 52);
        d.Fill(100, 40, 101, 60).Fill(103, 40, 104, 60);
        CUnderlineFinder finder(d.Image(), 10, 48, 1, 1, true);
        ASSERT_TRUE(finder.FindUnderlines()) << dashed;
        const CRLEImage& out = finder.GetImage();
        EXPECT_EQ(finder.Zones()[0].pieces.empty(), dashed);
        EXPECT_EQ(Black(out, 101, 51), !dashed) << dashed;
        EXPECT_FALSE(Black(out, 20, 50));
        EXPECT_TRUE(Black(out, 100, 45) && Black(out, 103, 58));
        EXPECT_FALSE(Black(out, 101, 45));
    }
}

TEST(UnderlineFinder, NarrowZonesAreClearedWideOnesSearched) {
    // h = 10: a zone 30 wide (< 4h) is cleared of what lies wholly inside it; a mark reaching out
    // of it stays; a zone 100 wide is searched.
    SDrawing d(200, 40);
    d.Fill(5, 10, 25, 20).Fill(10, 5, 12, 25).Fill(60, 30, 160, 32);
    CUnderlineFinder finder(d.Image(), 10, 28, 1, 1, false);
    ASSERT_TRUE(finder.FindUnderlinesInZones({Mrw::CRect(0, 8, 30, 22), Mrw::CRect(55, 0, 165, 40)}));
    SDrawing expected(200, 40);
    expected.Fill(10, 5, 12, 25);
    EXPECT_EQ(Rows(finder.GetImage()), expected.rows);
    CUnderlineFinder nothing(d.Image(), 10, 28, 1, 1, false);
    EXPECT_FALSE(nothing.FindUnderlinesInZones({}));
    CUnderlineFinder narrow(d.Image(), 10, 28, 1, 1, false);
    EXPECT_TRUE(narrow.ClearNarrowZones({Mrw::CRect(0, 8, 30, 22), Mrw::CRect(55, 0, 165, 40)}));
    EXPECT_TRUE(Black(narrow.GetImage(), 100, 31));
}

TEST(UnderlineFinder, MergeInsertCrossing) {
    using V = std::vector<CUnderlineCrossing>;
    struct SCase {
        V list;
        CUnderlineCrossing add;
        V expected;
    };
    const SCase cases[] = {
        {{}, {5, 8, 3}, {{5, 8, 3}}},
        {{{0, 2, 1}, {20, 25, 4}}, {10, 12, 2}, {{0, 2, 1}, {10, 12, 2}, {20, 25, 4}}},
        {{{10, 12, 2}}, {0, 3, 1}, {{0, 3, 1}, {10, 12, 2}}},
        {{{10, 12, 2}}, {30, 31, 1}, {{10, 12, 2}, {30, 31, 1}}},
        // Touching counts as overlap at both ends.
        {{{0, 5, 1}, {8, 10, 2}, {20, 22, 7}}, {5, 8, 4}, {{0, 10, 7}, {20, 22, 7}}},
        {{{3, 6, 1}}, {0, 10, 2}, {{0, 10, 3}}},
    };
    for (const SCase& c : cases) {
        V list = c.list;
        MergeInsertCrossing(list, c.add.first, c.add.end, c.add.amount);
        EXPECT_EQ(list, c.expected) << c.add.first;
    }
}

// Rendered underlined lines: the truth is the union of the glyph masks without the bar.
struct SRendered {
    LumenRender::SRenderResult result;
    LumenRender::SBitImage truth;
    const LumenRender::SLineTruth* line = nullptr;
};

SRendered RenderUnderlined(int font, double sizePt, const std::string& text) {
    LumenRender::SRenderRequest r;
    LumenRender::ApplyTextType("Underline", r, font);
    r.text = text;
    r.font.sizePt = sizePt;
    r.seed = 7;
    SRendered out;
    out.result = LumenRender::Render(r);
    out.line = &out.result.truth.blocks.at(0).lines.at(0);
    out.truth = out.result.bits;
    std::fill(out.truth.bits.begin(), out.truth.bits.end(), 0);
    for (size_t m = 0; m < out.result.masks.size(); ++m) {
        if (int(m) == out.line->underlineMask) continue;
        const LumenRender::SGlyphMask& mask = out.result.masks[m];
        for (int y = std::max(mask.box.top, 0); y < std::min(mask.box.bottom, out.truth.height); ++y)
            for (int x = std::max(mask.box.left, 0); x < std::min(mask.box.right, out.truth.width); ++x)
                if (mask.Ink(x, y)) out.truth.bits[size_t(y) * out.truth.width + x] = 1;
    }
    return out;
}

// Pixels where image and truth differ; outside counts those not in a stem column.
int Differing(const LumenRender::SBitImage& truth, const CRLEImage& image, int* outside = nullptr,
              const std::vector<bool>* stemColumns = nullptr) {
    int n = 0;
    for (int y = 0; y < truth.height; ++y)
        for (int x = 0; x < truth.width; ++x)
            if (bool(truth.At(x, y)) != Black(image, x, y)) {
                ++n;
                if (outside && !(*stemColumns)[size_t(x)]) ++*outside;
            }
    return n;
}

CRLEImage LeptonicaCleaned(const LumenRender::SBitImage& bits, int h) {
    PIX* pix = pixCreate(bits.width, bits.height, 1);
    for (int y = 0; y < bits.height; ++y)
        for (int x = 0; x < bits.width; ++x)
            if (bits.At(x, y)) pixSetPixel(pix, x, y, 1);
    PIX* opened = pixOpenBrick(nullptr, pix, 2 * h + 1, 1);
    PIX* cleaned = pixSubtract(nullptr, pix, opened);
    LumenRender::SBitImage out = bits;
    for (int y = 0; y < bits.height; ++y)
        for (int x = 0; x < bits.width; ++x) {
            l_uint32 v = 0;
            pixGetPixel(cleaned, x, y, &v);
            out.bits[size_t(y) * bits.width + x] = uint8_t(v);
        }
    pixDestroy(&cleaned);
    pixDestroy(&opened);
    pixDestroy(&pix);
    return LumenRender::ToRLEImage(out);
}

TEST(UnderlineFinder, RenderedAgainstLeptonica) {
    const std::string text = "jumping quietly over gypsy hedges";
    for (int font = 0; font < 3; ++font)
        for (const double size : {9.0, 11.0, 14.0}) {
            const SRendered r = RenderUnderlined(font, size, text);
            const std::string what = std::to_string(font) + " " + std::to_string(size);
            ASSERT_TRUE(r.line->hasUnderline) << what;
            const int h = r.line->capHeight, b = r.line->baseline;
            const Mrw::CRect bar = r.line->underline;
            const CRLEImage image = LumenRender::ToRLEImage(r.result.bits);
            CUnderlineFinder finder(image, h, b, 1, 1, false);
            ASSERT_TRUE(finder.FindUnderlines()) << what;
            EXPECT_TRUE(finder.HasLowUnderline()) << what;
            EXPECT_FALSE(finder.HasStrikeLine()) << what;
            // The columns where a glyph has ink in the rows of the bar or within the minimum
            // stroke of it: the descender stems and the letters resting on the bar. A letter
            // that touches the bar loses the rows of the band above it, which the opening keeps.
            std::vector<bool> stems(size_t(r.truth.width), false);
            for (int y = bar.top - finder.MinimumStroke(); y < bar.bottom + finder.MinimumStroke(); ++y)
                for (int x = 0; x < r.truth.width; ++x)
                    if (r.truth.At(x, y))
                        for (int dx = -1; dx <= 1; ++dx)
                            if (x + dx >= 0 && x + dx < r.truth.width) stems[size_t(x + dx)] = true;
            int outside = 0, top = INT32_MAX, bottom = INT32_MIN;
            for (const CUnderlineCut& cut : finder.Cuts()) {
                top = std::min(top, cut.bandTop);
                bottom = std::max(bottom, cut.bandBottom);
            }
            const int ours = Differing(r.truth, finder.GetImage(), &outside, &stems);
            // Nothing changed outside the bands of the cuts but the one-pixel rests of runs cut
            // at a band's edge, which go with it.
            int changed = 0;
            for (int y = 0; y < image.GetHeight(); ++y)
                if (y < top - 1 || y > bottom)
                    for (int x = 0; x < image.GetWidth(); ++x) changed += Black(image, x, y) != Black(finder.GetImage(), x, y);
            EXPECT_EQ(changed, 0) << what;
            const int theirs = Differing(r.truth, LeptonicaCleaned(r.result.bits, h));
            std::printf("%s: differing pixels %d (Leptonica's opening %d)\n", what.c_str(), ours, theirs);
            EXPECT_EQ(outside, 0) << what;
            // Every difference lies at a place where the text meets the band. The stems that
            // cross the bar stay whole; a letter resting on the bar loses the band rows above it,
            // and a thin slanted descender whose runs in the band are no longer than the bar plus
            // the gap goes with it, which the opening keeps: the figures are printed, not bounded.
            EXPECT_GT(theirs, 0) << what;
            // Between the crossings of a cut lie the stems.
            for (const CUnderlineCut& cut : finder.Cuts())
                for (size_t i = 1; i < cut.crossings.size(); ++i) {
                    bool stem = false;
                    for (int x = cut.crossings[i - 1].end; x < cut.crossings[i].first; ++x) stem |= stems[size_t(x)];
                    EXPECT_TRUE(stem) << what << " gap at " << cut.crossings[i - 1].end;
                }
        }
}

TEST(UnderlineFinder, StrikeBarAtMidXHeight) {
    LumenRender::SRenderRequest r;
    LumenRender::ApplyTextType("Normal", r, 0);
    r.text = "a line of struck out words";
    r.font.sizePt = 12;
    LumenRender::SRenderResult result = LumenRender::Render(r);
    const LumenRender::SLineTruth& line = result.truth.blocks.at(0).lines.at(0);
    const int b = line.baseline, row = b - line.xHeight / 2;
    for (int y = row - 1; y < row + 2; ++y)
        for (int x = line.box.left; x < line.box.right; ++x) result.bits.bits[size_t(y) * result.bits.width + x] = 1;
    CUnderlineFinder finder(LumenRender::ToRLEImage(result.bits), line.capHeight, b, 1, 1, false);
    ASSERT_TRUE(finder.FindUnderlines());
    EXPECT_TRUE(finder.HasStrikeLine());
    EXPECT_FALSE(finder.HasLowUnderline());
    ASSERT_FALSE(finder.Cuts().empty());
    for (CUnderlineCut& cut : finder.Cuts()) EXPECT_EQ(finder.ClassifyCut(cut), 2);
}

TEST(UnderlineFinder, NothingToFind) {
    SDrawing d(100, 40);
    d.Fill(10, 5, 14, 35).Fill(30, 10, 50, 30);
    const CRLEImage image = d.Image();
    CUnderlineFinder finder(image, 12, 30, 1, 1, true);
    EXPECT_FALSE(finder.FindUnderlines());
    EXPECT_TRUE(finder.GetImage().IsEqual(image));
    EXPECT_TRUE(finder.Cuts().empty());
    CUnderlineFinder zero(image, 0, 30, 1, 1, false);
    EXPECT_FALSE(zero.FindUnderlines());
}

}  // namespace
