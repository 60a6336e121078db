// The omnifont recognizer's structural checks and the image recognizers' structural decision
// over a "Structural" set that the patterns manager loads from a folder of test programs: a
// judging pattern for "a", the comma, one and letter-or-digit checks, each compiled.
#include "lumen/Spl/OmnifontStructuralChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "lumen/LineFrag/ImageRecognizer.h"
#include "lumen/Spl/ContourEntries_test.h"
#include "lumen/Spl/FixedGeometry.h"
#include "lumen/Spl/StructDiff_test.h"
#include "lumen/VidOvide/classifiers/CommonPatternSet.h"
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/engine/ConfigValues.h"
#include "lumen/engine/StartupTable.h"

namespace {

using StructDiffTest::Bytes;

// What the compiled programs answer, and what they saw.
int32_t g_state = 2;
// Both the comma and the one program return this, unless a fault throws first.
bool g_answer = true;
// A raw fixed number in units of 1/1024, so 1024 stands for 1.
int32_t g_fixed = 0;
// 0 none, 1 divides by zero, 2 raises an interpreter error, 3 breaks another invariant.
int g_fault = 0;
// Counted in See, which each stub calls first, so 0 proves that no program ran.
int g_runs = 0;
// Stays -1 when nothing ran or the context had no image.
int g_seenWidth = -1;

// Works only by throwing: Verdict ignores the returned value, so fault 0 has no effect.
bool Fail() {
    if (g_fault == 1) return DivideChecked(1.0, 0.0) > 0;
    if (g_fault == 2) throw CInterpreterError(Mrw::CUnicodeString(u"Point is undefined."));
    if (g_fault == 3) Mrw::GenerateInternalError("VidOvide/Elsewhere", 36);
    return false;
}

void See(CCalligraphAnalyzerContext* context) {
    ++g_runs;
    g_seenWidth = context->GetImage() ? context->GetImage()->GetDescription().metric.GetImage().GetWidth() : -1;
}

// Leaves its verdict in the first decision's state, from where it reaches the variant's
// StructuralKind. The second decision is not touched.
bool Judge(CCalligraphAnalyzerContext* context, CStructFirstLevelDecision* decision, CStructFirstLevelDecision*) {
    See(context);
    decision->state = g_state;
    return true;
}

// See comes before Fail, so a run that throws is still counted.
bool Verdict(CCalligraphAnalyzerContext* context) {
    See(context);
    Fail();
    return g_answer;
}

int32_t Fixed(CCalligraphAnalyzerContext* context) {
    See(context);
    return g_fixed;
}

// Modules: 0 the pattern of "a", 1 "check_comma", 2 "HelveticOne", 3 "letter_or_digit".
class CPrograms {
public:
    // The order of the Add calls sets the module numbers 0 to 3, which entries, ids and signatures
    // follow by position. The hash is taken after the last Add, so that the native code is
    // registered under the hash of the finished assembly.
    CPrograms() {
        Spl::RegisterProgramAssembly();
        programs = Mrw::CPtr<Spl::CProgramAssembly>(new Spl::CProgramAssembly);
        // The numbers index TLanguageTypes of OperationLibrary.h: 3 is bool, 4 a fixed number, 16
        // a first-level decision and 26 the analyzer context. They must agree with the C++
        // signature of the stub.
        Add(u"pattern_a", u"judge", 3, {26, 16, 16});
        Add(u"check_comma", u"красивая_запятая", 3, {26});
        Add(u"HelveticOne", u"красивая_единица", 3, {26});
        Add(u"letter_or_digit", u"буква_или_цифра", 4, {26});
        native = {programs->GetHash(), entries, 4, nullptr, nullptr, ids, signatures};
        RegisterAssemblyNativeCode(native);
    }
    // Undoes the constructor's registrations in reverse order.
    ~CPrograms() {
        UnregisterAssemblyNativeCode(native);
        Spl::UnregisterProgramAssembly();
    }
    // A copy would hold pointers into the first object's arrays and would unregister the same code
    // a second time.
    CPrograms(const CPrograms&) = delete;
    CPrograms& operator=(const CPrograms&) = delete;

    // The -1 is the variant number that PatternOf looks up, so the pattern serves the grapheme in
    // all its variants.
    Bytes CodeFile(int16_t patternGrapheme) const {
        CStructCodeTables tables;
        tables.patterns = {{{patternGrapheme, -1}, true, 0}};
        return StructDiffTest::CodeFileOf(*programs, tables);
    }

    Mrw::CPtr<Spl::CProgramAssembly> programs;

private:
    void Add(const char16_t* module, const char16_t* name, int32_t result, std::vector<int32_t> parameters) {
        StructDiffTest::AddStubFunction(*programs, programs->AddModule(module, true, {}), name, result,
                                        std::move(parameters));
    }

    // The casts drop the real function types, so nothing but the matching signature below tells
    // how each entry has to be called.
    const Spl::TNativeFunction entries[4] = {
        reinterpret_cast<Spl::TNativeFunction>(&Judge), reinterpret_cast<Spl::TNativeFunction>(&Verdict),
        reinterpret_cast<Spl::TNativeFunction>(&Verdict), reinterpret_cast<Spl::TNativeFunction>(&Fixed)};
    const int32_t ids[4] = {0, 1, 2, 3};
    // Each row gives the result type, the parameter count and the parameter types, padded with
    // zeros: {3, 3, {26, 16, 16}} is Judge, a bool of three parameters.
    Spl::CNativeSignature signatures[4] = {
        {3, 3, {26, 16, 16}}, {3, 1, {26, 0, 0}}, {3, 1, {26, 0, 0}}, {4, 1, {26, 0, 0}}};
    Spl::CAssemblyNativeCode native{};
};

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class StructuralChecks : public testing::Test {
protected:
    void SetUp() override {
        // Constants that are already built are left alone, and the flag makes TearDown destroy
        // only what this fixture built.
        if (Lumen::BuiltConstantUnits() == 0) {
            Lumen::BuildStartupConstants();
            builtConstants = true;
        }
        if (!setupUseStructRejectPenalty.IsBuilt()) {
            BuildConfigValues();
            builtConfig = true;
        }
        a = StructDiffTest::G(u"a");
        // Clears what an interrupted run with the same process number may have left.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Both files must be in place before GetPatterns below loads the set from the folder.
        Put("StructCo.spt", programs.CodeFile(a));
        Put("Structur.str", StructDiffTest::WriteSet(programs.programs->GetHash(), {}));
        manager.SetPatternsFolder(Mrw::CUnicodeString::FromUtf8(folder.string()));
        // The folder holds no omnifont file. The manager is a shared instance, so TearDown turns
        // the requirement on again.
        manager.SetOmnifontFileRequired(false);
        // The stubs are plain functions with global state, which would otherwise carry over from
        // one test to the next.
        g_state = 2, g_answer = true, g_fixed = 0, g_fault = 0, g_runs = 0, g_seenWidth = -1;
        checks = MakeOmnifontStructuralChecks(manager.GetPatterns(0, u"Structural"));
    }
    void TearDown() override {
        // The checks hold the pattern set, so they go before the manager is emptied and the folder
        // removed.
        checks.reset();
        manager.Empty();
        manager.SetOmnifontFileRequired(true);
        std::filesystem::remove_all(folder);
        if (builtConfig) DestroyConfigValues();
        if (builtConstants) Lumen::DestroyStartupConstants();
    }
    void Put(const char* name, const Bytes& bytes) { StructDiffTest::PutFile(folder / name, bytes); }
    static CRecVariant V(const char16_t* text, int16_t weight) {
        CRecVariant v;
        v.grapheme = GetGraphemeByText(text);
        v.weight = weight;
        return v;
    }
    // The recognizer works on the fixture's own variants: tests fill them before this call and
    // read the outcome from them afterwards.
    std::unique_ptr<COmnifontCharRecognizer> Make(uint32_t mode, uint32_t textType = 0) {
        auto r = std::make_unique<COmnifontCharRecognizer>(image.Get(), 0, 0, variants, mode, 0, textType, &best,
                                                           alphabet, 0, nullptr);
        // Passed as a bare pointer, so checks must outlive the recognizer.
        r->SetStructuralChecks(checks.get());
        return r;
    }

    CGridSetPoolUser pool;
    CPrograms programs;
    CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
    // The process number keeps test processes that run side by side out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lumen_structchecks_" + std::to_string(getpid()));
    std::unique_ptr<IOmnifontStructuralChecks> checks;
    Mrw::CPtr<CRecognizerImage> image = ContourEntries::ImageOfBits(ContourEntries::RenderGlyph("a", kFont));
    std::vector<CRecVariant> variants;
    CRecVariant best;
    CGraphemeSet alphabet;
    int16_t a = 0;
    bool builtConstants = false, builtConfig = false;
};

TEST_F(StructuralChecks, ApprovalKeepsTheWeightAndRejectionCostsTen) {
    ASSERT_NE(checks, nullptr);
    EXPECT_EQ(checks->FindPattern(a), IOmnifontStructuralChecks::EPattern::Enabled);
    EXPECT_EQ(checks->FindPattern(StructDiffTest::G(u"b")), IOmnifontStructuralChecks::EPattern::None);
    struct {
        int32_t state;
        std::vector<int> weights;
    } cases[] = {{2, {50, 45, 44}}, {0, {40, 39, 38}}, {1, {50, 45, 44}}};
    // A rejection takes "a" from 50 to 40, and the others, at 45 and 44, are pushed below it to 39
    // and 38, so "a" stays first. State 1, no decision, changes no weight, just like approval.
    for (const auto& c : cases) {
        g_state = c.state;
        g_runs = 0;
        variants = {V(u"a", 50), V(u"b", 45), V(u"c", 44)};
        auto r = Make(OCR_StructApproval);
        ::StructuralChecks::Approve(*r);
        std::vector<int> w;
        for (const CRecVariant& v : variants) w.push_back(v.weight);
        EXPECT_EQ(w, c.weights) << c.state;
        // One run for three variants: "b" and "c" have no pattern.
        EXPECT_EQ(g_runs, 1);
        // Shows that the program was given the recognizer's own image.
        EXPECT_EQ(g_seenWidth, image->GetDescription().metric.GetImage().GetWidth());
        EXPECT_TRUE(variants[0].flags & RVF_Structural);
        EXPECT_EQ(variants[0].StructuralKind(), uint32_t(c.state));
    }
}

TEST_F(StructuralChecks, ProgramErrorsFailTheCommaAndOneChecks) {
    // A comma image wider than two thirds of its height asks the program.
    image = ContourEntries::ImageOfRows({"#######", "#######", "#######", "#######", "#######", "#######"});
    struct {
        int fault;
        bool verdict;
    } cases[] = {{0, true}, {1, false}, {2, false}};
    for (const auto& c : cases) {
        g_fault = c.fault;
        variants = {V(u",", 40)};
        auto r = Make(OCR_CommaProgram);
        // Preset to the opposite of the expected verdict, so a check that sets nothing would fail
        // the test.
        r->SetCommaVerdict(!c.verdict);
        EXPECT_NO_THROW(::StructuralChecks::CheckComma(*r)) << c.fault;
        EXPECT_EQ(r->CommaVerdict(), c.verdict) << c.fault;
    }
    // A broken invariant is no program error: it passes on.
    g_fault = 3;
    variants = {V(u",", 40)};
    auto comma = Make(OCR_CommaProgram);
    EXPECT_THROW(::StructuralChecks::CheckComma(*comma), Mrw::CInternalError);

    // The one check asks its program, and on a program error the built-in test decides (this
    // block is no serif "1").
    g_fault = 0;
    variants = {V(u"1", 40)};
    auto one = Make(OCR_OneProgram);
    ::StructuralChecks::CheckOne(*one);
    EXPECT_TRUE(one->OneVerdict());
    // The recognizer is the one that just answered true, and g_answer is still true, so the false
    // below can come only from the built-in test.
    g_fault = 1;
    ::StructuralChecks::CheckOne(*one);
    EXPECT_FALSE(one->OneVerdict());
}

TEST_F(StructuralChecks, LetterOrDigitAnswers) {
    struct {
        int32_t fixed;
        const char* first;
    } cases[] = {{0, "O"}, {1024 + 511, "ocra_0"}, {2048 - 512, "ocrb_OU"}};
    // The cases lie on both sides of a half: 1535 rounds to 1 and 1536 to 2. Answer 0 keeps "O", 1
    // and 2 replace it.
    for (const auto& c : cases) {
        g_fixed = c.fixed;
        variants = {V(u"O", 40), V(u"Q", 30)};
        auto r = Make(OCR_LetterOrDigitProgram, 1u << 14);
        ::StructuralChecks::CheckLetterOrDigit(*r);
        EXPECT_EQ(GetGraphemeName(variants[0].grapheme).ToUtf8(), c.first) << c.fixed;
    }
    // Exactly 3, an answer the check does not know, which must raise an internal error and not be
    // ignored.
    g_fixed = 3 * 1024;
    variants = {V(u"O", 40)};
    auto r = Make(OCR_LetterOrDigitProgram, 1u << 14);
    EXPECT_THROW(::StructuralChecks::CheckLetterOrDigit(*r), Mrw::CInternalError);
}

TEST_F(StructuralChecks, ImageRecognizersDecideOnARenderedGlyph) {
    // The start-up step installs the maker and the runner, and takes them away again.
    const CStartupStep* step = nullptr;
    for (const CStartupStep* s : CollectStartupSteps())
        if (std::string(s->name) == "structural checks") step = s;
    ASSERT_NE(step, nullptr);
    // Run by hand, so that the hooks can be tested both set and cleared.
    step->initialize();
    EXPECT_EQ(LineFrag::GetStructuralDecisionRunner(), &DecideStructurally);
    EXPECT_NE(MakeStructuralChecks(manager.GetPatterns(0, u"Structural")), nullptr);
    step->exit();
    EXPECT_EQ(LineFrag::GetStructuralDecisionRunner(), nullptr);
    // The set is still available here; null comes from the missing maker.
    EXPECT_EQ(MakeStructuralChecks(manager.GetPatterns(0, u"Structural")), nullptr);

    const LumenRender::SBitImage bits = ContourEntries::RenderGlyph("a", kFont);
    const CMetricImage glyph(Mrw::CRect(0, 0, bits.width, bits.height), LumenRender::ToRLEImage(bits),
                             bits.height - 1, bits.height);
    // The decision comes back as the raw state, not as an EDecision. DecideStructurally is called
    // directly, so it works although the runner was just removed.
    for (int32_t state : {0, 2}) {
        g_state = state;
        CRecVariant v = V(u"a", 40);
        EXPECT_EQ(DecideStructurally(glyph, 0, v), state);
        EXPECT_EQ(g_seenWidth, bits.width);
        EXPECT_TRUE(v.flags & RVF_Structural);
    }
    g_runs = 0;
    CRecVariant b = V(u"b", 40);
    EXPECT_EQ(DecideStructurally(glyph, 0, b), -1);  // no pattern for "b"
    EXPECT_EQ(g_runs, 0);
    // Without program files no program judges anything.
    checks.reset();
    // Emptied so that the set loaded earlier cannot answer the next request.
    manager.Empty();
    // Only the code base goes; the "Structural" file stays, so this is the case of a set without
    // its programs.
    std::filesystem::remove(folder / "StructCo.spt");
    CRecVariant again = V(u"a", 40);
    EXPECT_EQ(DecideStructurally(glyph, 0, again), -1);
    EXPECT_EQ(MakeOmnifontStructuralChecks(manager.GetPatterns(0, u"Structural")), nullptr);
}

}  // namespace
