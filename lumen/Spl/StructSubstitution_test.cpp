// Merged hypotheses on scripted lines of narrow fragments, with glue rules of the test's own and
// estimate programs of a "Structural" set that the patterns manager loads from a folder of test
// programs.
#include "lumen/Spl/StructSubstitution.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/LineFrag/PassSplitter.h"
#include "lumen/LineFrag/RasterFrontEnd.h"
#include "lumen/LineFrag/RasterImageSplitterFixture_test.h"
#include "lumen/LineFrag/SessionRecognitionParameters.h"
#include "lumen/LineFrag/SplitterFixture_test.h"
#include "lumen/Spl/StructDiff_test.h"
#include "lumen/VidOvide/charclasses/ConstantRegistry.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/classifiers/AccentRecognizerSetup.h"
#include "lumen/VidOvide/classifiers/GlueRules.h"
#include "lumen/VidOvide/classifiers/OmnifontTestUtil_test.h"
#include "lumen/VidOvide/results/StandardSubstitutions.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/engine/StartupTable.h"
#include "platform/Marrow/Setup.h"

namespace {

using namespace SplitterFixture;
using StructDiffTest::Bytes;

// What the estimate programs answer (ten fractional bits), and what they saw.
int32_t g_fixed = 0;
int g_runs = 0;
bool g_fail = false;
std::vector<int> g_seen;  // left, right and joined widths of the last run

int32_t Estimate(Mrw::CPtr<CRecognizerImage> left, Mrw::CPtr<CRecognizerImage> right,
                 CCalligraphAnalyzerContext* context) {
    ++g_runs;
    auto width = [](const CRecognizerImage* i) { return i ? i->GetDescription().metric.GetImage().GetWidth() : -1; };
    g_seen = {width(left.Get()), width(right.Get()), width(context->GetImage().Get())};
    if (g_fail) throw CInterpreterError(Mrw::CUnicodeString(u"Point is undefined."));
    return g_fixed;
}

const Lumen::CGlueRuleTable* g_rules = nullptr;
const Lumen::CGlueRuleTable& TestRules() { return *g_rules; }

int G(const char* name) { return GetGraphemeByName(Lumen::ToNameList(name).Ptr()); }

// One estimate module for "r" "n" → "m" and one for "|" "|" → "||"; a third module of the
// right name whose function is named otherwise.
class CPrograms {
public:
    CPrograms() {
        Spl::RegisterProgramAssembly();
        programs = Mrw::CPtr<Spl::CProgramAssembly>(new Spl::CProgramAssembly);
        Add(SubstitutionModuleName(G("r"), G("n"), G("m")), u"оценить_подстановку");
        Add(SubstitutionModuleName(G("|"), G("|"), G("||")), u"оценить_подстановку");
        Add(SubstitutionModuleName(G("r"), G("i"), G("m")), u"другая_функция");
        native = {programs->GetHash(), entries, 3, nullptr, nullptr, ids, signatures};
        RegisterAssemblyNativeCode(native);
    }
    ~CPrograms() {
        UnregisterAssemblyNativeCode(native);
        Spl::UnregisterProgramAssembly();
    }
    CPrograms(const CPrograms&) = delete;
    CPrograms& operator=(const CPrograms&) = delete;

    Bytes CodeFile() const { return StructDiffTest::CodeFileOf(*programs, CStructCodeTables()); }

    Mrw::CPtr<Spl::CProgramAssembly> programs;

private:
    void Add(const Mrw::CUnicodeString& module, const char16_t* name) {
        StructDiffTest::AddStubFunction(*programs, programs->AddModule(module, true, {}), name, 4, {27, 27, 26});
    }

    const Spl::TNativeFunction entries[3] = {reinterpret_cast<Spl::TNativeFunction>(&Estimate),
                                             reinterpret_cast<Spl::TNativeFunction>(&Estimate),
                                             reinterpret_cast<Spl::TNativeFunction>(&Estimate)};
    const int32_t ids[3] = {0, 1, 2};
    Spl::CNativeSignature signatures[3] = {{4, 3, {27, 27, 26}}, {4, 3, {27, 27, 26}}, {4, 3, {27, 27, 26}}};
    Spl::CAssemblyNativeCode native{};
};

// Narrow strokes 20 rows high: a line with letter height 20 whose fragments stay below two
// thirds of it, so that every vertex may propose merges.
struct SLine {
    std::vector<int> cuts;
    std::vector<std::pair<std::string, int>> readings;  // one arc between each two cuts
    std::vector<SBox> boxes;
};

class StructSubstitution : public testing::Test {
protected:
    void SetUp() override {
        if (Lumen::BuiltConstantUnits() == 0) {
            Lumen::BuildStartupConstants();
            builtConstants = true;
        }
        if (!setupUseStructMergeEstimations2.IsBuilt()) {
            BuildConfigValues();
            builtConfig = true;
        }
        Switch(true);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        Put("StructCo.spt", programs.CodeFile());
        Put("Structur.str", StructDiffTest::WriteSet(programs.programs->GetHash(), {}));
        manager.SetPatternsFolder(Mrw::CUnicodeString::FromUtf8(folder.string()));
        manager.SetOmnifontFileRequired(false);
        g_fixed = 0, g_runs = 0, g_fail = false, g_seen.clear();
    }
    void TearDown() override {
        LineFrag::SetSubstitutionHook(nullptr);
        Mrw::RemoveConfigurationOverride(u"Lumen\\Structural", u"UseStructMergeEstimations2");
        manager.Empty();
        manager.SetOmnifontFileRequired(true);
        std::filesystem::remove_all(folder);
        if (builtConfig) DestroyConfigValues();
        if (builtConstants) Lumen::DestroyStartupConstants();
    }
    void Put(const char* name, const Bytes& bytes) { StructDiffTest::PutFile(folder / name, bytes); }
    static void Switch(bool on) {
        Mrw::SetConfigurationOverride(u"Lumen\\Structural", u"UseStructMergeEstimations2", on ? u"1" : u"0");
    }

    // Builds the graph of line under rules, with the real estimate behind the hook.
    void Build(const SLine& line, const Lumen::CGlueRuleRows& rows, bool withHook = true) {
        graph.reset();
        CGraphemeSet excluded;
        excluded.Clear();
        table = std::make_unique<Lumen::CGlueRuleTable>(rows, Lumen::CGraphemeClasses(std::vector<std::vector<int>>{}),
                                                        excluded);
        g_rules = table.get();
        hook = {&TestRules, nullptr, &EstimateSubstitution};
        LineFrag::SetSubstitutionHook(withHook ? &hook : nullptr);
        const int width = line.cuts.back() + 5;
        typeset = MakeLine(width, line.boxes);
        fragment = std::make_unique<CScriptFragment>(*typeset, line.cuts.back());
        script = std::make_unique<SLineScript>();
        for (size_t i = 0; i + 1 < line.cuts.size(); ++i) {
            script->targets[line.cuts[i]] = {line.cuts[i + 1]};
            script->arcs[{line.cuts[i], line.cuts[i + 1]}].variants = {line.readings[i]};
        }
        graph = std::make_unique<CScriptGraph>();
        graph->Start(new CScriptSplitter(line.cuts.front(), *fragment, *script));
    }
    // The merged arc from cut x to cut y, or null.
    CImageRecognizer* Merged(int x, int y) const {
        CScriptSplitter* v = graph->Find(x);
        if (v == nullptr) return nullptr;
        for (int i = 0; i < v->ArcCount(); ++i) {
            auto& arc = static_cast<CImageRecognizer&>(v->Arc(i));
            if (arc.IsMerged() && static_cast<CScriptSplitter*>(arc.GetTarget())->X == y) return &arc;
        }
        return nullptr;
    }
    static std::string Reading(const CImageRecognizer* arc) {
        if (arc == nullptr) return "none";
        std::string s;
        for (int i = 0; i < arc->GetResult().Count(); ++i)
            s += GetGraphemeName(arc->GetResult()[i].grapheme).ToUtf8() + ":" +
                 std::to_string(arc->GetResult()[i].weight) + " ";
        return s;
    }

    // "r" [10,16) and "n" [19,28): cuts 9, 18 and 29.
    static SLine RN(int r = 50, int n = 50) {
        return {{9, 18, 29}, {{"r", r}, {"n", n}}, {{10, 5, 16, 25}, {19, 5, 28, 25}}};
    }
    // Three strokes [9,11), [13,15), [17,19): cuts 8, 12, 16 and 20.
    static SLine Strokes() {
        return {{8, 12, 16, 20}, {{"|", 50}, {"|", 50}, {"|", 50}}, {{9, 5, 11, 25}, {13, 5, 15, 25}, {17, 5, 19, 25}}};
    }

    CPrograms programs;
    CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lumen_structsubst_" + std::to_string(getpid()));
    std::unique_ptr<Lumen::CGlueRuleTable> table;
    LineFrag::SSubstitutionHook hook{};
    Mrw::CPtr<CTypesetLine> typeset;
    std::unique_ptr<CScriptFragment> fragment;
    std::unique_ptr<SLineScript> script;
    std::unique_ptr<CScriptGraph> graph;
    bool builtConstants = false, builtConfig = false;
};

TEST_F(StructSubstitution, MergedWeightTakesTheEstimateWithinThePenalty) {
    struct {
        int penalty, estimate, weight;
    } cases[] = {
        {0, 0, 45}, {10, 7, 55}, {10, -7, 48}, {-10, 25, 45}, {-10, 5, 40}, {-10, -30, 5}, {0, -60, 0},
    };
    // Right 50, left 50: 45 before penalty and estimate; 55 at most, 0 at least.
    for (const auto& c : cases)
        EXPECT_EQ(LineFrag::MergedWeight(50, 50, c.penalty, c.estimate), c.weight) << c.penalty << " " << c.estimate;
    EXPECT_EQ(LineFrag::MergedWeight(40, 40, 10, 7), 35);  // e = 0
    EXPECT_EQ(LineFrag::MergedWeight(40, 40, -10, 25), 25);  // e = 10
}

TEST_F(StructSubstitution, RAndNMakeAMergedM) {
    Build(RN(), {{"r", "n", "m", 0, 0, 0}});
    CImageRecognizer* m = Merged(9, 29);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Reading(m), "m:45 ");
    // Accepted as it stands: never recognized or merged again, and no other arc is merged.
    EXPECT_FALSE(m->IsDecided());
    EXPECT_EQ(Merged(18, 29), nullptr);
    EXPECT_EQ(g_runs, 0);
    EXPECT_EQ(m->GetMergeBonus(), 0);
    // The weights of the two pieces count; the line's path grants the arc what its rule does,
    // however its weight is held.
    Build(RN(40, 45), {{"r", "n", "m", 0, 0, 0}});
    EXPECT_EQ(Reading(Merged(9, 29)), "m:30 ");
    Build(RN(), {{"r", "n", "m", 0, 20, 20}});
    EXPECT_EQ(Reading(Merged(9, 29)), "m:55 ");
    EXPECT_EQ(Merged(9, 29)->GetMergeBonus(), 20);
    Build(RN(20, 20), {{"r", "n", "m", 0, -3, -3}});
    EXPECT_EQ(Reading(Merged(9, 29)), "m:0 ");
    EXPECT_EQ(Merged(9, 29)->GetMergeBonus(), -3);
    // A rule of other graphemes, or a required condition the pair lacks, merges nothing.
    Build(RN(), {{"r", "i", "m", 0, 0, 0}});
    EXPECT_EQ(Merged(9, 29), nullptr);
    Build(RN(), {{"r", "n", "m", 0x0008, 0, 0}});  // asks for a cut through ink
    EXPECT_EQ(Merged(9, 29), nullptr);
    Build(RN(), {{"r", "n", "m", 0x1000, 0, 0}});  // a strong left piece
    EXPECT_EQ(Reading(Merged(9, 29)), "m:45 ");
    Build(RN(44, 50), {{"r", "n", "m", 0x1000, 0, 0}});
    EXPECT_EQ(Merged(9, 29), nullptr);
    // A glued grapheme the recognition does not allow is never proposed.
    CContextGraphemeSet alphabet;
    for (const char* name : {"r", "n"}) alphabet.Add(G(name));
    LineFrag::SSessionRecognitionParameters parameters;
    parameters.alphabet = &alphabet;
    LineFrag::OverrideSessionRecognitionParameters(&parameters);
    Build(RN(), {{"r", "n", "m", 0, 0, 0}});
    EXPECT_EQ(Merged(9, 29), nullptr);
    alphabet.Add(G("m"));
    Build(RN(), {{"r", "n", "m", 0, 0, 0}});
    EXPECT_NE(Merged(9, 29), nullptr);
    LineFrag::OverrideSessionRecognitionParameters(nullptr);
    // Without a hook nothing is merged.
    Build(RN(), {{"r", "n", "m", 0, 0, 0}}, false);
    EXPECT_EQ(Merged(9, 29), nullptr);
}

TEST_F(StructSubstitution, WideOrFarVerticesProposeNothing) {
    // The left piece wider than two thirds of the letter height (20): no merge.
    SLine wide{{2, 18, 29}, {{"r", 50}, {"n", 50}}, {{3, 5, 17, 25}, {19, 5, 28, 25}}};
    Build(wide, {{"r", "n", "m", 0, 0, 0}});
    EXPECT_EQ(Merged(2, 29), nullptr);
    // A narrow left piece (at most a quarter of it) lets rules of flag 0x0010 apply; a wider one not.
    SLine narrow{{9, 15, 26}, {{"r", 50}, {"n", 50}}, {{10, 5, 15, 25}, {16, 5, 25, 25}}};
    Build(narrow, {{"r", "n", "m", 0x0010, 0, 0}});
    EXPECT_NE(Merged(9, 26), nullptr);
    Build(RN(), {{"r", "n", "m", 0x0010, 0, 0}});
    EXPECT_EQ(Merged(9, 29), nullptr);
}

TEST_F(StructSubstitution, EstimateRunsTheRuleModuleOnTheJoinedImage) {
    struct {
        int32_t fixed;
        int penalty;
        std::string reading;
    } cases[] = {
        {1536, -5, "m:42 "},     // 1.5 rounds to 2
        {-1536, -5, "m:39 "},    // -1.5 rounds to -1
        {7 * 1024, 10, "m:55 "},  // a positive estimate is not taken with a penalty
        {25 * 1024, -10, "m:45 "}, // at most the penalty's opposite
    };
    for (const auto& c : cases) {
        g_fixed = c.fixed;
        g_runs = 0;
        Build(RN(), {{"r", "n", "m", 0x2000, c.penalty, c.penalty}});
        EXPECT_EQ(Reading(Merged(9, 29)), c.reading) << c.fixed;
        EXPECT_EQ(g_runs, 1);
    }
    // The program saw the two pieces and their joined image.
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen, (std::vector<int>{6, 9, 18}));

    // Switched off: applied with no estimate.
    Switch(false);
    g_runs = 0;
    g_fixed = -30 * 1024;
    Build(RN(), {{"r", "n", "m", 0x2000, 0, 0}});
    EXPECT_EQ(Reading(Merged(9, 29)), "m:45 ");
    EXPECT_EQ(g_runs, 0);
    Switch(true);

    // No module for the rule, or no function of that name in it: the neutral 0.
    Build(SLine{{9, 18, 29}, {{"r", 50}, {"i", 50}}, {{10, 5, 16, 25}, {19, 5, 28, 25}}}, {{"r", "i", "m", 0x2000, 0, 0}});
    EXPECT_EQ(Reading(Merged(9, 29)), "m:45 ");
    Build(SLine{{9, 18, 29}, {{"n", 50}, {"n", 50}}, {{10, 5, 16, 25}, {19, 5, 28, 25}}}, {{"n", "n", "m", 0x2000, 0, 0}});
    EXPECT_EQ(Reading(Merged(9, 29)), "m:45 ");
    EXPECT_EQ(g_runs, 0);
}

TEST_F(StructSubstitution, LowEstimateStopsTheWalkFromTheMergedArc) {
    // "|" then the merged "||" would make "m" too, were a merged arc ever merged again.
    const Lumen::CGlueRuleRows rows = {
        {"|", "|", "||", 0x2000, -5, -5}, {"||", "|", "m", 0, 0, 0}, {"|", "||", "m", 0, 0, 0}};
    struct {
        int32_t fixed;
        std::string m;
    } cases[] = {{-16 * 1024, "none"}, {-15 * 1024, "m:20 "}, {0, "m:35 "}};
    for (const auto& c : cases) {
        g_fixed = c.fixed;
        Build(Strokes(), rows);
        // "|" "|" merge both ways; the merged "||" and the third stroke make "m" when the walk
        // may go on from it.
        EXPECT_NE(Merged(8, 16), nullptr) << c.fixed;
        EXPECT_NE(Merged(12, 20), nullptr) << c.fixed;
        EXPECT_EQ(Reading(Merged(8, 20)), c.m) << c.fixed;
    }
    // From a merged arc the walk goes on once: "ш" of "m" and a fourth stroke would need a
    // third step.
    g_fixed = 0;
    Build(SLine{{8, 12, 16, 20, 24}, {{"|", 50}, {"|", 50}, {"|", 50}, {"|", 50}},
                {{9, 5, 11, 25}, {13, 5, 15, 25}, {17, 5, 19, 25}, {21, 5, 23, 25}}},
          {{"|", "|", "||", 0, 0, 0}, {"||", "|", "m", 0, 0, 0}, {"m", "|", "ш", 0, 0, 0}});
    EXPECT_EQ(Reading(Merged(8, 20)), "m:40 ");
    EXPECT_EQ(Merged(8, 24), nullptr);
    EXPECT_NE(Merged(12, 24), nullptr);
}

TEST_F(StructSubstitution, ProgramErrorsPassOnAndTheStartupStepInstallsTheHook) {
    g_fail = true;
    EXPECT_THROW(Build(RN(), {{"r", "n", "m", 0x2000, 0, 0}}), CInterpreterError);
    g_fail = false;
    // The image pair cache is usable again: the next estimate runs.
    g_runs = 0;
    Build(RN(), {{"r", "n", "m", 0x2000, 0, 0}});
    EXPECT_EQ(g_runs, 1);

    const CStartupStep* step = nullptr;
    for (const CStartupStep* s : CollectStartupSteps())
        if (std::string(s->name) == "substitution estimates") step = s;
    ASSERT_NE(step, nullptr);
    LineFrag::SetSubstitutionHook(nullptr);
    step->initialize();
    const LineFrag::SSubstitutionHook* installed = LineFrag::GetSubstitutionHook();
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed->estimate, &EstimateSubstitution);
    // The real rules, made on first use: "г" "i" make "П" and ask for an estimate.
    bool found = false;
    for (const Lumen::SGlueRule& r : installed->rules().Find(G("г")))
        found = found || (r.right == G("i") && r.glued == G("П") && r.flags == 0x2001);
    EXPECT_TRUE(found);
    step->exit();
    EXPECT_EQ(LineFrag::GetSubstitutionHook(), nullptr);
    EXPECT_EQ(SubstitutionModuleName(G("r"), G("n"), G("m")).ToUtf8(), "estimate_substitution_r_n_for_m");
}

// On a rendered line of the third font, over an omnifont base of two others, the raster
// splitters cut "r" and "n" apart: the rule's program runs on the two pieces and a merged arc
// reads "m".
TEST_F(StructSubstitution, RenderedPiecesMergeThroughTheirProgram) {
    omnifont_test::CRenderedBaseWriter writer;
    for (int font : {0, 1}) {
        const RasterFixture::SRendered glyphs = RasterFixture::RenderLine("r  n  m  i  u", "Normal", font, 12, false);
        const CRLEImage page = LumenRender::ToRLEImage(glyphs.out.bits);
        for (const auto& c : glyphs.truth.clusters) {
            if (c.ink.IsRectEmpty() || !c.hasGrapheme) continue;
            Mrw::CPtr<CRecognizerImage> image(new CRecognizerImage(
                CMetricImage(c.ink, page.CropToRect(c.ink), glyphs.truth.baseline - c.ink.top,
                             glyphs.truth.baseline - glyphs.truth.top),
                nullptr));
            writer.Add(c.grapheme, *image);
        }
    }
    writer.Write(Mrw::CUnicodeString::FromUtf8((folder / "Omnifont.pat").string()));
    manager.SetPatternsFolder(Mrw::CUnicodeString::FromUtf8((folder / "").string()));
    CContextGraphemeSet all;
    for (const char* name : {"r", "n", "m", "i", "u"}) all.Add(G(name));
    manager.Update(all);
    LineFrag::SetRasterFrontEnd(&LineFrag::ModuleRasterFrontEnd());
    InstallAccentsRecognizer(&CreateAccentPartsFromSets);
    const bool tables = !SubstitutionTablesBuilt();
    if (tables) BuildSubstitutionTables();

    CGraphemeSet none;
    none.Clear();
    table = std::make_unique<Lumen::CGlueRuleTable>(Lumen::CGlueRuleRows{{"r", "n", "m", 0x2000, 0, 0}},
                                                    Lumen::CGraphemeClasses(std::vector<std::vector<int>>{}), none);
    g_rules = table.get();
    hook = {&TestRules, &ProposesSubstitutions, &EstimateSubstitution};
    LineFrag::SetSubstitutionHook(&hook);
    g_fixed = 3 * 1024;
    int merged = 0, runs = 0;
    {
        const RasterFixture::SRendered s = RasterFixture::RenderLine("rn urn", "Normal", 2, 12, false);
        CScriptFragment line(*s.line, s.line->GetRaster().GetWidth());
        CGLD graph;
        graph.Start(new CSecondPassSplitter(CutAt(*s.line, 0), s.line->GetBaseLineRow(), line));
        for (CGLDVertex* v = graph.First(); v != nullptr; v = v->Next())
            for (int i = 0; i < v->ArcCount(); ++i) {
                auto& arc = static_cast<CImageRecognizer&>(v->Arc(i));
                if (arc.IsMerged() && arc.GetResult()[0].grapheme == G("m")) ++merged;
            }
        runs = g_runs;
    }
    InstallAccentsRecognizer(nullptr);
    LineFrag::SetRasterFrontEnd(nullptr);
    if (tables) DestroySubstitutionTables();
    std::printf("rendered line: %d merged arcs, %d estimates\n", merged, runs);
    EXPECT_GE(merged, 2);
    EXPECT_GE(runs, merged);
}

}  // namespace
