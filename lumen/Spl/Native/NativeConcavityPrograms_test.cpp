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
#include "lumen/Spl/StructPatternSet.h"

namespace {

using namespace NativeTest;
using namespace DiffPairs;
namespace B = SplNative::AssemblyB;

const std::string kCheck = "VidOvide/InterpreterCheck:36";

// The native's run, after checking that the twin's run on a pair of its own agrees.
SRun RunBoth(int32_t id, TDiffRoutine routine, const TImageRef& image, const char16_t* type = u"Normal") {
    SPair n(image, type), t(image, type);
    const SRun native = Native(routine, n), twin = TwinRun(id, t);
    EXPECT_EQ(native, twin) << id;
    return native;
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
                    ++exits[std::to_string(r.id) + " " + n.text + (n.verdict ? " verdict " + std::to_string(n.verdict) : "") +
                            (n.text == "false" ? " after " + std::to_string(n.features.size()) : "")];
                }
    PrintExits(exits);
    // Each verdict exit of 861 leaves its own count of features: after G5, G7, dC, G10 and G11.
    for (const char* exit : {"768 false verdict 2 after 1", "807 false verdict 1 after 3", "836 false verdict 2 after 0",
                             "861 false verdict 2 after 7", "861 false verdict 1 after 13", "861 false verdict 2 after 15"})
        EXPECT_TRUE(exits.count(exit)) << exit << " not reached by rendered pairs";
}

// A capital-gamma of width w: a bar along the top and one down the left, 12 rows.
TImageRef Gamma(int w) { return ImageOfBoxes(w, 12, {{1, 1, w - 2, 2}, {1, 1, 2, 10}}); }

// A stroke four pixels thick rising to the right at 45 degrees, 24 pixels square.
TImageRef Slash() {
    std::vector<std::string> rows;
    for (int y = 0; y < 24; ++y) {
        std::string r(24, '.');
        if (y >= 1 && y <= 22)
            for (int x = 0; x < 4; ++x) r[size_t(22 - y + x)] = '#';
        rows.push_back(r);
    }
    return ImageOfRows(rows);
}

// One column of ink in an image description one pixel wide: the frame is grown to two
// columns, the left one outside the raster.
TImageRef OneColumn(int h) {
    LumenRender::SBitImage bits;
    bits.width = 1;
    bits.height = h;
    bits.bits.assign(size_t(h), 1);
    const CRLEImage image = LumenRender::ToRLEImage(bits);
    return TImageRef(new CRecognizerImage(CMetricImage(Mrw::CRect(0, 0, 0, h), image, h - 1, h), nullptr));
}

TEST(NativeConcavityPrograms, EdgeCasesThroughBothForms) {
    // Two legs joined at the middle: the lower arc between them is deeper than the stroke.
    const TImageRef legs = ImageOfBoxes(11, 14, {{1, 1, 2, 12}, {8, 1, 9, 12}, {1, 6, 9, 7}});
    const TImageRef cup = ImageOfBoxes(11, 14, {{1, 1, 2, 12}, {8, 1, 9, 12}, {1, 11, 9, 12}});
    // A square ring: the ray up from the bottom middle crosses the bottom stroke into the hole.
    const TImageRef ring = ImageOfBoxes(10, 12, {{1, 1, 8, 10}}, {{3, 3, 6, 8}});
    const TImageRef dotOverStem = ImageOfBoxes(6, 20, {{1, 1, 3, 3}, {1, 6, 4, 18}});
    // Two arms over a bar and a stem one pixel wide below: both side rays leave the stem in
    // one column, the arms' inner points lie four pixels apart.
    const TImageRef arms = ImageOfBoxes(11, 14, {{1, 1, 3, 5}, {7, 1, 9, 5}, {1, 5, 9, 5}, {5, 5, 5, 12}});
    // Two bars, nothing on the middle row.
    const TImageRef bars = ImageOfBoxes(11, 13, {{1, 1, 8, 3}, {1, 9, 8, 11}});
    // A dot at the upper left with a tall bar to its right.
    const TImageRef dot = ImageOfBoxes(11, 16, {{1, 1, 2, 2}, {6, 1, 9, 14}});
    const struct {
        const char* name;
        int32_t id;
        TDiffRoutine routine;
        TImageRef image;
        const char16_t* type;
        std::string text, shape;
        int32_t verdict = 0;
        int32_t last = kU;  // the last feature, when told
    } cases[] = {
        // The valley of the first arc is 5184 / 1024 pixels deep; a quarter of the frame's width
        // is 5120 for a gamma of 19 columns, 5376 for one of 20.
        {"618: a valley reaching a quarter of the width", 618, &B::Routine618, Gamma(19), u"Normal", "true", "U....."},
        {"618: a valley under a quarter of the width", 618, &B::Routine618, Gamma(20), u"Normal", "true", "......"},
        {"768: a lower concavity deeper than the stroke", 768, &B::Routine768, legs, u"Normal", "false", ".", 2},
        {"768: the same under Bold is not looked at", 768, &B::Routine768, legs, u"Bold", "true", "........"},
        {"768: a shallow lower arc", 768, &B::Routine768, cup, u"Normal", "true", "........."},
        {"807: one short run at the bottom under a flat arc", 807, &B::Routine807, ring, u"Normal", "false", "...", 1},
        {"807: the same under Bold, two features fewer", 807, &B::Routine807, ring, u"Bold", "false", ".", 1},
        {"836: a small contour above a tall one", 836, &B::Routine836, dotOverStem, u"Normal", "false", "", 2},
        // The left half of a frame two columns wide lies outside the raster: the lower-left
        // point is undefined and its check ends the run before the width's division.
        {"710: one pixel wide", 710, &B::Routine710, OneColumn(8), u"Normal", kCheck, ""},
        {"710: both side rays in one column", 710, &B::Routine710, arms, u"Normal", "true", "................", 0,
         4 * 1024 * 256},
        {"861: no ink at the left middle, the corner start point left in use", 861, &B::Routine861, bars, u"Normal", "true", "UUUUUUUUU....UU"},
        {"861: a long straight left stroke", 861, &B::Routine861, Slash(), u"Normal", "false", "U....", 2},
        {"861: a dot at the upper left", 861, &B::Routine861, dot, u"Normal", "false", "UUUUU..UU....U", 2},
    };
    for (const auto& c : cases) {
        const SRun r = RunBoth(c.id, c.routine, c.image, c.type);
        EXPECT_EQ(r.text, c.text) << c.name;
        EXPECT_EQ(Shape(r.features), c.shape) << c.name;
        EXPECT_EQ(r.verdict, c.verdict) << c.name;
        if (c.last != kU && !r.features.empty()) {
            EXPECT_EQ(r.features.back(), c.last) << c.name;
        }
    }
}

// The score of a differential pattern of the pair (1, 2) whose program is routine id of the
// twins (the first function of a module of its own), on image under "Normal": computed by the
// pattern, which runs the twin, or scored on the list the native routine left.
int32_t PatternScore(int32_t id, TDiffRoutine routine, size_t count, const TImageRef& image, bool native) {
    const CTwin t = Twin(TwinsB(), id);
    EXPECT_EQ(t.function, 0) << id;
    CStructPatternSet set{u"twins", nullptr};
    CStructDiffPatternCode program(TwinsB());
    program.module = t.module;
    program.first = {1, -1}, program.second = {2, -1};
    CStructDiffWeights w;
    w.divisor = 1, w.coefficients.assign(count, 1);
    const CStructDiffPattern pattern(set, program, std::move(w));
    SPair pair(image);
    if (!native) return pattern.Compute(pair.pair);
    routine(&pair.context, &pair.pair, &pair.pair);
    return pattern.Score(pair.pair);
}

// A verdict settles the pattern's score whatever its weights: the second variant's verdict
// answers -80, the first's +80, from the native and from the interpreted routine.
TEST(NativeConcavityPrograms, VerdictsScoreThePattern) {
    const TImageRef legs = ImageOfBoxes(11, 14, {{1, 1, 2, 12}, {8, 1, 9, 12}, {1, 6, 9, 7}});
    const TImageRef ring = ImageOfBoxes(10, 12, {{1, 1, 8, 10}}, {{3, 3, 6, 8}});
    for (const bool native : {true, false}) {
        EXPECT_EQ(PatternScore(768, &B::Routine768, 9, legs, native), -80) << native;
        EXPECT_EQ(PatternScore(807, &B::Routine807, 8, ring, native), 80) << native;
    }
}

}  // namespace
