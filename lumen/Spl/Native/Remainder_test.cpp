// Programs 11, 155 and 167: each native against its bytecode twin on rendered glyphs, and the
// rules' edge cases.
#include <gtest/gtest.h>

#include "lumen/Spl/Native/NativeTwins_test.h"
#include "lumen/VidOvide/contours/ImageEdits.h"

namespace {

using namespace NativeTest;
namespace A = SplNative::AssemblyA;

using TImageProgram = bool (*)(TImageRef, CCalligraphAnalyzerContext*);
struct SProgram {
    int32_t id;
    TImageProgram native;
};
const SProgram kPrograms[] = {{11, &A::Program11}, {155, &A::Program155}, {167, &A::Program167}};

// The outcomes of program p on object over character, native and twin, each on a fresh
// context; the object's references are back at their count after each run.
std::pair<COutcome, COutcome> RunBoth(const SProgram& p, const TImageRef& character, const TImageRef& object) {
    const int refs = object->RefCount();
    CFreshContext n(character), t(character);
    const COutcome native = Capture(n, [&](CCalligraphAnalyzerContext* c) { return Text(p.native(object, c)); });
    EXPECT_EQ(object->RefCount(), refs) << p.id;
    const COutcome twin =
        Capture(t, [&](CCalligraphAnalyzerContext* c) { return Text(RunTwin<bool>(p.id, object, c)); });
    EXPECT_EQ(object->RefCount(), refs) << p.id;
    return {native, twin};
}

// Objects taken from a character: its top eighth, its largest contour, the whole of it, and
// nothing.
std::vector<TImageRef> ObjectsOf(const TImageRef& character) {
    std::vector<TImageRef> objects;
    const CImageRect b = character->GetBoundingRect();
    TImageRef top(character->Clone());
    top->EraseRect(CImageRect(b.left, b.top + (b.bottom - b.top + 1) / 8, b.right, b.bottom));
    objects.push_back(top);
    TImageRef largest(character->Clone());
    const Mrw::CPtr<CConnectedContour> contour = SplNative::LargestContour(largest);
    if (contour->GetContour() != nullptr) KeepPixelsInsideContour(*largest, *contour);
    objects.push_back(largest);
    objects.push_back(TImageRef(character->Clone()));
    objects.push_back(Emptied(character));
    EXPECT_TRUE(objects.back()->IsEmpty());
    return objects;
}

TEST(NativeRemainder, AgreesWithTwinsOnRenderedGlyphs) {
    std::vector<CGlyph> inputs = EveryGlyph();
    CExits exits;
    int runs = 0;
    for (const CGlyph& g : inputs)
        for (const TImageRef& object : ObjectsOf(g.image))
            for (const SProgram& p : kPrograms) {
                const auto [native, twin] = RunBoth(p, g.image, object);
                EXPECT_EQ(native, twin) << "program " << p.id << " on " << g.name;
                exits.Add("p" + std::to_string(p.id), twin);
                ++runs;
            }
    std::cout << "inputs " << inputs.size() << ", runs " << runs << "\nexits reached" << exits.Text() << "\n";
    for (const SProgram& p : kPrograms) EXPECT_GE(exits.Of("p" + std::to_string(p.id)).size(), 2u) << p.id;
}

// Images of a 30 x 30 frame: a block of 90 pixels and, on row 20, n dots.
TImageRef BlockAndDots(int dots, bool block = true) {
    std::vector<std::string> rows(30, std::string(30, '.'));
    if (block)
        for (int y = 2; y < 12; ++y)
            for (int x = 2; x < 11; ++x) rows[size_t(y)][size_t(x)] = '#';
    for (int i = 0; i < dots; ++i) rows[size_t(20 + 2 * (i / 10))][size_t(2 + 2 * (i % 10))] = '#';
    return ImageOfRows(rows);
}

// A bar of three columns and rows rows, from row 0, in a frame of five columns.
TImageRef Bar(int rows, int from = 0) {
    std::vector<std::string> r(size_t(rows), ".###.");
    for (int y = 0; y < from; ++y) r[size_t(y)] = ".....";
    return ImageOfRows(r);
}

TEST(NativeRemainder, EdgeCasesOfTheRules) {
    // The character's rows with some taken out: top rows of a bar, a speck, a far object.
    std::vector<std::string> speck(26, ".....");
    speck[0] = "..#..";
    for (int y = 5; y < 26; ++y) speck[size_t(y)] = ".###.";
    std::vector<std::string> bottom(26, "....."), far(26, "....."), dot(23, "....."), bar23(23, ".###.");
    bottom[25] = ".###.";
    far[0] = "....#";  // where the character has no ink
    dot[0] = "..#..";
    bar23.push_back(".....");
    struct SCase {
        const char* name;
        int32_t program;
        TImageRef character;
        TImageRef object;
        const char* expected;  // the value, or the error's source and line
        bool frozen;
    } cases[] = {
        {"11: an empty object is true", 11, Bar(10), Emptied(Bar(10)), "true", true},
        {"11: a ratio of exactly 102 passes", 11, BlockAndDots(10), BlockAndDots(10, false), "true", true},
        {"11: one pixel more is above the ratio", 11, BlockAndDots(11), BlockAndDots(11, false), "false", true},
        {"11: a thin long remainder", 11, BlockAndDots(8), ImageOfRows({"..........", "..########"}), "false", true},
        {"11: a character without ink", 11, ImageOfRows({"....."}), Bar(3), "VidOvide/InterpreterCheck:36", true},
        {"155: an empty object, no subtraction", 155, Bar(10), Emptied(Bar(10)), "true", false},
        {"167: an empty object, no subtraction", 167, Bar(10), Emptied(Bar(10)), "true", false},
        {"167: a top drop of exactly a tenth", 167, Bar(21), Bar(2), "true", true},
        {"167: one row more", 167, Bar(21), Bar(3), "false", true},
        {"155: a drop above an eleventh", 155, Bar(23), Bar(3), "false", true},
        {"155: a small light speck at the top", 155, ImageOfRows(bar23), ImageOfRows(dot), "true", true},
        {"167: the speck above the largest contour is cleared", 167, ImageOfRows(speck), ImageOfRows(bottom),
         "false", true},
        {"167: an object outside the character removes nothing", 167, Bar(10), ImageOfRows(far), "true", true},
    };
    for (const SCase& c : cases) {
        const SProgram& p = *std::find_if(std::begin(kPrograms), std::end(kPrograms),
                                          [&](const SProgram& q) { return q.id == c.program; });
        const auto [native, twin] = RunBoth(p, c.character, c.object);
        EXPECT_EQ(native, twin) << c.name;
        EXPECT_EQ(native.error.empty() ? native.value : native.error, c.expected) << c.name;
        EXPECT_EQ(native.frozen, c.frozen) << c.name;
    }
}

}  // namespace
