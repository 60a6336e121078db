// The line classes on drawn images: the line base steps, the typeset line's gap classes, the
// raster line's segments, base line adjustment, bold detection, leaders and graph bounds.
#include "lumen/page/Line.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/render/ModuleBridge.h"
#include "lumen/page/BaseLineAdjustment.h"
#include "lumen/page/BoldEstimate.h"
#include "lumen/page/GraphBound.h"
#include "lumen/page/LeaderFinder.h"
#include "lumen/page/LineSession_test.h"
#include "lumen/page/LineTestDrawing_test.h"
#include "lumen/page/TypesetLine.h"
#include "lumen/public/RecognizerInterfaces.h"
#include "platform/Marrow/Exception.h"

namespace {

using linedraw::Draw;
using linedraw::Letters;
using linedraw::SBox;

CLineRequest Request(int base, int h, uint32_t style = 0, uint8_t mode = 1) {
    CLineRequest r;
    r.baseInBand = base;
    r.lineHeight = h;
    r.resolution = Mrw::rational(300, 1);
    r.scale = Mrw::rational(1, 1);
    r.unit = Mrw::rational(1, 1);
    r.modeBits = mode;
    r.style = style;
    return r;
}

Mrw::CPtr<CTypesetLine> Typeset(const CRLEImage& image, const CLineRequest& r) {
    return Mrw::CPtr<CTypesetLine>(new CTypesetLine(image, r, nullptr));
}

TEST(Line, MinimalCutWidthFromTheLetterHeight) {
    const CRLEImage image = Draw(40, 40, {{2, 2, 10, 30}});
    const struct {
        int h, width;
    } kCases[] = {{8, 3}, {27, 3}, {28, 4}, {36, 5}};
    for (const auto& c : kCases) EXPECT_EQ(Typeset(image, Request(30, c.h))->GetMinimalCutWidth(), c.width) << c.h;
}

TEST(Line, BaseLineAndHeightBelowOneAreInternalErrors) {
    const CRLEImage image = Draw(40, 40, {{2, 2, 10, 30}});
    EXPECT_THROW(Typeset(image, Request(0, 20)), Mrw::CInternalError);
    EXPECT_THROW(Typeset(image, Request(30, 0)), Mrw::CInternalError);
    EXPECT_THROW(Typeset(image, Request(30, 20, LT_MONOSPACE)), Mrw::CInternalError);
}

TEST(Line, RowCostsAndIsCutAllowed) {
    // h 20, base 15, 25 rows, default stroke 2: a = 3, b = 2, c = 9.
    CLineRequest r = Request(15, 20);
    r.reserved1 = -1;
    auto line = Typeset(Draw(60, 25, {{2, 0, 10, 25}}), r);
    line->BuildRowCosts(true);
    const auto& costs = line->GetRowCosts();
    ASSERT_EQ(costs.size(), 25u);
    for (int y = 0; y < 25; ++y) EXPECT_EQ(costs[size_t(y)], y < 10 ? 334 : y < 20 ? 500 : 112) << y;
    EXPECT_EQ(line->GetLargestThickness(), 9);
    // rows above the table take its first entry, rows below it its last
    const int one[] = {1};
    const int two[] = {2};
    EXPECT_TRUE(line->IsCutAllowed(12, 1, two, 15));            // 2 x 500
    EXPECT_TRUE(line->IsCutAllowed(-40, 1, one, 15));           // 334, the first row
    const int nine[] = {9};
    EXPECT_FALSE(line->IsCutAllowed(40, 1, nine, 15));          // 9 x 112, the last row
    EXPECT_TRUE(line->IsCutAllowed(12 + 10, 1, two, 15 + 10));  // the caller's base line shifts rows
}

// The rows about the base line cost half as much to cross when the recognition may give a
// period or a comma; outside a recognition the alphabet is not known and they do.
TEST(Line, RowCostsFollowTheAlphabetsPeriodAndComma) {
    const struct {
        bool live;
        std::u16string alphabet;
        int baseRowCost;
    } kCases[] = {{false, u"", 500}, {true, u"abc", 334}, {true, u"", 500}, {true, u"ab.", 500}, {true, u",", 500}};
    for (const auto& c : kCases) {
        std::unique_ptr<linetest::CLiveSession> session;
        if (c.live) session = std::make_unique<linetest::CLiveSession>(0, TEXT_TYPE_NORMAL, c.alphabet);
        CLineRequest r = Request(15, 20);
        r.reserved1 = -1;
        auto line = Typeset(Draw(60, 25, Letters(2, 15, 14, 6, {2, 9, 2})), r);
        ASSERT_TRUE(line->Prepare());
        const auto& costs = line->GetRowCosts();
        ASSERT_EQ(costs.size(), 25u);
        // a = 3 above the base band, b about the base line, c = 9 below it
        EXPECT_EQ(costs[5], 334);
        EXPECT_EQ(costs[12], c.baseRowCost) << c.live << " " << c.alphabet.size();
        EXPECT_EQ(costs[22], 112);
    }
}

// Sums of exactly 1000 and 1001: the first is allowed, the second refused. The rows and counts
// are found over the cost tables of a range of heights.
TEST(Line, IsCutAllowedAtExactlyAThousand) {
    int found = 0;
    for (int h = 5; h <= 40 && found < 4; ++h) {
        CLineRequest r = Request(h + 4, h);
        r.reserved1 = -1;
        auto line = Typeset(Draw(20, h + 10, {{2, 1, 6, h + 4}}), r);
        line->BuildRowCosts(true);
        const auto& costs = line->GetRowCosts();
        const int R = int(costs.size());
        for (int i = 0; i < R; ++i)
            for (int j = i + 1; j < R; ++j)
                for (int m = 1; m <= 40; ++m)
                    for (int target : {1000, 1001}) {
                        const int rest = target - m * costs[size_t(i)];
                        if (rest <= 0 || rest % costs[size_t(j)] != 0) continue;
                        std::vector<int> crossings(size_t(R), 0);
                        crossings[size_t(i)] = m;
                        crossings[size_t(j)] = rest / costs[size_t(j)];
                        EXPECT_EQ(line->IsCutAllowed(0, R, crossings.data(), h + 4), target == 1000) << h;
                        ++found;
                    }
    }
    EXPECT_GT(found, 0);
}

TEST(Line, NoInnerGapMeansNoMeanSpace) {
    auto line = Typeset(Draw(60, 40, {{5, 10, 50, 35}}), Request(35, 25));
    ASSERT_TRUE(line->Prepare());
    EXPECT_EQ(line->GetGaps().size(), 2u);
    EXPECT_EQ(line->GetMeanSpace(), -1);
    EXPECT_EQ(line->GetSegments().size(), 1u);
    EXPECT_THROW(line->BuildGapList(), Mrw::CInternalError);
}

TEST(Line, IsolatedDotRemovedAndSegmentsJoined) {
    // three words of 20-row letters, then a 2 x 2 dot far right
    std::vector<SBox> boxes = Letters(10, 30, 20, 10, {3, 3, 14, 3, 3, 14, 3});
    boxes.push_back({400, 28, 402, 30});
    const CRLEImage image = Draw(420, 36, boxes);
    auto plain = Typeset(image, Request(30, 20));
    ASSERT_TRUE(plain->Prepare());
    ASSERT_EQ(plain->GetSegments().size(), 3u);
    EXPECT_LT(plain->GetSegments().back().right, 400);
    auto joined = Typeset(image, Request(30, 20, 0, 1 | LF_JOIN_SEGMENTS));
    ASSERT_TRUE(joined->Prepare());
    ASSERT_EQ(joined->GetSegments().size(), 1u);
    EXPECT_EQ(joined->GetSegments()[0].left, 10);
    EXPECT_LT(joined->GetSegments()[0].right, 400);
    EXPECT_FALSE(joined->GetSegments()[0].flags & SEG_CUT_AFTER);
}

// A line that answers its preparation as told.
class CStubLine : public CLine {
public:
    CStubLine(const CRLEImage& image, const CLineRequest& r, bool ok) : CLine(image, r, nullptr), m_ok(ok) {}
    bool Prepare() override { return m_ok; }

private:
    bool m_ok;
};

TEST(Line, FactoryFallbacks) {
    const CRLEImage image = Draw(40, 40, {{2, 2, 10, 30}});
    struct SCase {
        uint32_t style;
        uint32_t failing;  // the kinds whose preparation fails
        std::vector<uint32_t> tried;
    };
    const SCase kCases[] = {
        {LT_TYPEWRITER, LT_TYPEWRITER, {LT_TYPEWRITER, 0}},
        {LT_GRID_MARKUP | LT_TYPEWRITER, LT_GRID_MARKUP, {LT_GRID_MARKUP, LT_TYPEWRITER}},
        {LT_GRID_MARKUP | LT_TYPEWRITER, LT_GRID_MARKUP | LT_TYPEWRITER, {LT_GRID_MARKUP, LT_TYPEWRITER, 0}},
        {LT_DRAFT_PRINTER | LT_CMC7, LT_DRAFT_PRINTER, {LT_DRAFT_PRINTER, 0}},
        {0, 0, {0}},
    };
    for (const SCase& c : kCases) {
        std::vector<uint32_t> tried;
        uint32_t lastStyle = 0;
        Mrw::CPtr<CLine> line = CreateLineByKind(
            Request(30, 20, c.style), image, nullptr,
            [&](uint32_t kind, const CLineRequest& r, const CRLEImage& raster, CTopLevelLineImage*) {
                tried.push_back(kind);
                lastStyle = r.style;
                return Mrw::CPtr<CLine>(new CStubLine(raster, r, (kind & c.failing) == 0 && !(kind == 0 && c.failing == ~0u)));
            });
        EXPECT_EQ(tried, c.tried) << c.style;
        ASSERT_TRUE(line);
        if (tried.back() == 0) EXPECT_FALSE(lastStyle & LT_MONOSPACE);
        else EXPECT_TRUE(lastStyle & LT_MONOSPACE);
    }
    // An index line and the typeset line must be prepared.
    auto failAll = [](uint32_t, const CLineRequest& r, const CRLEImage& raster, CTopLevelLineImage*) {
        return Mrw::CPtr<CLine>(new CStubLine(raster, r, false));
    };
    EXPECT_THROW(CreateLineByKind(Request(30, 20, LT_INDEX), image, nullptr, failAll), Mrw::CInternalError);
    EXPECT_THROW(CreateLineByKind(Request(30, 20, 0), image, nullptr, failAll), Mrw::CInternalError);
}

TEST(TypesetLine, DraftPrinterSmallestSpaceIsHalfTheHeight) {
    const CRLEImage image = Draw(200, 40, Letters(5, 30, 24, 8, {2, 2, 9, 2, 2, 9, 2}));
    auto draft = Typeset(image, Request(30, 24, LT_DRAFT_PRINTER, 0));
    draft->SetTextStyleForTest(2);
    ASSERT_TRUE(draft->Prepare());
    EXPECT_GE(draft->GetMinSpace(), 12);
    auto plain = Typeset(image, Request(30, 24, 0, 0));
    ASSERT_TRUE(plain->Prepare());
    EXPECT_LT(plain->GetMinSpace(), 12);

    // The text style comes from the recognition's current parameters: the matrix text type is
    // dot-matrix print. Line flag bit 0 turns the rule off.
    const struct {
        int textType;
        uint8_t mode;
        bool half;
    } kCases[] = {{TEXT_TYPE_MATRIX, 0, true}, {TEXT_TYPE_NORMAL, 0, false}, {TEXT_TYPE_TYPEWRITER, 0, false},
                  {TEXT_TYPE_MATRIX, 1, false}};
    for (const auto& c : kCases) {
        linetest::CLiveSession session(0, c.textType, u"");
        auto line = Typeset(image, Request(30, 24, LT_DRAFT_PRINTER, c.mode));
        ASSERT_TRUE(line->Prepare());
        EXPECT_EQ(line->GetMinSpace() >= 12, c.half) << c.textType << " " << int(c.mode);
    }
}

TEST(TypesetLine, SpacingSkippedWithBit0x800) {
    const CRLEImage image = Draw(200, 40, Letters(5, 30, 24, 8, {2, 2, 9, 2, 2, 9, 2}));
    auto with = Typeset(image, Request(30, 24));
    ASSERT_TRUE(with->Prepare());
    EXPECT_TRUE(with->SpacingApplied());
    auto without = Typeset(image, Request(30, 24, LT_NO_SPACING));
    ASSERT_TRUE(without->Prepare());
    EXPECT_FALSE(without->SpacingApplied());
    // the gaps are classed all the same: two word spaces
    int spaces = 0;
    for (size_t i = 1; i + 1 < without->GetGaps().size(); ++i) spaces += without->GetGaps()[i].kind == 0;
    EXPECT_EQ(spaces, 2);
}

// A line that does not split at its spaces.
class CWholeLine : public CTypesetLine {
public:
    using CTypesetLine::CTypesetLine;
    bool SplitsAtSpaces() const override { return false; }
};

// A forced break inside a letter gap makes that gap a word space and parts the segment there;
// one on ink, in a space or in a margin changes nothing. A line that does not split at spaces
// is one segment without forced breaks and parts at its spaces with them.
TEST(RasterLine, ForcedBreaksBecomeSpaces) {
    const CRLEImage image = Draw(120, 40, Letters(5, 30, 24, 8, {4, 4, 12, 4, 4, 12, 4}));
    auto plain = Typeset(image, Request(30, 24));
    ASSERT_TRUE(plain->Prepare());
    const size_t segments = plain->GetSegments().size();
    int letterGap = -1, space = -1;
    for (size_t i = 1; i + 1 < plain->GetGaps().size(); ++i) {
        const CGap& g = plain->GetGaps()[i];
        if (g.kind == 1 && letterGap < 0) letterGap = (g.left + g.right) / 2;
        if (g.kind == 0 && space < 0) space = (g.left + g.right) / 2;
    }
    ASSERT_GE(letterGap, 0);
    ASSERT_GE(space, 0);
    const struct {
        std::vector<int> breaks;
        size_t more;
    } kCases[] = {{{letterGap}, 1}, {{7}, 0}, {{space}, 0}, {{1, 119}, 0}, {{letterGap, 7, space}, 1}};
    for (const auto& c : kCases) {
        auto line = Typeset(image, Request(30, 24));
        line->SetForcedBreaks(c.breaks);
        ASSERT_TRUE(line->Prepare());
        EXPECT_EQ(line->GetSegments().size(), segments + c.more) << c.breaks.front();
        int spaces = 0;
        for (size_t i = 1; i + 1 < line->GetGaps().size(); ++i) spaces += line->GetGaps()[i].kind == 0;
        EXPECT_EQ(size_t(spaces) + 1, segments + c.more);
    }

    Mrw::CPtr<CWholeLine> whole(new CWholeLine(image, Request(30, 24), nullptr));
    ASSERT_TRUE(whole->Prepare());
    EXPECT_EQ(whole->GetSegments().size(), 1u);
    Mrw::CPtr<CWholeLine> forced(new CWholeLine(image, Request(30, 24), nullptr));
    forced->SetForcedBreaks({letterGap});
    ASSERT_TRUE(forced->Prepare());
    EXPECT_EQ(forced->GetSegments().size(), segments + 1);
}

TEST(RasterLine, MeanIntervalLength) {
    auto line = Typeset(Draw(100, 40, {{2, 2, 10, 30}}), Request(30, 30));
    auto& g = line->Gaps();
    g.assign(5, CGap());
    const int spans[5][2] = {{0, 2}, {10, 14}, {20, 26}, {30, 70}, {90, 100}};
    for (int i = 0; i < 5; ++i) g[size_t(i)].left = int16_t(spans[i][0]), g[size_t(i)].right = int16_t(spans[i][1]);
    EXPECT_EQ(CRasterLine::EstimateMeanIntervalLength(*line, 20), 5);
    auto small = Typeset(Draw(100, 40, {{2, 2, 10, 30}}), Request(30, 12));
    small->Gaps().assign(2, CGap());
    EXPECT_EQ(CRasterLine::EstimateMeanIntervalLength(*small, 20), 2);
}

Mrw::CPtr<Mrw::IObject> CountingCreator(CRasterLine&, int segment) {
    static int calls = 0;
    ++calls;
    (void)segment;
    return Mrw::CPtr<Mrw::IObject>(nullptr);
}

TEST(RasterLine, SegmentImagesAndFragments) {
    const CRLEImage image = Draw(200, 40, Letters(5, 30, 24, 8, {2, 2, 12, 2, 2}));
    auto line = Typeset(image, Request(30, 24));
    ASSERT_TRUE(line->Prepare());
    ASSERT_EQ(line->GetSegments().size(), 2u);
    int dx = -1;
    const CRLEImage whole = line->GetSegmentImage(0, 1, dx);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(whole.GetData(), image.GetData());
    const CRLEImage second = line->GetSegmentImage(1, 1, dx);
    EXPECT_EQ(dx, line->GetSegments()[1].left);
    EXPECT_EQ(second.GetWidth(), line->GetSegments()[1].Width());
    EXPECT_THROW(line->GetSegmentImage(1, 2, dx), Mrw::CInternalError);
    SetSegmentFragmentCreator(nullptr);
    EXPECT_THROW(line->CreateSegmentFragment(0), Mrw::CInternalError);
    SetSegmentFragmentCreator(&CountingCreator);
    EXPECT_NO_THROW(line->CreateSegmentFragment(1));
    EXPECT_THROW(line->CreateSegmentFragment(2), Mrw::CInternalError);
    SetSegmentFragmentCreator(nullptr);
}

TEST(BaseLineAdjustment, UnificationAndFallbacks) {
    int first = 100, second = 105;
    UnifyBaseLines(first, second, 30);
    EXPECT_EQ(second, 100);
    first = 100, second = 102;
    UnifyBaseLines(first, second, 20);
    EXPECT_EQ(second, 100);
    first = 100, second = 104;
    UnifyBaseLines(first, second, 20);
    EXPECT_EQ(second, 104);

    // fewer than two gap records, and small print with no piece of h/4: B for both
    const CRLEImage image = Draw(300, 40, Letters(5, 30, 6, 3, std::vector<int>(40, 4)));
    std::vector<CGap> one(1);
    SBaseLineParams p{image, &one, 0, 24, 33, INT32_MAX};
    AdjustBaseLines(p, first, second, false);
    EXPECT_EQ(first, 33);
    EXPECT_EQ(second, 33);
    auto line = Typeset(image, Request(33, 24));
    line->BuildGapList();
    SBaseLineParams q{image, &line->GetGaps(), 0, 24, 33, INT32_MAX};
    AdjustBaseLines(q, first, second, false);
    EXPECT_EQ(first, 33);
    // with the line flag the whole line is measured: its letters stand on row 30
    AdjustBaseLines(q, first, second, true);
    EXPECT_LE(std::abs(first - 30), 1);
    SBaseLineParams none{image, nullptr, 0, 24, 33, INT32_MAX};
    EXPECT_THROW(AdjustBaseLines(none, first, second, false), Mrw::CInternalError);
}

TEST(BaseLineAdjustment, TiltedLineGivesTwoEstimates) {
    // two stretches of text, the second standing 6 rows lower than the first
    std::vector<SBox> boxes = Letters(5, 30, 24, 12, std::vector<int>(8, 3));
    for (SBox b : Letters(180, 36, 24, 12, std::vector<int>(8, 3))) boxes.push_back(b);
    const CRLEImage image = Draw(360, 44, boxes);
    // the description's row lies well above both, so the second stretch is measured too
    auto line = Typeset(image, Request(20, 24));
    line->BuildGapList();
    SBaseLineParams p{image, &line->GetGaps(), 0, 24, 20, INT32_MAX};
    int first = 0, second = 0;
    ASSERT_TRUE(EstimateBaseLinesOfStretches(p, first, second));
    EXPECT_LE(std::abs(first - 29), 1) << first << " " << second;
    EXPECT_LE(std::abs(second - 35), 1);
}

TEST(BoldDetection, DensityLimitAndThinPrint) {
    // h 16, base 16: the band is rows 8..15 over a black extent of 16 -> area 128; 72 black
    // pixels are exactly 9/16.
    const std::vector<CGap> margins = {CGap{0, 0}, CGap{16, 16}};
    const CRLEImage exact = Draw(16, 20, {{0, 8, 16, 12}, {0, 12, 8, 13}});
    CBoldEstimate bold(exact, margins, 16, 16);
    bold.Evaluate();
    EXPECT_EQ(bold.GetDensity(), Mrw::rational(9, 16));
    EXPECT_TRUE(bold.IsBold());
    const CRLEImage less = Draw(16, 20, {{0, 8, 16, 12}, {0, 12, 7, 13}});
    CBoldEstimate notBold(less, margins, 16, 16);
    notBold.Evaluate();
    EXPECT_FALSE(notBold.IsBold());
    // thin sparse print: letters drawn as one-pixel outlines
    std::vector<SBox> stems;
    for (int x = 2; x + 12 < 300; x += 14) {
        stems.push_back({x, 6, x + 1, 30});
        stems.push_back({x + 11, 6, x + 12, 30});
        stems.push_back({x, 6, x + 12, 7});
        stems.push_back({x, 29, x + 12, 30});
    }
    const CRLEImage thin = Draw(300, 34, stems);
    auto line = Typeset(thin, Request(30, 24));
    ASSERT_TRUE(line->Prepare());
    EXPECT_FALSE(line->GetTextType() & LT_BOLD);
    EXPECT_EQ(line->GetStrokeWidth(), Mrw::rational(1, 1));
    // an empty band: density 0
    CBoldEstimate empty(exact, margins, 1, 0);
    empty.Evaluate();
    EXPECT_EQ(empty.GetDensity(), Mrw::rational(0, 1));
}

// Dots 12 columns apart with h = 24: a run of dots apart is a leader from 5h/2 = 60 columns.
TEST(LeaderFinder, DotsApartMakeALeaderFromFiveHalvesOfTheHeight) {
    for (int dots : {4, 5, 6, 9}) {
        std::vector<SBox> boxes = Letters(5, 30, 24, 12, {3, 3});
        for (int i = 0; i < dots; ++i) boxes.push_back({70 + 12 * i, 26, 74 + 12 * i, 30});
        const CRLEImage image = Draw(70 + 12 * dots + 20, 36, boxes);
        auto line = Typeset(image, Request(30, 24));
        line->BuildGapList();
        CLeaderFinder finder(30, image.GetWidth(), image.GetHeight(), 24, line->GetColumnCounts(), line->GetColumnTops(),
                             line->GetColumnBottoms());
        finder.FindLeaders();
        ASSERT_EQ(finder.GetLeaders().size(), dots >= 6 ? 1u : 0u) << dots;
        if (dots >= 6) {
            const SLeader& l = finder.GetLeaders()[0];
            EXPECT_EQ(l.kind, LK_ON_BASE);
            EXPECT_EQ(l.character, u'.');
            EXPECT_EQ(l.pieces, dots);
            EXPECT_EQ(l.left, 70);
            EXPECT_EQ(l.right, 74 + 12 * (dots - 1));
        }
    }
    EXPECT_EQ(CLeaderFinder::KindCharacter(LK_FLOATING, 0, 24), u'-');
    EXPECT_EQ(CLeaderFinder::KindCharacter(LK_ON_BASE, 8, 24), u'_');
    EXPECT_EQ(CLeaderFinder::KindCharacter(LK_ON_BASE, 9, 24), u'.');
    EXPECT_EQ(CLeaderFinder::KindCharacter(LK_HIGH, 0, 24), 0);
    EXPECT_THROW(CLeaderFinder::KindCharacter(5, 0, 24), Mrw::CInternalError);
}

TEST(LeaderFinder, HyphensStandClearOfTheBaseLine) {
    std::vector<SBox> boxes;
    for (int i = 0; i < 6; ++i) boxes.push_back({10 + 14 * i, 20, 18 + 14 * i, 22});
    const CRLEImage image = Draw(120, 36, boxes);
    auto line = Typeset(image, Request(30, 24));
    line->BuildGapList();
    CLeaderFinder finder(30, image.GetWidth(), image.GetHeight(), 24, line->GetColumnCounts(), line->GetColumnTops(),
                         line->GetColumnBottoms());
    finder.FindLeaders();
    ASSERT_EQ(finder.GetLeaders().size(), 1u);
    EXPECT_EQ(finder.GetLeaders()[0].kind, LK_FLOATING);
    EXPECT_EQ(finder.GetLeaders()[0].character, u'-');
}

TEST(GraphBound, MovesAndExtraction) {
    // three letters: gaps 0 (margin), 1, 2, 3 (margin)
    const CRLEImage image = Draw(100, 30, Letters(10, 25, 20, 10, {10, 10}));
    auto line = Typeset(image, Request(25, 20));
    line->BuildGapList();
    ASSERT_EQ(line->GetGaps().size(), 4u);
    CGraphBound a(*line);
    const CRLEBoundBody* body = a.Bound().GetBody();
    a.MoveToGap(0);
    EXPECT_EQ(a.Bound().GetBody(), body);
    EXPECT_EQ(a.GetGapIndex(), 0);
    CGraphBound b(*line);
    b.SetVertical(int(line->GetGaps()[2].left) + 2);  // inside the third gap
    EXPECT_EQ(b.GetGapIndex(), 2);
    EXPECT_EQ(b.RowX(5), line->GetGaps()[2].right);  // a clean cut: where the right ink starts
    EXPECT_THROW(b.MoveToGap(1), Mrw::CInternalError);
    CGraphBound c = b;
    const CRLEBoundBody* shared = c.Bound().GetBody();
    c.SetTo(b, false);
    EXPECT_EQ(c.Bound().GetBody(), shared);
    EXPECT_THROW(b.SetTo(a, false), Mrw::CInternalError);
    a.SetTo(b, true);
    EXPECT_EQ(a.GetGapIndex(), 2);
    EXPECT_NE(a.Bound().GetBody(), b.Bound().GetBody());
    // between identical cuts: nothing, or a placeholder when an image is asked for
    EXPECT_TRUE(CGraphBound::ExtractImage(b, c, true).image.IsEmpty());
    EXPECT_TRUE(CGraphBound::ExtractImage(b, c, false).placeholder);
    // the second letter between the cuts through gaps 1 and 2
    CGraphBound l(*line), r(*line);
    l.MoveToGap(1);
    r.MoveToGap(2);
    const SExtractedPiece piece = CGraphBound::ExtractImage(l, r, true);
    EXPECT_EQ(piece.rect, Mrw::CRect(30, 5, 40, 25));
}

TEST(GraphBound, ProfileCutsAndTheirCombination) {
    // One block of ink over rows 5..24, so that every cut inside it stands where it is put.
    const CRLEImage image = Draw(100, 30, {{10, 5, 60, 25}});
    auto line = Typeset(image, Request(25, 20));
    line->BuildGapList();
    const int profile[] = {30, 31, 33};  // line rows 10, 11, 12; above and below take the ends
    CGraphBound a(*line);
    a.SetFromProfile(profile, 3, 10, nullptr);
    EXPECT_EQ(a.RowX(5), 30);
    EXPECT_EQ(a.RowX(10), 30);
    EXPECT_EQ(a.RowX(11), 31);
    EXPECT_EQ(a.RowX(24), 33);
    std::vector<int> offsets(30, 2);
    offsets[11] = -5;
    CGraphBound b(*line);
    b.SetVertical(31);  // never left of the cut it starts from
    b.SetFromProfile(profile, 3, 10, offsets.data());
    EXPECT_EQ(b.RowX(10), 31);
    EXPECT_EQ(b.RowX(11), 36);
    EXPECT_EQ(b.RowX(20), 31);
    a.Combine(b);
    EXPECT_EQ(a.RowX(10), 31);
    EXPECT_EQ(a.RowX(11), 36);
    EXPECT_EQ(a.RowX(20), 33);
    EXPECT_THROW(a.SetFromProfile(profile, 0, 10, nullptr), Mrw::CInternalError);
    auto other = Typeset(image, Request(25, 20));
    EXPECT_THROW(a.Combine(CGraphBound(*other)), Mrw::CInternalError);
}

TEST(GraphBound, NoiseFilterDropsSpecksAndRules) {
    const CRLEImage image = Draw(200, 40, {{10, 30, 11, 31}, {40, 30, 120, 31}, {150, 10, 160, 30}});
    auto line = Typeset(image, Request(30, 20));
    line->BuildGapList();
    CGraphBound l(*line), r(*line);
    r.SetVertical(30);
    EXPECT_TRUE(CGraphBound::ExtractImage(l, r, true).image.IsEmpty());  // a fleck
    l.SetVertical(30);
    r.SetVertical(130);
    EXPECT_TRUE(CGraphBound::ExtractImage(l, r, true).image.IsEmpty());  // a rule
    // A caller that needs an image (the known character of an underscore leader) gets the rule.
    const SExtractedPiece rule = CGraphBound::ExtractImage(l, r, false);
    EXPECT_FALSE(rule.placeholder);
    EXPECT_EQ(rule.rect, Mrw::CRect(40, 30, 120, 31));
    l.SetVertical(130);
    r.SetVertical(200);
    EXPECT_FALSE(CGraphBound::ExtractImage(l, r, true).image.IsEmpty());
}

}  // namespace
namespace {
TEST(TypesetLine, NarrowSpaceBetweenWideLetterGapsIsDemoted) {
    // h 30: a word space of 18 = 3h/5 between letter gaps of 12 (3 x 12 >= 2 x 18) is demoted;
    // beside a neighbour wider than a, or with a neighbour of 11, it stays.
    struct SCase {
        int before, after, a;
        int kind;
    } kCases[] = {{12, 11, 17, 1}, {11, 12, 17, 1}, {11, 11, 17, 0}, {40, 11, 17, 0}};
    for (const SCase& c : kCases) {
        auto line = Typeset(Draw(400, 40, {{2, 2, 10, 30}}), Request(34, 30));
        auto& g = line->Gaps();
        g.assign(5, CGap());
        const int spans[5][2] = {{0, 5}, {20, 20 + c.before}, {100, 118}, {200, 200 + c.after}, {390, 400}};
        for (int i = 0; i < 5; ++i) g[size_t(i)].left = int16_t(spans[i][0]), g[size_t(i)].right = int16_t(spans[i][1]);
        line->ClassifyGapsByWidth(c.a, 2);
        ASSERT_EQ(g[2].kind, 0);
        line->DemoteNarrowSpaces(c.a);
        EXPECT_EQ(g[2].kind, c.kind) << c.before << " " << c.after << " " << c.a;
    }
}
// The mean space width is the mean of the spaces' narrowest widths, each at most 18/10 of the
// letter height, rounded half away from zero; the spans do not count, nor do the margins and
// the letter gaps.
TEST(Line, MeanSpaceFromNarrowestWidthsCapped) {
    // h 24: the cap is 43.
    struct SCase {
        int narrow[3];
        int mean;
    } kCases[] = {{{12, 100, 9}, 21}, {{12, 13, 9}, 11}, {{43, 44, 9}, 32}, {{0, 1, 9}, 3}, {{0, 0, 0}, 0}};
    for (const SCase& c : kCases) {
        auto line = Typeset(Draw(400, 40, {{2, 2, 10, 30}}), Request(34, 24));
        auto& g = line->Gaps();
        g.assign(6, CGap());
        const int spans[6][2] = {{0, 5}, {20, 30}, {60, 65}, {100, 104}, {200, 205}, {390, 400}};
        const int kinds[6] = {0, 0, 1, 0, 0, 0};
        const int narrow[6] = {300, c.narrow[0], 7, c.narrow[1], 300, 300};
        for (int i = 0; i < 6; ++i) {
            g[size_t(i)].left = int16_t(spans[i][0]), g[size_t(i)].right = int16_t(spans[i][1]);
            g[size_t(i)].kind = kinds[i];
            g[size_t(i)].narrow = int16_t(narrow[i]);
        }
        // the third space, a crooked one (its span is negative), counts its narrowest width
        g[4].left = 205, g[4].right = 200, g[4].narrow = int16_t(c.narrow[2]);
        line->ComputeMeanSpaceWidth();
        EXPECT_EQ(line->GetMeanSpace(), c.mean) << c.narrow[0] << " " << c.narrow[1];
    }
}

// A line image without ink is one white passage, both margins at once: it prepares without a
// gap histogram, has no space, no mean space and no segment.
TEST(Line, BlankLineIsOneGapAndNoSegment) {
    for (const int width : {1, 60, 400}) {
        auto line = Typeset(Draw(width, 40, {}), Request(34, 24));
        ASSERT_TRUE(line->Prepare()) << width;
        ASSERT_EQ(line->GetGaps().size(), 1u);
        EXPECT_EQ(line->GetGaps()[0].kind, 0);
        EXPECT_EQ(line->GetMeanSpace(), -1);
        EXPECT_TRUE(line->GetSegments().empty());
        // the space statistics keep their start values
        EXPECT_EQ(line->GetMinSpace(), 24);
        EXPECT_EQ(line->GetMaxCharGap(), 24);
    }
}

// Without a stretch of text to measure, a line narrower than its letter height (a lone
// character) in narrow mode (line flag bit 0) is measured whole; a wider line, or one without
// the flag, keeps the description's base line.
TEST(RasterLine, OnlyANarrowLineIsMeasuredWhole) {
    // letters 6 rows high standing on row 30, three a row: no stretch (no piece of h / 4)
    const CRLEImage narrow = Draw(20, 40, Letters(2, 30, 6, 3, {3, 3}));
    const CRLEImage wide = Draw(300, 40, Letters(5, 30, 6, 3, std::vector<int>(40, 4)));
    struct SCase {
        const CRLEImage* image;
        uint8_t mode;
        bool measured;
    } kCases[] = {{&narrow, 1, true}, {&narrow, 0, false}, {&wide, 1, false}, {&wide, 0, false}};
    for (const SCase& c : kCases) {
        auto line = Typeset(*c.image, Request(33, 24, 0, c.mode));
        ASSERT_TRUE(line->Prepare());
        SCOPED_TRACE(testing::Message() << c.image->GetWidth() << " mode " << int(c.mode));
        if (c.measured) {
            EXPECT_LE(std::abs(line->GetFirstBaseLine() - 30), 1);
        } else {
            EXPECT_EQ(line->GetFirstBaseLine(), 33);
            EXPECT_EQ(line->GetSecondBaseLine(), 33);
        }
    }
}

// A cut after a segment is allowed unless the segment holds a real gap (a space, or a gap as
// wide as the minimal cut) or the next segment is a known character that may not be split;
// the last segment's flag is the line's continuation flag.
TEST(RasterLine, CutAfterFlags) {
    // h 24, minimal cut 3: a letter gap of 2 keeps the cut, one of 3 refuses it
    const CRLEImage image = Draw(200, 40, Letters(5, 30, 24, 8, {2, 14, 3, 14, 2}));
    for (const uint8_t mode : {uint8_t(LF_BASE_FLAG), uint8_t(LF_BASE_FLAG | LF_CONTINUES)}) {
        auto line = Typeset(image, Request(30, 24, 0, mode));
        ASSERT_TRUE(line->Prepare());
        const auto& s = line->GetSegments();
        ASSERT_EQ(s.size(), 3u);
        EXPECT_NE(s[0].flags & SEG_CUT_AFTER, 0u);
        EXPECT_EQ(s[1].flags & SEG_CUT_AFTER, 0u);
        EXPECT_EQ((s[2].flags & SEG_CUT_AFTER) != 0, (mode & LF_CONTINUES) != 0);

        SLineSegment known = s[2];
        known.flags |= SEG_KNOWN;
        known.value = 0;
        EXPECT_FALSE(line->CutAfterAllowed(s[0], known));
        known.value = 1;
        EXPECT_TRUE(line->CutAfterAllowed(s[0], known));
    }
}
}  // namespace
