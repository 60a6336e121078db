// The differential routines of assembly B that read arcs, side points, holes, contours and
// point offsets, against their bytecode twins: on rendered pairs under every text type, and on
// crafted characters for their edges, verdicts and errors.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lumen/Spl/Native/DiffBlock.h"
#include "lumen/Spl/Native/DiffPairs_test.h"
#include "lumen/Spl/Native/NativeTwins_test.h"

namespace {

using namespace NativeTest;
using namespace DiffPairs;
namespace B = SplNative::AssemblyB;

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
    PrintExits(exits);
}


// rows of width columns whose pixel (x, y) is ink where ink says so.
std::vector<std::string> Rows(int width, int rows, const std::function<bool(int, int)>& ink) {
    std::vector<std::string> r(size_t(rows), std::string(size_t(width), '.'));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            if (ink(x, y)) r[size_t(y)][size_t(x)] = '#';
    return r;
}

// A block of ink nine columns wide whose rows 17 to 20 are moved lean pixels right, with a
// notch depth pixels deep cut into its right side at rows 6 to 12: the right side's valley,
// seen from the right, is depth pixels deep.
std::vector<std::string> Leaning(int lean, int depth) {
    return Rows(16, 22, [=](int x, int y) {
        if (y < 1 || y > 20) return false;
        const int s = y >= 17 ? lean : 0;
        return x >= 2 + s && x <= 10 + s && !(y >= 6 && y <= 12 && x > 10 + s - depth);
    });
}

// A square ring whose top stroke ends at row top and whose hole ends at row bottom, columns 4
// to 9; the frame's centre row is 7.
std::vector<std::string> Ring(int top, int bottom = 11, int left = 4, int right = 9) {
    return Rows(14, 16, [=](int x, int y) {
        return x >= 1 && x <= 12 && y >= 1 && y <= 14 && !(x >= left && x <= right && y > top && y <= bottom);
    });
}

// A block with white boxes {left, top, right, bottom} cut out of it.
std::vector<std::string> Holed(const std::vector<std::array<int, 4>>& holes) {
    return Rows(16, 14, [&](int x, int y) {
        if (!(x >= 1 && x <= 14 && y >= 1 && y <= 12)) return false;
        for (const auto& [l, t, r, b] : holes)
            if (x >= l && x <= r && y >= t && y <= b) return false;
        return true;
    });
}

// Boxes of ink {left, top, right, bottom} in rows of width columns.
std::vector<std::string> Boxes(int width, int rows, const std::vector<std::array<int, 4>>& ink) {
    return Rows(width, rows, [&](int x, int y) {
        for (const auto& [l, t, r, b] : ink)
            if (x >= l && x <= r && y >= t && y <= b) return true;
        return false;
    });
}

// The edges of the routines on crafted characters, each through the native and its twin,
// which must leave the same result, verdict and features. A shape has 'U' for an undefined
// feature, '.' for any other.
TEST(NativeArcPrograms, EdgeCasesThroughBothForms) {
    const std::string kCheck = "VidOvide/InterpreterCheck:36";
    const std::vector<std::string> blob = Boxes(10, 14, {{1, 1, 8, 12}});
    const std::vector<std::string> noInk = Boxes(4, 4, {});
    const struct {
        const char* name;
        int32_t id;
        std::vector<std::string> rows;
        std::u16string type;
        std::string text, shape;
        int32_t verdict = 0;
        int at = -1;  // a feature told, by its place
        int32_t value = 0;
    } cases[] = {
        // The right arc's valley against 2.0 and its lower end's lean against 2 pixels; the
        // frame is 17 wide, so G1 is the valleys' difference over 16.
        {"488: valley 1, lower end 3 right: verdict after G1", 488, Leaning(3, 1), u"Normal", "false", ".", 1, 0, 64 * 256},
        {"488: valley exactly 2.0, lower end 3 right: the full list", 488, Leaning(3, 2), u"Normal", "true", ".......", 0, 0,
         128 * 256},
        {"488: valley 1, lower end exactly 2 right: the full list", 488, Leaning(2, 1), u"Normal", "true", ".......", 0, 0,
         64 * 256},
        {"488: a block without lean: no left arc between the side rays", 488, blob, u"Normal", "true", "U......"},
        // The frame is the raster's rectangle grown by one pixel at the left and the top, so a
        // fragment one pixel wide has a frame 2 wide: the width less one is 1, and both
        // routines run through their divisions.
        {"486: a fragment one pixel wide", 486, std::vector<std::string>(10, "#"), u"Normal", "true", "......."},
        {"488: a fragment one pixel wide", 488, std::vector<std::string>(10, "#"), u"Normal", "true", "......."},
        {"486: a valley of exactly 2.0 is not counted", 486, Leaning(2, 2), u"Normal", "true", ".......", 0, 0, 0},
        {"486: a valley of 3 pixels is counted", 486, Leaning(2, 3), u"Normal", "true", ".......", 0, 0, 1024},
        {"480: a ring: verdict after two features", 480, Ring(3), u"Normal", "false", "..", 1},
        {"480: a small inner contour: the full list", 480, Ring(6, 8, 6, 7), u"Normal", "true", ".........."},
        {"480: one contour: no inner contour to approach", 480, blob, u"Normal", "true", ".U........"},
        // The ray down from the top's middle leaves the ink onto the hole's contour at the
        // top stroke's last row.
        {"612: the crossing on the centre row: G2 is the hull depth", 612, Ring(7), u"Normal", "true", "...UU.U....", 0, 1, 0},
        {"612: the crossing one row lower: verdict after G1", 612, Ring(8), u"Normal", "false", ".", 1},
        {"612: one contour, the crossing on its own contour: G2 undefined", 612, Boxes(12, 16, {{1, 1, 10, 7}, {1, 1, 2, 14}}),
         u"Normal", "true", ".U.UU.U...."},
        {"612: a flat top over a body: G2, G3 undefined, G4 and G5 measured", 612,
         Boxes(12, 16, {{1, 1, 10, 2}, {3, 6, 8, 14}}), u"Normal", "true", ".UU...U....", 0, 3, 1024},
        {"438: top and lower left on one contour: G1 a value, G2 undefined", 438, blob, u"Normal", "true", ".U......."},
        {"438: a dot over a body: the body is the one contour larger than 3", 438, Boxes(8, 16, {{3, 1, 4, 2}, {2, 5, 5, 14}}),
         u"Normal", "true", "U........", 0, 1, 1024},
        {"438: the second contour starts above the first's end: G2 undefined", 438,
         Boxes(14, 14, {{8, 1, 12, 12}, {1, 2, 4, 8}}), u"Normal", "true", "UU......."},
        {"556: two holes in the right half of one largest diagonal: G3 0", 556, Holed({{9, 3, 10, 4}, {9, 8, 10, 9}}),
         u"Normal", "true", "............", 0, 2, 0},
        {"556: one largest hole: G3 1", 556, Holed({{9, 3, 10, 4}, {9, 8, 10, 8}}), u"Normal", "true", "............", 0, 2,
         1024},
        {"599: a right arc without a left one: G1 a value, G2 undefined", 599, Boxes(14, 14, {{8, 1, 12, 12}, {1, 1, 4, 6}}),
         u"Normal", "true", ".U......."},
        {"521: the top arc's valley measured", 521, blob, u"Normal", "true", "......"},
        {"521: italic text: the valley undefined", 521, blob, u"Italic", "true", ".U...."},
        {"572: the relations on italic text", 572, blob, u"Italic", "true", "........."},
        {"572: none on bold text", 572, blob, u"Bold", "true", "......"},
        {"576: the weight differences on bold text", 576, blob, u"Bold", "true", "........"},
        {"576: none on printer text", 576, blob, u"Printer", "true", "....."},
        // No ink: the routines that read a point's position or take its contour unguarded end
        // at the check, keeping what they appended; the others see undefined arcs.
        {"402: no ink", 402, noInk, u"Normal", "true", "UU...."},
        {"438: no ink", 438, noInk, u"Normal", kCheck, ""},
        {"480: no ink", 480, noInk, u"Normal", "true", "UU........"},
        {"486: no ink", 486, noInk, u"Normal", kCheck, "U"},
        {"488: no ink", 488, noInk, u"Normal", "true", "U......"},
        {"521: no ink", 521, noInk, u"Normal", kCheck, ""},
        {"556: no ink", 556, noInk, u"Normal", kCheck, ""},
        {"572: no ink", 572, noInk, u"Normal", kCheck, ""},
        {"576: no ink", 576, noInk, u"Normal", "true", "U...."},
        {"597: no ink", 597, noInk, u"Normal", kCheck, ""},
        {"599: no ink", 599, noInk, u"Normal", "true", "UU......."},
        {"612: no ink", 612, noInk, u"Normal", kCheck, ""},
    };
    for (const auto& c : cases) {
        const TImageRef image = ImageOfRows(c.rows);
        const Mrw::CUnicodeString type(c.type.c_str());
        SPair native(image, type), twin(image, type);
        const SRun n = Native(RoutineOf(c.id), native), t = TwinRun(c.id, twin);
        EXPECT_EQ(n, t) << c.name;
        EXPECT_EQ(n.text, c.text) << c.name;
        EXPECT_EQ(Shape(n.features), c.shape) << c.name;
        EXPECT_EQ(n.verdict, c.verdict) << c.name;
        if (c.at >= 0 && size_t(c.at) < n.features.size()) {
            EXPECT_EQ(n.features[size_t(c.at)], c.value) << c.name;
        }
    }
}

// Routine 480 appends the raster weights of the two variants, first then second, each as a
// feature of its own.
TEST(NativeArcPrograms, TheRasterWeightsOfBothVariantsApart) {
    SPair p(ImageOfRows(Ring(6, 8, 6, 7)));
    ASSERT_TRUE(B::Routine480(&p.context, &p.pair, &p.pair));
    ASSERT_EQ(p.pair.features.GetSize(), 10);
    const int32_t w1 = SplNative::DiffBlock::RasterWeight(&p.context, &p.first);
    const int32_t w2 = SplNative::DiffBlock::RasterWeight(&p.context, &p.second);
    EXPECT_NE(w1, w2);
    EXPECT_EQ(p.pair.features[7], w1 * 1024);
    EXPECT_EQ(p.pair.features[8], w2 * 1024);
}

}  // namespace
