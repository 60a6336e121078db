// Tests of the verdict entries, the feature statements, the text join and the pointer types:
// each entry runs through both libraries on objects of its own, so that an entry that changes
// its operand is seen changing it once.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lumen/Spl/Entries_test.h"
#include "lumen/Spl/GuardedOperations.h"

namespace {

using namespace Spl;
using SplTest::CDirectState;
using SplTest::EvaluateIn;
using SplTest::kNullObject;
using SplTest::Push;

// The entry's outcome in library, over variables 0, 1, ... that push fills.
template <int G>
std::string RunIn(const CRuntimeDescriptor& library, int slot, const SplTest::TPush& push) {
    const std::vector<uint8_t> code = SplTest::EntryCode(G, slot);
    CDirectState s(library, code);
    push(s.state.GetStack());
    return SplTest::Outcome([&] {
        TValue<G> v = EvaluateIn<G>(library, s.state);
        EXPECT_EQ(s.state.GetProgramCounter(), int32_t(code.size()));
        return v;
    });
}

const std::string kFalse = "false";
const std::string Error(const char* file, int line) { return SplTest::ErrorText(file, line); }
const char* const kDecision = "VidOvide/StructFirstLevelDecision";

constexpr int kApprove = FindSlot(25, "ApproveDecision");
constexpr int kKeepOpen = FindSlot(25, "KeepDecisionOpen");
constexpr int kReject = FindSlot(25, "RejectDecision");

TEST(SplVerdicts, ADecisionTakesOneVerdictBesidesDontKnow) {
    static_assert(kApprove == 1 && kKeepOpen == 2 && kReject == 3);
    // Verdicts in order on one fresh decision: the outcome of each and the state at the end.
    const struct {
        std::vector<int> slots;
        std::vector<std::string> outcomes;
        int32_t state;
    } cases[] = {
        {{kApprove, kApprove}, {kFalse, Error(kDecision, 63)}, FLD_Approved},
        {{kKeepOpen, kKeepOpen}, {kFalse, kFalse}, FLD_DontKnow},
        {{kKeepOpen, kReject}, {kFalse, kFalse}, FLD_Rejected},
        {{kApprove, kReject}, {kFalse, Error(kDecision, 55)}, FLD_Approved},
        {{kReject, kKeepOpen}, {kFalse, Error(kDecision, 47)}, FLD_Rejected},
    };
    for (const auto& c : cases) {
        for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
            CStructFirstLevelDecision decision;
            for (size_t i = 0; i < c.slots.size(); ++i)
                EXPECT_EQ(RunIn<25>(*library, c.slots[i], Push(&decision)), c.outcomes[i]) << i;
            EXPECT_EQ(decision.state, c.state);
        }
    }
    CStructFirstLevelDecision* none = nullptr;
    for (int slot : {kApprove, kKeepOpen, kReject}) EXPECT_EQ(SplTest::EntryOutcome<25>(slot, Push(none)), kNullObject);
}

TEST(SplVerdicts, TheLastForcingOfAVectorWins) {
    const int first = FindSlot(25, "ForceFirst"), second = FindSlot(25, "ForceSecond");
    const struct {
        std::vector<int> slots;
        int32_t forced;
    } cases[] = {
        {{first}, 1}, {{first, second}, 2}, {{5, 7}, 1}, {{8}, 2}, {{4, 8, 4}, 1},
    };
    for (const auto& c : cases) {
        for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
            CDiffFeaturesVector v;
            for (int slot : c.slots) EXPECT_EQ(RunIn<25>(*library, slot, Push(&v)), kFalse);
            EXPECT_EQ(v.forcedDecision, c.forced);
        }
    }
    CDiffFeaturesVector* none = nullptr;
    for (int slot = 4; slot <= 8; ++slot) EXPECT_EQ(SplTest::EntryOutcome<25>(slot, Push(none)), kNullObject);
}

TEST(SplVerdicts, ClearingKeepsTheListsStorage) {
    for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
        CDiffFeaturesVector v;
        EXPECT_EQ(RunIn<25>(*library, 6, Push(&v)), kFalse);  // already empty
        EXPECT_EQ(v.features.GetSize(), 0);
        for (int i = 0; i < 25; ++i) v.features.Add(i);
        const int capacity = v.features.GetCapacity();
        EXPECT_EQ(RunIn<25>(*library, 6, Push(&v)), kFalse);
        EXPECT_EQ(v.features.GetSize(), 0);
        EXPECT_EQ(v.features.GetCapacity(), capacity);
        EXPECT_EQ(v.forcedDecision, 0);
    }
}

TEST(SplVerdicts, ConstantTrueReadsNothingAndOnlyActionsGiveFalse) {
    CCodeBuilder b;
    b.Op(25, "True").Int(99);
    for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
        CDirectState s(*library, b.Code());
        EXPECT_TRUE(EvaluateIn<25>(*library, s.state));
        EXPECT_EQ(s.state.GetProgramCounter(), 1);
    }
}

// Bool slot 64 evaluates both verdicts whatever the first yields, stores their conjunction in
// the variable after them and answers its negation.
TEST(SplVerdicts, StoredConjunctionRunsBothVerdicts) {
    const struct {
        const char* a;
        const char* b;
        int32_t forced;
        bool stored;
    } cases[] = {
        {"True", "ForceFirst", 1, false},
        {"ForceFirst", "ForceSecond", 2, false},
        {"ForceSecond", "True", 2, false},
        {"True", "True", 0, true},
    };
    for (const auto& c : cases) {
        for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
            CCodeBuilder b;
            b.Op(3, "StoreConjunction").Op(25, c.a);
            if (std::string(c.a) != "True") b.Load(23, 1);
            b.Op(25, c.b);
            if (std::string(c.b) != "True") b.Load(23, 1);
            b.Operand(0);
            CDiffFeaturesVector v;
            CDirectState s(*library, b.Code());
            s.state.GetStack().PushUndefined<bool>();
            s.state.GetStack().PushDefined(&v);
            EXPECT_EQ(EvaluateIn<3>(*library, s.state), !c.stored) << c.a << " " << c.b;
            EXPECT_EQ(s.state.GetProgramCounter(), b.Size());
            EXPECT_EQ(VariableAs<bool>(s.state.GetStack(), 0).Get(), c.stored);
            EXPECT_EQ(v.forcedDecision, c.forced);
        }
    }
}

// ---- Feature statements ----

// The features statement slot appends to a fresh vector given value, in each library.
template <class V>
std::vector<int32_t> Appended(int slot, const V& value) {
    std::vector<int32_t> features;
    for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
        CDiffFeaturesVector v;
        const std::vector<uint8_t> code = SplTest::EntryCode(0, slot);
        CDirectState s(*library, code);
        s.state.GetStack().PushDefined(&v);
        if constexpr (!std::is_same_v<V, std::nullptr_t>) s.state.GetStack().PushDefined(value);
        s.Statement();
        EXPECT_EQ(s.state.GetProgramCounter(), int32_t(code.size()));
        EXPECT_EQ(v.features.GetSize(), 1);
        features.push_back(v.features.GetSize() ? v.features[0] : 0);
    }
    EXPECT_EQ(features[0], features[1]) << "libraries differ at statement " << slot;
    return features;
}

TEST(SplFeatureStatements, EachValueIsAppendedInItsScale) {
    constexpr int32_t kMax = 0x7FFFFFFF;
    const struct {
        int slot;
        int32_t value;
        int32_t feature;
    } cases[] = {
        {96, 3, 3072},
        {96, -7, -7168},
        {96, 1 << 21, kMax},  // ours: held at the extreme, never wrapped
        {96, -(1 << 21), -kMax},
        {96, (1 << 21) - 1, ((1 << 21) - 1) * 1024},
        {98, 90, 262144},
        {98, -45, -131072},
        {98, 9000, 26214400},  // the product passes 2^31 before the division
        {98, 1 << 30, kMax},
        {99, -90, -92160},
        {99, 180, 184320},
    };
    for (const auto& c : cases) EXPECT_EQ(Appended(c.slot, c.value)[0], c.feature) << c.slot << " of " << c.value;

    EXPECT_EQ(Appended(97, true)[0], 1024);
    EXPECT_EQ(Appended(97, false)[0], 0);
    const struct {
        int32_t raw;
        int32_t feature;
    } numbers[] = {{1024, 262144}, {-512, -131072}, {1, 256}, {1 << 23, kMax}, {INT32_MIN, -kMax}, {(1 << 23) - 1, ((1 << 23) - 1) * 256}};
    for (const auto& n : numbers) EXPECT_EQ(Appended(100, CFixedNumber(n.raw))[0], n.feature) << n.raw;
    // Only the undefined feature reads 0x80000000.
    EXPECT_EQ(Appended(101, nullptr)[0], CDiffFeaturesVector::kUndefinedFeature);
}

TEST(SplFeatureStatements, CompiledProgramsAppendTheSame) {
    for (int32_t a : {90, -45, 9000, 1 << 30, -(1 << 30)}) {
        CDiffFeaturesVector v;
        AppendAngleFeature(v, int64_t(a) * 1024);
        EXPECT_EQ(v.features[0], Appended(98, a)[0]) << a;
    }
    for (int32_t raw : {1024, 1 << 23, INT32_MIN, INT32_MAX}) {
        CDiffFeaturesVector v;
        AppendIntegerFeature(v, raw);
        AppendFeature(v, CFixedNumber(raw));
        EXPECT_EQ(v.features[0], Appended(100, CFixedNumber(raw))[0]) << raw;
        EXPECT_NE(v.features[1], CDiffFeaturesVector::kUndefinedFeature);
    }
}

TEST(SplFeatureStatements, TheValueIsReadBeforeANullVectorReports) {
    CDiffFeaturesVector* none = nullptr;
    for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
        for (int slot : {96, 101}) {
            CDirectState s(*library, SplTest::EntryCode(0, slot));
            s.state.GetStack().PushDefined(none);
            s.state.GetStack().PushDefined<int32_t>(1);
            EXPECT_TRUE(SplTest::RaisesInternalError([&] { s.Statement(); }, "Object", 273)) << slot;
        }
        // An undefined value reports first.
        CDirectState s(*library, SplTest::EntryCode(0, 96));
        s.state.GetStack().PushDefined(none);
        s.state.GetStack().PushUndefined<int32_t>();
        EXPECT_TRUE(SplTest::RaisesInternalError([&] { s.Statement(); }, "SplInterpreterStack", 190));
    }
}

// ---- Texts and pointers ----

std::string Joined(const char16_t* a, const char16_t* b) {
    return SplTest::Narrow(SplTest::Entry<1>(0, Push(Mrw::CUnicodeString(a), Mrw::CUnicodeString(b))));
}

TEST(SplPointerTypes, TextsJoinInOrder) {
    EXPECT_EQ(Joined(u"", u"Bold"), "Bold");
    EXPECT_EQ(Joined(u"Bold", u""), "Bold");
    EXPECT_EQ(Joined(u"", u""), "");
    EXPECT_EQ(Joined(u"It", u"alic"), "Italic");
    // The second text is read even after an empty first one: its undefined variable reports.
    const auto undefinedSecond = [](Spl::CInterpreterStack& s) {
        s.PushDefined(Mrw::CUnicodeString(u""));
        s.PushUndefined<Mrw::CUnicodeString>();
    };
    EXPECT_EQ(SplTest::EntryOutcome<1>(0, undefinedSecond), Error("SplInterpreterStack", 190));
}

std::string VariantOf(const CRecVariant* v, const CRecVariant& first, const CRecVariant& second) {
    return v == nullptr ? "null" : v == &first ? "first" : v == &second ? "second" : "other";
}

TEST(SplPointerTypes, AVectorHandsOnItsVariantsUnchecked) {
    CRecVariant first, second;
    CDiffFeaturesVector v;
    v.firstVariant = &first;
    EXPECT_EQ(VariantOf(SplTest::Entry<18>(4, Push(&v)), first, second), "first");
    EXPECT_EQ(VariantOf(SplTest::Entry<18>(5, Push(&v)), first, second), "null");
    v.secondVariant = &second;
    EXPECT_EQ(VariantOf(SplTest::Entry<18>(5, Push(&v)), first, second), "second");
    CDiffFeaturesVector* none = nullptr;
    EXPECT_EQ(SplTest::EntryOutcome<18>(4, Push(none)), kNullObject);
    EXPECT_EQ(SplTest::EntryOutcome<18>(5, Push(none)), kNullObject);
}

TEST(SplPointerTypes, PointersPassThroughUnchanged) {
    // A decision's probable graphemes are the decision itself; null stays null.
    CStructFirstLevelDecision decision;
    CStructFirstLevelDecision* none = nullptr;
    EXPECT_EQ(SplTest::Entry<31>(1, Push(&decision)), static_cast<CStructPatternsProbableGraphemes*>(&decision));
    EXPECT_EQ(SplTest::Entry<31>(1, Push(none)), nullptr);
    for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
        CDirectState s(*library, CCodeBuilder().Load(17, 0).Code());
        s.state.GetStack().PushDefined(none);
        EXPECT_EQ(EvaluateIn<17>(*library, s.state), nullptr);
    }

    // A conditional context with a false condition gives the else part's context; the then
    // part, a read of an undefined variable, is never evaluated.
    CCalligraphAnalyzerContext context({}, u"Normal", nullptr, nullptr, nullptr);
    CCodeBuilder b;
    b.Op(26, "Conditional");
    const int h = b.Header(4);
    b.Mark(h, 1).Op(3, "False");
    b.Mark(h, 2).Load(26, 0);
    b.Mark(h, 3).Load(26, 1);
    b.Mark(h, 0);
    for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
        CDirectState s(*library, b.Code());
        s.state.GetStack().PushUndefined<CCalligraphAnalyzerContext*>();
        s.state.GetStack().PushDefined(&context);
        EXPECT_EQ(EvaluateIn<26>(*library, s.state), &context);
        EXPECT_EQ(s.state.GetProgramCounter(), b.Size());
    }
}

}  // namespace
