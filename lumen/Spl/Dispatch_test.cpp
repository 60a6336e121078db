// Tests of typed dispatch: the operand encoding, the two libraries alike, nested operands in
// their own library, the offset-header nodes and the argument evaluation.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "lumen/Spl/OperationLibrary.h"
#include "lumen/Spl/Programs_test.h"
#include "lumen/Spl/SplTest_test.h"

namespace {

using namespace Spl;
using SplTest::CDirectState;

// A library that counts its typed dispatches, to show where nested operands go.
struct CCountingTag {
    static constexpr uint32_t kSignature = 0;
    static constexpr const char* kTraceLabels = "HandlerTraceLabel";
    static inline std::array<int, kLanguageTypeCount + 1> dispatches{};
    static void OnDispatch(int type) noexcept { ++dispatches[size_t(type)]; }
};
const CRuntimeDescriptor kCountingLibrary = MakeDescriptor<CCountingTag>();

template <int T>
TValue<T> EvaluateIn(const CRuntimeDescriptor& library, CProgramState& state) {
    return static_cast<const CInterpreter<TValue<T>>*>(library.types[T])->Evaluate(state);
}

// An integer function: declares its result and assigns the expression that body writes.
std::vector<uint8_t> Returning(int type, const std::function<void(CCodeBuilder&)>& body, uint32_t slot = 0) {
    CCodeBuilder b;
    b.Declare(type).Assign(type);
    body(b);
    b.Operand(slot);
    return b.Code();
}

TEST(SplDispatch, EncodingsOfOperandsAndLiterals) {
    struct Case {
        const char* what;
        std::function<void(CCodeBuilder&)> write;
        std::vector<uint8_t> bytes;  // after the literal's opcode
        int type;
        std::string value;
    };
    const Case cases[] = {
        {"254", [](CCodeBuilder& b) { b.Int(254); }, {0xFE}, 2, "254"},
        {"255", [](CCodeBuilder& b) { b.Int(255); }, {0xFF, 0xFF, 0, 0, 0}, 2, "255"},
        {"256", [](CCodeBuilder& b) { b.Int(256); }, {0xFF, 0, 1, 0, 0}, 2, "256"},
        {"-1", [](CCodeBuilder& b) { b.Int(-1); }, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 2, "-1"},
        {"empty text", [](CCodeBuilder& b) { b.Text(u""); }, {0, 0}, 1, ""},
        {"four units", [](CCodeBuilder& b) { b.Text(u"ab\u0416d"); }, {'a', 0, 'b', 0, 0x16, 0x04, 'd', 0, 0, 0}, 1, "ab?d"},
        // The doubles as Python's struct.pack('<d') writes them.
        {"1.5", [](CCodeBuilder& b) { b.Number(1.5); }, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, 4, "1.500"},
        {"-0.0009", [](CCodeBuilder& b) { b.Number(-0.0009); }, {0x92, 0xCB, 0x7F, 0x48, 0xBF, 0x7D, 0x4D, 0xBF}, 4, "0.000"},
        {"0.9999", [](CCodeBuilder& b) { b.Number(0.9999); }, {0x1E, 0xA7, 0xE8, 0x48, 0x2E, 0xFF, 0xEF, 0x3F}, 4, "0.999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCodeBuilder b;
        c.write(b);
        const std::vector<uint8_t> after(b.Code().begin() + 1, b.Code().end());
        EXPECT_EQ(after, c.bytes);
        auto a = SplTest::MakeAssembly({{{u"f", c.type, {}, Returning(c.type, c.write)}}});
        for (const CRuntimeDescriptor* library : SplTest::kLibraries)
            EXPECT_EQ(SplTest::RunFunction(*library, *a, 0, 0).result, c.value);
    }
    // The raw fixed-point values: truncated toward zero.
    const std::pair<double, int32_t> raws[] = {{1.5, 1536}, {-0.0009, 0}, {0.9999, 1023}, {-1.5, -1536}};
    for (auto [d, raw] : raws) {
        CDirectState s(FirstTypographicLibrary, CCodeBuilder().Number(d).Code());
        EXPECT_EQ(EvaluateIn<4>(FirstTypographicLibrary, s.state).value, raw) << d;
    }
    // 256 is no statement's index: the five-byte opcode is refused.
    auto a = SplTest::MakeAssembly({{{u"f", 2, {}, CCodeBuilder().Operand(256).Code()}}}, false);
    EXPECT_THROW(VerifyAssembly(*a, u"x"), Mrw::CErrorException);
}

TEST(SplDispatch, EscapedOpcodeSelectsTheSameEntry) {
    // 0xFF then 3 is the text literal of the string group, as the byte 3 is.
    std::vector<uint8_t> code = {0xFF, 3, 0, 0, 0, 'x', 0, 0, 0};
    CDirectState s(SecondTypographicLibrary, code);
    EXPECT_EQ(SplTest::Narrow(EvaluateIn<1>(SecondTypographicLibrary, s.state)), "x");
    EXPECT_EQ(s.state.GetProgramCounter(), 9);
}

// A conditional whose parts are spread with padding between them; the unchosen part is an
// entry that is not built, which raises if it ever runs.
std::vector<uint8_t> SpreadConditional(uint8_t padding) {
    CCodeBuilder b;
    b.Op(2, "Conditional");
    const int h = b.Header(4);
    b.Mark(h, 3).Int(7);
    for (int i = 0; i < padding; ++i) b.Bytes({0xEE});
    b.Mark(h, 2).Operand(0);  // slot 0 of the integer group: not built
    b.Mark(h, 1).Load(3, 0);
    b.Mark(h, 0);
    b.Bytes({0xAB});  // what follows the node
    return b.Code();
}

TEST(SplDispatch, ConditionalEvaluatesOnlyTheChosenPartAndEndsAtItsEnd) {
    for (uint8_t padding : {0, 5}) {
        for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
            CDirectState s(*library, SpreadConditional(padding));
            s.state.GetStack().PushDefined<bool>(false);
            EXPECT_EQ(EvaluateIn<2>(*library, s.state), 7);
            EXPECT_EQ(s.state.GetCurrentByte(), 0xAB);
        }
    }
    CDirectState s(FirstTypographicLibrary, SpreadConditional(0));
    s.state.GetStack().PushDefined<bool>(true);
    EXPECT_THROW(EvaluateIn<2>(FirstTypographicLibrary, s.state), Mrw::CInternalError);
}

TEST(SplDispatch, BackwardOffsetsAreFollowedAsWritten) {
    // The value part stands before the block node; the handler follows the offset.
    CCodeBuilder b;
    b.Int(41);
    const int node = b.Size();
    b.Op(2, "Block");
    const int h = b.Header(3);
    b.SetOffset(h, 2, -h);
    b.Mark(h, 1).Statement("TraceZero", "");
    b.Mark(h, 0);
    CDirectState s(FirstTypographicLibrary, b.Code());
    s.state.SetProgramCounter(node);
    EXPECT_EQ(EvaluateIn<2>(FirstTypographicLibrary, s.state), 41);
    EXPECT_EQ(s.state.GetProgramCounter(), b.Size());
}

// f(b) = b ? g(5) : 7, where g(x) = { trace x } x.
Mrw::CPtr<CProgramAssembly> ChoiceAndCall() {
    CCodeBuilder g;
    g.Declare(2).Assign(2).Op(2, "Block");
    int h = g.Header(3);
    g.Mark(h, 1).Statement("Trace", "E2").Load(2, 0);
    g.Mark(h, 2).Load(2, 0);
    g.Mark(h, 0).Operand(1);
    CCodeBuilder f;
    f.Declare(2).Assign(2).Op(2, "Conditional");
    h = f.Header(4);
    f.Mark(h, 1).Load(3, 0);
    f.Mark(h, 2).Call(2, 0, 1).Int(5);
    f.Mark(h, 3).Int(7);
    f.Mark(h, 0).Operand(1);
    return SplTest::MakeAssembly({{{u"f", 2, {3}, f.Code()}, {u"g", 2, {2}, g.Code()}}});
}

TEST(SplDispatch, NestedOperandsStayInTheirLibrary) {
    auto a = ChoiceAndCall();
    struct Case {
        bool b;
        std::string result;
        std::vector<std::string> traces;
        int statements, integers, booleans;
    };
    const Case cases[] = {{true, "5", {"out 5"}, 1, 5, 1}, {false, "7", {}, 0, 2, 1}};
    for (const Case& c : cases) {
        auto push = [&](CInterpreterStack& s) { s.PushDefined<bool>(c.b); };
        CCountingTag::dispatches = {};
        const SplTest::CRun counted = SplTest::RunFunction(kCountingLibrary, *a, 0, 0, kTraceTexts, push);
        EXPECT_EQ(counted.result, c.result);
        EXPECT_EQ(counted.events, c.traces);
        // Every nested dispatch, the callee's included, went through the counting library.
        EXPECT_EQ(CCountingTag::dispatches[0], c.statements);
        EXPECT_EQ(CCountingTag::dispatches[2], c.integers);
        EXPECT_EQ(CCountingTag::dispatches[3], c.booleans);
        for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
            const SplTest::CRun run = SplTest::RunFunction(*library, *a, 0, 0, kTraceTexts, push);
            EXPECT_EQ(run.result, counted.result);
            EXPECT_EQ(run.events, counted.events);
        }
    }
}

TEST(SplDispatch, SharedEntriesAreOneFunctionAndOthersOnePerLibrary) {
    const CRuntimeDescriptor& a = FirstTypographicLibrary;
    const CRuntimeDescriptor& b = SecondTypographicLibrary;
    EXPECT_EQ(a.signature, 0xdca5581eu);
    EXPECT_EQ(b.signature, 0x801032c1u);
    int shared = 0;
    for (const COperationRow& row : kOperationRows) {
        if (!row.IsBuilt()) continue;
        const THandler ha = row.group == 0 ? a.statements->statements[row.slot] : a.types[row.group]->GetHandlers()[row.slot];
        const THandler hb = row.group == 0 ? b.statements->statements[row.slot] : b.types[row.group]->GetHandlers()[row.slot];
        const THandler hc = row.group == 0 ? kCountingLibrary.statements->statements[row.slot]
                                           : kCountingLibrary.types[row.group]->GetHandlers()[row.slot];
        // An entry that evaluates an operand of its own library is one per library.
        const bool evaluates = row.operands.find('E') != std::string_view::npos ||
                               row.operands.find('X') != std::string_view::npos;
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.index));
        if (evaluates) {
            EXPECT_NE(ha, hb);
            EXPECT_NE(ha, hc);
        } else {
            EXPECT_EQ(ha, hb);
            EXPECT_EQ(ha, hc);
            ++shared;
        }
    }
    // Declarations (31), variable reads and calls (31 each), three literals, the procedure
    // call, the statement of the number 0, the empty statement, the seven constant truths, the
    // nine integer, number and length constants, the angle 1 and the undefined direction,
    // point, line, segment and contour pixel, the new empty connected contour, the empty arc
    // and the default stick (two entries each).
    EXPECT_EQ(shared, 132);
    EXPECT_EQ(a.typeCount, 32);
    EXPECT_EQ(a.types[0], nullptr);
    EXPECT_EQ(a.statements->count, 153);
    for (int t = 1; t <= kLanguageTypeCount; ++t) {
        EXPECT_EQ(a.types[t]->GetHandlerCount(), kGroups.count[t]);
        EXPECT_NE(a.types[t], b.types[t]);
    }
}

TEST(SplDispatch, EvaluateArgumentAppendsOneWritableVariableSharingTheString) {
    CDirectState caller(FirstTypographicLibrary, CCodeBuilder().Load(1, 0).Code());
    caller.state.GetStack().PushDefined<Mrw::CUnicodeString>(Mrw::CUnicodeString(u"shared"));
    const auto& source = VariableAs<Mrw::CUnicodeString>(caller.state.GetStack(), 0);
    CInterpreterStack callee;
    static_cast<const CInterpreter<Mrw::CUnicodeString>*>(FirstTypographicLibrary.types[1])
        ->PushValue(caller.state, callee);
    ASSERT_EQ(callee.GetCount(), 1);
    const auto& pushed = VariableAs<Mrw::CUnicodeString>(callee, 0);
    EXPECT_TRUE(pushed.IsDefined());
    EXPECT_FALSE(pushed.IsReadOnly());
    EXPECT_EQ(pushed.Get().Ptr(), source.Get().Ptr());
    EXPECT_EQ(caller.state.GetProgramCounter(), 2);
}

}  // namespace
