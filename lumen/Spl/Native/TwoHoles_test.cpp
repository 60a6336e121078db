// Program 97, the two-hole decision, with its hole-shape function: the native against its
// bytecode twin on rendered glyphs under the text types "Normal" and "Bold", and the rules'
// edge cases.
#include <gtest/gtest.h>

#include "lumen/Spl/Native/NativeTwins_test.h"

namespace {

using namespace NativeTest;
namespace A = SplNative::AssemblyA;

// What a decision holds: its verdict, the names and the weighted graphemes recorded.
std::string DecisionText(const CStructFirstLevelDecision& d) {
    std::string s = "verdict " + std::to_string(d.state);
    for (int i = 0; i < d.names.GetSize(); ++i) s += " name " + d.names[i].ToUtf8();
    for (int i = 0; i < d.weighted.GetSize(); ++i)
        s += " weight " + std::to_string(d.weighted[i].weight) + " of " + std::to_string(d.weighted[i].grapheme);
    return s;
}

// Program 97 on a fresh context over the character, native or twin: the result, both
// decisions, the error raised and the frozen flag. The context's image holds as many
// references after the run as before. used starts the first decision approved.
COutcome Program97(const TImageRef& character, const char16_t* type, bool native, bool used = false) {
    CFreshContext f(character, type);
    CStructFirstLevelDecision d1, d2;
    if (used) d1.state = FLD_Approved;
    const int refs = f.image->RefCount();
    COutcome o = Capture(f, [&](CCalligraphAnalyzerContext* c) {
        return Text(native ? A::Program97(c, &d1, &d2) : RunTwin<bool>(97, c, &d1, &d2));
    });
    EXPECT_EQ(f.image->RefCount(), refs);
    o.value += (o.value.empty() ? "" : " ") + DecisionText(d1) + " second " + DecisionText(d2);
    return o;
}

// The outcome as the exits line and the tables name it.
std::string Exit(const COutcome& o) { return o.error.empty() ? o.value : "error " + o.error + " " + o.value; }

TEST(NativeTwoHoles, AgreesWithTwinsOnRenderedGlyphs) {
    std::vector<CGlyph> inputs = RenderedGlyphs();
    for (const CGlyph& g : MirroredGlyphs()) inputs.push_back(g);
    for (const CGlyph& g : DegenerateImages()) inputs.push_back(g);
    CExits exits;
    int runs = 0;
    for (const CGlyph& g : inputs)
        for (const char16_t* type : {u"Normal", u"Bold"}) {
            const COutcome n = Program97(g.image, type, true), t = Program97(g.image, type, false);
            EXPECT_EQ(n, t) << "program 97 on " << g.name << (type[0] == u'B' ? " bold" : "");
            exits.Add(type[0] == u'B' ? "p97 bold" : "p97", t);
            ++runs;
        }
    std::cout << "inputs " << inputs.size() << ", runs " << runs << "\nexits reached" << exits.Text() << "\n";
    EXPECT_TRUE(exits.Of("p97").count("false verdict 1 second verdict 1"));
    EXPECT_TRUE(exits.Of("p97").count("false verdict 2 second verdict 1"));
}

}  // namespace
