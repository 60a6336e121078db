// Lines classed from the letter height alone: index text with its measured pitch, and the
// magnetic-ink fonts E-13B and CMC-7 on bar lines.
#include "lumen/page/IndexLine.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/render/ModuleBridge.h"
#include "lumen/page/CMC7Line.h"
#include "lumen/page/E13bLine.h"
#include "platform/Marrow/Exception.h"

namespace {

CRLEImage Bars(int width, int height, const std::vector<std::pair<int, int>>& bars, int top, int bottom) {
    LumenRender::SBitImage b;
    b.width = width;
    b.height = height;
    b.bits.assign(size_t(width) * size_t(height), 0);
    for (auto [l, r] : bars)
        for (int y = top; y < bottom; ++y)
            for (int x = l; x < r; ++x) b.bits[size_t(y) * size_t(width) + size_t(x)] = 1;
    return LumenRender::ToRLEImage(b);
}

CLineRequest Request(int base, int h, uint32_t style) {
    CLineRequest r;
    r.baseInBand = base;
    r.lineHeight = h;
    r.resolution = Mrw::rational(300, 1);
    r.scale = Mrw::rational(1, 1);
    r.unit = Mrw::rational(1, 1);
    r.modeBits = 1;
    r.style = style;
    return r;
}

// Replaces a prepared line's gaps by the spans given (margins included).
void SetGaps(CLine& line, const std::vector<std::pair<int, int>>& spans) {
    std::vector<CGap>& gaps = line.Gaps();
    gaps.clear();
    for (auto [l, r] : spans) {
        CGap g;
        g.left = int16_t(l);
        g.right = int16_t(r);
        g.narrow = int16_t(r - l);
        gaps.push_back(g);
    }
}

std::vector<int> Kinds(const CLine& line) {
    std::vector<int> k;
    for (const CGap& g : line.GetGaps()) k.push_back(g.kind);
    return k;
}

const CRLEImage kBars = Bars(200, 40, {{10, 20}, {40, 50}, {80, 90}}, 5, 32);

TEST(IndexLine, PitchFromTheCharacterWidths) {
    const int h = 22;  // pitches 10 .. 19
    CIndexLine narrow(kBars, Request(32, h, LT_INDEX), nullptr);
    ASSERT_TRUE(narrow.Prepare());
    EXPECT_EQ(narrow.GetMinPitch(), 10);
    EXPECT_EQ(narrow.GetMaxPitch(), 19);
    // Characters 6 wide: nothing measured, half the letter height rounded up.
    SetGaps(narrow, {{0, 5}, {11, 15}, {21, 25}, {31, 35}, {41, 60}});
    ASSERT_TRUE(narrow.ClassifyGaps());
    EXPECT_EQ(narrow.GetEstimatedPitch(), -1);
    EXPECT_EQ(narrow.GetWorkingPitch(), 11);

    // Characters 14 wide; a space between two letters stays, a space after a full stop (a
    // piece 3 wide) is demoted to a character gap.
    CIndexLine line(kBars, Request(32, h, LT_INDEX), nullptr);
    ASSERT_TRUE(line.Prepare());
    SetGaps(line, {{0, 5}, {19, 22}, {36, 39}, {53, 65}, {79, 82}, {96, 98}, {101, 113}, {127, 140}});
    ASSERT_TRUE(line.ClassifyGaps());
    EXPECT_EQ(line.GetEstimatedPitch(), 14);
    EXPECT_EQ(Kinds(line), (std::vector<int>{0, 1, 1, 0, 1, 1, 1, 0}));
    for (const CGap& g : line.GetGaps()) EXPECT_EQ(g.flags & 0x0F, 0x03);
    // A narrow piece that a no-cut gap joins to the rest of its letter is no full stop: the
    // space before it stays, also next to the last inner gap.
    SetGaps(line, {{0, 5}, {19, 22}, {36, 39}, {53, 65}, {68, 69}, {79, 100}});
    ASSERT_TRUE(line.ClassifyGaps());
    EXPECT_EQ(line.GetEstimatedPitch(), 14);
    EXPECT_EQ(Kinds(line), (std::vector<int>{0, 1, 1, 0, 2, 0}));
    EXPECT_THROW(CIndexLine(kBars, Request(32, h, 0), nullptr), Mrw::CInternalError);
}

TEST(MagneticInkLines, GapClassesAndThinCuts) {
    // E-13B, h = 20: a gap of exactly h is a character gap; 3h/9 = 6 parts gaps from no-cuts.
    CE13bLine e13b(kBars, Request(32, 20, LT_E13B), nullptr);
    ASSERT_TRUE(e13b.Prepare());
    SetGaps(e13b, {{0, 2}, {10, 30}, {40, 61}, {70, 76}, {80, 85}, {95, 200}});
    ASSERT_TRUE(e13b.ClassifyGaps());
    EXPECT_EQ(Kinds(e13b), (std::vector<int>{0, 1, 0, 1, 2, 0}));
    EXPECT_EQ(e13b.GetMinSpace(), 20);
    EXPECT_EQ(e13b.GetMaxCharGap(), 20);

    // CMC-7, h = 27: thresholds 18, 9 and 27; widths 28, 9 and 8 give 0, 1 and 2.
    CCMC7Line cmc7(kBars, Request(32, 27, LT_CMC7), nullptr);
    ASSERT_TRUE(cmc7.Prepare());
    SetGaps(cmc7, {{0, 1}, {10, 38}, {48, 57}, {67, 75}, {90, 200}});
    ASSERT_TRUE(cmc7.ClassifyGaps());
    EXPECT_EQ(Kinds(cmc7), (std::vector<int>{0, 0, 1, 2, 0}));
    EXPECT_EQ(cmc7.GetMinSpace(), 18);
    EXPECT_EQ(cmc7.GetMaxCharGap(), 9);
    EXPECT_EQ(cmc7.GetMeanSpace(), 27);
    // Pieces under 6 rows are negligible whatever they cross; from 6 rows the row costs decide.
    const std::vector<int> heavy(10, 1000);
    for (const CLine* line : {static_cast<const CLine*>(&cmc7)}) {
        EXPECT_TRUE(line->IsCutAllowed(10, 5, heavy.data(), 32));
        EXPECT_FALSE(line->IsCutAllowed(10, 6, heavy.data(), 32));
    }
    // E-13B at h = 20: under 2h/9 = 4 rows (the quotient, so 4 rows are weighed).
    EXPECT_TRUE(static_cast<const CLine&>(e13b).IsCutAllowed(10, 3, heavy.data(), 32));
    EXPECT_FALSE(static_cast<const CLine&>(e13b).IsCutAllowed(10, 4, heavy.data(), 32));
    // A request of another type is refused, with the file and line of the error logs.
    struct SRefusal {
        void (*make)(const CLineRequest&);
        uint32_t style;
        const char* file;
        int line;
    };
    const SRefusal kRefusals[] = {
        {[](const CLineRequest& q) { CCMC7Line(kBars, q, nullptr); }, LT_E13B, "Lumen/CMC7Line", 21},
        {[](const CLineRequest& q) { CE13bLine(kBars, q, nullptr); }, LT_CMC7, "Lumen/E13bLine", 19},
        {[](const CLineRequest& q) { CIndexLine(kBars, q, nullptr); }, LT_E13B, "Lumen/indxline", 27},
    };
    for (const SRefusal& r : kRefusals) {
        try {
            r.make(Request(32, 27, r.style));
            ADD_FAILURE() << r.file << ": no error";
        } catch (const Mrw::CInternalError& e) {
            EXPECT_EQ(e.File(), r.file);
            EXPECT_EQ(e.Line(), r.line);
        }
    }
}

TEST(MagneticInkLines, FactoryBuildsEachKind) {
    CLineFactory factory;
    struct SCase {
        uint32_t style;
        bool (*is)(const CLine*);
    };
    const SCase kCases[] = {
        {LT_INDEX, [](const CLine* l) { return dynamic_cast<const CIndexLine*>(l) != nullptr; }},
        {LT_E13B, [](const CLine* l) { return dynamic_cast<const CE13bLine*>(l) != nullptr; }},
        {LT_CMC7, [](const CLine* l) { return dynamic_cast<const CCMC7Line*>(l) != nullptr; }},
    };
    for (const SCase& c : kCases) {
        Mrw::CPtr<CLine> line = factory.CreateLine(Request(32, 27, c.style), kBars, nullptr);
        EXPECT_TRUE(c.is(line.Get())) << c.style;
    }
}

}  // namespace
