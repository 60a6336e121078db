// The shape-verdict routines of assembly B against their bytecode twins: the same results,
// verdicts and feature lists on rendered pairs, crafted characters and the edge cases.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "lumen/Spl/Native/ShapeRuns_test.h"

namespace {

using namespace NativeTest;
using DiffPairs::SPair;
using DiffPairs::SRun;
using ShapeRuns::Native;
using ShapeRuns::SRoutine;
using ShapeRuns::TwinRun;
using ShapeRuns::WithMeasure;
namespace B = SplNative::AssemblyB;

constexpr int32_t U = int32_t(0x80000000);

// Entries 57 and 152 append a list whose length follows the text type.
const SRoutine kRoutines[] = {
    {34, &B::Routine34, 11},  {57, &B::Routine57, 5, 6},    {110, &B::Routine110, 12},
    {152, &B::Routine152, 17, 16, 16}, {346, &B::Routine346, 10}, {376, &B::Routine376, 9},
};

// The glyphs of one face, as rendered (the integer measure 0, which entry 152 divides by once
// it looks at the contour's proportions) and with a measure of a quarter and a tenth of the
// ink height, so that its proportions fall on both sides of its limits.
std::vector<CGlyph> Glyphs() {
    std::vector<CGlyph> out;
    for (const CGlyph& g : RenderedGlyphs(1, {12})) {
        out.push_back(g);
        if (g.image->IsEmpty()) continue;
        const CImageRect r = g.image->GetBoundingRect();
        for (int d : {4, 10}) out.push_back({g.name + " /" + std::to_string(d), WithMeasure(g.image, std::max(1, (r.bottom - r.top + 1) / d))});
    }
    return out;
}

TEST(NativeShapeVerdicts, AgreesWithTwinsOnRenderedPairs) {
    std::map<std::string, int> exits;
    const std::vector<CGlyph> glyphs = Glyphs();
    for (const SRoutine& r : kRoutines)
        for (const char16_t* type : {u"Normal", u"Bold", u"Italic", u"Printer"})
            for (const CGlyph& g : glyphs) ShapeRuns::Agree(r, g.image, type, g.name, exits);
    ShapeRuns::PrintExits(exits);
}

const SRoutine& Of(int32_t id) {
    for (const SRoutine& r : kRoutines)
        if (r.id == id) return r;
    throw std::out_of_range("no such routine");
}

// The cases the rendered pairs leave out, and the exits they do not reach.
TEST(NativeShapeVerdicts, EdgeCasesThroughBothForms) {
    const TImageRef bar = ImageOfBoxes(7, 14, {{1, 1, 5, 12}});
    const TImageRef stacked = ImageOfBoxes(7, 16, {{1, 1, 5, 6}, {1, 9, 5, 14}});
    // A C whose left stroke carries a flat bump six rows tall.
    const TImageRef bump = ImageOfBoxes(10, 16, {{2, 1, 8, 2}, {2, 13, 8, 14}, {2, 1, 3, 14}, {1, 5, 1, 10}});
    // A frame 16 wide with a notch 4 or 5 columns deep cut from the right.
    const TImageRef quarter = ImageOfBoxes(15, 14, {{1, 1, 13, 12}}, {{10, 4, 13, 9}});
    const TImageRef deeper = ImageOfBoxes(15, 14, {{1, 1, 13, 12}}, {{9, 4, 13, 9}});
    // Notches from the right whose deepest ink column is the frame's centre column 5, or 6.
    const TImageRef onCentre = ImageOfBoxes(11, 14, {{1, 1, 9, 12}}, {{6, 4, 9, 9}});
    const TImageRef pastCentre = ImageOfBoxes(11, 14, {{1, 1, 9, 12}}, {{7, 4, 9, 9}});
    // A square with a small dot at its lower left: the right arc runs between two contours.
    const TImageRef squareAndDot = WithMeasure(ImageOfBoxes(15, 16, {{4, 1, 13, 10}, {1, 14, 1, 14}}), 2);
    // A wide block whose left side bulges with a notch in the bulge: a hull three pixels deep
    // and no bulge right of its chord.
    const TImageRef notched = WithMeasure(ImageOfBoxes(18, 16, {{5, 1, 16, 14}, {1, 4, 4, 10}}, {{1, 6, 3, 8}}), 1);
    const TImageRef noInk = ImageOfRows({"....", "....", "...."});
    const std::vector<ShapeRuns::SEdge> cases = {
        {"110: a straight left side has no valley bottom: G1, G2, undefined, then verdict 1", &Of(110), bar, u"Normal",
         "false", 1, 3, {{2, U}}},
        {"110: the rays meet two contours: three undefined, G4, an undefined G5, the block", &Of(110), stacked, u"Normal",
         "true", 0, 12, {{0, U}, {1, U}, {2, U}, {4, U}}},
        {"110: a flat bump without hull or valley inside settles after G4", &Of(110), bump, u"Normal", "false", 1, 4},
        {"346: a valley of exactly a quarter of the width takes no verdict", &Of(346), quarter, u"Normal", "true", 0, 10,
         {{0, 256 * 256}}},
        {"346: one column deeper settles for the first variant", &Of(346), deeper, u"Normal", "false", 1, 0},
        {"376: the right arc's leftmost point on the centre column: G1 undefined", &Of(376), onCentre, u"Normal", "true",
         0, 9, {{0, U}}},
        {"376: one column right of the centre: G1 measured", &Of(376), pastCentre, u"Normal", "true", 0, 9, {{0, 650 * 256}}},
        {"152: one contour at r1 exactly 2.0 settles for the second variant", &Of(152), WithMeasure(bar, 6), u"Normal",
         "false", 2, 3},
        {"152: one contour at r1 2.4 taller than twice its width settles for the first", &Of(152), WithMeasure(bar, 5),
         u"Normal", "false", 1, 3},
        {"152: a zero unit scale ends at the division check", &Of(152), bar, u"Normal", "VidOvide/InterpreterCheck:36", 0, 3},
        {"152: a wide contour with a shallow right arc settles for the second variant at the chord", &Of(152), notched,
         u"Normal", "false", 2, 5},
        {"152: under Printer the right arc's hull depth keeps the second chord verdict off", &Of(152), notched, u"Printer",
         "true", 0, 17},
        {"152: an undefined right arc under Italic: G6, G7, then two undefined", &Of(152), squareAndDot, u"Italic", "true",
         0, 16, {{5, 256 * 1024}, {-9, U}, {-8, U}}},
        {"152: the same under Normal: three undefined", &Of(152), squareAndDot, u"Normal", "true", 0, 17,
         {{-10, U}, {-9, U}, {-8, U}}},
        {"152: the same under Bold: no G7", &Of(152), squareAndDot, u"Bold", "true", 0, 16, {{-10, U}, {-9, U}, {-8, U}}},
        {"34: no ink", &Of(34), noInk, u"Normal", "VidOvide/InterpreterCheck:36", 0, 0},
        {"57: no ink", &Of(57), noInk, u"Normal", "true", 0, 5, {{0, U}}},
        {"57: no ink, bold", &Of(57), noInk, u"Bold", "true", 0, 6, {{0, U}, {1, U}}},
        {"110: no ink", &Of(110), noInk, u"Normal", "true", 0, 12, {{0, U}}},
        {"152: no ink", &Of(152), noInk, u"Normal", "VidOvide/InterpreterCheck:36", 0, 1, {{0, U}}},
        {"346: no ink", &Of(346), noInk, u"Normal", "VidOvide/InterpreterCheck:36", 0, 0},
        {"376: no ink", &Of(376), noInk, u"Normal", "true", 0, 9, {{0, U}, {1, U}}},
    };
    ShapeRuns::RunEdges(cases);
}

}  // namespace
