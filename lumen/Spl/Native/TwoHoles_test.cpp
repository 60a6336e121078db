// Program 97, the two-hole decision, with its hole-shape function: the native against its
// bytecode twin on rendered glyphs under the text types "Normal" and "Bold", and the rules'
// edge cases.
#include <gtest/gtest.h>

#include "lumen/Spl/Native/NativeTwins_test.h"

namespace {

using namespace NativeTest;
namespace A = SplNative::AssemblyA;

// What a decision holds: its verdict, the names and the weighted graphemes recorded.
std::string DecisionText(const CStructFirstLevelDecision& d) {
    std::string s = "verdict " + std::to_string(d.state);
    for (int i = 0; i < d.names.GetSize(); ++i) s += " name " + d.names[i].ToUtf8();
    for (int i = 0; i < d.weighted.GetSize(); ++i)
        s += " weight " + std::to_string(d.weighted[i].weight) + " of " +
             std::to_string(d.weighted[i].grapheme);
    return s;
}

// Program 97 on a fresh context over the character, native or twin: the result, both
// decisions, the error raised and the frozen flag. The context's image holds as many
// references after the run as before. used starts the first decision approved.
COutcome Program97(const TImageRef& character, const char16_t* type, bool native,
                   bool used = false) {
    CFreshContext f(character, type);
    CStructFirstLevelDecision d1, d2;
    if (used) d1.state = FLD_Approved;
    const int refs = f.image->RefCount();
    COutcome o = Capture(f, [&](CCalligraphAnalyzerContext* c) {
        return Text(native ? A::Program97(c, &d1, &d2) : RunTwin<bool>(97, c, &d1, &d2));
    });
    EXPECT_EQ(f.image->RefCount(), refs);
    o.value += (o.value.empty() ? "" : " ") + DecisionText(d1) + " second " + DecisionText(d2);
    return o;
}

// The outcome as the exits line and the tables name it.
std::string Exit(const COutcome& o) {
    return o.error.empty() ? o.value : "error " + o.error + " " + o.value;
}

TEST(NativeTwoHoles, AgreesWithTwinsOnRenderedGlyphs) {
    std::vector<CGlyph> inputs = EveryGlyph();
    CExits exits;
    int runs = 0;
    for (const CGlyph& g : inputs)
        for (const char16_t* type : {u"Normal", u"Bold"}) {
            const COutcome n = Program97(g.image, type, true), t = Program97(g.image, type, false);
            EXPECT_EQ(n, t) << "program 97 on " << g.name << (type[0] == u'B' ? " bold" : "");
            exits.Add(type[0] == u'B' ? "p97 bold" : "p97", t);
            ++runs;
        }
    std::cout << "inputs " << inputs.size() << ", runs " << runs << "\nexits reached"
              << exits.Text() << "\n";
    for (const char* type : {"p97", "p97 bold"}) {
        EXPECT_TRUE(exits.Of(type).count("false verdict 1 second verdict 1")) << type;
        EXPECT_TRUE(exits.Of(type).count("false verdict 2 second verdict 1")) << type;
    }
}

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A frame of rows x columns pixels with a small square of ink in its middle.
TImageRef Blob(int rows, int columns) {
    std::vector<std::string> r(size_t(rows), std::string(size_t(columns), '.'));
    for (int y = rows / 2 - 3; y < rows / 2 + 3; ++y)
        for (int x = columns / 2 - 3; x < columns / 2 + 3; ++x) r[size_t(y)][size_t(x)] = '#';
    return ImageOfRows(r);
}

// The rendered glyph with the rows above fraction of its height filled from its leftmost to
// its rightmost ink: an upper hole closed.
TImageRef Filled(LumenRender::SBitImage bits, double fraction) {
    for (int y = 0; y < int(bits.height * fraction); ++y) {
        int l = bits.width, r = -1;
        for (int x = 0; x < bits.width; ++x)
            if (bits.bits[size_t(y * bits.width + x)]) l = std::min(l, x), r = std::max(r, x);
        for (int x = l; x <= r; ++x) bits.bits[size_t(y * bits.width + x)] = 1;
    }
    return ImageOfBits(bits);
}

// The frame is the image's rectangle grown by one pixel: 127 columns make W = 128, and 100
// rows H = 101 = 0.79 W exactly (raw 101 * 1024 = 808 * 128); 63 columns and 38 rows make
// H = 0.61 W exactly (39 * 1024 = 624 * 64). The gate's stop comes before the working copy,
// so a frozen image shows the gate passed.
TEST(NativeTwoHoles, EdgeCasesOfTheRules) {
    const LumenRender::SBitImage eight = RenderGlyph("8", kSans, 12);
    LumenRender::SBitImage speck = eight;
    speck.bits[0] = speck.bits[1] = speck.bits[size_t(eight.width)] =
        speck.bits[size_t(eight.width) + 1] = 1;
    const std::string stop = "false verdict 1 second verdict 1",
                      accept = "false verdict 2 second verdict 1";
    struct SCase {
        const char* name;
        TImageRef image;
        const char16_t* type;
        bool used;
        std::string expected;  // the exit as Exit names it
        bool frozen;
    } cases[] = {
        {"H exactly 0.79 W passes the gate", Blob(100, 127), u"Normal", false, stop, true},
        {"one row less stops at the gate", Blob(99, 127), u"Normal", false, stop, false},
        {"bold: H exactly 0.61 W passes", Blob(38, 63), u"Bold", false, stop, true},
        {"the same frame is too low for Normal", Blob(38, 63), u"Normal", false, stop, false},
        {"bold: one row less stops", Blob(37, 63), u"Bold", false, stop, false},
        {"an 8 is approved", ImageOfBits(eight), u"Normal", false, accept, true},
        {"an 8 with a speck stops", ImageOfBits(speck), u"Normal", false, stop, true},
        {"an 8 with one hole stops", Filled(eight, 0.45), u"Normal", false, stop, true},
        {"a dollar sign whose halves hold no holes ends true without a verdict",
         ImageOfBits(
             RenderGlyph("$", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", 16)),
         u"Normal", false, "true verdict 1 second verdict 1", true},
        {"an approval on a used decision", ImageOfBits(eight), u"Normal", true,
         "error VidOvide/StructFirstLevelDecision:63 verdict 2 second verdict 1", true},
        {"a stop on a used decision", Blob(99, 127), u"Normal", true,
         "error VidOvide/StructFirstLevelDecision:47 verdict 2 second verdict 1", false},
        {"no ink: the extreme pixel has no contour", ImageOfRows({"....", "....", "...."}),
         u"Normal", false, "error VidOvide/InterpreterCheck:36 verdict 1 second verdict 1", true},
    };
    for (const SCase& c : cases) {
        const COutcome n = Program97(c.image, c.type, true, c.used),
                       t = Program97(c.image, c.type, false, c.used);
        EXPECT_EQ(n, t) << c.name;
        EXPECT_EQ(Exit(n), c.expected) << c.name;
        EXPECT_EQ(n.frozen, c.frozen) << c.name;
    }
}

// A gap low in the lower loop is closed in the working copy: the opened 8 is still approved,
// and the context's image keeps every pixel.
TEST(NativeTwoHoles, ClosesALowGapInItsCopyOnly) {
    LumenRender::SBitImage bits =
        RenderGlyph("8", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 12);
    for (int y = 27; y < 35; ++y) bits.bits[size_t(y * bits.width + 7)] = 0;
    const TImageRef opened = ImageOfBits(bits);
    ASSERT_LT(CountLargeChildContours(*SplNative::LargestContour(opened), SplNative::Real(1.0)), 2)
        << "the loop is open";
    for (bool native : {true, false}) {
        CFreshContext f(opened, u"Normal");
        CStructFirstLevelDecision d1, d2;
        const bool result =
            native ? A::Program97(&f.context, &d1, &d2) : RunTwin<bool>(97, &f.context, &d1, &d2);
        EXPECT_FALSE(result);
        EXPECT_EQ(d1.state, FLD_Approved) << native;
        for (int y = -1; y <= bits.height; ++y)
            for (int x = -1; x <= bits.width; ++x)
                ASSERT_EQ(IsPixelBlack(*f.image, CImagePoint(x, y)),
                          IsPixelBlack(*opened, CImagePoint(x, y)))
                    << native << " at " << x << "," << y;
    }
}

}  // namespace
