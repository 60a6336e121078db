// Tests of the conditional expression of every group: only the chosen branch runs, the node
// ends where its header says whatever the order of its children, and nested ones restore
// their own headers.
#include <gtest/gtest.h>

#include <utility>

#include "lumen/Spl/Control_test.h"
#include "lumen/Spl/SplTest_test.h"

namespace {

using namespace Spl;
using SplTest::CDirectState;
using SplTest::EvaluateIn;
using SplTest::RaisesInternalError;

// if condition then slot <then> else slot <other>, the children stored in reverse order.
CCodeBuilder& Conditional(CCodeBuilder& b, int type, bool condition, uint32_t then, uint32_t other) {
    b.Op(type, "Conditional");
    const int h = b.Header(4);
    b.Mark(h, 3).Load(type, other);
    b.Mark(h, 2).Load(type, then);
    b.Mark(h, 1).Op(3, condition ? "True" : "False");
    return b.Mark(h, 0);
}

// Slot 0 holds a defined value, slot 1 an undefined one that reports when it is read: the
// branch that reads it must be the one not chosen.
template <std::size_t... T>
void CheckConditionals(std::index_sequence<T...>) {
    auto check = [](auto type) {
        constexpr int t = decltype(type)::value;
        for (bool condition : {true, false}) {
            CCodeBuilder b;
            Conditional(b, t, condition, condition ? 0 : 1, condition ? 1 : 0);
            for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
                CDirectState s(*library, b.Code());
                s.state.GetStack().PushDefined(TValue<t>{});
                s.state.GetStack().PushUndefined<TValue<t>>();
                EvaluateIn<t>(*library, s.state);
                EXPECT_EQ(s.state.GetProgramCounter(), b.Size()) << t << " " << condition;
            }
        }
    };
    (check(std::integral_constant<int, int(T) + 1>()), ...);
}

TEST(SplConditionals, EveryGroupEvaluatesOnlyTheChosenBranch) {
    CheckConditionals(std::make_index_sequence<kLanguageTypeCount>());
    // Choosing the undefined side does report: the test above would see it.
    CCodeBuilder b;
    Conditional(b, 10, true, 1, 0);
    CDirectState s(FirstTypographicLibrary, b.Code());
    s.state.GetStack().PushDefined(CImagePoint{1, 2});
    s.state.GetStack().PushUndefined<CImagePoint>();
    EXPECT_TRUE(RaisesInternalError([&] { EvaluateIn<10>(FirstTypographicLibrary, s.state); }, "SplInterpreterStack", 190));
}

TEST(SplConditionals, TheChosenValueIsReturned) {
    for (bool condition : {true, false}) {
        for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
            CCodeBuilder b;
            Conditional(b, 1, condition, 0, 1);
            CDirectState s(*library, b.Code());
            s.state.GetStack().PushDefined(Mrw::CUnicodeString(u"then"));
            s.state.GetStack().PushDefined(Mrw::CUnicodeString(u"else"));
            EXPECT_EQ(SplTest::Narrow(EvaluateIn<1>(*library, s.state)), condition ? "then" : "else");
        }
    }
}

TEST(SplConditionals, NestedConditionalsRestoreTheirOwnHeaders) {
    // if true then (if false then slot 2 else (if true then slot 0 else slot 2)) else slot 2,
    // then one more integer after the whole node.
    CCodeBuilder b;
    b.Op(2, "Conditional");
    const int outer = b.Header(4);
    b.Mark(outer, 1).Op(3, "True");
    b.Mark(outer, 2).Op(2, "Conditional");
    const int middle = b.Header(4);
    b.Mark(middle, 3);
    Conditional(b, 2, true, 0, 2);
    b.Mark(middle, 2).Load(2, 2);
    b.Mark(middle, 1).Op(3, "False");
    b.Mark(middle, 0);
    b.Mark(outer, 3).Load(2, 2);
    b.Mark(outer, 0);
    const int end = b.Size();
    b.Load(2, 1);
    for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
        CDirectState s(*library, b.Code());
        s.state.GetStack().PushDefined<int32_t>(10);
        s.state.GetStack().PushDefined<int32_t>(20);
        s.state.GetStack().PushUndefined<int32_t>();
        EXPECT_EQ(EvaluateIn<2>(*library, s.state), 10);
        EXPECT_EQ(s.state.GetProgramCounter(), end);
        EXPECT_EQ(EvaluateIn<2>(*library, s.state), 20);
    }
}

TEST(SplConditionals, AVerifiedProgramDecides) {
    // f(x) = if x < 0 then -1 else (if x == 0 then 0 else 1), through the verifier and a run.
    CCodeBuilder b;
    b.Declare(2).Assign(2).Op(2, "Conditional");
    const int h = b.Header(4);
    b.Mark(h, 1).Op(3, "Less", "E2 E2").Load(2, 0).Int(0);
    b.Mark(h, 2).Int(-1);
    b.Mark(h, 3).Op(2, "Conditional");
    const int inner = b.Header(4);
    b.Mark(inner, 1).Op(3, "Equal", "E2 E2").Load(2, 0).Int(0);
    b.Mark(inner, 2).Int(0);
    b.Mark(inner, 3).Int(1);
    b.Mark(inner, 0);
    b.Mark(h, 0).Operand(1);
    auto a = SplTest::MakeAssembly({{{u"sign", 2, {2}, b.Code()}}});
    for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
        for (auto [x, sign] : {std::pair{-7, "-1"}, {0, "0"}, {9, "1"}}) {
            const auto run = SplTest::RunFunction(*library, *a, 0, 0, 0,
                                                  [x = x](CInterpreterStack& s) { s.PushDefined<int32_t>(x); });
            EXPECT_EQ(run.result, sign) << x;
        }
    }
}

}  // namespace
