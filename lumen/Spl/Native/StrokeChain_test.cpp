// Program 121, the decision by contour proportions and strokes, and its stroke finders and
// checks: each native against its bytecode twin on rendered glyphs, the chain of program 121
// step by step with scripted subprograms, and the rules' edge cases.
#include <gtest/gtest.h>

#include "lumen/Spl/Native/NativeTwins_test.h"

namespace {

using namespace NativeTest;
namespace A = SplNative::AssemblyA;

using TFinder = CImageStick (*)(TImageRef);
using TContextFinder = CImageStick (*)(TImageRef, CCalligraphAnalyzerContext*);
using TCheck = bool (*)(CImageStick, CCalligraphAnalyzerContext*);

// Program 121 on the character, native or twin: the result, both verdicts, what the context's
// property list and number hold after the run (the single-hole test writes them), and the
// context's image back at its count.
COutcome Program121(const TImageRef& character, bool native) {
    CFreshContext f(character);
    f.context.Number() = CFixedNumber(-7);  // what a run that stores no number leaves
    CStructFirstLevelDecision first, second;
    const int refs = f.image->RefCount();
    COutcome o = Capture(f, [&](CCalligraphAnalyzerContext* c) {
        return Text(native ? A::Program121(c, &first, &second) : RunTwin<bool>(121, c, &first, &second));
    });
    EXPECT_EQ(f.image->RefCount(), refs);
    o.value += " verdicts " + std::to_string(first.state) + " " + std::to_string(second.state) + " [";
    for (int i = 0; i < f.context.GetStrings().GetSize(); ++i)
        o.value += (i ? " " : "") + f.context.GetStrings()[i].ToUtf8();
    o.value += "] " + std::to_string(f.context.Number().value);
    return o;
}

// A finder on a copy of the character, native or twin; the copy's references are back after.
template <class F>
COutcome Finder(int32_t id, F native, const TImageRef& character, bool n, CImageStick* found = nullptr) {
    CFreshContext f(character);
    const TImageRef x(character->Clone());
    const int refs = x->RefCount();
    const COutcome o = Capture(f, [&](CCalligraphAnalyzerContext* c) {
        CImageStick s;
        if constexpr (std::is_same_v<F, TContextFinder>)
            s = n ? native(x, c) : RunTwin<CImageStick>(id, x, c);
        else
            s = n ? native(x) : RunTwin<CImageStick>(id, x);
        if (found != nullptr) *found = s;
        return Text(s);
    });
    EXPECT_EQ(x->RefCount(), refs) << id;
    return o;
}

COutcome Check(int32_t id, TCheck native, const CImageStick& s, const TImageRef& character, bool n) {
    CFreshContext f(character);
    return Capture(f, [&](CCalligraphAnalyzerContext* c) { return Text(n ? native(s, c) : RunTwin<bool>(id, s, c)); });
}
COutcome Check286(const CImageStick& a, const CImageStick& b, const TImageRef& character, bool n) {
    CFreshContext f(character);
    return Capture(f, [&](CCalligraphAnalyzerContext*) { return Text(n ? A::Program286(a, b) : RunTwin<bool>(286, a, b)); });
}
COutcome Check303(const CImageStick& a, const CImageStick& b, const TImageRef& character, bool n) {
    CFreshContext f(character);
    return Capture(f, [&](CCalligraphAnalyzerContext* c) {
        return Text(n ? A::Program303(a, b, c) : RunTwin<bool>(303, a, b, c));
    });
}

// The finders, each run on a character natively or as its twin, giving the stick it found.
struct SFinder {
    int32_t id;
    std::function<COutcome(const TImageRef&, bool, CImageStick*)> run;
};
template <class F>
SFinder FinderOf(int32_t id, F native) {
    return {id, [id, native](const TImageRef& character, bool n, CImageStick* s) {
                return Finder(id, native, character, n, s);
            }};
}
const SFinder kFinders[] = {FinderOf(170, TContextFinder(&A::Program170)), FinderOf(186, TContextFinder(&A::Program186)),
                            FinderOf(188, TFinder(&A::Program188)),        FinderOf(201, TFinder(&A::Program201)),
                            FinderOf(203, TFinder(&A::Program203)),        FinderOf(220, TFinder(&A::Program220))};
struct SCheck {
    int32_t id;
    TCheck native;
};
const SCheck kChecks[] = {{221, &A::Program221}, {238, &A::Program238}, {254, &A::Program254},
                          {266, &A::Program266}, {267, &A::Program267}, {285, &A::Program285}};

// The images every stick holds, with their counts, to see them back after a run.
struct CHeld {
    std::vector<std::pair<const CRecognizerImage*, int>> counts;
    void Add(const CImageStick& s) {
        if (!s.GetObjectRef().IsNull()) counts.push_back({s.GetObjectRef().Get(), s.GetObjectRef()->RefCount()});
    }
    void Expect(const std::string& where) const {
        for (const auto& [image, count] : counts) EXPECT_EQ(image->RefCount(), count) << where;
    }
};

// The natives of the chain, each noting that it was called: which steps the inputs reach.
std::set<int32_t> g_reached;
template <auto F, int32_t Id, class R, class... Args>
R Noted(Args... a) {
    g_reached.insert(Id);
    return F(std::move(a)...);
}
template <auto F, int32_t Id, class R, class... Args>
constexpr auto NotedOf(R (*)(Args...)) {
    return &Noted<F, Id, R, Args...>;
}
#define LUMEN_NOTED(id) NotedOf<&A::Program##id, id>(&A::Program##id)
const A::SStrokeChain kNoted = {LUMEN_NOTED(142), LUMEN_NOTED(154), LUMEN_NOTED(155), LUMEN_NOTED(167), LUMEN_NOTED(170),
                                LUMEN_NOTED(186), LUMEN_NOTED(188), LUMEN_NOTED(201), LUMEN_NOTED(203), LUMEN_NOTED(220),
                                LUMEN_NOTED(221), LUMEN_NOTED(238), LUMEN_NOTED(254), LUMEN_NOTED(266), LUMEN_NOTED(267),
                                LUMEN_NOTED(285), LUMEN_NOTED(286), LUMEN_NOTED(303)};
#undef LUMEN_NOTED

TEST(NativeStrokeChain, AgreesWithTwinsOnRenderedGlyphs) {
    std::vector<CGlyph> inputs = EveryGlyph();
    // Measured, the loop-shape test lets some characters on into the chain.
    for (const CGlyph& g : WithInkHeightMeasure(inputs)) inputs.push_back(g);
    CExits exits;
    int runs = 0;
    // A finder's exit: the undefined stick, some stick, or an error.
    const auto kind = [](COutcome o) {
        if (o.error.empty() && o.value.rfind("stick ", 0) == 0) o.value = "stick";
        return o;
    };
    for (const CGlyph& g : inputs) {
        {
            COutcome n;
            {
                const A::CScopedStrokeChain noted(kNoted);
                n = Program121(g.image, true);
            }
            const COutcome t = Program121(g.image, false);
            EXPECT_EQ(n, t) << "program 121 on " << g.name;
            exits.Add("p121", t);
            ++runs;
        }
        // Every stick any finder found on the character, and the undefined stick.
        std::vector<CImageStick> sticks{CImageStick()};
        for (const SFinder& p : kFinders) {
            CImageStick s;
            const COutcome n = p.run(g.image, true, &s), t = p.run(g.image, false, nullptr);
            EXPECT_EQ(n, t) << "program " << p.id << " on " << g.name;
            exits.Add("p" + std::to_string(p.id), kind(t));
            sticks.push_back(s);
            ++runs;
        }
        CHeld held;
        for (const CImageStick& s : sticks) held.Add(s);
        for (const CImageStick& s : sticks)
            for (const SCheck& p : kChecks) {
                const COutcome n = Check(p.id, p.native, s, g.image, true), t = Check(p.id, p.native, s, g.image, false);
                EXPECT_EQ(n, t) << "program " << p.id << " on " << g.name;
                exits.Add("p" + std::to_string(p.id), t);
                ++runs;
            }
        // The pairs program 121 forms: the left stem with the right stem and with the top bar.
        for (const CImageStick& a : {sticks[0], sticks[1]})
            for (const CImageStick& b : {sticks[0], sticks[2], sticks[3]}) {
                const COutcome n286 = Check286(a, b, g.image, true), t286 = Check286(a, b, g.image, false);
                EXPECT_EQ(n286, t286) << "program 286 on " << g.name;
                exits.Add("p286", t286);
                const COutcome n303 = Check303(a, b, g.image, true), t303 = Check303(a, b, g.image, false);
                EXPECT_EQ(n303, t303) << "program 303 on " << g.name;
                exits.Add("p303", t303);
                runs += 2;
            }
        held.Expect(g.name);
    }
    std::cout << "inputs " << inputs.size() << ", runs " << runs << "\nexits reached" << exits.Text() << "\n";
    // Some characters run the chain to its last step, so the twin's whole chain is compared.
    EXPECT_EQ(g_reached.size(), 18u);
    for (const char* p : {"p170", "p186", "p188", "p201", "p203", "p220", "p221", "p238", "p254", "p266", "p267",
                          "p285", "p286", "p303"}) {
        EXPECT_GE(exits.Of(p).size(), 2u) << p;
    }
}

// ---- Program 121's chain with scripted subprograms ----

// What the scripted subprograms answer, and the ids of those called, in order.
struct SScript {
    int32_t r142 = 1;
    bool r154 = true;
    std::vector<bool> r155;  // the answers of its calls in turn, false after the last
    bool r167 = true;
    std::set<int32_t> failing;  // the checks that answer false

    SScript& Answer142(int32_t r) { return r142 = r, *this; }
    SScript& Refuse154() { return r154 = false, *this; }
    SScript& Answers155(std::vector<bool> r) { return r155 = std::move(r), *this; }
    SScript& Refuse167() { return r167 = false, *this; }
    SScript& Fail(std::set<int32_t> ids) { return failing = std::move(ids), *this; }
};
SScript g_script;
std::vector<int32_t> g_called;
size_t g_calls155 = 0;

// A defined stick of one pixel of its own.
CImageStick ScriptedStick(int32_t id) {
    return CImageStick(1, 1, -90, 1.0, 1.0, 1.0, 1.0, ImageOfRows({"#"}, id % 7, id % 5), -90);
}
template <int Id>
CImageStick ScriptedFinder(TImageRef) {
    g_called.push_back(Id);
    return ScriptedStick(Id);
}
template <int Id>
CImageStick ScriptedContextFinder(TImageRef, CCalligraphAnalyzerContext*) {
    g_called.push_back(Id);
    return ScriptedStick(Id);
}
bool Answer(int32_t id) {
    g_called.push_back(id);
    return !g_script.failing.count(id);
}
template <int Id>
bool ScriptedCheck(CImageStick, CCalligraphAnalyzerContext*) {
    return Answer(Id);
}
bool Scripted286(CImageStick, CImageStick) { return Answer(286); }
bool Scripted303(CImageStick, CImageStick, CCalligraphAnalyzerContext*) { return Answer(303); }
int32_t Scripted142(CCalligraphAnalyzerContext*) {
    g_called.push_back(142);
    return g_script.r142;
}
bool Scripted154(TImageRef, CCalligraphAnalyzerContext*) {
    g_called.push_back(154);
    return g_script.r154;
}
bool Scripted155(TImageRef x, CCalligraphAnalyzerContext*) {
    EXPECT_FALSE(x.IsNull());
    g_called.push_back(155);
    const size_t n = g_calls155++;
    return n < g_script.r155.size() && g_script.r155[n];
}
bool Scripted167(TImageRef, CCalligraphAnalyzerContext*) {
    g_called.push_back(167);
    return g_script.r167;
}
const A::SStrokeChain kScripted = {&Scripted142,         &Scripted154,         &Scripted155,
                                   &Scripted167,         &ScriptedContextFinder<170>, &ScriptedContextFinder<186>,
                                   &ScriptedFinder<188>, &ScriptedFinder<201>, &ScriptedFinder<203>,
                                   &ScriptedFinder<220>, &ScriptedCheck<221>,  &ScriptedCheck<238>,
                                   &ScriptedCheck<254>,  &ScriptedCheck<266>,  &ScriptedCheck<267>,
                                   &ScriptedCheck<285>,  &Scripted286,         &Scripted303};

// Three contours at the places test A looks at, in a frame of width by height pixels: a dot
// on top (dotW by dotH), a bar three wide at barLeft below it and, apart from the bar, a blob
// three high (blobW wide) at the lower left, its top blobDrop rows below the bar's bottom.
struct STestAShape {
    int width = 14, height = 25;
    int dotW = 3, dotH = 3;
    int blobW = 5, blobDrop = -3;
    int barLeft = 10;
};
TImageRef TestAShape(const STestAShape& a = {}) {
    std::vector<std::string> rows(size_t(a.height), std::string(size_t(a.width), '.'));
    const auto fill = [&](int left, int top, int w, int h) {
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x) rows[size_t(y)][size_t(x)] = '#';
    };
    const int barTop = 2 + a.dotH, barBottom = a.height - 2 - std::max(0, a.blobDrop + 3);
    fill(a.barLeft, 1, a.dotW, a.dotH);
    fill(a.barLeft, barTop, 3, barBottom - barTop + 1);
    fill(0, barBottom + a.blobDrop, a.blobW, 3);
    return ImageOfRows(rows);
}

// Whether test A holds for the character: program 121 then calls no subprogram.
bool TestAHolds(const TImageRef& character) {
    g_script = SScript().Refuse154();
    g_called.clear();
    CFreshContext f(character);
    CStructFirstLevelDecision first, second;
    const A::CScopedStrokeChain scripted(kScripted);
    A::Program121(&f.context, &first, &second);
    return g_called.empty();
}

TEST(NativeStrokeChain, EachStepOfTheChainWithScriptedSubprograms) {
    const std::vector<int32_t> checked = {154, 142, 170, 221, 186, 238, 286, 188, 254, 303};
    const auto after = [&](std::vector<int32_t> more) {
        std::vector<int32_t> v = checked;
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    const auto upTo = [&](int32_t last) {
        return std::vector<int32_t>(checked.begin(), std::find(checked.begin(), checked.end(), last) + 1);
    };
    struct SRow {
        const char* name;
        TImageRef character;
        SScript script;
        int32_t first, second;
        std::vector<int32_t> called;
    };
    const TImageRef bar = DegenerateImages()[2].image;
    const SRow rows[] = {
        {"test A holds: the second decision 0, nothing called", TestAShape(), SScript(), 1, 0, {}},
        {"154 false", bar, SScript().Refuse154(), 1, 1, upTo(154)},
        {"142 answers 0", bar, SScript().Answer142(0), 2, 1, upTo(142)},
        {"142 answers 2", bar, SScript().Answer142(2), 1, 0, upTo(142)},
        {"221 fails", bar, SScript().Fail({221}), 1, 1, upTo(221)},
        {"238 fails", bar, SScript().Fail({238}), 1, 1, upTo(238)},
        {"286 fails", bar, SScript().Fail({286}), 1, 1, upTo(286)},
        {"254 fails", bar, SScript().Fail({254}), 1, 1, upTo(254)},
        {"303 fails", bar, SScript().Fail({303}), 1, 1, upTo(303)},
        {"155 true once S2 is out", bar, SScript().Answers155({true}), 1, 1, after({155})},
        {"155 true once S1 and S3 are out", bar, SScript().Answers155({false, true}), 2, 1, after({155, 155})},
        {"266 true, then 155 true", bar, SScript().Answers155({false, false, true}), 2, 1, after({155, 155, 201, 266, 155})},
        {"266 false is skipped; 267 true, then 155 true", bar, SScript().Answers155({false, false, true}).Fail({266}), 2, 1,
         after({155, 155, 201, 266, 203, 267, 155})},
        {"167 false: 285 is not called", bar, SScript().Refuse167().Fail({266, 267}), 1, 1,
         after({155, 155, 201, 266, 203, 267, 220, 167})},
        {"167 and 285 true, then 155 true", bar, SScript().Answers155({false, false, true}).Fail({266, 267}), 2, 1,
         after({155, 155, 201, 266, 203, 267, 220, 167, 285, 155})},
        {"285 false", bar, SScript().Fail({266, 267, 285}), 1, 1, after({155, 155, 201, 266, 203, 267, 220, 167, 285})},
        {"every stroke out, nothing negligible: 1 at the end", bar, SScript(), 1, 1,
         after({155, 155, 201, 266, 155, 203, 267, 155, 220, 167, 285, 155})},
    };
    for (const SRow& row : rows) {
        g_script = row.script;
        g_called.clear();
        g_calls155 = 0;
        CFreshContext f(row.character);
        CStructFirstLevelDecision first, second;
        const int refs = f.image->RefCount();
        bool result = true;
        {
            const A::CScopedStrokeChain scripted(kScripted);
            result = A::Program121(&f.context, &first, &second);
        }
        EXPECT_FALSE(result) << row.name;
        EXPECT_EQ(first.state, row.first) << row.name;
        EXPECT_EQ(second.state, row.second) << row.name;
        EXPECT_EQ(g_called, row.called) << row.name;
        EXPECT_EQ(f.image->RefCount(), refs) << row.name;
        // The first decision is only ever 1 or 2, the second only 0, and never both set.
        EXPECT_TRUE(first.state == 1 || first.state == 2) << row.name;
        EXPECT_TRUE(second.state == 1 || (second.state == 0 && first.state == 1)) << row.name;
    }
    EXPECT_EQ(A::CurrentStrokeChain().p170, &A::Program170);
    EXPECT_EQ(A::CurrentStrokeChain().p155, &A::Program155);
}

// A stick of the given centre, direction, band width and length, without image.
CImageStick StickAt(double x, double y, int angle, double length, double band = 3.0) {
    return CImageStick(x, y, angle, band, 1.0, 1.0, length, TImageRef(), angle);
}

TEST(NativeStrokeChain, EdgeCasesOfTheRules) {
    // Test A on crafted characters: native and twin agree, and it holds or not as stated.
    struct SShape {
        const char* name;
        STestAShape shape;
        bool holds;
    } shapes[] = {
        {"the three contours in place", {}, true},
        {"a top dot lower than a stroke", {.dotH = 2}, false},
        // 40 wide and 25 high: 0.3 of the frame's height is under 8 pixels, 0.3 of its width 12.
        {"a top dot 7 wide in a wide frame", {.width = 40, .barLeft = 30}, true},
        {"a top dot 8 wide: narrower than 0.3 W, not than 0.3 H", {.width = 40, .dotW = 8, .barLeft = 30}, false},
        {"a lower-left blob 7 wide", {.width = 40, .blobW = 7, .barLeft = 30}, true},
        {"a lower-left blob 8 wide: narrower than 0.3 W, not than 0.3 H", {.width = 40, .blobW = 8, .barLeft = 30},
         false},
        // 10 wide with the margins: 0.1 W is below one pixel, so the gap must exceed one.
        {"a gap of two pixels in a narrow frame", {.width = 9, .height = 30, .blobW = 4, .blobDrop = 2, .barLeft = 5},
         true},
        {"a gap of one pixel in a narrow frame", {.width = 9, .height = 30, .blobW = 4, .blobDrop = 2, .barLeft = 4},
         false},
    };
    for (const SShape& c : shapes) {
        const TImageRef character = TestAShape(c.shape);
        EXPECT_EQ(Program121(character, true), Program121(character, false)) << c.name;
        EXPECT_EQ(TestAHolds(character), c.holds) << c.name;
    }

    // The checks on their bounds, in a frame of 20 by 40 pixels with the margins (R from -1 to
    // 19 and to 39): W 20, H 40.
    const TImageRef frame = ImageOfRows(std::vector<std::string>(39, std::string(19, '#')));
    const auto check = [&](int32_t id, TCheck p, CImageStick s) {
        return [=](bool n) { return Check(id, p, s, frame, n); };
    };
    struct SCase {
        const char* name;
        std::function<COutcome(bool)> run;
        const char* expected;
    } cases[] = {
        {"221: the undefined stick", check(221, &A::Program221, CImageStick()), "false"},
        {"221: half of H long, at -70", check(221, &A::Program221, StickAt(5, 20, -70, 20.0)), "true"},
        {"221: a little shorter", check(221, &A::Program221, StickAt(5, 20, -70, 19.99)), "false"},
        {"221: at -69", check(221, &A::Program221, StickAt(5, 20, -69, 30.0)), "false"},
        {"221: at 110, the other way along the line", check(221, &A::Program221, StickAt(5, 20, 110, 30.0)), "true"},
        {"238: the centre on the middle of R", check(238, &A::Program238, StickAt(9.49, 20, -90, 30.0)), "false"},
        {"238: rounded one pixel right of it", check(238, &A::Program238, StickAt(9.5, 20, -90, 30.0)), "true"},
        {"254: at 160, 0.4 of W long", check(254, &A::Program254, StickAt(9, 2, 160, 8.0)), "true"},
        {"254: at 159", check(254, &A::Program254, StickAt(9, 2, 159, 8.0)), "false"},
        {"254: shorter than 0.4 of W", check(254, &A::Program254, StickAt(9, 2, 0, 7.9)), "false"},
        {"266: its centre 9 rows above R's bottom", check(266, &A::Program266, StickAt(9, 30, 0, 10.0)), "true"},
        {"266: 10 rows above", check(266, &A::Program266, StickAt(9, 29, 0, 10.0)), "false"},
        {"267: at 25", check(267, &A::Program267, StickAt(9, 20, 25, 20.0)), "true"},
        {"267: at 24", check(267, &A::Program267, StickAt(9, 20, 24, 20.0)), "false"},
        {"285: at -25", check(285, &A::Program285, StickAt(9, 20, -25, 20.0)), "true"},
        {"285: at -24", check(285, &A::Program285, StickAt(9, 20, -24, 20.0)), "false"},
        {"286: apart by just the band width",
         [&](bool n) { return Check286(StickAt(5, 20, -90, 30), StickAt(8, 20, -90, 30), frame, n); }, "false"},
        {"286: apart by more",
         [&](bool n) { return Check286(StickAt(5, 20, -90, 30, 2.99), StickAt(8, 20, -90, 30), frame, n); }, "true"},
        {"286: the second undefined", [&](bool n) { return Check286(StickAt(5, 20, -90, 30), CImageStick(), frame, n); },
         "false"},
        {"303: the bar 9 rows below R's top",
         [&](bool n) { return Check303(StickAt(5, 20, -90, 30), StickAt(9, 8, 0, 10), frame, n); }, "true"},
        {"303: 10 rows below",
         [&](bool n) { return Check303(StickAt(5, 20, -90, 30), StickAt(9, 9, 0, 10), frame, n); }, "false"},
        {"303: level with the stem's centre",
         [&](bool n) { return Check303(StickAt(5, 8, -90, 30), StickAt(9, 8, 0, 10), frame, n); }, "false"},
        {"170: no ink, the undefined stick",
         [&](bool n) { return Finder(170, TContextFinder(&A::Program170), DegenerateImages()[0].image, n); },
         "undefined stick"},
        {"221: a context without image",
         [&](bool n) {
             CFreshContext f(frame);
             CCalligraphAnalyzerContext empty(TImageRef(), u"Normal", nullptr, nullptr, nullptr);
             return Capture(f, [&](CCalligraphAnalyzerContext*) {
                 return Text(n ? A::Program221(CImageStick(), &empty) : RunTwin<bool>(221, CImageStick(), &empty));
             });
         },
         "Object:266"},
    };
    for (const SCase& c : cases) {
        const COutcome native = c.run(true), twin = c.run(false);
        EXPECT_EQ(native, twin) << c.name;
        EXPECT_EQ(native.error.empty() ? native.value : native.error, c.expected) << c.name;
    }
}

// The grapheme "S" of the compiled programs is the module's start-up constant, and the
// statement sets its probability in the decision's list as the interpreter does.
TEST(NativeStrokeChain, TheGraphemeNameSReachesTheDecisionsProbableGraphemes) {
    Twins();  // the start-up constants are built
    EXPECT_EQ(SplNative::GraphemeNameS(), Mrw::CUnicodeString(u"S"));
    CStructFirstLevelDecision decision;
    SplNative::SetGraphemeProbability(&decision, SplNative::GraphemeNameS(), SplNative::Whole(75));
    EXPECT_EQ(GetProbability(decision, u"S"), 75.0);
    EXPECT_EQ(decision.state, FLD_DontKnow);
}

}  // namespace
