// The differential routines of assembly B against their bytecode twins: the same feature
// lists, in count, order and value, the same verdicts and results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/Spl/Native/DiffPairs_test.h"
#include "lumen/Spl/Native/NativeTwins_test.h"

namespace {

using namespace NativeTest;
using DiffPairs::SPair;
using DiffPairs::SRun;
using DiffPairs::Told;
using DiffPairs::TwinsB;
namespace B = SplNative::AssemblyB;

using TDiffRoutine = bool (*)(SplNative::TContext, SplNative::TVector, SplNative::TVector);

SRun Native(TDiffRoutine routine, SPair& p) {
    return Told(p, [&] { return routine(&p.context, &p.pair, &p.pair); });
}

SRun TwinRun(int32_t id, SPair& p) {
    const CTwin t = Twin(TwinsB(), id);
    return Told(p, [&] {
        return Spl::CallFunction<bool>(nullptr, &TwinsB().GetLibrary(), t.module.Get(), t.function, &p.context, &p.pair,
                                       &p.pair);
    });
}

TEST(NativeDiffEntries, AgreesWithTwinsOnRenderedPairs) {
    const struct {
        int32_t id;
        TDiffRoutine routine;
        size_t features;
    } routines[] = {{331, &B::Routine331, 3},
                    {216, &B::Routine216, 6}, {282, &B::Routine282, 5}, {287, &B::Routine287, 5},
                    {297, &B::Routine297, 6}, {328, &B::Routine328, 6},
                    {646, &B::Routine646, 5}, {652, &B::Routine652, 9}, {670, &B::Routine670, 11}};
    const std::pair<int, int> pairs[] = {{1, 2}, {2, 1}, {3, 7}, {7, 3}};
    std::map<std::string, int> exits;
    const std::vector<CGlyph>& glyphs = RenderedGlyphs(1, {12});
    for (const auto& r : routines)
        for (const char16_t* type : {u"Normal", u"Bold", u"Italic", u"Printer"})
            for (size_t g = 0; g < glyphs.size(); g += 7)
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
    std::string line;
    for (const auto& [exit, count] : exits) line += " [" + exit + ": " + std::to_string(count) + "]";
    std::printf("exits reached:%s\n", line.c_str());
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
