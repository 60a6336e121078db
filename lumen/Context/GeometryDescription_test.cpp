// Geometry descriptions: the fixed transforms, the penalties and the comparisons, with values
// worked out by hand.
#include "lumen/Context/GeometryDescription.h"

#include <gtest/gtest.h>

#include "data/render/Renderer.h"
#include "data/render/TextTypes.h"
#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/VidOvide/charclasses/GridToNameConverter.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace Context;

const CGlyphLevel* E(int i) { return &GeometryElement(i); }
CTranslationGeometry D(int top, int secondTop, int bottom, int secondBottom)
{
    return {{E(top), E(secondTop), E(bottom), E(secondBottom)}};
}
std::pair<int, int> Position(const CGlyphLevel* e) { return {e->values[2], e->values[3]}; }

class GeometryDescription : public ::testing::Test {
protected:
    GeometryDescription() { InitGeometryCaches(); }
    ~GeometryDescription() override { FreeGeometryCaches(); }
};

TEST_F(GeometryDescription, FixedTransformsResolveTheCapitalTerm)
{
    const struct {
        int element, lo, hi;
    } cases[] = {{4, 130, 500}, {1, 100, 100}, {3, 125, 515}, {7, 130, 300}, {9, 0, 0}, {10, 20, 300}};
    for (const auto& c : cases)
        EXPECT_EQ(Position(Transformed(E(c.element), &kTransformT0)), std::make_pair(c.lo, c.hi)) << c.element;
    // The side component selects the shifts of the other chains: a top of class 1 sits lower.
    EXPECT_EQ(Position(Chained(E(1), TransformChain(1))), std::make_pair(0, 80));
    EXPECT_EQ(Position(Chained(E(1), TransformChain(2))), std::make_pair(100, 200));
    EXPECT_THROW(TransformChain(3), Mrw::CInternalError);
    EXPECT_THROW(TransformChain(-1), Mrw::CInternalError);
    // Equal by value.
    EXPECT_EQ(GeometryElement(1), GeometryElement(2));
    EXPECT_THROW(GeometryElement(12), Mrw::CInternalError);
    EXPECT_EQ(Position(&TrademarkElement()), std::make_pair(50, 70));
}

TEST_F(GeometryDescription, RangePenaltyOutsideTheTolerance)
{
    const CGlyphLevel& atSmallLetters = GeometryElement(1);  // (100, 100)
    const struct {
        int m, s, w, penalty;
    } cases[] = {
        {20, 20, 50, 0},     // M = H = 2000
        {22, 20, 50, 0},     // within the 200 of tolerance
        {24, 20, 50, 100},   // (2400 - 2200) * 50 / 100
        {16, 20, 50, 100},   // (1800 - 1600) * 50 / 100
        {7, 5, 50, 50},      // s below 10: one pixel of tolerance
        {60, 50, 25, 125},   // tolerance 10 per cent of s: (6000 - 5500) * 25 / 100
        {21, 20, 33, 0},
        {25, 20, 33, 99},    // (2500 - 2200) * 33 / 100
    };
    for (const auto& c : cases) EXPECT_EQ(RangePenalty(c.m, c.s, c.w, atSmallLetters), c.penalty) << c.m << " " << c.s;
}

TEST_F(GeometryDescription, AdjustmentByTheBaseLine)
{
    const CTranslationGeometry onBase = D(1, 1, 9, 9);
    SGeometryMeasures m;
    m.m[0] = 20, m.m[1] = 3;
    AdjustMeasurements(0, onBase, 0, m);
    EXPECT_EQ(m.m[0], 23);
    m.lowerFixed = 1;
    AdjustMeasurements(0, onBase, 0, m);
    EXPECT_EQ(m.m[0], 23);  // a positive offset is ignored when the bottom is fixed
    m.m[1] = -2;
    AdjustMeasurements(0, onBase, 0, m);
    EXPECT_EQ(m.m[0], 21);  // a negative one applies
    EXPECT_EQ(m.m[2], kNotMeasured);

    // Only the second bottom on the base line, and only for the normal class.
    SGeometryMeasures second;
    second.m[0] = 10, second.m[1] = 4, second.m[2] = 12, second.m[3] = 2;
    AdjustMeasurements(0, D(1, 1, 10, 9), 0, second);
    EXPECT_EQ(second.m[0], 12);
    EXPECT_EQ(second.m[2], 14);
    AdjustMeasurements(1, onBase, 0, second);
    EXPECT_EQ(second.m[0], 12);
}

TEST_F(GeometryDescription, MeasuresOfAnArcsDescription)
{
    CFragmentInfo info;
    info.ascent = 21, info.descent = 4, info.top = 3, info.bottom = 28;
    info.measures[0] = info.measures[1] = 0;
    SGeometryMeasures none = MeasuresOf(info);  // no picture: nothing is measured
    for (int16_t v : none.m) EXPECT_EQ(v, kNotMeasured);
    EXPECT_EQ(none.upperEdge, kNotMeasured);

    info.flagsA |= CFragmentInfo::FA_HasPicture;
    const SGeometryMeasures m = MeasuresOf(info);
    EXPECT_EQ(m.m[0], 21);
    EXPECT_EQ(m.m[1], 4);
    EXPECT_EQ(m.m[2], kNotMeasured);
    EXPECT_EQ(m.m[3], kNotMeasured);
    EXPECT_EQ(m.lowerFixed, 0);
    EXPECT_EQ(m.upperEdge, 3);
    EXPECT_EQ(m.lowerEdge, 28);
}

TEST_F(GeometryDescription, TheBottomIsHalvedDownToTheScale)
{
    const CTranslationGeometry d = D(4, 4, 9, 9);  // tops at 1.3..5, bottoms on the base line
    auto penalty = [&](int m1, int m3, uint8_t fixed) {
        SGeometryMeasures m;
        m.m[0] = 30;  // inside 2600..10000: no top penalty
        m.m[1] = int16_t(m1);
        m.m[3] = int16_t(m3);
        m.lowerFixed = fixed;
        return DescriptionPenalty(0, d, m, 20);
    };
    EXPECT_EQ(penalty(2, kNotMeasured, 0), 0);
    EXPECT_EQ(penalty(2, 3, 0), 20);   // 25 halves to 12, but not below min(25, 20)
    EXPECT_EQ(penalty(3, kNotMeasured, 0), 25);  // 50 halves to 25
    EXPECT_EQ(penalty(4, kNotMeasured, 0), 50);  // 100 halves to 50
    EXPECT_EQ(penalty(4, kNotMeasured, 1), 100);  // a fixed bottom is not halved
    SGeometryMeasures high;
    high.m[0] = 120, high.m[1] = 0;  // 12000 - 10000 - 200 above the capital range
    EXPECT_EQ(DescriptionPenalty(0, d, high, 20), 900);
}

TEST_F(GeometryDescription, PairsOfNeighbours)
{
    const CTranslationGeometry capital = D(4, 4, 9, 9), small = D(1, 1, 9, 9);
    SGeometryMeasures a, b;
    a.upperEdge = 10, a.lowerEdge = 40;
    b.upperEdge = 10, b.lowerEdge = 40;
    EXPECT_EQ(PairPenalty(0, small, a, 0, small, b, 20), 0);
    b.upperEdge = 15;  // the same reading, five pixels lower
    EXPECT_EQ(PairPenalty(0, small, a, 0, small, b, 20), 150);
    // A capital before a small letter: b's top lies 0.3..4 small heights lower (difference
    // E4 - E1 = (0, 0), (-100, -100), (100, 100), resolved by T0 to (30, 400)).
    b.upperEdge = 18;  // 8 pixels: 800 against 600 - 200
    EXPECT_EQ(PairPenalty(0, capital, a, 0, small, b, 20), 0);
    b.upperEdge = 14;  // 400 against 600 - 200: just inside
    EXPECT_EQ(PairPenalty(0, capital, a, 0, small, b, 20), 0);
    b.upperEdge = 12;  // (600 - 200 - 200) * 50 / 100
    EXPECT_EQ(PairPenalty(0, capital, a, 0, small, b, 20), 100);
    b.upperEdge = 10;  // level tops: a capital and a small letter do not stand so
    EXPECT_EQ(PairPenalty(0, capital, a, 0, small, b, 20), 200);

    const CGeometryList none, both{&capital, &small}, one{&small};
    EXPECT_EQ(MinPairPenalty(0, none, a, 0, both, b, 20), 0);
    EXPECT_EQ(MinPairPenalty(0, both, a, 0, one, b, 20), 0);  // small against small fits
    EXPECT_EQ(MinPairPenalty(0, CGeometryList{&capital}, a, 0, one, b, 20), 200);
}

TEST_F(GeometryDescription, ComparisonsByValue)
{
    const CGlyphLevel e1 = GeometryElement(1);  // a copy: not the same pointer
    const CTranslationGeometry small = D(1, 6, 9, 11), capital = D(4, 6, 9, 9);
    const CGeometryList list{&small, &capital}, empty;
    EXPECT_TRUE(SomeTopIs(list, e1));
    EXPECT_TRUE(SomeTopIs(list, GeometryElement(2)));
    EXPECT_FALSE(AllTopsAre(list, e1));
    EXPECT_TRUE(AllTopsAreEither(list, e1, GeometryElement(4)));
    EXPECT_TRUE(AllSecondTopsAre(list, GeometryElement(6)));
    EXPECT_TRUE(AllSecondTopsAreEither(list, GeometryElement(0), GeometryElement(6)));
    EXPECT_TRUE(AllBottomsAre(list, GeometryElement(9)));
    EXPECT_FALSE(AllSecondBottomsAre(list, GeometryElement(9)));
    EXPECT_FALSE(SomeTopIs(empty, e1));
    EXPECT_TRUE(AllTopsAre(empty, e1));
    EXPECT_TRUE(AllSecondBottomsAre(empty, e1));
}

// The measures of a rendered line: DejaVu Sans, 12 pt, 300 dpi.
LumenRender::SLineTruth RenderedLine()
{
    LumenRender::SRenderRequest r;
    LumenRender::ApplyTextType("Normal", r, 2);
    r.font.sizePt = 12;
    r.text = "xo";
    r.layout = LumenRender::ELayout::line;
    LumenRender::CRenderer renderer;
    LumenRender::SRenderResult out;
    renderer.Render(r, out);
    return out.truth.blocks.at(0).lines.at(0);
}

// A small letter and a capital whose descriptions put their tops at the small-letter line and
// at the capital line: the penalty tells them apart by the heights of a rendered line, with and
// without the caches.
TEST_F(GeometryDescription, GraphemePenaltyAtRenderedHeights)
{
    const LumenRender::SLineTruth line = RenderedLine();
    ASSERT_GT(line.capHeight, line.xHeight + 5);
    const std::vector<int16_t> atX{int16_t(line.xHeight), int16_t(line.xHeight), 0};
    const std::vector<int16_t> atCap{int16_t(line.xHeight), int16_t(line.capHeight), 0};
    CTranslationTable table;
    const CTranslationGeometry small = D(1, 1, 9, 9), capital = D(4, 4, 9, 9);
    const int o = 20001, O = 20002;
    AddTranslation(o, u"o", TF_Small, table, *InternGeometry(small));
    AddTranslation(O, u"O", TF_Small, table, *InternGeometry(capital));
    for (bool cached : {true, false}) {
        if (!cached) FreeGeometryCaches();
        EXPECT_EQ(GraphemeGeometryPenalty(o, atX, table), 0);
        EXPECT_GT(GraphemeGeometryPenalty(O, atX, table), 0);
        EXPECT_EQ(GraphemeGeometryPenalty(O, atCap, table), 0);
        EXPECT_GT(GraphemeGeometryPenalty(o, atCap, table), 0);
    }
    InitGeometryCaches();
    EXPECT_EQ(GraphemeGeometryPenalty(20003, atX, table), 0);  // no translations
    EXPECT_THROW(GraphemeGeometryPenalty(o, {10, 10}, table), Mrw::CInternalError);
    EXPECT_THROW(GraphemeGeometryPenalty(o, {0, 10, 0}, table), Mrw::CInternalError);
}

// The display text follows the penalty that context analysis installs when the caller gives
// none; without one, a reference is an internal error.
TEST_F(GeometryDescription, DisplayTextRanksByTheInstalledPenalty)
{
    CreateGlobalTranslationTable();
    struct SDrop {
        ~SDrop() { DestroyGlobalTranslationTable(); }
    } drop;
    const LumenRender::SLineTruth line = RenderedLine();
    const int a = GetGraphemeByName("a"), A = GetGraphemeByName("A");
    Lumen::SetGridGeometryPenalty(GraphemeGeometryPenalty);
    Lumen::SGridToNameSources sources = Lumen::GridToNameTableSources();
    sources.isDefined = [](int) { return true; };
    sources.translations = [](int) {
        return std::vector<Lumen::SGridToNameSources::STranslation>{{Mrw::CUnicodeString(u"A"), 8},
                                                                   {Mrw::CUnicodeString(u"a"), 8}};
    };
    sources.graphemesOf = [&](char16_t c) { return std::vector<int>{c == u'a' ? a : A}; };
    Lumen::CGridToNameConverter converter;
    Mrw::CUnicodeSet all;
    all.AddRange(1, 0xFFFD);
    converter.SetAllowedCharacters(all);
    int decided = 0;
    for (int height : {line.xHeight, line.capHeight}) {
        const std::vector<int16_t> reference{int16_t(line.xHeight), int16_t(height), 0};
        converter.SetReference(reference);
        const int pa = GraphemeGeometryPenalty(a, reference), pA = GraphemeGeometryPenalty(A, reference);
        if (pa == pA) continue;  // the next rules decide
        ++decided;
        EXPECT_EQ(Lumen::ConvertGridToName(a, converter, sources), Mrw::CUnicodeString(pa < pA ? u"a" : u"A"))
            << height;
    }
    EXPECT_GT(decided, 0);
    Lumen::SetGridGeometryPenalty(nullptr);
    EXPECT_THROW(Lumen::ConvertGridToName(a, converter, sources), Mrw::CInternalError);
}

}  // namespace
