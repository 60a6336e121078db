// Native assembly B: its record and tables, how an assembly binds a record of that shape, and
// the verdict, reject and feature statements its routines compile in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/Spl/CodeBuilder.h"
#include "lumen/Spl/Native/NativeCode.h"
#include "lumen/engine/AssemblyRegistry.h"
#include "platform/Spl/NativeCode.h"
#include "platform/Spl/ProgramAssembly.h"

namespace {

namespace B = SplNative::AssemblyB;

// Parameter types of a differential routine in call order: context, compared pair, feature list.
// They are written out apart from the assembly's own signature table, so a changed signature there
// makes the match below fail.
constexpr int32_t kDiffTypes[3] = {26, 23, 24};

TEST(NativeAssemblyB, TheRecordIsRegisteredAtStartUpWithItsIdTable) {
    const Spl::CAssemblyNativeCode& record = B::Record();
    EXPECT_EQ(record.hash, 0xec316712u);
    EXPECT_EQ(FindAssemblyNativeCode(0xec316712u), &record);
    EXPECT_TRUE(Spl::IsWellFormed(record));
    ASSERT_EQ(record.functionCount, 52u);
    const std::vector<int32_t> ids(record.programIds, record.programIds + record.functionCount);
    // The ids of the two first-level decision routines, the differential ones after them;
    // 331's body serves four other ids.
    for (int32_t id : {5, 7, 29, 59, 65, 114, 121, 122, 174, 179, 197, 216, 282, 287, 297, 328, 331, 393, 453, 475, 491,
                       646, 652, 670, 34, 57, 110, 152, 346, 376, 402, 438, 480, 486, 488, 502, 521, 556, 572, 576, 597,
                       599, 612, 618, 710, 717, 741, 768, 807, 836, 838, 861}) {
        // The index found for the id serves the signature table and the function table alike, so
        // the two must stay parallel to the id table.
        const int32_t i = Spl::FindNativeProgram(record, id);
        ASSERT_GE(i, 0) << id;
        const bool decision = id == 5 || id == 7;
        const int32_t decisionTypes[3] = {26, 16, 17};
        EXPECT_TRUE(Spl::SignatureMatches(record, i, 3, decision ? decisionTypes : kDiffTypes, 3)) << id;
        // Every routine of the table has its native body: none is left to the interpreter.
        EXPECT_NE(record.functions[i], nullptr) << id;
    }
    // The last id is the highest only because the table is strictly increasing; here it is 861.
    EXPECT_LT(ids.back(), 1729);
    // Id 6 falls in the gap between 5 and 7, so the search must report -1 and not a neighbouring
    // entry.
    EXPECT_EQ(Spl::FindNativeProgram(record, 6), -1);
}

// A probe of the full record's shape: routines 0 to 1728 bound to entries of the same index,
// then 1730 to 1746 even; entries 5 and 1729 are probes of their own.
bool Plain(CCalligraphAnalyzerContext*, CDiffFeaturesVector*, CDiffFeaturesVector*) { return true; }
// The probes are told apart by address alone; the test below compares pointers and never calls
// them.
bool Probe5(CCalligraphAnalyzerContext*, CDiffFeaturesVector*, CDiffFeaturesVector*) { return true; }
bool Probe1729(CCalligraphAnalyzerContext*, CDiffFeaturesVector*, CDiffFeaturesVector*) { return true; }

// Erases the parameter types, as the function table holds one pointer type. A pointer made here
// may be compared as it is, but must be cast back to its real type before a call.
Spl::TNativeFunction Entry(bool (*f)(CCalligraphAnalyzerContext*, CDiffFeaturesVector*, CDiffFeaturesVector*)) {
    return reinterpret_cast<Spl::TNativeFunction>(f);
}

// The id table has a gap at 1729, so from there on an entry's index and its id differ: ids 0 to
// 1728 fill 1729 entries and the nine even ids from 1730 to 1746 bring them to 1738. Entry 1729
// therefore belongs to routine 1730, which shows that binding goes through the id table and does
// not use the id as an index.
TEST(NativeAssemblyB, AnAssemblyBindsEachRoutineToTheEntryOfItsIdAndInterpretsTheRest) {
    constexpr uint32_t kEntries = 1738;
    std::vector<int32_t> ids;
    for (int32_t id = 0; id <= 1728; ++id) ids.push_back(id);
    for (int32_t id = 1730; id <= 1746; id += 2) ids.push_back(id);
    ASSERT_EQ(ids.size(), kEntries);
    std::vector<Spl::TNativeFunction> functions(kEntries, Entry(&Plain));
    functions[5] = Entry(&Probe5);
    functions[1729] = Entry(&Probe1729);
    std::vector<Spl::CNativeSignature> signatures(kEntries, Spl::CNativeSignature{3, 3, {26, 23, 24}});

    Mrw::CPtr<Spl::CProgramAssembly> assembly(new Spl::CProgramAssembly);
    Spl::CProgramAssembly& programs = *assembly;
    const int32_t m = programs.AddModule(u"m0", true, {});
    Spl::CCodeBuilder b;
    b.Declare(3).Assign(3).Op(3, "Equal", "E2 E2").Int(0).Int(0).Operand(3);
    // Adds 1748 functions in id order to the only module, so that a function's index in the module
    // equals its program id. They share one body, since only the binding is tested.
    for (int32_t id = 0; id <= 1747; ++id) {
        Spl::CProgramAssembly::CFunction f;
        f.name = Mrw::CUnicodeString(u"r") + Mrw::CUnicodeString::FromUtf8(std::to_string(id));
        f.resultType = 3;
        f.parameterTypes = {26, 23, 24};
        f.code = b.Code();
        programs.AddFunction(m, std::move(f));
    }
    programs.SetVerified(m);
    // The hash is read after the last function is added, because the record must carry the hash of
    // the finished assembly to be bound. The record is built on pointers into the three vectors,
    // so these must neither grow nor go away while it is in use.
    const Spl::CAssemblyNativeCode probe{programs.GetHash(), functions.data(), kEntries, nullptr, nullptr, ids.data(),
                                         signatures.data()};
    ASSERT_TRUE(Spl::IsWellFormed(probe));
    programs.SetNativeCode(&probe);
    Mrw::CPtr<Spl::IModule> module = programs.GetModule(m);
    EXPECT_EQ(module->GetNativeFunction(5), Entry(&Probe5));
    EXPECT_EQ(module->GetNativeFunction(1728), Entry(&Plain));
    EXPECT_EQ(module->GetNativeFunction(1729), nullptr);  // interpreted
    EXPECT_EQ(module->GetNativeFunction(1730), Entry(&Probe1729));
    EXPECT_EQ(module->GetNativeFunction(1731), nullptr);
    EXPECT_EQ(module->GetNativeFunction(1746), Entry(&Plain));
    EXPECT_EQ(module->GetNativeFunction(1747), nullptr);

    // A record of another hash binds nothing.
    Spl::CAssemblyNativeCode other = probe;
    // Only the hash differs from the record bound before. Routine 5 had its probe until now, so
    // the null pointer also shows that a refused record leaves no earlier binding behind.
    other.hash = probe.hash + 1;
    programs.SetNativeCode(&other);
    EXPECT_EQ(module->GetNativeFunction(5), nullptr);
}

// The registry hands back the address of the very record it was given, so both locals have to be
// unregistered before the test returns. Taking the later one out uncovers the earlier one, and the
// built-in record under its own hash is untouched throughout.
TEST(NativeAssemblyB, TheLaterOfTwoRecordsOfAHashIsFound) {
    Spl::CAssemblyNativeCode first = B::RecordFor(0x2468ace0u), second = B::RecordFor(0x2468ace0u);
    RegisterAssemblyNativeCode(first);
    RegisterAssemblyNativeCode(second);
    EXPECT_EQ(FindAssemblyNativeCode(0x2468ace0u), &second);
    UnregisterAssemblyNativeCode(second);
    EXPECT_EQ(FindAssemblyNativeCode(0x2468ace0u), &first);
    UnregisterAssemblyNativeCode(first);
    EXPECT_EQ(FindAssemblyNativeCode(0x2468ace0u), nullptr);
    EXPECT_EQ(FindAssemblyNativeCode(B::kHash), &B::Record());
}

// Each case starts from a fresh decision that is already rejected, then tries one more verdict.
// Repeating the same verdict fails just as a different one does; the line carried by the error
// tells which statement raised it, and the stored state stays as it was.
TEST(NativeAssemblyB, ADecisionEndsTheRoutineAndASecondOneIsAnError) {
    using Verdict = bool (*)(SplNative::TDecision);
    const struct {
        Verdict verdict;
        int32_t line;
    } seconds[] = {{&SplNative::SetVerdictZero, 55}, {&SplNative::SetVerdictTwo, 63}, {&SplNative::KeepVerdictOne, 47}};
    for (const auto& s : seconds) {
        CStructFirstLevelDecision d;
        EXPECT_FALSE(SplNative::SetVerdictZero(&d));
        EXPECT_EQ(d.state, FLD_Rejected);
        try {
            s.verdict(&d);
            ADD_FAILURE() << "no error";
        } catch (const Mrw::CInternalError& e) {
            EXPECT_EQ(e.File(), "VidOvide/StructFirstLevelDecision");
            EXPECT_EQ(e.Line(), s.line);
        }
        EXPECT_EQ(d.state, FLD_Rejected);
    }
}

// Walks through the scales of the feature list. Add stores 1024ths, so 0.6 is cut from 614.4 to
// 614 and 3 becomes 3072. AddFixed stores 256 times as much, so 1.5 is 1536 * 256. Angles map 360
// degrees to 2^20: 45 gives 131072, and -1 is cut from -2912.7 to -2912.
TEST(NativeAssemblyB, FeatureStatementsEncodeAsTheInterpretersAppends) {
    CDiffFeaturesVector v;
    SplNative::Add(&v, SplNative::Real(0.6));
    SplNative::Add(&v, int32_t(3));
    SplNative::Add(&v, true);
    SplNative::AddFixed(&v, SplNative::Real(1.5));
    SplNative::AddAngle(&v, 45);
    SplNative::AddAngle(&v, -1);
    SplNative::AddUndefined(&v);
    SplNative::Add(&v, int32_t(3000000));        // beyond 32 bits once made fixed: held
    // Held at -0x7fffffff, one above INT32_MIN, so that a very low value can't be mistaken for an
    // undefined feature.
    SplNative::AddFixed(&v, CFixedNumber(-0x7fffffff));
    const std::vector<int32_t> expected = {614, 3072, 1024, 1536 * 256, 131072, -2912, INT32_MIN, 0x7fffffff, -0x7fffffff};
    ASSERT_EQ(v.features.GetSize(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(v.features[int(i)], expected[i]) << i;
    EXPECT_EQ(v.forcedDecision, 0);
}

// Unlike a first-level decision, a feature list accepts a second verdict without an error. Both
// calls return false to end the routine, and the feature appended before them stays.
TEST(NativeAssemblyB, VerdictsKeepTheListAndRejectEmptiesItWithoutAVerdict) {
    CDiffFeaturesVector v;
    SplNative::Add(&v, int32_t(1));
    EXPECT_FALSE(SplNative::DecideSecond(&v));
    EXPECT_FALSE(SplNative::DecideFirst(&v));
    EXPECT_EQ(v.forcedDecision, 1);
    EXPECT_EQ(v.features.GetSize(), 1);

    CDiffFeaturesVector r;
    // Twelve features are appended so that the empty list afterwards is the work of the reject;
    // the forced decision remains 0, as no verdict was given.
    for (int i = 0; i < 12; ++i) SplNative::Add(&r, int32_t(i));
    EXPECT_FALSE(SplNative::RejectFeatures(&r));
    EXPECT_EQ(r.features.GetSize(), 0);
    EXPECT_EQ(r.forcedDecision, 0);

    try {
        SplNative::RejectFeatures(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const Mrw::CInternalError& e) {
        EXPECT_EQ(e.File(), "Object");
        EXPECT_EQ(e.Line(), 273);
    }
}

// A division by a fixed 0 is the check's error, never a quotient of 0.
TEST(NativeAssemblyB, ADivisionByAFixedZeroIsTheChecksError) {
    // The check takes the raw fixed-point value. Literals are truncated to 1024ths, so a nonzero
    // literal below 1/1024 would also arrive here as 0.
    try {
        SplNative::CheckDivisor(SplNative::Real(0.0).value);
        ADD_FAILURE() << "no error";
    } catch (const Mrw::CInternalError& e) {
        EXPECT_EQ(e.File(), "VidOvide/InterpreterCheck");
        EXPECT_EQ(e.Line(), 36);
    }
}

}  // namespace
