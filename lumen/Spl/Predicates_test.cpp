// Tests of the yes-or-no entries: definedness of points and lines, the pixel tests of a
// rendered glyph placed off the frame's origin against its own pixel set (margins included),
// the text-type names compared exactly, empty images and large contours, arcs, sticks and
// probable graphemes, and the errors of missing or undefined operands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/Spl/ContourEntries_test.h"
#include "lumen/Spl/StructPatternsProbableGraphemes.h"
#include "lumen/VidOvide/contours/ImageArc.h"
#include "lumen/VidOvide/contours/ImageStick.h"
#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"

namespace {

using namespace ContourEntries;
using TImage = Mrw::CPtr<CRecognizerImage>;
using TContext = CCalligraphAnalyzerContext*;
using TProbable = CStructPatternsProbableGraphemes*;

enum ESlot {
    kPointDefined = 69,
    kLineDefined = 70,
    kContextPixel = 80,
    kNormal = 81,  // to kTypewriter = 87
    kImageEmpty = 88,
    kImagePixel = 89,
    kNoLargeContour = 90,
    kArcUndefined = 91,
    kArcDefined = 92,
    kArcUndefinedToo = 93,
    kArcDefinedToo = 94,
    kArcValid = 95,
    kStickUndefined = 96,
    kStickDefined = 97,  // and 98, 99
    kHasProbable = 100,
};

const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

Mrw::CUnicodeString Text(std::u16string_view t) { return Mrw::CUnicodeString(t); }

TEST(SplPredicates, OnlyXMarksAnUndefinedPointAndLine) {
    const struct {
        CImagePoint p;
        bool defined;
    } kCases[] = {{CImagePoint(-32768, 5), false}, {CImagePoint(5, -32768), true},
                  {CImagePoint(0, 0), true},       {CImagePoint(32767, -32768), true},
                  {CImagePoint(), false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
        EXPECT_EQ(Value<3>(kPointDefined, Push(c.p)), c.defined);
        // A line looks at its point only, whatever its direction.
        for (int32_t a : {0, 45, -1000000})
            EXPECT_EQ(Value<3>(kLineDefined, Push(CImageLine(c.p, a))), c.defined);
    }
}

// The image of bits whose top-left pixel lies at (left, top) of the frame.
TImage PlacedGlyph(const LumenRender::SBitImage& bits, int left, int top) {
    CRLEImage rle = LumenRender::ToRLEImage(bits);
    CMetricImage metric(Mrw::CRect(left, top, left + bits.width, top + bits.height), rle, bits.height - 1, bits.height);
    return TImage(new CRecognizerImage(metric, nullptr));
}

TEST(SplPredicates, PixelTestsOfAPlacedGlyphAgainstItsPixels) {
    const LumenRender::SBitImage bits = RenderGlyph("R", kFont);
    const int left = 37, top = -12;
    const TImage image = PlacedGlyph(bits, left, top);
    CCalligraphAnalyzerContext context(image, Text(u"Normal"), nullptr, nullptr, nullptr);
    const RecognizerTest::PixelSet pixels = RecognizerTest::PixelsOf(*image);
    ASSERT_GT(pixels.size(), 200u);
    // Two pixels beyond every edge: the one-pixel margin reads the map's white margin, the
    // second is outside without reading it.
    int black = 0;
    for (int y = top - 2; y < top + bits.height + 2; ++y)
        for (int x = left - 2; x < left + bits.width + 2; ++x) {
            const CImagePoint p{int16_t(x), int16_t(y)};
            const bool want = pixels.count({x, y}) != 0;
            black += want;
            ASSERT_EQ(Value<3>(kImagePixel, Push<TImage, CImagePoint>(image, p)), want) << x << "," << y;
            ASSERT_EQ(Value<3>(kContextPixel, Push<TContext, CImagePoint>(&context, p)), want) << x << "," << y;
        }
    EXPECT_EQ(black, int(pixels.size()));
    // An image without raster is white everywhere.
    const TImage blank = RecognizerTest::FromSet({});
    CCalligraphAnalyzerContext blankContext(blank, Text(u"Normal"), nullptr, nullptr, nullptr);
    for (CImagePoint p : {CImagePoint(0, 0), CImagePoint(-1, -1), CImagePoint(5, 5)}) {
        EXPECT_FALSE(Value<3>(kImagePixel, Push<TImage, CImagePoint>(blank, p)));
        EXPECT_FALSE(Value<3>(kContextPixel, Push<TContext, CImagePoint>(&blankContext, p)));
    }
}

TEST(SplPredicates, PixelTestsCheckThePointBeforeTheImage) {
    const TImage image = RecognizerTest::Make({"##", "##"});
    CCalligraphAnalyzerContext without(TImage(), Text(u"Normal"), nullptr, nullptr, nullptr);
    const CImagePoint undefined, inside(0, 0);
    EXPECT_TRUE(Raises<3>(kImagePixel, Push<TImage, CImagePoint>(image, undefined), kCheck, 36));
    EXPECT_TRUE(Raises<3>(kImagePixel, Push<TImage, CImagePoint>(TImage(), undefined), kCheck, 36));
    EXPECT_TRUE(Raises<3>(kImagePixel, Push<TImage, CImagePoint>(TImage(), inside), "Object", 266));
    EXPECT_TRUE(Raises<3>(kContextPixel, Push<TContext, CImagePoint>(&without, undefined), kCheck, 36));
    EXPECT_TRUE(Raises<3>(kContextPixel, Push<TContext, CImagePoint>(&without, inside), "Object", 266));
    EXPECT_TRUE(Raises<3>(kContextPixel, Push<TContext, CImagePoint>(nullptr, inside), "Object", 273));
}

TEST(SplPredicates, TextTypesAreNamedExactly) {
    const std::u16string kLiterals[] = {u"Normal", u"Bold", u"Underline", u"Italic", u"Fax", u"Printer", u"Typewriter"};
    const struct {
        std::u16string name;
        int slot;  // the one entry that is true, or -1
    } kCases[] = {
        {u"Normal", 81}, {u"Bold", 82},    {u"Underline", 83}, {u"Italic", 84},  {u"Fax", 85},
        {u"Printer", 86}, {u"Typewriter", 87},
        {u"bold", -1},   {u"Bold ", -1},   {u"BOLD", -1},      {u"Bol", -1},     {u"Boldface", -1},
        {u" Fax", -1},   {u"", -1},        {u"Omnifont", -1},
        {std::u16string(u"Bold\0x", 6), 82},  // the name ends at its first zero unit
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(SplTest::Narrow(c.name));
        CCalligraphAnalyzerContext context(TImage(), Text(c.name), nullptr, nullptr, nullptr);
        for (int slot = kNormal; slot <= 87; ++slot)
            EXPECT_EQ(Value<3>(slot, Push<TContext>(&context)), slot == c.slot)
                << "slot " << slot << " (" << SplTest::Narrow(kLiterals[slot - kNormal]) << ")";
    }
    for (int slot = kNormal; slot <= 87; ++slot)
        EXPECT_TRUE(Raises<3>(slot, Push<TContext>(nullptr), "Object", 273));
}

TEST(SplPredicates, EmptyImagesAndLargeContours) {
    EXPECT_TRUE(Value<3>(kImageEmpty, Push<TImage>(RecognizerTest::FromSet({}))));
    EXPECT_FALSE(Value<3>(kImageEmpty, Push<TImage>(RecognizerTest::Make({"#"}))));
    EXPECT_TRUE(Raises<3>(kImageEmpty, Push<TImage>(TImage()), "Object", 273));
    // Against the rectangle (0, 0, 49, 9) a contour is large beyond 49 / 5 = 9.8 pixels: a bar
    // 10 wide is, one 9 wide is not; the hole of a ring and a small blob beside a long bar
    // count as the ring and the bar do.
    const CImageRect wide(0, 0, 49, 9);
    const struct {
        std::vector<std::string> rows;
        CImageRect rect;
        bool none;
    } kCases[] = {
        {{"##########"}, wide, false},
        {{"#########"}, wide, true},
        {{"#########", "#.......#", "#.......#", "#########"}, wide, true},  // 9 wide with a hole
        {{"#.##########"}, wide, false},
        {{"#.#.#.#.#"}, CImageRect(0, 0, 5, 0), true},  // single pixels against a fifth of 5
        {{"##.#.#.#.#"}, CImageRect(0, 0, 5, 0), false},
        {{"#"}, CImageRect(0, 0, 4, 0), false},  // a single pixel exceeds a fifth of 4
        {{"#"}, CImageRect(3, 3, 3, 3), false},  // a rectangle of side 0: every contour is large
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.rows[0]);
        EXPECT_EQ(Value<3>(kNoLargeContour, Push<TImage, CImageRect>(RecognizerTest::Make(c.rows), c.rect)), c.none);
    }
    EXPECT_TRUE(Value<3>(kNoLargeContour, Push<TImage, CImageRect>(RecognizerTest::FromSet({}), CImageRect(0, 0, 0, 0))));
    EXPECT_TRUE(Raises<3>(kNoLargeContour, Push<TImage, CImageRect>(TImage(), wide), "Object", 273));
}

TEST(SplPredicates, ArcsAndSticksAreDefinedByTheirObjects) {
    const TImage image = RecognizerTest::Make(std::vector<std::string>(5, std::string(40, '#')));
    CContour* c = RecognizerTest::FirstContour(*image);
    const CSingleContourPart top(c, RecognizerTest::IndexOf(*c, CShortPair(2, 0)),
                                 RecognizerTest::IndexOf(*c, CShortPair(37, 0)));
    CImageArc built(image.Get(), top);
    ASSERT_FALSE(built.IsEmpty());
    CImageArc invalid = built;
    invalid.valid = false;
    const struct {
        const char* name;
        CImageArc arc;
        bool defined, valid;
    } kArcs[] = {{"empty", CImageArc(), false, false}, {"built", built, true, built.valid}, {"invalid", invalid, true, false}};
    for (const auto& a : kArcs) {
        SCOPED_TRACE(a.name);
        EXPECT_EQ(Value<3>(kArcUndefined, Push(a.arc)), !a.defined);
        EXPECT_EQ(Value<3>(kArcUndefinedToo, Push(a.arc)), !a.defined);
        EXPECT_EQ(Value<3>(kArcDefined, Push(a.arc)), a.defined);
        EXPECT_EQ(Value<3>(kArcDefinedToo, Push(a.arc)), a.defined);
        EXPECT_EQ(Value<3>(kArcValid, Push(a.arc)), a.valid);
    }
    EXPECT_TRUE(built.valid);
    // Only the first length marks an undefined stick: position, angle and the other lengths
    // do not.
    CImageStick undefined;
    CImageStick cleared(3.0, 4.0, 90, 2.0, 2.0, 2.0, 9.0, image, 90);
    cleared.SetUndefined();
    const struct {
        const char* name;
        CImageStick stick;
        bool defined;
    } kSticks[] = {
        {"default", undefined, false},
        {"cleared", cleared, false},
        {"measured", CImageStick(3.0, 4.0, 90, 2.0, 2.0, 2.0, 9.0, image, 90), true},
        {"zero band", CImageStick(0.0, 0.0, 0, 0.0, 0.0, 0.0, 0.0, image, 0), true},
        {"negative band", CImageStick(0.0, 0.0, 0, -1.5, 0.0, 0.0, 0.0, image, 0), true},
        {"band of -1 with measures", CImageStick(3.0, 4.0, 90, -1.0, 2.0, 2.0, 9.0, image, 90), false},
    };
    for (const auto& s : kSticks) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(Value<3>(kStickUndefined, Push(s.stick)), !s.defined);
        for (int slot = kStickDefined; slot <= 99; ++slot) EXPECT_EQ(Value<3>(slot, Push(s.stick)), s.defined);
    }
}

TEST(SplPredicates, ProbableGraphemesMatchWholeNamesOnly) {
    CStructPatternsProbableGraphemes list;
    const auto has = [&](std::u16string_view name) {
        return Value<3>(kHasProbable, Push<TProbable, Mrw::CUnicodeString>(&list, Text(name)));
    };
    EXPECT_FALSE(has(u""));
    EXPECT_FALSE(has(u"a"));
    for (std::u16string_view name : {u"a", u"B", u"\u0451", u"a"}) list.names.Add(Text(name));
    EXPECT_TRUE(has(u"a"));  // held twice
    EXPECT_TRUE(has(u"B"));
    EXPECT_TRUE(has(u"\u0451"));
    EXPECT_FALSE(has(u"b"));
    EXPECT_FALSE(has(u"A"));
    EXPECT_FALSE(has(u"a "));
    EXPECT_FALSE(has(u"\u0401"));
    EXPECT_FALSE(has(u""));
    EXPECT_TRUE(Raises<3>(kHasProbable, Push<TProbable, Mrw::CUnicodeString>(nullptr, Text(u"a")), "Object", 273));
}

}  // namespace
