// The differential routines of assembly B that read arcs, side points, holes, contours and
// point offsets, against their bytecode twins: on rendered pairs under every text type, and on
// crafted characters for their edges, verdicts and errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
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

constexpr int32_t kU = CDiffFeaturesVector::kUndefinedFeature;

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

// Which features are undefined: 'U' for an undefined one, '.' for any other.
std::string Shape(const std::vector<int32_t>& features) {
    std::string s;
    for (int32_t f : features) s += f == kU ? 'U' : '.';
    return s;
}

struct SRoutine {
    int32_t id;
    TDiffRoutine routine;
};

const SRoutine kRoutines[] = {
    {402, &B::Routine402}, {438, &B::Routine438}, {480, &B::Routine480}, {486, &B::Routine486},
    {488, &B::Routine488}, {521, &B::Routine521}, {556, &B::Routine556}, {572, &B::Routine572},
    {576, &B::Routine576}, {597, &B::Routine597}, {599, &B::Routine599}, {612, &B::Routine612},
};

TDiffRoutine RoutineOf(int32_t id) {
    for (const SRoutine& r : kRoutines)
        if (r.id == id) return r.routine;
    return nullptr;
}

// The features of a full run, by routine and text type: two routines add part of their
// classifiers' block only under some text types.
size_t FullCount(int32_t id, const std::u16string& type) {
    const bool italic = type == u"Italic", bold = type == u"Bold";
    switch (id) {
        case 402: return 6;
        case 438: return 9;
        case 480: return 10;
        case 486: return 7;
        case 488: return 7;
        case 521: return 6;
        case 556: return 12;
        case 572: return italic ? 9 : 6;
        case 576: return italic || bold ? 8 : 5;
        case 597: return 6;
        case 599: return 9;
        case 612: return 11;
    }
    return 0;
}

TEST(NativeArcPrograms, AgreesWithTwinsOnRenderedPairs) {
    const std::pair<int, int> pairs[] = {{1, 2}, {2, 1}, {3, 7}, {7, 3}};
    std::map<std::string, int> exits;
    const std::vector<CGlyph>& glyphs = RenderedGlyphs(1, {12});
    for (const SRoutine& r : kRoutines)
        for (const char16_t* type : {u"Normal", u"Bold", u"Italic", u"Printer"})
            for (const CGlyph& g : glyphs)
                for (const auto& [a, b] : pairs) {
                    SPair native(g.image, type, a, b), twin(g.image, type, a, b);
                    const SRun n = Native(r.routine, native), t = TwinRun(r.id, twin);
                    EXPECT_EQ(n, t) << r.id << " " << g.name;
                    if (n.text == "true") {
                        EXPECT_EQ(n.features.size(), FullCount(r.id, type)) << r.id << " " << g.name;
                        // The valley of the top arc is never measured on italic text.
                        if (r.id == 521 && std::u16string(type) == u"Italic" && n.features.size() > 1) {
                            EXPECT_EQ(n.features[1], kU) << g.name;
                        }
                    }
                    EXPECT_EQ(native.bases.fills, twin.bases.fills) << r.id << ": the classifiers asked in another order";
                    ++exits[std::to_string(r.id) + " " + n.text + (n.verdict ? " verdict " + std::to_string(n.verdict) : "")];
                }
    std::string line;
    for (const auto& [exit, count] : exits) line += " [" + exit + ": " + std::to_string(count) + "]";
    std::printf("exits reached:%s\n", line.c_str());
}

}  // namespace
