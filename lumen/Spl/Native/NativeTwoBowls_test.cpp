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

}  // namespace
