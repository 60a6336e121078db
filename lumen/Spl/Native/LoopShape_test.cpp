// Program 154, the loop-shape test: the native against its bytecode twin on rendered glyphs
// and degenerate images, and the rules' edge cases.
#include <gtest/gtest.h>

#include "lumen/Spl/Native/NativeTwins_test.h"

namespace {

using namespace NativeTest;
namespace A = SplNative::AssemblyA;

// Program 154 on a copy of character, native or twin, on a fresh context: the result or the
// error and the context image's frozen flag; the copy's references are back at their count
// after the run and the copy is unchanged.
COutcome Run154(const TImageRef& character, bool native) {
    CFreshContext f(character);
    const TImageRef x(character->Clone());
    const int refs = x->RefCount();
    const CImageRect bounds = x->GetBoundingRect();
    const COutcome o = Capture(f, [&](CCalligraphAnalyzerContext* c) {
        return Text(native ? A::Program154(x, c) : RunTwin<bool>(154, x, c));
    });
    EXPECT_EQ(x->RefCount(), refs);
    EXPECT_TRUE(x->GetBoundingRect() == bounds);
    EXPECT_FALSE(x->IsFrozen());
    return o;
}

// The image with the integer measure of its description set to m (the glyph images of the
// harness leave it 0, which the reference-line test divides by).
TImageRef WithMeasure(const TImageRef& image, int32_t m) {
    CImageDescription description = image->GetDescription();
    description.value2 = m;
    return TImageRef(new CRecognizerImage(description, nullptr));
}

// The glyphs with their ink height as the measure, and again with a measure twice that.
std::vector<CGlyph> MeasuredGlyphs(const std::vector<CGlyph>& glyphs) {
    std::vector<CGlyph> out;
    for (const CGlyph& g : glyphs) {
        const int32_t ink = g.image->IsEmpty() ? 0 : g.image->GetBoundingRect().bottom - g.image->GetBoundingRect().top + 1;
        out.push_back({g.name, WithMeasure(g.image, ink)});
        out.push_back({g.name + " measure x2", WithMeasure(g.image, 2 * ink)});
    }
    return out;
}

TEST(NativeLoopShape, AgreesWithTwinsOnRenderedGlyphs) {
    std::vector<CGlyph> glyphs = RenderedGlyphs();
    for (const CGlyph& g : MirroredGlyphs()) glyphs.push_back(g);
    for (const CGlyph& g : DegenerateImages()) glyphs.push_back(g);
    std::vector<CGlyph> inputs = MeasuredGlyphs(glyphs);
    for (const CGlyph& g : DegenerateImages()) inputs.push_back(g);
    CExits exits;
    for (const CGlyph& g : inputs) {
        const COutcome native = Run154(g.image, true), twin = Run154(g.image, false);
        EXPECT_EQ(native, twin) << g.name;
        exits.Add("p154", twin);
    }
    std::cout << "inputs " << inputs.size() << "\nexits reached" << exits.Text() << "\n";
}

// A w x h wedge whose left side stands upright and whose right side runs down to the right
// from the top-left corner, with a box of white inside it.
TImageRef Wedge(int w, int h, const std::array<int, 4>& hole) {
    std::vector<std::array<int, 4>> rows;
    for (int y = 1; y <= h - 2; ++y) rows.push_back({1, y, 1 + (y - 1) * (w - 3) / (h - 3), y});
    return ImageOfBoxes(w, h, rows, {hole});
}

// The image with its base line at offset base from its top.
TImageRef WithBaseLine(const TImageRef& image, int base) {
    CImageDescription description = image->GetDescription();
    description.metric = CMetricImage(description.GetRect(), description.metric.GetImage(), base,
                                      description.metric.GetLetterHeight());
    return TImageRef(new CRecognizerImage(description, nullptr));
}

// A 20 x 40 ring in the lower half with a foot at the right that reaches row 38: the lowest
// ink of the left 35 % of the frame is on row bottom, that of the right half on row 38, and
// the top 40 % holds no ink (the top band then has no contour to take).
TImageRef FootedRing(int bottom, std::vector<std::array<int, 4>> white = {{5, 23, 12, 30}},
                     std::vector<std::array<int, 4>> ink = {}) {
    ink.insert(ink.end(), {{2, 20, 17, bottom}, {14, 20, 17, 38}});
    return WithMeasure(ImageOfBoxes(20, 40, ink, white), 40);
}

// The ring from column 3 with walls of the given width and a nose of the given width on
// its left side, rows 26 to 28: the nose is the dip of the left flank between its lowest
// and highest leftmost pixels.
TImageRef NosedRing(int nose, int wall) {
    return WithMeasure(ImageOfBoxes(20, 40, {{3, 20, 17, 34}, {14, 20, 17, 38}, {3 - nose, 26, 2, 28}},
                                    {{2 + wall, 20 + wall, 17 - wall, 34 - wall}}),
                       40);
}

// A glyph of DejaVu Sans with its ink height as the measure.
TImageRef Dejavu(const std::string& text, int size) {
    const TImageRef image = ImageOfBits(RenderGlyph(text, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", size));
    return WithMeasure(image, image->GetBoundingRect().bottom - image->GetBoundingRect().top + 1);
}

TEST(NativeLoopShape, EdgeCasesOfTheRules) {
    const char* const kNoMeasure = "VidOvide/InterpreterCheck:36";  // the next test divides by the measure, 0 here
    const LumenRender::SBitImage o = RenderGlyph("o", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12);
    // The context's image is frozen only where the top band's strokes are measured on copies
    // of it, which only the stroke at the top right reaches.
    struct SCase {
        const char* name;
        TImageRef character;
        const char* expected;  // the value or the error's source and line
        bool frozen;
    } cases[] = {
        // Frames of 7 x 18, 12 x 31, 36 x 25 and 13 x 9 pixels give W / (W + H) = 286, 285, 604
        // and 605 raw; a passing ratio reaches the measure of the description, 0 here.
        {"a ratio of 286 raw passes", ImageOfBoxes(6, 17, {{1, 1, 4, 15}}), kNoMeasure, false},
        {"a ratio of 285 raw fails", ImageOfBoxes(11, 30, {{1, 1, 9, 28}}), "false", false},
        {"a ratio of 604 raw passes", ImageOfBoxes(35, 24, {{1, 1, 33, 22}}), kNoMeasure, false},
        {"a ratio of 605 raw fails", ImageOfBoxes(12, 8, {{1, 1, 10, 6}}), "false", false},
        // Lowest ink 6 and 2 rows over the frame's bottom: 3072 raw passes and reaches the top
        // band, which is empty; 7 rows is above the bound.
        {"lowest pixels at a ratio of 3072 raw pass", FootedRing(34), "VidOvide/InterpreterCheck:36", false},
        {"lowest pixels above 3072 raw fail", FootedRing(33), "false", false},
        // The same ring with the base line 9 and 10 rows over the frame's bottom: 224 and 249
        // raw of the frame's height.
        {"a base line 224 raw over the bottom passes", WithBaseLine(FootedRing(34), 31), "VidOvide/InterpreterCheck:36", false},
        {"a base line 249 raw over the bottom fails", WithBaseLine(FootedRing(34), 30), "false", false},
        {"a black top-left corner", FootedRing(34, {{5, 23, 12, 30}}, {{0, 0, 0, 0}}), "false", false},
        {"no hole", FootedRing(34, {}), "false", false},
        // The nose's depth against the stroke width and in pixels: 1 px deep with strokes 2.0
        // wide, 2 px with 5.2, 2 px with 3.0; only the last exceeds both.
        {"a left dip deep against the stroke only", NosedRing(1, 2), "VidOvide/InterpreterCheck:36", false},
        {"a left dip deep in pixels only", NosedRing(2, 5), "VidOvide/InterpreterCheck:36", false},
        {"a left dip deep both ways", NosedRing(2, 3), "false", false},
        {"one contour: the top and bottom contours are not compared", WithMeasure(ImageOfBits(o), o.height - 4), "true", false},
        {"a right edge leaning out past the slant bound", WithMeasure(Wedge(21, 30, {3, 18, 8, 25}), 30), "false", false},
        // Glyphs of DejaVu Sans with their ink height as the measure that a walk through the
        // tests found ending where their names say.
        {"a top band whose contour has a hole (A ring)", Dejavu("\xC3\x85", 10), "false", false},
        {"a flat leaning stroke at the top right (d bar)", Dejavu("\xC6\x8C", 16), "false", true},
        {"a right flank that dips deep (AE)", Dejavu("\xC3\x86", 10), "false", false},
        {"an accent as the topmost contour, the letter starting high (A grave)", Dejavu("\xC3\x80", 10), "false", false},
        {"an image without ink, too wide", WithMeasure(ImageOfRows({"....", "...."}), 2), "false", false},
        {"an image without ink", WithMeasure(ImageOfRows({"..", "..", "..", ".."}), 4), "VidOvide/InterpreterCheck:36", false},
    };
    for (const SCase& c : cases) {
        const COutcome native = Run154(c.character, true), twin = Run154(c.character, false);
        EXPECT_EQ(native, twin) << c.name;
        EXPECT_EQ(native.error.empty() ? native.value : native.error, c.expected) << c.name;
        EXPECT_EQ(native.frozen, c.frozen) << c.name;
    }
}

}  // namespace
