#include "lumen/Spl/StructPattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "lumen/Spl/FixedGeometry.h"
#include "lumen/Spl/Programs_test.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/RelationsLog.h"
#include "lumen/engine/AssemblyRegistry.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/MemoryFile.h"
#include "platform/Spl/NativeCode.h"
#include "platform/Spl/ProgramAssembly.h"

namespace {

int g_runs = 0;
int32_t g_state = 2;
// What the program does after setting its state: 0 nothing, 1 divides by zero, 2 fails
// another invariant.
int g_fault = 0;

// The compiled form of the judging program: counts its runs, gives its state and finds "b"
// probable.
bool Judge(CCalligraphAnalyzerContext*, CStructFirstLevelDecision* decision, CStructFirstLevelDecision*) {
    ++g_runs;
    decision->state = g_state;
    SetProbability(*decision, u"b", 0.5);
    if (g_fault == 1) return DivideChecked(1.0, 0.0) > 0;
    if (g_fault == 2) Mrw::GenerateInternalError("VidOvide/Elsewhere", 36);
    return true;
}

// Module m0 judges (compiled); module m1 is the same program, not runnable.
Mrw::CPtr<Spl::CProgramAssembly> Programs() {
    Mrw::CPtr<Spl::CProgramAssembly> a(new Spl::CProgramAssembly);
    for (bool runnable : {true, false}) {
        const int32_t m = a->AddModule(runnable ? u"m0" : u"m1", runnable, {});
        Spl::CCodeBuilder b;
        b.Declare(3).Assign(3).Op(3, "Equal", "E2 E2").Int(0).Int(0).Operand(3);
        Spl::CProgramAssembly::CFunction f;
        f.name = u"judge";
        f.resultType = 3;
        f.parameterTypes = {26, 16, 16};
        f.code = b.Code();
        a->AddFunction(m, std::move(f));
    }
    return a;
}

class StructPatterns : public testing::Test {
protected:
    void SetUp() override {
        // The packed selector reads the probable-graphemes mapping of the start-up constants.
        if (Lumen::BuiltConstantUnits() == 0) {
            Lumen::BuildStartupConstants();
            builtConstants = true;
        }
        Spl::RegisterProgramAssembly();
        Mrw::CPtr<Spl::CProgramAssembly> programs = Programs();
        native = {programs->GetHash(), entries, 2, nullptr, nullptr, ids, signatures};
        RegisterAssemblyNativeCode(native);
        a = int16_t(GetGraphemeByText(u"a"));
        CStructCodeTables tables;
        tables.patterns = {{{a, -1}, true, 0}, {{a, 0}, true, 1}};
        Mrw::CMemoryFile file;
        {
            Mrw::CArchive archive(file, Mrw::CArchive::store);
            CStructCode::Write(archive, *programs, tables);
            archive.Close();
        }
        Mrw::CMemoryFile in(file.GetData(), file.GetSize());
        Mrw::CArchive archive(in, Mrw::CArchive::load);
        code = std::make_unique<CStructCode>(u"Normal");
        code->LoadFrom(archive);
        g_runs = 0;
        g_state = 2;
        g_fault = 0;
    }
    void TearDown() override {
        code.reset();
        UnregisterAssemblyNativeCode(native);
        Spl::UnregisterProgramAssembly();
        if (builtConstants) Lumen::DestroyStartupConstants();
    }
    CRecVariant Variant() const {
        CRecVariant v;
        v.grapheme = a;
        v.packed = 5;  // the signed value in bits 0..2 stays
        return v;
    }

    const Spl::TNativeFunction entries[2] = {reinterpret_cast<Spl::TNativeFunction>(&Judge),
                                             reinterpret_cast<Spl::TNativeFunction>(&Judge)};
    const int32_t ids[2] = {0, 1};
    Spl::CNativeSignature signatures[2] = {{3, 3, {26, 16, 16}}, {3, 3, {26, 16, 16}}};
    Spl::CAssemblyNativeCode native{};
    std::unique_ptr<CStructCode> code;
    int16_t a = 0;
    bool builtConstants = false;
    CCalligraphAnalyzerContext context{{}, u"Normal", nullptr, nullptr, nullptr};
};

TEST_F(StructPatterns, AVariantIsJudgedOnce) {
    for (int32_t state : {0, 1, 2}) {
        g_state = state;
        CRecVariant v = Variant();
        ApplyStructPattern(code->GetPattern(0), v, context);
        ApplyStructPattern(code->GetPattern(0), v, context);
        EXPECT_EQ(g_runs, 1);
        g_runs = 0;
        EXPECT_TRUE(v.flags & RVF_Structural);
        EXPECT_EQ(v.StructuralKind(), uint32_t(state));
        EXPECT_EQ(v.StructuralSelector(), 8u);  // nothing is mapped: the set is open-ended
        EXPECT_EQ(v.PackedValue(), -3);
    }
    CRecVariant v = Variant();
    v.packed |= 2u << 3;
    v.flags = RVF_Structural;
    ApplyStructPattern(code->GetPattern(0), v, context);
    EXPECT_EQ(g_runs, 0);
    EXPECT_EQ(v.LongText().ToUtf8().find("s+") != std::string::npos, true);
    // Only patterns of all variants of the variant's grapheme apply.
    CRecVariant other = Variant();
    other.grapheme = GetGraphemeByText(u"b");
    EXPECT_THROW(ApplyStructPattern(code->GetPattern(0), other, context), Mrw::CInternalError);
    EXPECT_THROW(ApplyStructPattern(code->GetPattern(1), v, context), Mrw::CInternalError);
}

TEST_F(StructPatterns, AModuleThatCannotRunDoesNotKnow) {
    CStructFirstLevelDecision decision;
    RunStructPattern(code->GetPattern(1), context, decision);
    EXPECT_EQ(g_runs, 0);
    EXPECT_EQ(decision.state, FLD_DontKnow);
    EXPECT_TRUE(decision.graphemes.IsEmpty());
    EXPECT_EQ(GetProbableGraphemesFlags(a, decision.graphemes), 0u);
}

TEST_F(StructPatterns, ANativeProgramRunsAndTheInterpretedOneKnowsNothing) {
    CStructFirstLevelDecision decision;
    RunStructPattern(code->GetPattern(0), context, decision);
    EXPECT_EQ(g_runs, 1);
    EXPECT_EQ(decision.state, FLD_Approved);
    EXPECT_EQ(GetProbability(decision, u"b"), 0.5);
    // Without the compiled code the bytecode runs, and leaves the decision as it was.
    code->Assembly().SetNativeCode(nullptr);
    CStructFirstLevelDecision interpreted;
    RunStructPattern(code->GetPattern(0), context, interpreted);
    EXPECT_EQ(g_runs, 1);
    EXPECT_EQ(interpreted.state, FLD_DontKnow);
}

TEST_F(StructPatterns, AFailedDataCheckDoesNotKnowAndOtherErrorsPassOn) {
    g_fault = 1;
    CRecVariant v = Variant();
    ApplyStructPattern(code->GetPattern(0), v, context);
    EXPECT_EQ(v.StructuralKind(), 1u);
    EXPECT_TRUE(v.flags & RVF_Structural);
    // While the log records, the caller's list gets the grapheme and the error's text.
    ASSERT_EQ(GetInterpretationLog(), nullptr);
    CreateInterpretationLog();
    struct CRelease {
        ~CRelease() { ReleaseInterpretationLog(); }
    } release;
    CInterpretationLog& interpretation = CheckedInterpretationLog();
    interpretation.SetRecording(true);
    CProgramProcessingLog log;
    CStructFirstLevelDecision failed;
    RunStructPattern(code->GetPattern(0), context, failed, &log);
    EXPECT_EQ(failed.state, FLD_DontKnow);
    ASSERT_GE(log.GetSize(), 1);
    const CProgramProcessingLogEntry& entry = *log[log.GetSize() - 1];
    EXPECT_EQ(entry.kind, PPLK_Output);
    const std::string text = entry.text.ToUtf8();
    EXPECT_EQ(text.rfind("a: ", 0), 0u) << text;
    EXPECT_NE(text.find("BasicCompilerTypes, line 579"), std::string::npos) << text;
    // Not recording: nothing is added.
    interpretation.SetRecording(false);
    const int entries = log.GetSize();
    RunStructPattern(code->GetPattern(0), context, failed, &log);
    EXPECT_EQ(log.GetSize(), entries);

    g_fault = 2;
    CStructFirstLevelDecision decision;
    EXPECT_THROW(RunStructPattern(code->GetPattern(0), context, decision, &log), Mrw::CInternalError);
    EXPECT_EQ(log.GetSize(), entries);
    // The nesting count was restored: the next run's cache user is the only one.
    g_fault = 0;
    RunStructPattern(code->GetPattern(0), context, decision);
    EXPECT_EQ(decision.state, FLD_Approved);
}

TEST(StructPatternProbabilities, PairsKeepTheirOrderAndTheSetKeepsEveryGrapheme) {
    CStructPatternsProbableGraphemes p;
    SetProbability(p, u"a", 0.0);  // a new grapheme of weight 0: only in the set
    EXPECT_EQ(p.weighted.GetSize(), 0);
    EXPECT_TRUE(p.graphemes.Has(GetGraphemeByText(u"a")));
    SetProbability(p, u"b", 1.0);
    SetProbability(p, u"c", 2.0);
    SetProbability(p, u"d", 3.0);
    SetProbability(p, u"c", 0.0);
    ASSERT_EQ(p.weighted.GetSize(), 2);
    EXPECT_EQ(p.weighted[0].grapheme, GetGraphemeByText(u"b"));
    EXPECT_EQ(p.weighted[1].grapheme, GetGraphemeByText(u"d"));
    EXPECT_TRUE(p.graphemes.Has(GetGraphemeByText(u"c")));
    SetProbability(p, u"d", 4.5);
    EXPECT_EQ(GetProbability(p, u"d"), 4.5);
    EXPECT_EQ(GetProbability(p, u"c"), 0.0);
    EXPECT_THROW(SetProbability(p, u"no such grapheme name", 1.0), Mrw::CInternalError);
    EXPECT_THROW(GetProbability(p, u"no such grapheme name"), Mrw::CInternalError);
    p.names.Add(u"round");
    EXPECT_TRUE(HasName(p, u"round"));
    EXPECT_FALSE(HasName(p, u"Round"));
    CStructPatternsProbableGraphemes copy;
    CopyProbableGraphemes(copy, p);
    EXPECT_EQ(copy.weighted.GetSize(), 2);
    EXPECT_TRUE(copy.graphemes.IsBuilt() && copy.graphemes.Has(GetGraphemeByText(u"a")));

    CStructFirstLevelDecision decision;
    EXPECT_FALSE(SetDontKnow(decision));
    EXPECT_EQ(decision.state, FLD_DontKnow);
    decision.state = FLD_Approved;
    EXPECT_THROW(SetDontKnow(decision), Mrw::CInternalError);
}

}  // namespace
