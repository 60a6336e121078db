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
    std::vector<CGlyph> inputs = RenderedGlyphs();
    for (const CGlyph& g : MirroredGlyphs()) inputs.push_back(g);
    for (const CGlyph& g : DegenerateImages()) inputs.push_back(g);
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

}  // namespace
