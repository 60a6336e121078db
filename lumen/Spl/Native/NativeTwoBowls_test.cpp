// The two-bowl routine of assembly B against its bytecode twin: the same result, verdict and
// feature list on rendered pairs, crafted characters and the edge cases.
#include <gtest/gtest.h>

#include <map>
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
namespace B = SplNative::AssemblyB;

constexpr int32_t U = int32_t(0x80000000);
const SRoutine kTwoBowls{502, &B::Routine502, 11};

TEST(NativeArcPrograms, TwoBowlRoutineAgreesWithTwinOnRenderedPairs) {
    std::map<std::string, int> exits;
    for (const char16_t* type : {u"Normal", u"Bold", u"Italic", u"Printer"})
        for (size_t faces : {size_t(1), size_t(6)})
            for (const CGlyph& g : RenderedGlyphs(faces, {12})) ShapeRuns::Agree(kTwoBowls, g.image, type, g.name, exits);
    ShapeRuns::PrintExits(exits);
}

// The cases the rendered pairs leave out, and the exits they do not reach.
TEST(NativeArcPrograms, TwoBowlEdgeCases) {
    // A ring with a waist of bulges one or two pixels deep on both inner sides, and a mark of
    // one or two pixels at the upper right, on a contour of its own.
    const auto waist = [](int bulge, int mark) {
        return ImageOfBoxes(14, 20, {{13 - mark, 1, 12, 1}, {1, 2, 9, 18}},
                            {{3, 4, 7, 8}, {3 + bulge, 9, 7 - bulge, 11}, {3, 12, 7, 16}});
    };
    const TImageRef ring = ImageOfBoxes(9, 14, {{1, 1, 7, 12}}, {{3, 3, 5, 10}});
    const TImageRef noInk = ImageOfRows({"....", "....", "...."});
    const SRoutine* r = &kTwoBowls;
    const std::vector<ShapeRuns::SEdge> cases = {
        {"a frame 7 high: the list emptied, verdict 0", r, ImageOfBoxes(7, 6, {{1, 1, 5, 4}}), u"Normal", "false", 0, 0, {},
         true},
        {"a frame 8 high: the full run", r, ImageOfBoxes(7, 7, {{1, 1, 5, 5}}), u"Normal", "true", 0, 12, {{0, 5 * 1024}},
         true},
        {"a top arc with an undercut valley deeper than the stroke: verdict 1 after G1", r,
         ImageOfBoxes(11, 14, {{1, 1, 9, 12}}, {{4, 1, 6, 4}, {3, 5, 7, 8}}), u"Normal", "false", 1, 1},
        {"two openings one over the other, both rays crossing into them: verdict 1 after G1 and G2", r,
         ImageOfBoxes(11, 16, {{1, 1, 3, 14}, {7, 1, 9, 14}, {1, 7, 9, 8}}), u"Normal", "false", 1, 2},
        {"two bowls of their own, heights 60 % apart: G3 and G4 undefined", r,
         ImageOfBoxes(11, 22, {{1, 1, 9, 5}, {1, 8, 9, 20}}, {{4, 1, 6, 3}, {4, 8, 6, 17}}), u"Normal", "true", 0, 11,
         {{2, U}, {3, U}}},
        {"a ring: the inner region measured, its narrowest width the full one", r, ring, u"Normal", "true", 0, 11,
         {{2, 0}, {3, 256 * 1024}}},
        {"a waist no wider than the tops' spread: verdict 1 after G1 and an undefined G2", r, waist(1, 1), u"Normal",
         "false", 1, 2, {{1, U}}},
        {"Italic, one large contour and valleys of 2.0: the waist test does not run", r, waist(1, 1), u"Italic", "true", 0,
         11},
        {"Italic, one large contour: the waist test does not run", r, waist(2, 1), u"Italic", "true", 0, 11},
        {"the same deeper waist under Normal", r, waist(2, 1), u"Normal", "false", 1, 2},
        {"Italic, two large contours and valleys above 2.0: the waist test runs", r, waist(2, 2), u"Italic", "false", 1, 2},
        {"rays leaving the ink right of the centre: G3 and G4 undefined, the block follows", r,
         ImageOfBoxes(7, 14, {{1, 1, 5, 12}}), u"Normal", "true", 0, 11, {{2, U}, {3, U}}},
        {"no ink", r, noInk, u"Normal", "false", 0, 0},
    };
    ShapeRuns::RunEdges(cases);
}

}  // namespace
