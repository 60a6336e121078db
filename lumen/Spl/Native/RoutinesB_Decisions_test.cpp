// The first-level decision routines of assembly B on crafted characters.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumen/Spl/Native/DiffPairs_test.h"
#include "lumen/Spl/Native/NativeTwins_test.h"

namespace {

using namespace NativeTest;
using DiffPairs::TwinsB;
namespace B = SplNative::AssemblyB;

using TRoutine = bool (*)(SplNative::TContext, SplNative::TDecision, SplNative::TDecision);

// The twin of routine id run on a fresh context of image, told as Outcome tells a native.
std::string TwinOutcome(int32_t id, const TImageRef& image) {
    CFreshContext fresh(image);
    CStructFirstLevelDecision first, second;
    const CTwin t = Twin(TwinsB(), id);
    try {
        const bool result = Spl::CallFunction<bool>(nullptr, &TwinsB().GetLibrary(), t.module.Get(), t.function,
                                                    &fresh.context, &first, &second);
        EXPECT_EQ(first.state, FLD_DontKnow) << "the first decision is not used";
        return std::string(result ? "true" : "false") + " state " + std::to_string(second.state);
    } catch (const Mrw::CInternalError& e) {
        return std::string(e.File()) + ":" + std::to_string(e.Line());
    }
}

// The routine's result and the decision's state, or the error's source and line.
std::string Outcome(TRoutine routine, const TImageRef& image) {
    CFreshContext fresh(image);
    CStructFirstLevelDecision first, second;
    try {
        const bool result = routine(&fresh.context, &first, &second);
        EXPECT_EQ(first.state, FLD_DontKnow) << "the first decision is not used";
        return std::string(result ? "true" : "false") + " state " + std::to_string(second.state);
    } catch (const Mrw::CInternalError& e) {
        return std::string(e.File()) + ":" + std::to_string(e.Line());
    }
}

TEST(NativeDecisionRoutines, EdgeCasesOfRoutinesFiveAndSeven) {
    const struct {
        const char* name;
        TRoutine routine;
        int32_t id;
        std::vector<std::string> rows;
        std::string outcome;
        bool emptied = false;
    } cases[] = {
        // Routine 5: the ray from the right side at 0.6 of the height, going left.
        {"5: one stroke, two colour changes", &B::Routine5, 5, {".....", "..#..", "..#..", "..#..", "..#..", "....."}, "true state 1"},
        {"5: two strokes, four colour changes", &B::Routine5, 5,
         {".......", ".#...#.", ".#...#.", ".#...#.", ".#...#.", "......."}, "false state 0"},
        {"5: a blank raster: no changes", &B::Routine5, 5, {"...", "...", "..."}, "true state 1"},
        {"5: an emptied image: the ray starts at the undefined point", &B::Routine5, 5, {".#.", "...", "..."},
         "VidOvide/InterpreterCheck:36", true},
        // Routine 7: upper and lower points on two contours make undefined parts, so neither
        // test runs.
        {"7: two strokes", &B::Routine7, 7, {".......", ".#...#.", ".#...#.", ".#...#.", ".#...#.", "......."}, "true state 1"},
        // A block is flat above and below: the upper test rejects, and the lower one (which
        // would reject too) does not run, or it would be the second decision's error.
        {"7: a flat block", &B::Routine7, 7, {"......", ".####.", ".####.", ".####.", "......"}, "false state 0"},
        // The upper test looks along the top from the upper left to the upper right point,
        // seen towards the right: only a top that turns back on itself there, as the serifs of
        // two upper arms do, has a valley; the lower part runs round the left side.
        {"7: two arms with serifs", &B::Routine7, 7,
         {"..........", ".###..###.", "..#....#..", "..#....#..", "...#..#...", "...#..#...", "....##....", ".........."},
         "true state 1"},
        {"7: two arms without serifs", &B::Routine7, 7,
         {"..........", ".##....##.", "..#....#..", "..#....#..", "...#..#...", "...#..#...", "....##....", ".........."},
         "false state 0"},
        {"7: no ink", &B::Routine7, 7, {"...", "...", "..."}, "true state 1"},
        {"7: an emptied image", &B::Routine7, 7, {".#.", "...", "..."}, "true state 1", true},
    };
    for (const auto& c : cases) {
        const TImageRef image = ImageOfRows(c.rows);
        const TImageRef used = c.emptied ? Emptied(image) : image;
        EXPECT_EQ(Outcome(c.routine, used), c.outcome) << c.name;
        EXPECT_EQ(TwinOutcome(c.id, used), c.outcome) << c.name << " (twin)";
    }
}

TEST(NativeDecisionRoutines, TheRecordBindsTheirIdsToTheirBodies) {
    const Spl::CAssemblyNativeCode& record = B::Record();
    EXPECT_EQ(record.functions[Spl::FindNativeProgram(record, 5)], reinterpret_cast<Spl::TNativeFunction>(&B::Routine5));
    EXPECT_EQ(record.functions[Spl::FindNativeProgram(record, 7)], reinterpret_cast<Spl::TNativeFunction>(&B::Routine7));
}

// On rendered letters each routine gives its twin's outcome, and decides at most once.
TEST(NativeDecisionRoutines, AgreeWithTheirTwinsOnRenderedGlyphs) {
    int rejected5 = 0, rejected7 = 0, runs = 0;
    for (const CGlyph& g : RenderedGlyphs()) {
        const std::string o5 = Outcome(&B::Routine5, g.image), o7 = Outcome(&B::Routine7, g.image);
        EXPECT_EQ(o5, TwinOutcome(5, g.image)) << g.name;
        EXPECT_EQ(o7, TwinOutcome(7, g.image)) << g.name;
        EXPECT_TRUE(o5 == "true state 1" || o5 == "false state 0") << o5;
        EXPECT_TRUE(o7 == "true state 1" || o7 == "false state 0") << o7;
        rejected5 += o5 == "false state 0";
        rejected7 += o7 == "false state 0";
        ++runs;
    }
    std::printf("rendered glyphs: %d, rejected by routine 5: %d, by routine 7: %d\n", runs, rejected5, rejected7);
    EXPECT_GT(runs, 0);
}

}  // namespace
