// The differential routines of assembly B against their bytecode twins: the same feature
// lists, in count, order and value, the same verdicts and results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/Spl/Native/DiffPairs_test.h"
#include "lumen/Spl/Native/NativeTwins_test.h"

namespace {

using namespace NativeTest;
using namespace DiffPairs;
namespace B = SplNative::AssemblyB;

TEST(NativeDiffEntries, AgreesWithTwinsOnRenderedPairs) {
    const struct {
        int32_t id;
        TDiffRoutine routine;
        size_t features;
    } routines[] = {
        {331, &B::Routine331, 3},
        // The classifiers' routines with shape probes and verdicts.
        {29, &B::Routine29, 7}, {59, &B::Routine59, 6}, {65, &B::Routine65, 5}, {114, &B::Routine114, 11},
        {121, &B::Routine121, 9}, {122, &B::Routine122, 9}, {174, &B::Routine174, 5}, {179, &B::Routine179, 10},
        {197, &B::Routine197, 7},
        // The routines of the halves, the middle band and the contours of the extreme points.
        {216, &B::Routine216, 6}, {282, &B::Routine282, 5}, {287, &B::Routine287, 5}, {297, &B::Routine297, 6},
        {328, &B::Routine328, 6}, {646, &B::Routine646, 5}, {652, &B::Routine652, 9}, {670, &B::Routine670, 11},
    };
    const std::pair<int, int> pairs[] = {{1, 2}, {2, 1}, {3, 7}, {7, 3}};
    std::map<std::string, int> exits;
    const std::vector<CGlyph>& glyphs = RenderedGlyphs(1, {12});
    for (const auto& r : routines)
        for (const char16_t* type : {u"Normal", u"Bold", u"Italic", u"Printer"})
            for (size_t g = 0; g < glyphs.size(); g += 1)
                for (const auto& [a, b] : pairs) {
                    SPair native(glyphs[g].image, type, a, b), twin(glyphs[g].image, type, a, b);
                    const SRun n = Native(r.routine, native), t = TwinRun(r.id, twin);
                    EXPECT_EQ(n, t) << r.id << " " << glyphs[g].name;
                    if (n.text == "true") {
                        EXPECT_EQ(n.features.size(), r.features) << r.id;
                    }
                    EXPECT_EQ(native.bases.fills, twin.bases.fills) << r.id << ": the classifiers asked in another order";
                    ++exits[std::to_string(r.id) + " " + n.text + (n.verdict ? " verdict " + std::to_string(n.verdict) : "")];
                }
    PrintExits(exits);
}

// Crafted characters for the verdicts and errors the rendered pairs do not reach: each through
// the native and its twin, which must leave the same result, verdict and features.
TEST(NativeDiffEntries, VerdictsAndErrorsOnCraftedCharacters) {
    const TImageRef bar = ImageOfBoxes(5, 8, {{1, 1, 3, 6}});
    const TImageRef shortOverTall = ImageOfBoxes(5, 14, {{2, 1, 2, 1}, {1, 4, 3, 12}});
    const TImageRef tallOverShort = ImageOfBoxes(5, 14, {{1, 1, 3, 9}, {2, 12, 2, 12}});
    // The upper left contour 10 rows tall, the lower right one 19 or 20.
    const TImageRef close = ImageOfBoxes(9, 22, {{1, 1, 2, 10}, {6, 1, 7, 19}});
    const TImageRef apart = ImageOfBoxes(9, 23, {{1, 1, 2, 10}, {6, 1, 7, 20}});
    // A tall stem at the lower left and a short mark at the top right, then a third contour.
    const TImageRef stemAndMark = ImageOfBoxes(8, 17, {{1, 4, 2, 15}, {5, 1, 6, 2}});
    const TImageRef threeContours = ImageOfBoxes(8, 17, {{1, 4, 2, 15}, {5, 1, 6, 2}, {5, 8, 6, 9}});
    const TImageRef noInk = ImageOfRows({"....", "....", "...."});
    constexpr int32_t U = int32_t(0x80000000);
    const struct {
        const char* name;
        int32_t id;
        TDiffRoutine routine;
        TImageRef image;
        std::string text;
        int32_t verdict;
        size_t features;
        int32_t first = 0;  // the first feature, when it says something
    } cases[] = {
        // The block starts with the omnifont relation of the counting bases.
        {"29: top and bottom on one contour", 29, &B::Routine29, bar, "true", 0, 7,
         CalligraphQueries::Relation(339, 278) * 256},
        {"29: a short contour over a tall one", 29, &B::Routine29, shortOverTall, "false", 2, 0},
        {"29: a tall contour over a short one", 29, &B::Routine29, tallOverShort, "false", 1, 0},
        {"174: heights 10 and 19", 174, &B::Routine174, close, "false", 2, 0},
        {"174: heights 10 and 20, two contours: G1 undefined", 174, &B::Routine174, apart, "true", 0, 5, U},
        {"197: a tall stem and a short mark", 197, &B::Routine197, stemAndMark, "false", 2, 0},
        // The lower left point (1, 15) is 6 rows below the lowest right point (6, 9); the frame
        // is the image's 8 columns grown by one at the left, so 6 / (9 - 1) is 0.75, times 256.
        {"197: three contours larger than 1.0", 197, &B::Routine197, threeContours, "true", 0, 7, 768 * 256},
        {"29: no contour", 29, &B::Routine29, noInk, "VidOvide/InterpreterCheck:36", 0, 0},
        {"59: no contour", 59, &B::Routine59, noInk, "VidOvide/InterpreterCheck:36", 0, 1},
        {"65: no contour: the part is undefined", 65, &B::Routine65, noInk, "true", 0, 5, U},
        {"114: no contour", 114, &B::Routine114, noInk, "VidOvide/InterpreterCheck:36", 0, 0},
        {"121: no contour", 121, &B::Routine121, noInk, "VidOvide/InterpreterCheck:36", 0, 0},
        {"122: no contour", 122, &B::Routine122, noInk, "VidOvide/InterpreterCheck:36", 0, 1, U},
        {"174: no contour", 174, &B::Routine174, noInk, "VidOvide/InterpreterCheck:36", 0, 0},
        {"179: no contour", 179, &B::Routine179, noInk, "VidOvide/InterpreterCheck:36", 0, 0},
        {"197: no contour", 197, &B::Routine197, noInk, "VidOvide/InterpreterCheck:36", 0, 0},
    };
    for (const auto& c : cases) {
        SPair native(c.image), twin(c.image);
        const SRun n = Native(c.routine, native), t = TwinRun(c.id, twin);
        EXPECT_EQ(n, t) << c.name;
        EXPECT_EQ(n.text, c.text) << c.name;
        EXPECT_EQ(n.verdict, c.verdict) << c.name;
        EXPECT_EQ(n.features.size(), c.features) << c.name;
        if (c.first != 0 && !n.features.empty()) {
            EXPECT_EQ(n.features[0], c.first) << c.name;
        }
    }
}

TEST(NativeDiffEntries, OneBodyServesRoutine331AndItsFourSharers) {
    const Spl::CAssemblyNativeCode& record = B::Record();
    for (int32_t id : {331, 393, 453, 475, 491})
        EXPECT_EQ(record.functions[Spl::FindNativeProgram(record, id)], reinterpret_cast<Spl::TNativeFunction>(&B::Routine331))
            << id;
}

// Routine 331 appends three features and asks for no variant weight.
TEST(NativeDiffEntries, Routine331AppendsTheThreeRelationsOnly) {
    SPair p;
    EXPECT_TRUE(B::Routine331(&p.context, &p.pair, &p.pair));
    ASSERT_EQ(p.pair.features.GetSize(), 3);
    EXPECT_EQ(p.pair.features[0], CalligraphQueries::RasterRelation(107, 124) * 1024);
    EXPECT_EQ(p.pair.features[1], CalligraphQueries::Relation(83, 96) * 256);
    EXPECT_EQ(p.pair.features[2], CalligraphQueries::Relation(339, 278) * 256);
    EXPECT_EQ(p.pair.forcedDecision, 0);
}

}  // namespace
