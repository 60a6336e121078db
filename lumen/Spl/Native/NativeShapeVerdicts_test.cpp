// The shape-verdict routines of assembly B against their bytecode twins: the same results,
// verdicts and feature lists on rendered pairs, crafted characters and the edge cases.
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

}  // namespace
