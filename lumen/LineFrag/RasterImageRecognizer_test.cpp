// The raster image recognizer: its options word and arc bits, the base-line digit rule, the
// passes through an injected front end (dash guard, alternatives, structural pass, the cache
// passes with a session entry of the test's), what the session's parameters change (optional
// classifiers, plain recognition, the base-line test's alphabet), the description it leaves
// for readers, and the stand-in front end's empty road.
#include "lumen/LineFrag/RasterImageRecognizer.h"

#include <gtest/gtest.h>

#include <optional>

#include "lumen/LineFrag/PassSplitter.h"
#include "lumen/LineFrag/RasterImageSplitterFixture_test.h"
#include "lumen/LineFrag/SessionRecognitionParameters.h"
#include "lumen/LineFrag/UserPatternCacheEntry.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/page/LineSession_test.h"
#include "lumen/page/TestHost.h"

namespace {

using namespace SplitterFixture;
using LineFrag::SFrontEndAnswer;
using LineFrag::SFrontEndRequest;

// Each row's expected word is written as an OR of groups, so it shows what one input adds: 0x2032
// is there with every setting off, and the defaults bring 0x780 and 0x20000 on top. A failing row
// can be read off by comparing its groups with those of the "defaults" row.
TEST(RasterImageRecognizer, OptionsWord)
{
    // The default member values are used and not Read(), so the expected words do not depend on a
    // configuration store or on what another test left in it.
    const LineFrag::SRasterSettings on;
    LineFrag::SRasterSettings off = on;
    // rotatedVerticalText is not listed because it is already false by default; with it untouched,
    // all eleven switches are off.
    off.useRaster = off.useRasterGeometry = off.omnifontUseGeometry = off.useRasterSubstitutions = false;
    off.useContour = off.structRegularDiffPatterns = off.structCheckMerge = false;
    off.structCertainComma = off.structHelveticOne = off.structOcrBZeroO = false;
    // Only four inputs vary here. The optional classifiers and the session's option bits keep
    // their defaults, so 0x4 and 0x8 appear in no expected word; OptionalClassifiersBySessionBits
    // covers them.
    auto in = [](uint32_t flags, uint8_t state = 0, bool contourAsked = false, bool cache = false) {
        LineFrag::SOptionInputs i;
        i.fragmentFlags = flags;
        i.state = state;
        i.contourRequested = contourAsked;
        i.cacheEntry = cache;
        return i;
    };
    // The two "all off" rows differ in the forced bit alone: with it the word gains 0x20000, the
    // bit that the default settings bring even with no state bit set.
    constexpr uint8_t doubtful = CImageRecognizer::RS_Doubtful, forced = CImageRecognizer::RS_Forced;
    struct Case {
        const char* what;
        bool full;
        const LineFrag::SRasterSettings* settings;
        LineFrag::SOptionInputs inputs;
        uint32_t options;
    } cases[] = {
        {"short form", false, &on, in(0xFFFF), 0x0},
        {"short form with a cache entry", false, &on, in(0, 0, false, true), 0x1},
        {"all off, doubtful", true, &off, in(0, doubtful), 0x2032},
        {"all off, forced", true, &off, in(0, doubtful | forced), 0x22032},
        {"defaults", true, &on, in(0), 0x2032 | 0x780 | 0x20000},
        {"contour by flag 2", true, &on, in(1u << 2), 0x2032 | 0x7C0 | 0x20000},
        {"contour asked before", true, &on, in(1u << 2, 0, true), 0x2032 | 0x780 | 0x20000},
        {"structural", true, &on, in(1u << 6), 0x2032 | 0x780 | 0x20000 | 0x800 | 0x1000 | 0x4000 | 0x8000 | 0x700000},
        {"flag 12 without 3", true, &on, in(1u << 12), 0x2032 | 0x780 | 0x20000 | 0x1000 | 0x4000},
        {"flag 12 with 3", true, &on, in((1u << 12) | (1u << 3)), 0x2032 | 0x780 | 0x20000 | 0x1000},
        {"flags 8 and 10", true, &on, in((1u << 8) | (1u << 10)), 0x2032 | 0x780 | 0x20000 | 0xC0000},
    };
    // The front end sees nothing but the finished word, so whole words are compared: a bit too
    // many fails a row just as a missing one does.
    for (const Case& c : cases)
        EXPECT_EQ(LineFrag::MakeClassifierOptions(c.full, *c.settings, c.inputs), c.options) << c.what;
    // What the structural pass and the cache shortcut keep of the structural word.
    const uint32_t structural = LineFrag::MakeClassifierOptions(true, on, in((1u << 6) | (1u << 2)));
    // Flags 6 and 2 together give 0x72FFF2. The mask leaves 0x70BA60 of it, and the added bit
    // makes 0x71BA60. Flag 2 is needed in the input, since without its 0x40 the masked word would
    // be short of one bit.
    EXPECT_EQ((structural & LineFrag::StructuralPassMask) | LineFrag::StructuralPassBit, 0x71BA60u);
    // The mask could let through 0x1 and 0x400, but the inputs name no cache entry, so bit 0 is
    // clear and 0x400 alone is left.
    EXPECT_EQ(structural & LineFrag::CacheShortcutMask, 0x400u);
}

TEST(RasterImageRecognizer, ArcBitsAndDigitRule)
{
    // A quarter of 20 is 5 and the test is strictly wider: the creation cut of 5 sets nothing, the
    // target cut of 6 sets 16. The 1 comes from the ink at the source.
    EXPECT_EQ(LineFrag::MakeArcBits(true, false, 0, 5, 6, 20), 1 | 16);
    // The widths are swapped, so now the creation cut of 6 gives 8 and the target cut of 5 gives
    // nothing. Between them the two lines raise each of the five bits once and leave it clear
    // once.
    EXPECT_EQ(LineFrag::MakeArcBits(false, true, 1, 6, 5, 20), 2 | 4 | 8);
    // h = 40, q = 10: a digit whose bottom reaches 10 below the base line, by its descent or by
    // its top and height (the line's top is 40 above the base line).
    struct Case {
        int ascent, descent, top;
        bool below;
    } cases[] = {{40, 10, 0, true}, {40, 2, 0, false}, {55, 0, 0, true}, {30, 0, 15, false}, {30, 0, 25, true}};
    // Traced with q = 10: 40/10/0 passes by its descent. The others go by top + height - 40: 42
    // gives 2, too little; 55 gives 15, enough; 15 + 30 gives 5, too little; 25 + 30 gives 15,
    // enough.
    for (const Case& c : cases)
        EXPECT_EQ(LineFrag::DigitReachesBelowBase(c.ascent, c.descent, 40, c.top), c.below) << c.ascent << " " << c.descent;
}

// Fills in the grapheme and the weight and leaves all else at its default, so two variants of one
// name made here count as the same kind of reading. A test that needs another kind sets the flags
// itself.
CRecVariant V(const char* name, int weight)
{
    CRecVariant v;
    v.grapheme = GetGraphemeByName(name);
    v.weight = int16_t(weight);
    return v;
}

class CTestFrontEnd : public LineFrag::IRasterFrontEnd {
public:
    CTestFrontEnd() { LineFrag::SetRasterFrontEnd(this); }
    ~CTestFrontEnd() override { LineFrag::SetRasterFrontEnd(nullptr); }
    SFrontEndAnswer Quick(const SFrontEndRequest& q) override { return Log("quick", q); }
    SFrontEndAnswer Accents(const SFrontEndRequest& q) override { return Log("accents", q); }
    SFrontEndAnswer Structural(const SFrontEndRequest& q) override { return Log("structural", q); }
    SFrontEndAnswer CacheOnly(const SFrontEndRequest& q) override { return Log("cache", q); }
    SFrontEndAnswer CacheShortcut(const SFrontEndRequest& q) override { return Log("shortcut", q); }

    // Read at the time of each call, so a test may change it between two passes of the same arc.
    SFrontEndAnswer Answer;
    std::vector<std::string> Calls;
    std::vector<uint32_t> Options;
    // The copies keep the request's raw pointers, among them image, stick and alphabet. They may
    // be compared later, but followed only while the arc and the session parameters behind them
    // are alive.
    std::vector<SFrontEndRequest> Requests;

private:
    // Adds one entry to each list, so the same index means the same call in all three. The tests
    // clear the lists separately; one that indexes into a list after an earlier scope has to clear
    // that list first.
    SFrontEndAnswer Log(const char* what, const SFrontEndRequest& q)
    {
        Calls.push_back(what);
        Options.push_back(q.options);
        Requests.push_back(q);
        return Answer;
    }
};

// A source and a target vertex over the first letter of a drawn line, and a raster recognizer
// between them. The plain splitter finds no equivalent arcs and rejects none.
template <class Splitter>
struct SArc {
    // The member order matters: the fragment is built from *line, so line must be declared before
    // it. The graph comes after both and is thus destroyed first, while the line and the fragment
    // its vertices and arc were built with still exist.
    explicit SArc(Mrw::CPtr<CTypesetLine> l = ThreeLetters(), int to = 25) : line(l), fragment(*line, 70)
    {
        source = new Splitter(CutAt(*line, 0), 25, fragment);
        target = new Splitter(CutAt(*line, to), 25, fragment);
        graph.Append(source);
        graph.Append(target);
        // The image is cut out between the two vertices' own cuts, so both vertices have to exist
        // before the recognizer can be made.
        const SExtractedPiece piece = CGraphBound::ExtractImage(source->GetCut(), target->GetCut(), false);
        // 25 - piece.rect.top turns row 25 of the line into a row of the cut-out image, whose rows
        // count from the top of the piece.
        arc = new CRasterImageRecognizer(CMetricImage(piece.rect, piece.image, 25 - piece.rect.top, 20), *line, fragment,
                                         &source->GetCut());
        // The arc has to hang between its vertices before a test runs it: alternatives are
        // attached beside it, and the tests count them at the source vertex.
        source->AddArc(arc, target);
    }

    Mrw::CPtr<CTypesetLine> line;
    CScriptFragment fragment;
    CGLD graph;
    CImageSplitter* source;
    CImageSplitter* target;
    CRasterImageRecognizer* arc;
};

TEST(RasterImageRecognizer, DashGuardAndAlternatives)
{
    CTestFrontEnd frontEnd;
    LineFrag::SAlternative alt;
    alt.variants = {V("l", 40)};
    frontEnd.Answer.alternatives = {alt};
    // With the guard on, a "|" of weight 53 blocks the alternative and one of 52 does not, so the
    // limit lies between them. The third row repeats 53 without the guard to show that the weight
    // alone blocks nothing.
    struct Case {
        int barWeight;
        bool guard;
        int arcs;
    } cases[] = {{53, true, 1}, {52, true, 2}, {53, false, 2}};
    for (const Case& c : cases) {
        SArc<CPlainRasterSplitter> t;
        // Bit 9 of the settings' mode word turns the guard on. It is set before the recognition,
        // which is what reads it.
        if (c.guard) t.fragment.Settings.modeWord = 1u << 9;
        frontEnd.Answer.variants = {V("|", c.barWeight)};
        // The counter runs for the whole process and is not reset, so the test compares the
        // difference.
        const int before = LineFrag::AlternativeCounter();
        t.arc->CompleteRecognition(true);
        EXPECT_EQ(t.source->ArcCount(), c.arcs) << c.barWeight << " " << c.guard;
        EXPECT_EQ(LineFrag::AlternativeCounter() - before, c.arcs - 1);
        if (c.arcs == 2) {
            // Arc 0 is the one the fixture made, so the new one is arc 1. It must already be
            // completed: its readings come from the alternative, and another accent pass would
            // replace them.
            auto& a = static_cast<CRasterImageRecognizer&>(t.source->Arc(1));
            EXPECT_TRUE(a.IsCompleted());
            EXPECT_TRUE(a.HasState(CImageRecognizer::RS_Doubtful));
            EXPECT_EQ(a.GetResult()[0].grapheme, GetGraphemeByName("l"));
        }
    }
    // A raster splitter holds an arc with the same rectangle and target already: the
    // alternative is discarded and not counted.
    SArc<CSecondPassSplitter> t;
    // Weight 40 and no guard bit, so the dash guard cannot be what stops the alternative; the arc
    // already held by this kind of splitter is.
    frontEnd.Answer.variants = {V("|", 40)};
    const int before = LineFrag::AlternativeCounter();
    t.arc->CompleteRecognition(true);
    EXPECT_EQ(t.source->ArcCount(), 1);
    EXPECT_EQ(LineFrag::AlternativeCounter(), before);
    // Not without alternatives, as the finishing pass asks.
    SArc<CPlainRasterSplitter> u;
    u.arc->FinishRecognition();
    EXPECT_EQ(u.source->ArcCount(), 1);
}

// The test front end answers the structural pass itself, so what counts is that some runner is
// installed, not what it returns.
int StructuralStub(const CMetricImage&, uint32_t, CRecVariant&) { return 1; }

TEST(RasterImageRecognizer, StructuralSecondPass)
{
    CTestFrontEnd frontEnd;
    frontEnd.Answer.variants = {V("a", 40)};
    {
        // Fragment flag 3 unset: never.
        SArc<CPlainRasterSplitter> t;
        // The first call runs the accent pass; a second call on a completed arc is the one that
        // may start the structural pass. That is why the scopes of this test call it twice.
        t.arc->CompleteRecognition(true);
        t.arc->CompleteRecognition(true);
        t.arc->FinishRecognition();
        EXPECT_EQ(frontEnd.Calls, (std::vector<std::string>{"accents"}));
    }
    frontEnd.Calls.clear();
    {
        // Without a structural program the pass is skipped, not an error.
        SArc<CPlainRasterSplitter> t;
        // Flag 3 permits the second pass and flag 6 puts the structural bits into the options
        // word. Both stay set here, so the missing program is the only reason for the skip.
        t.fragment.Mode = (1u << 3) | (1u << 6);
        t.arc->CompleteRecognition(true);
        t.arc->CompleteRecognition(true);
        // The pass counts as done even though the front end was not asked, so it is not tried
        // again on a later call.
        EXPECT_TRUE(t.arc->IsStructuralDone());
        EXPECT_EQ(frontEnd.Calls, (std::vector<std::string>{"accents"}));
    }
    frontEnd.Calls.clear();
    frontEnd.Options.clear();
    // The runner is global to the process. It is taken out again at the end because the skip
    // tested above depends on there being none.
    LineFrag::SetStructuralDecisionRunner(&StructuralStub);
    {
        SArc<CPlainRasterSplitter> t;
        t.fragment.Mode = (1u << 3) | (1u << 6);
        t.arc->CompleteRecognition(true);
        t.arc->CompleteRecognition(true);
        t.arc->FinishRecognition();  // runs it again
        ASSERT_EQ(frontEnd.Calls, (std::vector<std::string>{"accents", "structural", "structural"}));
        // Index 0 is the accent pass and index 1 the first structural one: the second word is cut
        // down from the first and not built from other inputs.
        EXPECT_EQ(frontEnd.Options[1], (frontEnd.Options[0] & LineFrag::StructuralPassMask) | LineFrag::StructuralPassBit);
    }
    LineFrag::SetStructuralDecisionRunner(nullptr);
}

TEST(RasterImageRecognizer, DescriptionForReaders)
{
    CTestFrontEnd frontEnd;
    {
        // A dash 30 columns wide (more than 6/5 of h = 20) also reads as "--", 2 higher.
        SArc<CPlainRasterSplitter> t(MakeLine(70, {{10, 15, 40, 18}}), 45);
        // The dash is 40 - 10 = 30 columns wide and the limit is 20 * 6 / 5 = 24, so the second
        // reading is added. At 40 + 2 = 42 it sorts ahead of the "-" that gave rise to it.
        frontEnd.Answer.variants = {V("-", 40)};
        t.arc->CompleteRecognition(false);
        // Works on the readings the recognition left behind, so it has to come after
        // CompleteRecognition.
        t.arc->FillFragmentInfo();
        ASSERT_GE(t.arc->GetResult().Count(), 2);
        EXPECT_EQ(t.arc->GetResult()[0].grapheme, GetGraphemeByName("--"));
        EXPECT_EQ(t.arc->GetResult()[0].weight, 42);
    }
    {
        // An accent found lowers every weight by 2.
        SArc<CPlainRasterSplitter> t;
        frontEnd.Answer.variants = {V("e", 45), V("c", 30)};
        // The answer's accentFlag1 and accentFlag3 stay false, so the lowered weights and the
        // FB_Accent3 flag checked below come from accentFound alone.
        frontEnd.Answer.accentFound = true;
        t.arc->CompleteRecognition(false);
        t.arc->FillFragmentInfo();
        EXPECT_EQ(t.arc->GetResult()[0].weight, 43);
        EXPECT_EQ(t.arc->GetResult()[1].weight, 28);
        EXPECT_NE(t.arc->GetInfo().flagsB & CFragmentInfo::FB_Accent3, 0);
    }
}

// The order of the checks matters: SetTrainedResult comes last because it replaces the readings
// the teach checks are judged against and ends the image's teachability.
TEST(RasterImageRecognizer, TrainedResultAndTeachCheck)
{
    CTestFrontEnd frontEnd;
    SArc<CPlainRasterSplitter> t;
    frontEnd.Answer.variants = {V("a", 48), V("o", 30)};
    t.arc->CompleteRecognition(false);
    bool high = false;
    // Mode 0 accepts the first reading and refuses the runner-up "o" at 30. Mode 1 refuses a
    // grapheme that is not among the readings, while mode 2 accepts it.
    EXPECT_TRUE(t.arc->TeachCheck(GetGraphemeByName("a"), 0, false, high));
    EXPECT_FALSE(high);
    EXPECT_FALSE(t.arc->TeachCheck(GetGraphemeByName("o"), 0, false, high));
    EXPECT_FALSE(t.arc->TeachCheck(GetGraphemeByName("x"), 1, false, high));
    EXPECT_TRUE(t.arc->TeachCheck(GetGraphemeByName("x"), 2, false, high));
    EXPECT_FALSE(t.arc->TeachCheck(GetGraphemeByName("a"), -1, false, high));
    EXPECT_THROW(t.arc->TeachCheck(GetGraphemeByName("a"), 3, false, high), Mrw::CInternalError);
    // The weight of 10 handed in is not kept: the list shrinks to this one reading at 55, and the
    // reserve variant is emptied so that no older reading outlives the training.
    t.arc->SetTrainedResult(V("b", 10));
    ASSERT_EQ(t.arc->GetResult().Count(), 1);
    EXPECT_EQ(t.arc->GetResult()[0].weight, 55);
    EXPECT_FALSE(t.arc->IsTeachable());
    EXPECT_EQ(t.arc->GetReserve().weight, 0);
}

TEST(RasterImageRecognizer, StandInRoadRunsToEmptyLists)
{
    Mrw::CPtr<CTypesetLine> line = ThreeLetters();
    CScriptFragment fragment(*line, 70);
    CGLD graph;
    graph.Start(new CSecondPassSplitter(CutAt(*line, 0), 25, fragment));
    EXPECT_TRUE(graph.EndReached());
    int arcs = 0;
    for (CGLDVertex* v = graph.First(); v != nullptr; v = v->Next())
        for (int i = 0; i < v->ArcCount(); ++i) {
            // A raster splitter is expected to make raster recognizers only; the cast fails the
            // test at the first arc of another type.
            auto* arc = dynamic_cast<CRasterImageRecognizer*>(&v->Arc(i));
            ASSERT_NE(arc, nullptr);
            EXPECT_TRUE(arc->GetResult().IsEmpty());
            ++arcs;
        }
    // Without this check, a graph that had no arcs would pass the loop above unnoticed.
    EXPECT_GT(arcs, 0);
}

// Puts parameters of the session in place for one test.
struct SSessionOverride {
    // The copy is made first because the override takes an address: the member lives as long as
    // the override does, whereas the caller's object may change. The sets and classifiers inside
    // are pointers still, so they must outlive this object.
    explicit SSessionOverride(const LineFrag::SSessionRecognitionParameters& p) : parameters(p)
    {
        LineFrag::OverrideSessionRecognitionParameters(&parameters);
    }
    ~SSessionOverride() { LineFrag::OverrideSessionRecognitionParameters(nullptr); }
    LineFrag::SSessionRecognitionParameters parameters;
};

TEST(RasterImageRecognizer, SessionParametersFromTheSession)
{
    {
        // No session is live at this point, so the answer is the empty record, with null standing
        // for "not known" and not for "nothing allowed".
        const LineFrag::SSessionRecognitionParameters p = LineFrag::CurrentSessionRecognitionParameters();
        EXPECT_EQ(p.options, 0u);
        EXPECT_EQ(p.firstClassifier, nullptr);
        EXPECT_EQ(p.secondClassifier, nullptr);
        EXPECT_EQ(p.alphabet, nullptr);
        EXPECT_EQ(p.baseLineSet, nullptr);
    }
    {
        // The parameters' flags are the option word; the context's graphemes the alphabet.
        linetest::CLiveSession live(0x1C0, 0, u"ab");
        // 0x1C0 is bits 6, 7 and 8. Bit 8 is the one IsPlain reports; bits 6 and 7 keep out the
        // optional classifiers.
        const LineFrag::SSessionRecognitionParameters p = LineFrag::CurrentSessionRecognitionParameters();
        EXPECT_EQ(p.options, 0x1C0u);
        EXPECT_TRUE(p.IsPlain());
        EXPECT_EQ(p.firstClassifier, nullptr);
        EXPECT_EQ(p.secondClassifier, nullptr);
        ASSERT_NE(p.alphabet, nullptr);
        EXPECT_TRUE(p.alphabet->Has(GetGraphemeByName("a")));
        EXPECT_FALSE(p.alphabet->Has(GetGraphemeByName("o")));
        EXPECT_EQ(p.baseLineSet, p.alphabet);
    }
    {
        // The default context holds every grapheme: every reading passes.
        linetest::CLiveSession live(0, 0, u"");
        const LineFrag::SSessionRecognitionParameters p = LineFrag::CurrentSessionRecognitionParameters();
        ASSERT_NE(p.alphabet, nullptr);
        EXPECT_TRUE(p.alphabet->Has(GetGraphemeByName("a")));
        EXPECT_EQ(p.baseLineSet, p.alphabet);
        CTestFrontEnd frontEnd;
        frontEnd.Answer.variants = {V("a", 50)};
        SArc<CPlainRasterSplitter> t;
        t.arc->CompleteRecognition(false);
        // A reading counts for the base line only if the session's set has it, so this also shows
        // that the default context does not get in the way.
        EXPECT_TRUE(t.arc->FixesBaseLine());
    }
}

// The rows with one classifier missing tie the first to 0x4 and the second to 0x8. The session
// bits work crosswise to that order: bit 7 takes out the first and bit 6 the second.
TEST(RasterImageRecognizer, OptionalClassifiersBySessionBits)
{
    CTestFrontEnd frontEnd;
    // Bare objects are enough, as the options depend on whether the pointers are null and not on
    // what they point to.
    Mrw::IObject first, second;
    struct Case {
        uint32_t options;
        bool haveFirst, haveSecond;
        uint32_t bits;  // of 0x4 | 0x8 in the accent pass's options
    } cases[] = {
        {0, true, true, 0xC},
        {1u << 7, true, true, 0x8},
        {1u << 6, true, true, 0x4},
        {(1u << 6) | (1u << 7), true, true, 0x0},
        {0, false, true, 0x8},
        {0, true, false, 0x4},
        {0, false, false, 0x0},
    };
    for (const Case& c : cases) {
        LineFrag::SSessionRecognitionParameters p;
        p.options = c.options;
        p.firstClassifier = c.haveFirst ? &first : nullptr;
        p.secondClassifier = c.haveSecond ? &second : nullptr;
        SSessionOverride session(p);
        SArc<CPlainRasterSplitter> t;
        frontEnd.Options.clear();
        t.arc->CompleteRecognition(false);
        ASSERT_EQ(frontEnd.Options.size(), 1u);
        EXPECT_EQ(frontEnd.Options[0] & 0xCu, c.bits) << std::hex << c.options << " " << c.haveFirst << c.haveSecond;
        // Shows that the full word was built. The short form would have 0xC clear too, and the
        // rows expecting 0x0 would then pass for the wrong reason.
        EXPECT_NE(frontEnd.Options[0] & 0x2032u, 0u);
    }
}

TEST(RasterImageRecognizer, PlainRecognitionBySessionBit8)
{
    CTestFrontEnd frontEnd;
    frontEnd.Answer.variants = {V("a", 40)};
    CContextGraphemeSet alphabet, accents;
    alphabet.Add(GetGraphemeByName("a"));
    accents.Add(GetGraphemeByName("e"));
    LineFrag::SetStructuralDecisionRunner(&StructuralStub);
    for (const bool plain : {false, true}) {
        LineFrag::SSessionRecognitionParameters p;
        p.options = plain ? 1u << 8 : 0u;
        p.alphabet = &alphabet;
        p.accentSets[2] = &accents;
        SSessionOverride session(p);
        SArc<CPlainRasterSplitter> t;
        // The flags and the runner allow the structural pass in both rounds, so its absence in the
        // plain round is due to the session bit alone.
        t.fragment.Mode = (1u << 3) | (1u << 6);
        frontEnd.Calls.clear();
        frontEnd.Requests.clear();
        t.arc->Recognize(false);
        t.arc->CompleteRecognition(true);
        t.arc->CompleteRecognition(true);
        const std::vector<std::string> expected =
            plain ? std::vector<std::string>{"quick", "accents"} : std::vector<std::string>{"quick", "accents", "structural"};
        ASSERT_EQ(frontEnd.Calls, expected) << plain;
        // Holds in the plain round as well: there the second call marks the pass done without
        // asking the front end.
        EXPECT_TRUE(t.arc->IsStructuralDone());
        const SFrontEndRequest& accent = frontEnd.Requests[1];
        // The four accent sets are handed on either way; the alphabet becomes an empty set.
        EXPECT_EQ(accent.accentSets[2], &accents);
        // Null would mean that the alphabet is not known, which restricts nothing. Plain
        // recognition has to hand over a real set that is empty.
        ASSERT_NE(accent.alphabet, nullptr);
        if (plain) {
            EXPECT_TRUE(accent.alphabet->IsEmpty());
            // The short form of the options: no cache entry, so nothing.
            EXPECT_EQ(accent.options, 0u);
            EXPECT_EQ(frontEnd.Requests[0].raster, nullptr);
        } else {
            EXPECT_EQ(accent.alphabet, &alphabet);
            EXPECT_NE(accent.options & 0x2032u, 0u);
        }
        // The finishing pass does not bring the structural pass back either.
        frontEnd.Calls.clear();
        t.arc->FinishRecognition();
        // Finishing repeats the structural pass in the normal round, hence one call, and asks
        // nothing in the plain one.
        EXPECT_EQ(frontEnd.Calls.size(), plain ? 0u : 1u);
    }
    LineFrag::SetStructuralDecisionRunner(nullptr);
}

TEST(RasterImageRecognizer, BaseLineTestWithTheSessionSet)
{
    CTestFrontEnd frontEnd;
    // With 50 in front the threshold is 45, so "o" at 46 is examined too and must be in the set.
    // Every examined reading has to be allowed: "a" alone or "o" alone is not enough.
    frontEnd.Answer.variants = {V("a", 50), V("o", 46)};
    CContextGraphemeSet both, onlyA, onlyO;
    both.Add(GetGraphemeByName("a"));
    both.Add(GetGraphemeByName("o"));
    onlyA.Add(GetGraphemeByName("a"));
    onlyO.Add(GetGraphemeByName("o"));
    struct Case {
        const char* what;
        const CContextGraphemeSet* set;
        bool fixes;
    } cases[] = {
        {"no set known", nullptr, true},
        {"both allowed", &both, true},
        {"the runner-up not allowed", &onlyA, false},
        {"the first not allowed", &onlyO, false},
    };
    for (const Case& c : cases) {
        LineFrag::SSessionRecognitionParameters p;
        p.baseLineSet = c.set;
        SSessionOverride session(p);
        SArc<CPlainRasterSplitter> t;
        t.arc->CompleteRecognition(false);
        EXPECT_EQ(t.arc->FixesBaseLine(), c.fixes) << c.what;
    }
    // A variant below the threshold (first weight - 5) is not examined: its absence from the
    // set does not matter.
    frontEnd.Answer.variants = {V("a", 50), V("o", 44)};
    LineFrag::SSessionRecognitionParameters p;
    p.baseLineSet = &onlyA;
    SSessionOverride session(p);
    SArc<CPlainRasterSplitter> t;
    t.arc->CompleteRecognition(false);
    EXPECT_TRUE(t.arc->FixesBaseLine());
}

// The session's user-pattern cache entry for one scope, through a lookup that notes the
// create flag of every question.
class CTestCacheLookup : public LineFrag::IUserPatternCacheLookup {
public:
    CTestCacheLookup() { LineFrag::SetUserPatternCacheLookup(this); }
    ~CTestCacheLookup() override { LineFrag::SetUserPatternCacheLookup(nullptr); }
    // Gives the same entry whatever create says, so a test can compare its address; the flag is
    // only noted.
    LineFrag::IUserPatternCacheEntry* GetCacheEntry(bool create) override
    {
        Asked.push_back(create);
        return &Entry;
    }

    struct CEntry : LineFrag::IUserPatternCacheEntry {
        // The entry has no patterns to offer. The test front end does not look inside it, so the
        // tests depend on its address alone.
        IOmnifontPatternCache* Patterns() override { return nullptr; }
    } Entry;
    std::vector<bool> Asked;
};

TEST(RasterImageRecognizer, CacheEntryInTheQuickAndAccentPasses)
{
    CTestFrontEnd frontEnd;
    {
        // Without an entry: local flags of the raster hand-over only, no cache bit anywhere.
        SArc<CPlainRasterSplitter> t;
        t.arc->Recognize(false);
        t.arc->CompleteRecognition(false);
        ASSERT_EQ(frontEnd.Requests.size(), 2u);
        // In the quick pass these are local flags and not the classifier word: bit 7 is the raster
        // hand-over, bit 0 a cache entry. With an entry the value becomes 0x80 | 0x1 = 0x81.
        EXPECT_EQ(frontEnd.Requests[0].options, 0x80u);
        EXPECT_EQ(frontEnd.Requests[0].cacheEntry, nullptr);
        EXPECT_EQ(frontEnd.Requests[1].options & 0x1u, 0u);
    }
    for (const bool create : {false, true}) {
        CTestCacheLookup lookup;
        SArc<CPlainRasterSplitter> t;
        if (create) t.fragment.Settings.modeWord = 1;
        frontEnd.Requests.clear();
        lookup.Asked.clear();
        t.arc->Recognize(false);
        ASSERT_EQ(frontEnd.Requests.size(), 1u);
        EXPECT_EQ(frontEnd.Requests[0].options, 0x81u);
        EXPECT_EQ(frontEnd.Requests[0].cacheEntry, &lookup.Entry);
        // Asked whether there is one, then for the entry with the settings record's bit 0.
        EXPECT_EQ(lookup.Asked, (std::vector<bool>{false, create}));
        t.arc->CompleteRecognition(false);
        ASSERT_EQ(frontEnd.Requests.size(), 2u);
        EXPECT_EQ(frontEnd.Requests[1].options & 0x1u, 0x1u);
        EXPECT_EQ(frontEnd.Requests[1].cacheEntry, &lookup.Entry);
    }
    // Plain recognition: the cache bit alone.
    CTestCacheLookup lookup;
    LineFrag::SSessionRecognitionParameters p;
    p.options = LineFrag::SSessionRecognitionParameters::PlainRecognition;
    SSessionOverride session(p);
    SArc<CPlainRasterSplitter> t;
    frontEnd.Requests.clear();
    t.arc->Recognize(false);
    t.arc->CompleteRecognition(false);
    ASSERT_EQ(frontEnd.Requests.size(), 2u);
    // Plain recognition keeps the raster patterns out, so bit 7 goes and 0x81 shrinks to 0x1. In
    // the accent pass the same value is the short form, which has no other bit.
    EXPECT_EQ(frontEnd.Requests[0].options, 0x1u);
    EXPECT_EQ(frontEnd.Requests[1].options, 0x1u);
}

TEST(RasterImageRecognizer, CacheOnlyPass)
{
    CTestFrontEnd frontEnd;
    CRecVariant minus = V("a", 20);
    minus.flags = RVF_Minus;
    // Sorted, this is a 40, a 35, b 30, e 30, minus a 20, f 20, c 12, d 9. The second a joins the
    // first, d ends the list and six remain. Equal weights keep the order of the answer, so b
    // stands before e and the minus a before f.
    frontEnd.Answer.variants = {V("a", 40), V("b", 30), V("a", 35), minus, V("e", 30), V("c", 12), V("d", 9), V("f", 20)};
    {
        // No entry: nothing is asked and the result stays.
        SArc<CPlainRasterSplitter> t;
        t.arc->GetResult().Insert(V("x", 44));
        t.arc->RecognizeByCache();
        EXPECT_TRUE(frontEnd.Calls.empty());
        ASSERT_EQ(t.arc->GetResult().Count(), 1);
        EXPECT_EQ(t.arc->GetResult()[0].grapheme, GetGraphemeByName("x"));
    }
    CTestCacheLookup lookup;
    {
        SArc<CPlainRasterSplitter> t;
        // The "x" outweighs every answer and is still gone afterwards: the pass replaces the old
        // readings and does not merge with them.
        t.arc->GetResult().Insert(V("x", 44));
        t.arc->RecognizeByCache();
        ASSERT_EQ(frontEnd.Calls, std::vector<std::string>{"cache"});
        EXPECT_EQ(frontEnd.Options[0], 0x401u);
        EXPECT_EQ(frontEnd.Requests[0].cacheEntry, &lookup.Entry);
        // The two plain a's are one reading; the a of another kind stays apart; the list, in
        // weight order, ends at the first reading below 10 (f, answered after it, is kept).
        const CShortRecResult& r = t.arc->GetResult();
        const char* expected[] = {"a", "b", "e", "a", "f", "c"};
        ASSERT_EQ(r.Count(), 6);
        for (int i = 0; i < r.Count(); ++i) EXPECT_EQ(r[i].grapheme, GetGraphemeByName(expected[i])) << i;
        EXPECT_EQ(r[0].weight, 40);
        EXPECT_EQ(r[3].flags & RVF_Marks, RVF_Minus);
    }
    {
        // At most eight readings are kept.
        frontEnd.Answer.variants.clear();
        // Ten different graphemes of one weight: nothing can be merged and nothing is below 10, so
        // only the limit of eight shortens the list.
        for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h", "k", "m"}) frontEnd.Answer.variants.push_back(V(name, 30));
        SArc<CPlainRasterSplitter> t;
        t.arc->RecognizeByCache();
        EXPECT_EQ(t.arc->GetResult().Count(), 8);
    }
    {
        // Without "UseRasterSubstitutions" the pass asks the cache alone.
        const bool built = setupUseRasterSubstitutions.IsBuilt();
        // The setting can be changed only once the configuration values exist. The test builds
        // them if nobody has and later destroys only what it built itself.
        if (!built) BuildConfigValues();
        {
            // The inner scope ends the private store before the configuration values may be
            // destroyed.
            testhost::CPrivateConfigStore store;
            setupUseRasterSubstitutions->Set(false);
            frontEnd.Options.clear();
            SArc<CPlainRasterSplitter> t;
            t.arc->RecognizeByCache();
            ASSERT_EQ(frontEnd.Options.size(), 1u);
            EXPECT_EQ(frontEnd.Options[0], 0x1u);
            setupUseRasterSubstitutions->Set(true);
        }
        if (!built) DestroyConfigValues();
    }
}

TEST(RasterImageRecognizer, CacheShortcut)
{
    CTestFrontEnd frontEnd;
    frontEnd.Answer.variants = {V("b", 50), V("h", 45)};
    // The first row meets every condition and each later row breaks exactly one, so a failing row
    // names the condition at fault.
    struct Case {
        const char* what;
        bool entry, plain, modeBit8;
        int first, reserve;
        bool shortcut;
    } cases[] = {
        {"taken", true, false, true, 55, 50, true},
        {"no entry", false, false, true, 55, 50, false},
        {"plain recognition", true, true, true, 55, 50, false},
        {"fragment without flag 8", true, false, false, 55, 50, false},
        {"first weight 54", true, false, true, 54, 50, false},
        {"reserve not confident", true, false, true, 55, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lookup installs itself when built, so it is made only for rows that have an entry,
        // and it is removed again at the end of each round.
        std::optional<CTestCacheLookup> lookup;
        if (c.entry) lookup.emplace();
        LineFrag::SSessionRecognitionParameters p;
        p.options = c.plain ? LineFrag::SSessionRecognitionParameters::PlainRecognition : 0u;
        SSessionOverride session(p);
        SArc<CPlainRasterSplitter> t;
        if (c.modeBit8) t.fragment.Mode = 1u << 8;
        // The readings a quick pass would have left are put in by hand. The reserve is a "k"
        // beside an "a": its weight is what counts, not that it agrees with the first reading.
        t.arc->GetResult().Insert(V("a", c.first));
        t.arc->GetReserve() = V("k", c.reserve);
        frontEnd.Calls.clear();
        frontEnd.Requests.clear();
        t.arc->CompleteRecognition(false);
        EXPECT_TRUE(t.arc->IsCompleted());
        // Both limits are strict: a first weight of 55 passes and 54 does not, and the reserve
        // needs more than 44. The entry and plain recognition are left out on purpose, as they
        // decide only whether a confident reading is also checked against the cache.
        const bool confident = c.modeBit8 && c.first > 54 && c.reserve > 44;
        if (c.shortcut) {
            ASSERT_EQ(frontEnd.Calls, std::vector<std::string>{"shortcut"});
            EXPECT_EQ(frontEnd.Requests[0].options, 0x401u);
            // The shortcut works without the stick image, even though the arc's image would allow
            // one to be built.
            EXPECT_EQ(frontEnd.Requests[0].stick, nullptr);
            EXPECT_EQ(frontEnd.Requests[0].cacheEntry, &lookup->Entry);
            ASSERT_EQ(t.arc->GetResult().Count(), 2);
            EXPECT_EQ(t.arc->GetResult()[0].grapheme, GetGraphemeByName("b"));
        } else if (confident) {
            // The pass ends without asking anything: the confident reading stays.
            EXPECT_TRUE(frontEnd.Calls.empty());
            EXPECT_EQ(t.arc->GetResult()[0].grapheme, GetGraphemeByName("a"));
        } else {
            // A reading that is not confident takes the ordinary road, whether or not there is a
            // cache entry.
            EXPECT_EQ(frontEnd.Calls, std::vector<std::string>{"accents"});
        }
    }
    // A shortcut that finds nothing leaves the confident reading as it was.
    CTestCacheLookup lookup;
    // The reading must survive an empty answer: here, unlike in the taken row, replacing the list
    // would lose a result already good enough to skip the accent pass.
    frontEnd.Answer.variants.clear();
    SArc<CPlainRasterSplitter> t;
    t.fragment.Mode = 1u << 8;
    t.arc->GetResult().Insert(V("a", 55));
    t.arc->GetReserve() = V("a", 50);
    t.arc->CompleteRecognition(false);
    ASSERT_EQ(t.arc->GetResult().Count(), 1);
    EXPECT_EQ(t.arc->GetResult()[0].grapheme, GetGraphemeByName("a"));
}

}  // namespace
