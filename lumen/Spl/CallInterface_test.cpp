// Tests of the program state and the call interface: native and interpreted calls, the
// signature check, the result placement, and that every reference and block comes back on
// every way out.
#include "lumen/Spl/CallInterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <vector>

#include "lumen/Spl/SplTest_test.h"
#include "lumen/Spl/VariablePools.h"
#include "platform/Spl/TestModule_test.h"

namespace {

using namespace Spl;

size_t BlocksInUse() {
    size_t n = 0;
    for (const CVariablePool& pool : variablePools) n += pool.GetBlocksInUse();
    return n;
}

// A module of one function whose run is a test's function.
class CScriptModule : public SplTest::CModuleBase {
public:
    CScriptModule(int32_t result, std::vector<int32_t> parameters)
        : m_result(result), m_parameters(std::move(parameters)) {}

    std::function<void(CProgramState&)> run = [](CProgramState&) {};
    TNativeFunction native = nullptr;
    std::vector<uint8_t> code;
    int runs = 0;
    int nativeQueries = 0;

    TNativeFunction GetNativeFunction(int32_t) override { return ++nativeQueries, native; }
    void GetFunctionCode(int32_t, const uint8_t*& c, int32_t& length) override {
        c = code.empty() ? nullptr : code.data();
        length = int32_t(code.size());
    }
    void Run(CProgramState& state) override {
        ++runs;
        run(state);
    }
    int32_t GetResultType(int32_t) override { return m_result; }
    int32_t GetParameterCount(int32_t) override { return int32_t(m_parameters.size()); }
    int32_t GetParameterType(int32_t, int32_t i) override { return m_parameters.at(i); }

private:
    int32_t m_result;
    std::vector<int32_t> m_parameters;
};

class CCountingTracer : public SplTest::CModuleBase, public IDebuggerCallback {
public:
    int queries = 0;
    uint32_t GetEventMask() override { return ++queries, 2u; }
    void OnEnterCall(const CProgramState&) override {}
    void OnLeaveCall(const CProgramState&) override {}
    void OnStep(const CProgramState&) override {}
    void OnOutput(const CProgramState&, const Mrw::CUnicodeString&) override {}
    void OnError(const CProgramState&, const Mrw::CException&) override {}
    void OnOtherEvent(int32_t) override {}
};

Mrw::CPtr<CRecognizerImage> EmptyImage() {
    return Mrw::CPtr<CRecognizerImage>(new CRecognizerImage(CImageDescription(), 0, 0));
}

bool NativeStructural(CCalligraphAnalyzerContext*, CStructFirstLevelDecision* a,
                      CStructFirstLevelDecision* b) {
    return a == b;
}
int32_t NativeMerge(Mrw::CPtr<CRecognizerImage> a, Mrw::CPtr<CRecognizerImage>, CCalligraphAnalyzerContext*) {
    return a->RefCount() * 1024;
}

TEST(SplCallInterface, NativeCodeRunsWithoutStateOrTracerQuery) {
    Mrw::CPtr<CScriptModule> module(new CScriptModule(3, {26, 16, 17}));
    module->native = reinterpret_cast<TNativeFunction>(&NativeStructural);
    Mrw::CPtr<CCountingTracer> tracer(new CCountingTracer);
    CStructFirstLevelDecision d;
    EXPECT_TRUE(CallFunction<bool>(tracer.Get(), nullptr, module.Get(), 0,
                                   static_cast<CCalligraphAnalyzerContext*>(nullptr), &d, &d));
    EXPECT_EQ(tracer->queries, 0);
    EXPECT_EQ(module->runs, 0);
    EXPECT_EQ(BlocksInUse(), 0u);

    // The image arguments are the call's own references for its whole duration.
    Mrw::CPtr<CScriptModule> merge(new CScriptModule(4, {27, 27, 26}));
    merge->native = reinterpret_cast<TNativeFunction>(&NativeMerge);
    Mrw::CPtr<CRecognizerImage> image = EmptyImage();
    const CFixedNumber r = CallFunction<CFixedNumber>(nullptr, nullptr, merge.Get(), 0, image, image,
                                                      static_cast<CCalligraphAnalyzerContext*>(nullptr));
    EXPECT_GE(r.value, 3 * 1024);  // the caller's and at least one for each argument
    EXPECT_EQ(image->RefCount(), 1);
}

TEST(SplCallInterface, InterpretedCallReadsTheVariableAboveTheArguments) {
    Mrw::CPtr<CScriptModule> module(new CScriptModule(4, {26}));
    Mrw::CPtr<CCountingTracer> tracer(new CCountingTracer);
    CInterpreterStack* seen = nullptr;
    module->run = [&](CProgramState& state) {
        EXPECT_EQ(state.GetTraceFlags(), 2u);
        EXPECT_EQ(state.GetCallingState(), nullptr);
        EXPECT_EQ(state.GetProgramCounter(), 0);
        CInterpreterStack& stack = state.GetStack();
        EXPECT_EQ(stack.GetCount(), 1);
        EXPECT_TRUE(stack[0].IsDefined());
        stack.PushDefined(CFixedNumber(1536));
        // Later pushes do not move the result.
        for (int i = 0; i < 40; ++i) stack.PushDefined(CFixedNumber(i));
        seen = &stack;
    };
    CCalligraphAnalyzerContext* context = nullptr;
    EXPECT_EQ(CallFunction<CFixedNumber>(tracer.Get(), nullptr, module.Get(), 0, context).value, 1536);
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(tracer->queries, 1);
    EXPECT_EQ(module->RefCount(), 1);
    EXPECT_EQ(tracer->RefCount(), 1);
    EXPECT_EQ(BlocksInUse(), 0u);

    // Without a tracer the flags are 0.
    module->run = [](CProgramState& state) {
        EXPECT_EQ(state.GetTraceFlags(), 0u);
        state.GetStack().PushDefined(CFixedNumber(1));
    };
    EXPECT_EQ(CallFunction<CFixedNumber>(nullptr, nullptr, module.Get(), 0, context).value, 1);
}

TEST(SplCallInterface, ErrorsLeaveNothingBehind) {
    Mrw::CPtr<CScriptModule> module(new CScriptModule(4, {27, 27, 26}));
    Mrw::CPtr<CCountingTracer> tracer(new CCountingTracer);
    Mrw::CPtr<CRecognizerImage> first = EmptyImage(), second = EmptyImage();
    CCalligraphAnalyzerContext* context = nullptr;
    auto call = [&] { CallFunction<CFixedNumber>(tracer.Get(), nullptr, module.Get(), 0, first, second, context); };
    struct SCase {
        const char* what;
        std::function<void(CProgramState&)> run;
        const char* file;
        int line;
    };
    const std::vector<SCase> kCases = {
        {"a run that throws", [](CProgramState& s) {
             s.GetStack().PushUndefined<CFixedNumber>();
             Mrw::GenerateInternalError("Run", 1);
         }, "Run", 1},
        {"a result left undefined", [](CProgramState& s) { s.GetStack().PushUndefined<CFixedNumber>(); },
         "SplInterpreterStack", 190},
        {"no result variable", [](CProgramState&) {}, "SplInterpreter", 197},
    };
    for (const SCase& c : kCases) {
        module->run = c.run;
        EXPECT_TRUE(SplTest::RaisesInternalError(call, c.file, c.line)) << c.what;
        EXPECT_EQ(first->RefCount(), 1) << c.what;
        EXPECT_EQ(second->RefCount(), 1) << c.what;
        EXPECT_EQ(module->RefCount(), 1) << c.what;
        EXPECT_EQ(tracer->RefCount(), 1) << c.what;
        EXPECT_EQ(BlocksInUse(), 0u) << c.what;
    }
    // A result of another class is refused, not read.
    module->run = [](CProgramState& s) { s.GetStack().PushDefined<int32_t>(5); };
    EXPECT_THROW(call(), Mrw::CInternalError);
    EXPECT_EQ(BlocksInUse(), 0u);
}

TEST(SplCallInterface, BadCallsAreRefusedBeforeTheRun) {
    CCalligraphAnalyzerContext* context = nullptr;
    CStructFirstLevelDecision d;
    EXPECT_TRUE(SplTest::RaisesInternalError(
        [&] { CallFunction<bool>(nullptr, nullptr, nullptr, 0, context); }, "SplCallInterface", 40));
    EXPECT_TRUE(SplTest::RaisesInternalError(
        [&] { CallFunction<bool>(nullptr, nullptr, nullptr, 0, context, &d, &d); }, "SplCallInterface", 83));

    // Signatures that do not fit the function: result, count and each parameter.
    const std::vector<std::pair<int32_t, std::vector<int32_t>>> kMismatches = {
        {4, {26, 16, 17}}, {3, {26, 16}}, {3, {26, 16, 23}}, {3, {27, 16, 17}}, {3, {26, 16, 17, 2}}};
    for (const auto& [result, parameters] : kMismatches) {
        Mrw::CPtr<CScriptModule> module(new CScriptModule(result, parameters));
        module->native = reinterpret_cast<TNativeFunction>(&NativeStructural);
        EXPECT_THROW(CallFunction<bool>(nullptr, nullptr, module.Get(), 0, context, &d, &d), Mrw::CInternalError);
        EXPECT_EQ(module->runs + module->nativeQueries, 0);
    }
    // Both types of a shared representation fit (25 is a boolean, 17 a decision).
    Mrw::CPtr<CScriptModule> fits(new CScriptModule(25, {26, 17, 16}));
    fits->run = [](CProgramState& s) { s.GetStack().PushDefined(true); };
    EXPECT_TRUE(CallFunction<bool>(nullptr, nullptr, fits.Get(), 0, context, &d, &d));
}

TEST(SplCallInterface, TheStateChecksItsCodeAndReadsOperands) {
    Mrw::CPtr<CScriptModule> module(new CScriptModule(3, {}));
    // Length 0 is accepted whatever the pointer.
    { CProgramState state(nullptr, Mrw::CPtr<IModule>(module.Get()), 0, nullptr); }

    class CBadCode : public CScriptModule {
    public:
        CBadCode(const uint8_t* c, int32_t n) : CScriptModule(3, {}), m_code(c), m_length(n) {}
        void GetFunctionCode(int32_t, const uint8_t*& c, int32_t& length) override {
            c = m_code;
            length = m_length;
        }
        const uint8_t* m_code;
        int32_t m_length;
    };
    static const uint8_t kByte = 1;
    for (auto [code, length] : std::vector<std::pair<const uint8_t*, int32_t>>{{nullptr, 4}, {&kByte, -1}}) {
        Mrw::CPtr<CBadCode> bad(new CBadCode(code, length));
        EXPECT_TRUE(SplTest::RaisesInternalError(
            [&] { CProgramState state(nullptr, Mrw::CPtr<IModule>(bad.Get()), 0, nullptr); },
            "SplProgramState", 145));
        EXPECT_EQ(bad->RefCount(), 1);
    }
    EXPECT_TRUE(SplTest::RaisesInternalError(
        [&] { CProgramState state(nullptr, nullptr, 0, nullptr); }, "SplProgramState", 143));

    // An operand is a byte, or 0xFF and four little-endian bytes.
    module->code = {7, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0, 0, 0, 0xFF, 1, 2};
    CProgramState state(nullptr, Mrw::CPtr<IModule>(module.Get()), 0, nullptr);
    EXPECT_EQ(state.GetCurrentByte(), 7);
    EXPECT_EQ(state.ReadOperand(), 7u);
    EXPECT_EQ(state.ReadOperand(), 0x12345678u);
    EXPECT_EQ(state.GetProgramCounter(), 6);
    EXPECT_EQ(state.ReadOperand(), 0xFFu);
    EXPECT_EQ(state.GetProgramCounter(), 11);
    // An escape cut short by the end of the code, or a counter past it, is refused.
    EXPECT_THROW(state.ReadOperand(), Mrw::CInternalError);
    state.SetProgramCounter(14);
    EXPECT_THROW(state.ReadOperand(), Mrw::CInternalError);
    state.SetProgramCounter(-1);
    EXPECT_THROW(state.GetCurrentByte(), Mrw::CInternalError);
}

}  // namespace
