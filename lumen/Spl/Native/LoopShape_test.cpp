// Program 154, the loop-shape test: the native against its bytecode twin on rendered glyphs
// and degenerate images, and the rules' edge cases.
#include <gtest/gtest.h>

#include "lumen/Spl/Native/NativeTwins_test.h"

namespace {

using namespace NativeTest;
namespace A = SplNative::AssemblyA;

// Program 154 on a copy of character, native or twin, on a fresh context: the result or the
// error and the context image's frozen flag; the copy's references are back at their count
// after the run and the copy is unchanged.
COutcome Run154(const TImageRef& character, bool native) {
    CFreshContext f(character);
    const TImageRef x(character->Clone());
    const int refs = x->RefCount();
    const CImageRect bounds = x->GetBoundingRect();
    const COutcome o = Capture(f, [&](CCalligraphAnalyzerContext* c) {
        return Text(native ? A::Program154(x, c) : RunTwin<bool>(154, x, c));
    });
    EXPECT_EQ(x->RefCount(), refs);
    EXPECT_TRUE(x->GetBoundingRect() == bounds);
    EXPECT_FALSE(x->IsFrozen());
    return o;
}

// The image with the integer measure of its description set to m (the glyph images of the
// harness leave it 0, which the reference-line test divides by).
TImageRef WithMeasure(const TImageRef& image, int32_t m) {
    CImageDescription description = image->GetDescription();
    description.value2 = m;
    return TImageRef(new CRecognizerImage(description, nullptr));
}

// The glyphs with their ink height as the measure, and again with a measure twice that.
std::vector<CGlyph> MeasuredGlyphs(const std::vector<CGlyph>& glyphs) {
    std::vector<CGlyph> out;
    for (const CGlyph& g : glyphs) {
        const int32_t ink = g.image->IsEmpty() ? 0 : g.image->GetBoundingRect().bottom - g.image->GetBoundingRect().top + 1;
        out.push_back({g.name, WithMeasure(g.image, ink)});
        out.push_back({g.name + " measure x2", WithMeasure(g.image, 2 * ink)});
    }
    return out;
}

TEST(NativeLoopShape, AgreesWithTwinsOnRenderedGlyphs) {
    std::vector<CGlyph> glyphs = RenderedGlyphs();
    for (const CGlyph& g : MirroredGlyphs()) glyphs.push_back(g);
    for (const CGlyph& g : DegenerateImages()) glyphs.push_back(g);
    std::vector<CGlyph> inputs = MeasuredGlyphs(glyphs);
    for (const CGlyph& g : DegenerateImages()) inputs.push_back(g);
    CExits exits;
    for (const CGlyph& g : inputs) {
        const COutcome native = Run154(g.image, true), twin = Run154(g.image, false);
        EXPECT_EQ(native, twin) << g.name;
        exits.Add("p154", twin);
    }
    std::cout << "inputs " << inputs.size() << "\nexits reached" << exits.Text() << "\n";
}

}  // namespace
