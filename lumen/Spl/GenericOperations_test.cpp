// Tests of the operations every group shares (variable reads, calls, declarations) and of the
// statements that evaluate one expression and trace its text.
#include <gtest/gtest.h>

#include <functional>

#include "lumen/Spl/OperationLibrary.h"
#include "lumen/Spl/Programs_test.h"
#include "lumen/Spl/SplTest_test.h"
#include "lumen/Spl/VariablePools.h"

namespace {

using namespace Spl;
using SplTest::CDirectState;
using SplTest::RaisesInternalError;

size_t BlocksInUse() {
    size_t n = 0;
    for (const CVariablePool& pool : variablePools) n += pool.GetBlocksInUse();
    return n;
}

template <int T>
TValue<T> EvaluateIn(const CRuntimeDescriptor& library, CProgramState& state) {
    return static_cast<const CInterpreter<TValue<T>>*>(library.types[T])->Evaluate(state);
}

TEST(SplGenericOperations, VariableReadOfAStringSharesItsText) {
    CDirectState s(SecondTypographicLibrary, CCodeBuilder().Load(1, 1).Code());
    s.state.GetStack().PushDefined<int32_t>(3);
    s.state.GetStack().PushDefined<Mrw::CUnicodeString>(Mrw::CUnicodeString(u"body"));
    const Mrw::CUnicodeString read = EvaluateIn<1>(SecondTypographicLibrary, s.state);
    EXPECT_EQ(read.Ptr(), VariableAs<Mrw::CUnicodeString>(s.state.GetStack(), 1).Get().Ptr());
    // A read of a slot of another class, or of an undefined variable, is an internal error.
    CDirectState wrong(FirstTypographicLibrary, CCodeBuilder().Load(1, 0).Code());
    wrong.state.GetStack().PushDefined<int32_t>(3);
    EXPECT_THROW(EvaluateIn<1>(FirstTypographicLibrary, wrong.state), Mrw::CInternalError);
    CDirectState undefined(FirstTypographicLibrary, CCodeBuilder().Load(2, 0).Code());
    undefined.state.GetStack().PushUndefined<int32_t>();
    EXPECT_TRUE(RaisesInternalError([&] { EvaluateIn<2>(FirstTypographicLibrary, undefined.state); },
                                    "SplInterpreterStack", 190));
}

// Every type's declaration pushes one undefined variable of that type's class: a read of it
// through the type's own group meets the undefined variable, not a class mismatch.
template <std::size_t... T>
void CheckDeclarations(std::index_sequence<T...>) {
    auto check = [](auto type) {
        constexpr int t = decltype(type)::value;
        CCodeBuilder b;
        b.Declare(t).Load(t, 0);
        CDirectState s(FirstTypographicLibrary, b.Code());
        s.Statement();
        EXPECT_EQ(s.state.GetStack().GetCount(), 1) << t;
        EXPECT_FALSE(s.state.GetStack()[0].IsDefined()) << t;
        EXPECT_TRUE(RaisesInternalError([&] { EvaluateIn<t>(FirstTypographicLibrary, s.state); },
                                        "SplInterpreterStack", 190))
            << t;
    };
    (check(std::integral_constant<int, int(T) + 1>()), ...);
}

TEST(SplGenericOperations, DeclarationsPushAnUndefinedVariableOfTheirType) {
    CheckDeclarations(std::make_index_sequence<kLanguageTypeCount>());
}

// Records whether each call it sees links a calling state.
class CLinkTracer final : public SplTest::CModuleBase, public IDebuggerCallback {
public:
    std::vector<bool> linked;
    uint32_t GetEventMask() override { return 1; }
    void OnEnterCall(const CProgramState& s) override { linked.push_back(s.GetCallingState() != nullptr); }
    void OnLeaveCall(const CProgramState&) override {}
    void OnStep(const CProgramState&) override {}
    void OnOutput(const CProgramState&, const Mrw::CUnicodeString&) override {}
    void OnError(const CProgramState&, const Mrw::CException&) override {}
    void OnOtherEvent(int32_t) override {}
};

TEST(SplGenericOperations, AFunctionCallLinksItsCallerAProcedureCallNone) {
    // main: call the procedure one(), then result = one(); one() = 9.
    CCodeBuilder one;
    one.Declare(2).Assign(2).Int(9).Operand(0);
    CCodeBuilder main;
    main.CallProcedure(0, 1).Declare(2).Assign(2).Call(2, 0, 1).Operand(0);
    auto a = SplTest::MakeAssembly({{{u"main", 2, {}, main.Code()}, {u"one", 2, {}, one.Code()}}});
    for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
        Mrw::CPtr<CLinkTracer> tracer(new CLinkTracer);
        {
            CProgramState s(library, a->GetModule(0), 0, Mrw::CPtr<IDebuggerCallback>(tracer.Get()));
            a->GetModule(0)->Run(s);
            EXPECT_EQ(VariableAs<int32_t>(s.GetStack(), 0).Get(), 9);
        }
        EXPECT_EQ(tracer->linked, (std::vector<bool>{false, false, true}));
    }
    EXPECT_EQ(BlocksInUse(), 0u);
}

TEST(SplGenericOperations, AnEmptyFunctionIsCalledButMustLeaveAResult) {
    CCodeBuilder callsEmpty;
    callsEmpty.Declare(2).Assign(2).Call(2, 0, 1).Operand(0);
    auto a = SplTest::MakeAssembly({{{u"main", 2, {}, callsEmpty.Code()},
                                     {u"empty", 2, {}, {}},
                                     {u"procedure", 2, {}, CCodeBuilder().CallProcedure(0, 1).Code()}}});
    for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
        EXPECT_TRUE(RaisesInternalError([&] { SplTest::RunFunction(*library, *a, 0, 0); }, "SplInterpreter", 197));
        EXPECT_EQ(SplTest::RunFunction(*library, *a, 0, 2).result, "none");
    }
    EXPECT_EQ(BlocksInUse(), 0u);
}

TEST(SplGenericOperations, AMissingModuleIsAnInternalError) {
    // Code that names module 5 of an assembly of one: the handlers report it themselves.
    auto a = SplTest::MakeAssembly({{{u"f", 2, {}, {}}}});
    CDirectState function(FirstTypographicLibrary, CCodeBuilder().Call(2, 5, 0).Code(), 0, a.Get());
    EXPECT_TRUE(RaisesInternalError([&] { EvaluateIn<2>(FirstTypographicLibrary, function.state); },
                                    "SplInterpreter", 192));
    CDirectState procedure(FirstTypographicLibrary, CCodeBuilder().CallProcedure(5, 0).Code(), 0, a.Get());
    EXPECT_TRUE(RaisesInternalError([&] { procedure.Statement(); }, "SplInterpreter", 205));
    CDirectState noAssembly(FirstTypographicLibrary, CCodeBuilder().Call(2, 0, 0).Code());
    EXPECT_TRUE(RaisesInternalError([&] { EvaluateIn<2>(FirstTypographicLibrary, noAssembly.state); },
                                    "SplInterpreter", 192));
}

// Statements 0 to 14 over a variable of their operand's type, with their traced texts.
TEST(SplGenericOperations, ExpressionStatementsTraceTheirValueText) {
    struct Case {
        int statement;
        std::function<void(CInterpreterStack&)> push;
        std::string text;
    };
    const Case cases[] = {
        {0, [](CInterpreterStack& s) { s.PushDefined(CFixedNumber(1536)); }, "1.500"},
        {1, [](CInterpreterStack& s) { s.PushDefined(true); }, "true"},
        {2, [](CInterpreterStack& s) { s.PushDefined<int32_t>(-42); }, "-42"},
        {3, [](CInterpreterStack& s) { s.PushDefined<int32_t>(90); }, "90"},
        {4, [](CInterpreterStack& s) { s.PushDefined<int32_t>(-32768); }, "-32768"},
        {5, [](CInterpreterStack& s) { s.PushDefined(CFixedNumber(0x7FFFFFFF)); }, "+inf"},
        {6, [](CInterpreterStack& s) { s.PushDefined<int32_t>(12); }, "12"},
        {7, [](CInterpreterStack& s) { s.PushDefined<int32_t>(13); }, "13"},
        {8, [](CInterpreterStack& s) { s.PushDefined(CImagePoint{3, 4}); }, "(3, 4)"},
        {9, [](CInterpreterStack& s) { s.PushDefined(CImageLine{CImagePoint{1, 2}, 45}); }, "{ (1, 2), 45 }"},
        {10, [](CInterpreterStack& s) { s.PushDefined(CImageSegment{{1, 2}, {3, 4}}); }, "(1, 2) - (3, 4)"},
        {11, [](CInterpreterStack& s) { s.PushDefined(CImageVector{-1, 5}); }, "(-1, 5)"},
        {12, [](CInterpreterStack& s) { s.PushDefined(CImageRect{1, 2, 3, 4}); }, "(1, 2) - (3, 4)"},
        {13, [](CInterpreterStack& s) { s.PushDefined(CContourPixel()); }, "Undefined"},
        {14, [](CInterpreterStack& s) { s.PushDefined(Mrw::CUnicodeString(u" as is\r\n")); }, " as is\r\n"},
    };
    const int types[] = {4, 3, 2, 6, 9, 5, 7, 8, 10, 11, 12, 13, 14, 15, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
            for (uint32_t mask : {kTraceTexts, 0u}) {
                CCodeBuilder b;
                b.Operand(uint32_t(c.statement)).Load(types[c.statement], 0);
                CDirectState s(*library, b.Code(), mask);
                c.push(s.state.GetStack());
                s.Statement();
                EXPECT_EQ(s.state.GetProgramCounter(), b.Size());
                EXPECT_EQ(s.tracer->events, mask ? std::vector<std::string>{"out " + c.text}
                                                 : std::vector<std::string>{});
            }
        }
    }
}

TEST(SplGenericOperations, StatementFifteenReadsNothingAndTracesZero) {
    CDirectState s(FirstTypographicLibrary, {15, 15}, kTraceTexts);
    s.Statement();
    EXPECT_EQ(s.state.GetProgramCounter(), 1);
    s.Statement();
    EXPECT_EQ(s.tracer->events, (std::vector<std::string>{"out 0", "out 0"}));
    CDirectState quiet(FirstTypographicLibrary, {15}, 0);
    quiet.Statement();
    EXPECT_TRUE(quiet.tracer->events.empty());
}

TEST(SplGenericOperations, AnUntracedOperandStillRunsItsSideEffects) {
    // Statement 8 over block { slot 0 := slot 1 } slot 1, with tracing off.
    CCodeBuilder b;
    b.Operand(8).Op(10, "Block");
    const int h = b.Header(3);
    b.Mark(h, 1).Assign(10).Load(10, 1).Operand(0);
    b.Mark(h, 2).Load(10, 1);
    b.Mark(h, 0);
    CDirectState s(SecondTypographicLibrary, b.Code(), 0);
    s.state.GetStack().PushUndefined<CImagePoint>();
    s.state.GetStack().PushDefined(CImagePoint{5, 6});
    s.Statement();
    EXPECT_EQ(VariableAs<CImagePoint>(s.state.GetStack(), 0).Get(), (CImagePoint{5, 6}));
    EXPECT_TRUE(s.tracer->events.empty());
}

}  // namespace
