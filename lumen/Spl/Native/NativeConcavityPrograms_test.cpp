// The differential routines of assembly B on contour-part concavities against their bytecode
// twins: the same feature lists, in count, order and value, the same verdicts and results, on
// rendered characters under the text types that change the lists and on crafted characters.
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
const std::string kCheck = "VidOvide/InterpreterCheck:36";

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

// The native's run, after checking that the twin's run on a pair of its own agrees.
SRun RunBoth(int32_t id, TDiffRoutine routine, const TImageRef& image, const char16_t* type = u"Normal") {
    SPair n(image, type), t(image, type);
    const SRun native = Native(routine, n), twin = TwinRun(id, t);
    EXPECT_EQ(native, twin) << id;
    return native;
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
const SRoutine kRoutines[] = {{618, &B::Routine618}, {710, &B::Routine710}, {717, &B::Routine717},
                              {741, &B::Routine741}, {768, &B::Routine768}, {807, &B::Routine807},
                              {836, &B::Routine836}, {838, &B::Routine838}, {861, &B::Routine861}};

// How many features a run that ends true appends, by text type.
size_t CountFor(int32_t id, const std::u16string& type) {
    switch (id) {
        case 618: return 6;
        case 710: return 16;
        case 717: return 6;
        case 741: return 6;
        case 768: return type == u"Normal" ? 9 : 8;
        case 807: return type == u"Bold" ? 6 : 8;
        case 836: return 6;
        case 838: return 7;
        case 861: return 15;
    }
    return 0;
}

TEST(NativeConcavityPrograms, FeatureCountsFollowTheTextType) {
    const struct {
        int32_t id;
        const char16_t* type;
        size_t count;
    } table[] = {{768, u"Normal", 9}, {768, u"Bold", 8}, {768, u"Italic", 8}, {768, u"Printer", 8},
                 {807, u"Normal", 8}, {807, u"Bold", 6}, {807, u"Italic", 8}, {807, u"Printer", 8}};
    // A plain bar: no verdict for either routine, so the whole list.
    const TImageRef bar = ImageOfBoxes(8, 14, {{1, 1, 6, 12}});
    for (const auto& row : table) {
        const SRun r = RunBoth(row.id, row.id == 768 ? &B::Routine768 : &B::Routine807, bar, row.type);
        EXPECT_EQ(r.text, "true") << row.id;
        EXPECT_EQ(r.features.size(), row.count) << row.id;
    }
    // Under "Bold" 807 loses its first two features, the rest unchanged: every rendered
    // character that ends true under both.
    int compared = 0;
    for (const CGlyph& g : RenderedGlyphs(1, {12})) {
        const SRun normal = RunBoth(807, &B::Routine807, g.image, u"Normal");
        const SRun bold = RunBoth(807, &B::Routine807, g.image, u"Bold");
        if (normal.text != "true" || bold.text != "true") continue;
        ASSERT_EQ(normal.features.size(), 8u) << g.name;
        ASSERT_EQ(bold.features.size(), 6u) << g.name;
        EXPECT_EQ(std::vector<int32_t>(normal.features.begin() + 2, normal.features.end()), bold.features) << g.name;
        ++compared;
    }
    EXPECT_GT(compared, 20);
}

TEST(NativeConcavityPrograms, AgreesWithTwinsOnRenderedPairs) {
    const std::pair<int, int> pairs[] = {{1, 2}, {3, 7}};
    std::vector<CGlyph> glyphs = RenderedGlyphs(6, {12});
    for (const CGlyph& g : DegenerateImages()) glyphs.push_back(g);
    std::map<std::string, int> exits;
    for (const SRoutine& r : kRoutines)
        for (const char16_t* type : {u"Normal", u"Bold", u"Italic", u"Printer"})
            for (const CGlyph& g : glyphs)
                for (const auto& [a, b] : pairs) {
                    SPair native(g.image, type, a, b), twin(g.image, type, a, b);
                    const SRun n = Native(r.routine, native), t = TwinRun(r.id, twin);
                    EXPECT_EQ(n, t) << r.id << " " << g.name;
                    if (n.text == "true") {
                        EXPECT_EQ(n.features.size(), CountFor(r.id, type)) << r.id << " " << g.name;
                    }
                    EXPECT_EQ(native.bases.fills, twin.bases.fills) << r.id << ": the classifiers asked in another order";
                    ++exits[std::to_string(r.id) + " " + n.text + (n.verdict ? " verdict " + std::to_string(n.verdict) : "")];
                }
    std::string line;
    for (const auto& [exit, count] : exits) line += " [" + exit + ": " + std::to_string(count) + "]";
    std::printf("exits reached:%s\n", line.c_str());
    for (const char* exit : {"768 false verdict 2", "807 false verdict 1", "836 false verdict 2"})
        EXPECT_TRUE(exits.count(exit)) << exit << " not reached by rendered pairs";
}

}  // namespace
