// Program 142, the single-hole test: the native against its bytecode twin on rendered glyphs
// under two text types and on degenerate images, and the rules' edge cases.
#include <gtest/gtest.h>

#include "lumen/Spl/Native/NativeTwins_test.h"

namespace {

using namespace NativeTest;
namespace A = SplNative::AssemblyA;

// A context of its own over a fresh copy of image, under a text type.
struct CTypedContext : CFreshContext {
    CTypedContext(const TImageRef& image, const char16_t* type) : CFreshContext(image), typed(this->image, type, nullptr, nullptr, nullptr) {}
    CCalligraphAnalyzerContext typed;
};

// What the program left in the context: its property list and its number.
std::string ContextState(CCalligraphAnalyzerContext& c) {
    std::string s = "[";
    for (int i = 0; i < c.GetStrings().GetSize(); ++i) s += (i ? " " : "") + c.GetStrings()[i].ToUtf8();
    return s + "] " + std::to_string(c.Number().value);
}

// Program 142 on character, native or twin, on a fresh context of the text type: the result
// or the error, the context's list and number after the run, and the image's frozen flag; the
// image's references are back at their count after the run.
COutcome Run142(const TImageRef& character, bool native, const char16_t* type = u"Normal") {
    CTypedContext f(character, type);
    f.typed.Number() = CFixedNumber(-7);  // what a run that stores no number leaves
    const int refs = f.image->RefCount();
    COutcome o;
    try {
        o.value = std::to_string(native ? A::Program142(&f.typed) : RunTwin<int32_t>(142, &f.typed));
    } catch (const Mrw::CInternalError& e) {
        o.error = e.File() + ":" + std::to_string(e.Line());
    }
    o.value += " " + ContextState(f.typed);
    o.frozen = f.image->IsFrozen();
    EXPECT_EQ(f.image->RefCount(), refs);
    return o;
}

TEST(NativeHoleContour, AgreesWithTwinsOnRenderedGlyphs) {
    std::vector<CGlyph> inputs = EveryGlyph();
    CExits exits;
    for (const char16_t* type : {u"Normal", u"Bold"})
        for (const CGlyph& g : inputs) {
            const COutcome native = Run142(g.image, true, type), twin = Run142(g.image, false, type);
            EXPECT_EQ(native, twin) << g.name;
            // The exits are the answers with what they left in the context, the number aside.
            COutcome exit = twin;
            exit.value = exit.value.substr(0, exit.value.rfind(' '));
            exits.Add("p142", exit);
        }
    std::cout << "inputs " << inputs.size() << " under two text types\nexits reached" << exits.Text() << "\n";
}

// Glyphs of DejaVu Sans 12 pt as the harness renders them.
LumenRender::SBitImage DejaVu(const std::string& text) {
    return RenderGlyph(text, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12);
}

// The white pixels of bits that no path of white pixels joins to its border: its holes.
std::vector<std::pair<int, int>> HolePixels(const LumenRender::SBitImage& bits) {
    std::vector<char> outside(size_t(bits.width) * size_t(bits.height), 0);
    std::vector<std::pair<int, int>> stack;
    for (int x = 0; x < bits.width; ++x) stack.insert(stack.end(), {{x, 0}, {x, bits.height - 1}});
    for (int y = 0; y < bits.height; ++y) stack.insert(stack.end(), {{0, y}, {bits.width - 1, y}});
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        if (x < 0 || y < 0 || x >= bits.width || y >= bits.height || bits.At(x, y)) continue;
        char& seen = outside[size_t(y) * size_t(bits.width) + size_t(x)];
        if (seen) continue;
        seen = 1;
        stack.insert(stack.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
    }
    std::vector<std::pair<int, int>> holes;
    for (int y = 0; y < bits.height; ++y)
        for (int x = 0; x < bits.width; ++x)
            if (!bits.At(x, y) && !outside[size_t(y) * size_t(bits.width) + size_t(x)]) holes.push_back({x, y});
    return holes;
}

void SetBlack(LumenRender::SBitImage& bits, int x, int y) { bits.bits[size_t(y) * size_t(bits.width) + size_t(x)] = 1; }

// "A" with its hole filled, and with its hole cut in two by a bar across its middle row.
TImageRef FilledA() {
    LumenRender::SBitImage bits = DejaVu("A");
    for (const auto [x, y] : HolePixels(bits)) SetBlack(bits, x, y);
    return ImageOfBits(bits);
}
TImageRef SplitA() {
    LumenRender::SBitImage bits = DejaVu("A");
    const std::vector<std::pair<int, int>> holes = HolePixels(bits);
    const int middle = (holes.front().second + holes.back().second) / 2;
    for (const auto [x, y] : holes)
        if (y == middle) SetBlack(bits, x, y);
    return ImageOfBits(bits);
}
// The ogonek of "Ą" with its tip raised four rows: the lower right of the outline then dips
// deep against the character's height.
TImageRef RaisedOgonek() {
    LumenRender::SBitImage bits = DejaVu("\xC4\x84");
    for (int y = 40; y <= 43; ++y)
        for (int x = 34; x <= 35; ++x) SetBlack(bits, x, y);
    return ImageOfBits(bits);
}

// A 20 x 39 character of a stem at the left and a block from row 8 down, with a hole.
TImageRef Stemmed(const std::array<int, 4>& hole) { return ImageOfBoxes(20, 39, {{0, 0, 3, 38}, {0, 8, 19, 38}}, {hole}); }

TEST(NativeHoleContour, EdgeCasesOfTheRules) {
    std::vector<std::string> corners(20, std::string(20, '.')), speck(20, "....................");
    for (auto [x, y] : {std::pair{2, 8}, {2, 17}, {17, 15}, {12, 1}}) corners[size_t(y)][size_t(x)] = '#';
    for (int y = 6; y < 18; ++y) speck[size_t(y)] = "......##########....";
    speck[2][1] = '#';
    struct SCase {
        const char* name;
        TImageRef character;
        const char* expected;  // the answer, the context's list and number, or the error
    } cases[] = {
        {"the four flank pixels on four contours", ImageOfRows(corners), "2 [] -7"},
        {"only some of the four parts", ImageOfRows(speck), "1 [] -7"},
        {"a hole of the middle band, a flat lower right: 0, the number stored", ImageOfBits(DejaVu("A")), "0 [] 0"},
        {"a shallow dip at the lower right: 0 with its depth", ImageOfBits(DejaVu("\xC4\x84")), "0 [] 20"},
        {"a deep dip at the lower right: 1 with the pair", RaisedOgonek(), "1 [Selected True] 102"},
        {"no hole", FilledA(), "1 [] -7"},
        {"two holes", SplitA(), "1 [] -7"},
        {"no ink", ImageOfRows({"....", "...."}), "2 [] -7"},
        // A 19 x 20 block with a bay of depth 5 or 6 cut into its right side (W is 20).
        {"a bay of exactly a quarter of the width does not answer 2", ImageOfBoxes(19, 20, {{0, 0, 18, 19}}, {{14, 6, 18, 13}}), "1 [] -7"},
        {"a deeper bay answers 2", ImageOfBoxes(19, 20, {{0, 0, 18, 19}}, {{13, 6, 18, 13}}), "2 [] -7"},
        // A stem and a block below it of 39 rows (H is 40) with a hole whose lowest pixel, the
        // ink under it, sits at 13, 12, 25 or 26 rows from the frame's top.
        {"a hole bottom at 358 raw passes", Stemmed({6, 10, 15, 12}), "0 [] 0"},
        {"a hole bottom under 358 raw", Stemmed({6, 9, 15, 11}), "1 [] -7"},
        {"a hole bottom at 665 raw passes", Stemmed({6, 16, 15, 24}), "0 [] 0"},
        {"a hole bottom over 665 raw", Stemmed({6, 17, 15, 25}), "1 [] -7"},
    };
    for (const SCase& c : cases) {
        const COutcome native = Run142(c.character, true), twin = Run142(c.character, false);
        EXPECT_EQ(native, twin) << c.name;
        EXPECT_EQ(native.error.empty() ? native.value : native.error + " " + native.value, c.expected) << c.name;
        EXPECT_TRUE(native.frozen) << c.name;
    }
}

}  // namespace
