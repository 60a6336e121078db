// Program variables from our per-class pools against the general heap: a program state with
// 8 arguments and 24 locals of mixed classes, built and destroyed. Both sides make the same
// objects (the same sizes, virtual destructors, values and stack); only where the blocks come
// from differs: the class's pool under its spin lock, or global new and delete. The pools are
// built by the start-up table, which an executable runs at its start. The last benchmark
// keeps a second thread alive, so that the pools take their locks.
#include <benchmark/benchmark.h>

#include <future>
#include <thread>

#include "lumen/Spl/InterpreterVariable.h"
#include "lumen/Spl/VariablePools.h"
#include "platform/Spl/ProgramState.h"

namespace {

using namespace Spl;

// A module of one empty function, to build states over.
class CEmptyModule : public IModule {
public:
    int32_t GetIndex() override { return 0; }
    IAssembly* GetAssembly() override { return nullptr; }
    bool IsRunnable() override { return true; }
    int32_t FindFunction(const Mrw::CUnicodeString&) override { return -1; }
    TNativeFunction GetNativeFunction(int32_t) override { return nullptr; }
    void GetFunctionCode(int32_t, const uint8_t*& code, int32_t& length) override {
        code = nullptr;
        length = 0;
    }
    void Run(CProgramState&) override {}
    void PrepareCall(CProgramState&, CProgramState&) override {}
    int32_t GetSourcePosition(int32_t, int32_t) override { return 0; }
    Mrw::CUnicodeString GetLocationText(const CProgramState&) override { return {}; }
    Mrw::CUnicodeString GetSourceText() override { return {}; }
    int32_t GetInstructionStart(int32_t, int32_t) override { return 0; }
    int32_t GetInstructionEnd(int32_t, int32_t) override { return 0; }
    int32_t GetResultType(int32_t) override { return 0; }
    int32_t GetParameterCount(int32_t) override { return 0; }
    int32_t GetParameterType(int32_t, int32_t) override { return 0; }
    bool IsVerified(int32_t) override { return true; }
};

// The heap twin of a program variable: the same fields and virtual destructor, global new.
template <class T>
class CHeapVariable final : public CInterpreterVariableBase {
public:
    CHeapVariable() = default;
    explicit CHeapVariable(const T& value) : m_defined(true), m_value(value) {}
    bool IsDefined() const noexcept override { return m_defined; }
    const void* GetValue() const override { return &m_value; }
    void SetValue(const void* value) override { m_value = *static_cast<const T*>(value); }
    CInterpreterVariableBase* Clone() const override { return new CHeapVariable(m_value); }
    Mrw::CUnicodeString ToString() const override { return {}; }
    void Draw(IContourDrawing*, int32_t, int32_t, int32_t, uint32_t) const override {}

private:
    bool m_defined = false;
    bool m_readOnly = false;
    bool m_owns = false;
    T m_value{};
};
static_assert(sizeof(CHeapVariable<CImageRect>) == sizeof(CInterpreterVariable<CImageRect>));

struct SValues {
    Mrw::CPtr<CImageContourPart> part{new CSingleContourPart};
    Mrw::CUnicodeString text{u"Italic"};
    CStructFirstLevelDecision decision;
};

// 8 arguments, then 24 locals: four of each of six classes.
template <template <class> class Make>
void Fill(CInterpreterStack& stack, const SValues& v) {
    Make<CFixedNumber>::Defined(stack, CFixedNumber(1024));
    Make<CStructFirstLevelDecision*>::Defined(stack, const_cast<CStructFirstLevelDecision*>(&v.decision));
    Make<CImagePoint>::Defined(stack, CImagePoint(1, 2));
    Make<CImageRect>::Defined(stack, CImageRect(0, 0, 9, 9));
    Make<Mrw::CPtr<CImageContourPart>>::Defined(stack, v.part);
    Make<int32_t>::Defined(stack, 7);
    Make<Mrw::CUnicodeString>::Defined(stack, v.text);
    Make<bool>::Defined(stack, true);
    for (int i = 0; i < 4; ++i) {
        Make<int32_t>::Undefined(stack);
        Make<CFixedNumber>::Undefined(stack);
        Make<CImagePoint>::Undefined(stack);
        Make<CImageSegment>::Undefined(stack);
        Make<bool>::Undefined(stack);
        Make<Mrw::CPtr<CImageContourPart>>::Undefined(stack);
    }
}

template <class T>
struct SFromPool {
    static void Defined(CInterpreterStack& s, const T& value) { s.PushDefined<T>(value); }
    static void Undefined(CInterpreterStack& s) { s.PushUndefined<T>(); }
};

template <class T>
struct SFromHeap {
    static void Defined(CInterpreterStack& s, const T& value) { s.Append(new CHeapVariable<T>(value)); }
    static void Undefined(CInterpreterStack& s) { s.Append(new CHeapVariable<T>()); }
};

template <template <class> class Make>
void Run(benchmark::State& bench) {
    const SValues values;
    Mrw::CPtr<IModule> module(new CEmptyModule);
    for (auto _ : bench) {
        CProgramState state(nullptr, module, 0, nullptr);
        Fill<Make>(state.GetStack(), values);
        benchmark::DoNotOptimize(&state.GetStack()[31]);
    }
}

void BM_SplVariables_Pool(benchmark::State& bench) { Run<SFromPool>(bench); }
void BM_SplVariables_Heap(benchmark::State& bench) { Run<SFromHeap>(bench); }

// The pools once the process has a second thread: every block taken and given back holds the
// pool's spin lock (uncontended: the other thread only waits).
void BM_SplVariables_PoolLocked(benchmark::State& bench) {
    std::promise<void> done;
    std::thread other([f = done.get_future()]() mutable { f.wait(); });
    Run<SFromPool>(bench);
    done.set_value();
    other.join();
}

BENCHMARK(BM_SplVariables_Pool);
BENCHMARK(BM_SplVariables_Heap);
BENCHMARK(BM_SplVariables_PoolLocked);

}  // namespace
