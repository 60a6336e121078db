// Program variables from our per-class pools against the general heap: a program state with
// 8 arguments and 24 locals of mixed classes, built and destroyed. Both sides make the same
// objects (the same sizes, virtual destructors, values and stack); only where the blocks come
// from differs: the class's pool under its spin lock, or global new and delete. The pools are
// built by the start-up table, which an executable runs at its start. The last benchmark
// keeps a second thread alive, so that the pools take their locks.
//
// Then one decision tree of about 200 nodes over four integer arguments (comparisons,
// connectives, conditionals, blocks and two calls of a helper), built once as our bytecode and
// once as a Lua function, each called through its own interface with the same arguments.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <future>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "lumen/Spl/CalleePrograms_test.h"
#include "lumen/Spl/CallInterface.h"
#include "lumen/Spl/CodeBuilder.h"
#include "lumen/Spl/FixedGeometry.h"
#include "lumen/Spl/InterpreterVariable.h"
#include "lumen/Spl/TypographicLibrary.h"
#include "lumen/Spl/Verifier.h"
#include "lumen/Spl/VariablePools.h"
#include "platform/Spl/ProgramAssembly.h"
#include "platform/Spl/ProgramState.h"
#include "platform/Spl/TestModule_test.h"

namespace {

using namespace Spl;

// A module of one empty function, to build states over.
using CEmptyModule = SplTest::CModuleBase;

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

// The tree, written as our bytecode and as Lua statements in one pass. Integer nodes write
// their value to a Lua target; boolean nodes are Lua expressions with the same short-circuit.
class CTreeWriter {
public:
    static constexpr int kParameters = 4;
    static constexpr int kResultSlot = kParameters;  // then the block locals

    explicit CTreeWriter(int budget) : m_budget(budget) {}

    void Integer(std::string& lua, const std::string& target, int depth) {
        --m_budget;
        const uint32_t r = Next() % 8;
        if (m_budget <= 0 || depth > 9 || r == 0) return Leaf(lua, target);
        if (r <= 3) {  // conditional
            m_code.Op(2, "Conditional");
            const int h = m_code.Header(4);
            m_code.Mark(h, 1);
            std::string condition = Boolean(depth + 1);
            lua += "if " + condition + " then\n";
            m_code.Mark(h, 2);
            Integer(lua, target, depth + 1);
            lua += "else\n";
            m_code.Mark(h, 3);
            Integer(lua, target, depth + 1);
            lua += "end\n";
            m_code.Mark(h, 0);
        } else if (r <= 6) {  // block: a local assigned, then a value that may read it
            // Locals are slots of a stack: a block's slot is free again once its value ran.
            const int local = int(m_visible.size());
            m_locals = std::max(m_locals, local + 1);
            m_code.Op(2, "Block");
            const int h = m_code.Header(3);
            m_code.Mark(h, 1).Assign(2);
            Integer(lua, "t" + std::to_string(local), depth + 1);
            m_code.Operand(uint32_t(kResultSlot + 1 + local));
            m_visible.push_back(local);
            m_code.Mark(h, 2);
            Integer(lua, target, depth + 1);
            m_visible.pop_back();
            m_code.Mark(h, 0);
        } else if (m_calls < 2) {  // min(leaf, leaf) through the helper
            ++m_calls;
            m_code.Call(2, 0, 1);
            const std::string a = LeafText(), b = LeafText();
            lua += target + " = minimum(" + a + ", " + b + ")\n";
        } else {
            Leaf(lua, target);
        }
    }

    std::string Boolean(int depth) {
        --m_budget;
        const uint32_t r = Next() % 6;
        if (m_budget > 0 && depth < 9 && r <= 1) {
            const bool isAnd = r == 0;
            m_code.Op(3, isAnd ? "And" : "Or");
            const int h = m_code.Header(3);
            m_code.Mark(h, 1);
            const std::string left = Boolean(depth + 1);
            m_code.Mark(h, 2);
            const std::string right = Boolean(depth + 1);
            m_code.Mark(h, 0);
            return "(" + left + (isAnd ? " and " : " or ") + right + ")";
        }
        if (m_budget > 0 && r == 2) {
            m_code.Op(3, "Not");
            return "(not " + Boolean(depth + 1) + ")";
        }
        static const char* const names[] = {"Less", "Greater", "LessOrEqual", "GreaterOrEqual", "Equal", "NotEqual"};
        static const char* const signs[] = {"<", ">", "<=", ">=", "==", "~="};
        const uint32_t k = Next() % 6;
        m_code.Op(3, names[k], "E2 E2");
        const std::string a = LeafText(), b = LeafText();
        return "(" + a + " " + signs[k] + " " + b + ")";
    }

    // The function tree(x0, x1, x2, x3) in both forms.
    std::vector<uint8_t> Code() const {
        Spl::CCodeBuilder b;
        b.Declare(2);
        for (int i = 0; i < m_locals; ++i) b.Declare(2);
        b.Assign(2).Bytes({});
        std::vector<uint8_t> code = b.Code();
        code.insert(code.end(), m_code.Code().begin(), m_code.Code().end());
        Spl::CCodeBuilder end;
        end.Operand(kResultSlot);
        code.insert(code.end(), end.Code().begin(), end.Code().end());
        return code;
    }
    std::string Lua(const std::string& body) const {
        std::string s = "local function minimum(a, b) if a < b then return a else return b end end\n"
                        "return function(x0, x1, x2, x3)\nlocal r\n";
        for (int i = 0; i < m_locals; ++i) s += "local t" + std::to_string(i) + "\n";
        return s + body + "return r\nend\n";
    }

private:
    uint32_t Next() {
        m_seed = m_seed * 1103515245u + 12345u;
        return m_seed >> 16;
    }
    // A parameter, a visible local or a small literal.
    std::string LeafText() {
        const uint32_t r = Next() % 10;
        if (r < 5) {
            m_code.Load(2, r % kParameters);
            return "x" + std::to_string(r % kParameters);
        }
        if (r < 8 && !m_visible.empty()) {
            const int local = m_visible[Next() % m_visible.size()];
            m_code.Load(2, uint32_t(kResultSlot + 1 + local));
            return "t" + std::to_string(local);
        }
        const int32_t value = int32_t(Next() % 41) - 20;
        m_code.Int(value);
        return std::to_string(value);
    }
    void Leaf(std::string& lua, const std::string& target) { lua += target + " = " + LeafText() + "\n"; }

    Spl::CCodeBuilder m_code;
    uint32_t m_seed = 20261231;
    int m_budget;
    int m_locals = 0;
    int m_calls = 0;
    std::vector<int> m_visible;
};

struct CDecisionTree {
    Mrw::CPtr<CProgramAssembly> assembly{new CProgramAssembly};
    Mrw::CPtr<IModule> module;  // looked up once, as the Lua function is
    std::string lua;
    lua_State* state = luaL_newstate();
    int function = LUA_NOREF;

    CDecisionTree() {
        CTreeWriter writer(200);
        std::string body;
        writer.Integer(body, "r", 0);
        lua = writer.Lua(body);
        const int32_t m = assembly->AddModule(Mrw::CUnicodeString(u"tree"), true, {});
        CProgramAssembly::CFunction tree;
        tree.name = Mrw::CUnicodeString(u"tree");
        tree.resultType = 2;
        tree.parameterTypes = {2, 2, 2, 2};
        tree.code = writer.Code();
        assembly->AddFunction(m, std::move(tree));
        CProgramAssembly::CFunction helper;
        helper.name = Mrw::CUnicodeString(u"minimum");
        helper.resultType = 2;
        helper.parameterTypes = {2, 2};
        helper.code = SplTest::MinimumCode();
        assembly->AddFunction(m, std::move(helper));
        VerifyAssembly(*assembly, Mrw::CUnicodeString(u"tree.lsp"));
        module = assembly->GetModule(0);
        luaL_openlibs(state);
        if (luaL_loadstring(state, lua.c_str()) != LUA_OK || lua_pcall(state, 0, 1, 0) != LUA_OK) return;
        function = luaL_ref(state, LUA_REGISTRYINDEX);
    }
    ~CDecisionTree() { lua_close(state); }

    int32_t Ours(const std::array<int32_t, 4>& x) const {
        return CallFunction<int32_t>(nullptr, &FirstTypographicLibrary, module.Get(), 0, x[0], x[1], x[2], x[3]);
    }
    int32_t Theirs(const std::array<int32_t, 4>& x) const {
        lua_rawgeti(state, LUA_REGISTRYINDEX, function);
        for (int32_t v : x) lua_pushinteger(state, v);
        if (lua_pcall(state, 4, 1, 0) != LUA_OK) {
            lua_pop(state, 1);
            return INT32_MIN;
        }
        const int32_t r = int32_t(lua_tointeger(state, -1));
        lua_pop(state, 1);
        return r;
    }
};

// Sixteen argument sets, cycled; both sides must agree on every one before the timing.
std::array<std::array<int32_t, 4>, 16> Arguments() {
    std::array<std::array<int32_t, 4>, 16> sets{};
    uint32_t seed = 7;
    for (auto& set : sets)
        for (int32_t& v : set) {
            seed = seed * 1103515245u + 12345u;
            v = int32_t((seed >> 16) % 41) - 20;
        }
    return sets;
}

const CDecisionTree& Tree() {
    static const CDecisionTree tree;
    return tree;
}

template <bool kOurs>
void Interpret(benchmark::State& bench) {
    const CDecisionTree& tree = Tree();
    const auto sets = Arguments();
    for (const auto& set : sets)
        if (tree.function == LUA_NOREF || tree.Ours(set) != tree.Theirs(set)) {
            bench.SkipWithError("the two trees disagree");
            return;
        }
    size_t i = 0;
    for (auto _ : bench) {
        const auto& set = sets[i++ % sets.size()];
        benchmark::DoNotOptimize(kOurs ? tree.Ours(set) : tree.Theirs(set));
    }
}

void BM_Interpret_Lumen(benchmark::State& bench) { Interpret<true>(bench); }
void BM_Interpret_Lua(benchmark::State& bench) { Interpret<false>(bench); }

BENCHMARK(BM_Interpret_Lumen);
BENCHMARK(BM_Interpret_Lua);

// Distances and directions of 100000 random point pairs on a character's grid, by our tables and
// by libm rounded to the same units (1/1024 pixel, whole degrees).
const std::vector<std::pair<CImagePoint, CImagePoint>>& PointPairs() {
    static const auto pairs = [] {
        std::mt19937 random(53);
        std::uniform_int_distribution<int> coordinate(0, 1023);
        std::vector<std::pair<CImagePoint, CImagePoint>> v;
        while (v.size() < 100000) {
            const CImagePoint p(coordinate(random), coordinate(random)), q(coordinate(random), coordinate(random));
            if (!(p == q)) v.emplace_back(p, q);
        }
        return v;
    }();
    return pairs;
}

template <class F>
void OverPairs(benchmark::State& bench, F f) {
    const auto& pairs = PointPairs();
    for (auto _ : bench) {
        int64_t sum = 0;
        for (const auto& [p, q] : pairs) sum += f(p, q);
        benchmark::DoNotOptimize(sum);
    }
    bench.SetItemsProcessed(int64_t(bench.iterations()) * int64_t(pairs.size()));
}

void BM_PointDistance_Lumen(benchmark::State& bench) {
    OverPairs(bench, [](CImagePoint p, CImagePoint q) { return GetPointDistanceFixed(p, q).value; });
}
void BM_PointDistance_Hypot(benchmark::State& bench) {
    OverPairs(bench, [](CImagePoint p, CImagePoint q) {
        return TruncateToInt32(std::hypot(double(q.x - p.x), double(q.y - p.y)) * 1024.0);
    });
}
void BM_VectorAngle_Lumen(benchmark::State& bench) {
    OverPairs(bench, [](CImagePoint p, CImagePoint q) { return GetVectorAngle(p, q); });
}
void BM_VectorAngle_Atan2(benchmark::State& bench) {
    OverPairs(bench, [](CImagePoint p, CImagePoint q) {
        return NormalizeAngle(int(std::lround(std::atan2(double(q.y - p.y), double(q.x - p.x)) * 180.0 / std::numbers::pi)));
    });
}

BENCHMARK(BM_PointDistance_Lumen);
BENCHMARK(BM_PointDistance_Hypot);
BENCHMARK(BM_VectorAngle_Lumen);
BENCHMARK(BM_VectorAngle_Atan2);

}  // namespace

// Program 2 of native assembly A over the 62 letters and digits of one face (DejaVu Sans,
// 12 pt, 300 dpi), run natively and through the interpreter on its bytecode twin, which is
// assembled from its source when the benchmark starts (LUMEN_SOURCE_DIR, else the source tree
// this file was compiled from). Each run of either side gets a fresh copy of the glyph.
#include <fstream>
#include <sstream>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "data/spl/Assembler.h"
#include "lumen/Spl/Native/NativeCode.h"
#include "lumen/VidOvide/contours/MetricImage.h"

namespace {

// The twins assembled from their source file under lumen/Spl/Native/twins/.
Mrw::CPtr<CProgramAssembly> AssembleTwins(const char* file) {
    const char* top = std::getenv("LUMEN_SOURCE_DIR");
    const std::string source = (top ? std::string(top) : std::string(__FILE__).substr(0, std::string(__FILE__).rfind('/')) + "/..") +
                               "/lumen/Spl/Native/twins/" + file;
    std::ifstream in(source);
    std::stringstream text;
    text << in.rdbuf();
    Mrw::CPtr<CProgramAssembly> twins = SplAsm::Assemble({{source, text.str()}});
    VerifyAssembly(*twins, Mrw::CUnicodeString::FromUtf8(file));
    return twins;
}

// The module of the twins that holds program id, and the function's index there.
std::pair<Mrw::CPtr<IModule>, int32_t> TwinOf(CProgramAssembly& twins, int32_t id) {
    int32_t first = 0;
    for (int32_t m = 0;; ++m) {
        const int32_t n = twins.GetFunctionCount(m);
        if (id < first + n) return {twins.GetModule(m), id - first};
        first += n;
    }
}

struct SProgram2Inputs {
    std::vector<Mrw::CPtr<CRecognizerImage>> glyphs;
    Mrw::CPtr<CProgramAssembly> twins;
    Mrw::CPtr<IModule> module;  // the twin of program 2 is its first function

    SProgram2Inputs() {
        twins = AssembleTwins("assembly-a.spl");
        module = twins->FindModule(u"a_p2");
        std::string characters;
        for (char c = 'a'; c <= 'z'; ++c) characters += c;
        for (char c = 'A'; c <= 'Z'; ++c) characters += c;
        for (char c = '0'; c <= '9'; ++c) characters += c;
        for (char c : characters) {
            LumenRender::SRenderRequest r;
            r.text = std::string(1, c);
            r.fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
            r.font.sizePt = 12;
            r.font.xDpi = r.font.yDpi = 300;
            const LumenRender::SBitImage page = LumenRender::Render(r).bits;
            // The glyph's ink with a white margin of two pixels.
            int left = page.width, top = page.height, right = -1, bottom = -1;
            for (int y = 0; y < page.height; ++y)
                for (int x = 0; x < page.width; ++x)
                    if (page.At(x, y))
                        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x),
                        bottom = std::max(bottom, y);
            LumenRender::SBitImage bits;
            bits.width = right - left + 5;
            bits.height = bottom - top + 5;
            bits.bits.assign(size_t(bits.width) * size_t(bits.height), 0);
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x)
                    bits.bits[size_t(y - top + 2) * size_t(bits.width) + size_t(x - left + 2)] = page.At(x, y);
            CRLEImage image = LumenRender::ToRLEImage(bits);
            CMetricImage metric(Mrw::CRect(0, 0, bits.width, bits.height), image, bits.height - 1, bits.height);
            glyphs.push_back(Mrw::CPtr<CRecognizerImage>(new CRecognizerImage(metric, nullptr)));
        }
    }
};

const SProgram2Inputs& Program2Inputs() {
    static const SProgram2Inputs inputs;
    return inputs;
}

template <bool kNative>
void RunProgram2(benchmark::State& bench) {
    const SProgram2Inputs& inputs = Program2Inputs();
    for (auto _ : bench) {
        int approved = 0;
        for (const Mrw::CPtr<CRecognizerImage>& glyph : inputs.glyphs) {
            CCalligraphAnalyzerContext context(Mrw::CPtr<CRecognizerImage>(glyph->Clone()), u"Normal", nullptr, nullptr,
                                               nullptr);
            CStructFirstLevelDecision decision;
            try {
                if constexpr (kNative)
                    SplNative::AssemblyA::Program2(&context, &decision, &decision);
                else
                    CallFunction<bool>(nullptr, &FirstTypographicLibrary, inputs.module.Get(), 0, &context, &decision,
                                       &decision);
            } catch (const Mrw::CInternalError&) {
                // A glyph the program cannot measure ends with its check, on both sides alike.
            }
            approved += decision.state == FLD_Approved;
        }
        benchmark::DoNotOptimize(approved);
    }
    bench.SetItemsProcessed(int64_t(bench.iterations()) * int64_t(inputs.glyphs.size()));
}

void BM_Program2_Native(benchmark::State& bench) { RunProgram2<true>(bench); }
void BM_Program2_Interpreted(benchmark::State& bench) { RunProgram2<false>(bench); }

BENCHMARK(BM_Program2_Native);
BENCHMARK(BM_Program2_Interpreted);

}  // namespace

// Program 97 of native assembly A over the same glyphs, natively and through the interpreter
// on its bytecode twin; each run gets a fresh copy of the glyph.
namespace {

template <bool kNative>
void RunProgram97(benchmark::State& bench) {
    const SProgram2Inputs& inputs = Program2Inputs();
    const auto [module, function] = TwinOf(*inputs.twins, 97);
    for (auto _ : bench) {
        int approved = 0;
        for (const Mrw::CPtr<CRecognizerImage>& glyph : inputs.glyphs) {
            CCalligraphAnalyzerContext context(Mrw::CPtr<CRecognizerImage>(glyph->Clone()), u"Normal", nullptr, nullptr,
                                               nullptr);
            CStructFirstLevelDecision first, second;
            try {
                if constexpr (kNative)
                    SplNative::AssemblyA::Program97(&context, &first, &second);
                else
                    CallFunction<bool>(nullptr, &FirstTypographicLibrary, module.Get(), function, &context, &first,
                                       &second);
            } catch (const Mrw::CInternalError&) {
                // A glyph the program cannot measure ends with its check, on both sides alike.
            }
            approved += first.state == FLD_Approved;
        }
        benchmark::DoNotOptimize(approved);
    }
    bench.SetItemsProcessed(int64_t(bench.iterations()) * int64_t(inputs.glyphs.size()));
}

void BM_Program97_Native(benchmark::State& bench) { RunProgram97<true>(bench); }
void BM_Program97_Interpreted(benchmark::State& bench) { RunProgram97<false>(bench); }

BENCHMARK(BM_Program97_Native);
BENCHMARK(BM_Program97_Interpreted);

}  // namespace

// The routines of the first part of native assembly B (the decision routines 5 and 7 and the
// differential routines of entries 29 to 331 and 646 to 670) over the same glyphs, each glyph
// paired as graphemes (1, 2) and (2, 1), natively and through the interpreter on their bytecode
// twins. Only the routines whose native body is bound in the record run, on both sides alike.
#include "lumen/Spl/CalligraphQueries.h"
#include "lumen/Spl/DiffFeaturesVector.h"
#include "lumen/VidOvide/results/RecVariant.h"

namespace {

// Classifier bases whose every variant has values of its own, cached in the variant as the
// real ones are.
class CVariantBases final : public CalligraphQueries::IClassifiers {
public:
    bool HasOmnifont() const override { return true; }
    bool HasContour() const override { return true; }
    bool HasRasterDifferences() const override { return false; }
    bool FillRaster(CRecVariant& v) override {
        v.r[0] = int16_t(30 + v.grapheme * 9), v.r[1] = int16_t(90 + v.grapheme * 17);
        return true;
    }
    bool FillOmnifont(CRecVariant& v) override {
        v.o[0] = int16_t(5 + v.grapheme * 4), v.o[1] = int16_t(400 - v.grapheme * 61);
        return true;
    }
    bool FillContour(CRecVariant& v) override {
        v.C[1] = int16_t(2 + v.grapheme * 3), v.C[0] = int16_t(70 + v.grapheme * 13);
        return true;
    }
    int32_t RasterDifference(const CRecVariant&, const CRecVariant&) override { return 0x7FFFFFFF; }
    int32_t ScaledEstimate(const CRecVariant& a, const CRecVariant& b) override { return a.grapheme * 4 + b.grapheme; }
};

struct SRoutinesB1 {
    Mrw::CPtr<CProgramAssembly> twins;
    struct SRoutine {
        int32_t id;
        TNativeFunction native;
        Mrw::CPtr<IModule> module;
        int32_t function;
    };
    std::vector<SRoutine> routines;

    SRoutinesB1() {
        twins = AssembleTwins("assembly-b.spl");
        const CAssemblyNativeCode& record = SplNative::AssemblyB::Record();
        for (int32_t id : {5, 7, 29, 59, 65, 114, 121, 122, 174, 179, 197, 216, 282, 287, 297, 328, 331, 646, 652, 670}) {
            const int32_t i = FindNativeProgram(record, id);
            if (i < 0 || record.functions[i] == nullptr) continue;
            const auto [module, function] = TwinOf(*twins, id);
            routines.push_back({id, record.functions[i], module, function});
        }
    }
};

const SRoutinesB1& RoutinesB1() {
    static const SRoutinesB1 inputs;
    return inputs;
}

using TDecisionEntry = bool (*)(CCalligraphAnalyzerContext*, CStructFirstLevelDecision*, CStructFirstLevelDecision*);
using TDiffEntry = bool (*)(CCalligraphAnalyzerContext*, CDiffFeaturesVector*, CDiffFeaturesVector*);

// A differential routine on the pair of graphemes (1, 2), or (2, 1) in the second order, in
// context: natively, or its twin (function of module) through the interpreter. The length of
// the list it left; a glyph the routine cannot measure ends with its check, on both sides alike.
template <bool kNative>
int64_t RunPair(CCalligraphAnalyzerContext& context, int order, TNativeFunction native, IModule* module,
                int32_t function) {
    CRecVariant a, b;
    a.grapheme = order ? 2 : 1;
    b.grapheme = order ? 1 : 2;
    CDiffFeaturesVector pair;
    pair.firstVariant = &a;
    pair.secondVariant = &b;
    pair.context = &context;
    try {
        if constexpr (kNative)
            reinterpret_cast<TDiffEntry>(native)(&context, &pair, &pair);
        else
            CallFunction<bool>(nullptr, &FirstTypographicLibrary, module, function, &context, &pair, &pair);
    } catch (const Mrw::CInternalError&) {
    }
    return pair.features.GetSize();
}

template <bool kNative>
void RunRoutinesB1(benchmark::State& bench) {
    const SRoutinesB1& inputs = RoutinesB1();
    const std::vector<Mrw::CPtr<CRecognizerImage>>& glyphs = Program2Inputs().glyphs;
    CVariantBases bases;
    int64_t runs = 0;
    for (auto _ : bench) {
        int64_t features = 0;
        for (const Mrw::CPtr<CRecognizerImage>& glyph : glyphs)
            for (const auto& r : inputs.routines)
                for (int order = 0; order < (r.id == 5 || r.id == 7 ? 1 : 2); ++order) {
                    CCalligraphAnalyzerContext context(Mrw::CPtr<CRecognizerImage>(glyph->Clone()), u"Normal", nullptr,
                                                       nullptr, nullptr);
                    context.SetClassifiers(&bases);
                    try {
                        if (r.id == 5 || r.id == 7) {
                            CStructFirstLevelDecision first, second;
                            if constexpr (kNative)
                                reinterpret_cast<TDecisionEntry>(r.native)(&context, &first, &second);
                            else
                                CallFunction<bool>(nullptr, &FirstTypographicLibrary, r.module.Get(), r.function, &context,
                                                   &first, &second);
                            features += second.state;
                        } else {
                            features += RunPair<kNative>(context, order, r.native, r.module.Get(), r.function);
                        }
                    } catch (const Mrw::CInternalError&) {
                        // A glyph a routine cannot measure ends with its check, on both sides alike.
                    }
                    ++runs;
                }
        benchmark::DoNotOptimize(features);
    }
    bench.SetItemsProcessed(runs);
    bench.counters["routines"] = double(inputs.routines.size());
}

void BM_DiffRoutinesB1_Native(benchmark::State& bench) { RunRoutinesB1<true>(bench); }
void BM_DiffRoutinesB1_Interpreted(benchmark::State& bench) { RunRoutinesB1<false>(bench); }

BENCHMARK(BM_DiffRoutinesB1_Native);
BENCHMARK(BM_DiffRoutinesB1_Interpreted);

}  // namespace

// ---- Entry 152 ----

namespace {

// One differential routine of assembly B over the glyphs of one face, both orders of a pair,
// natively or its twin through the interpreter. Unless told otherwise the glyphs carry a sixth
// of their ink height as the description's integer measure, which entry 152 scales by.
struct SEntryB {
    TNativeFunction native = nullptr;
    Mrw::CPtr<IModule> module;
    int32_t function = -1;
    std::vector<Mrw::CPtr<CRecognizerImage>> glyphs;

    explicit SEntryB(int32_t id, bool measured = true) {
        const CAssemblyNativeCode& record = SplNative::AssemblyB::Record();
        native = record.functions[FindNativeProgram(record, id)];
        std::tie(module, function) = TwinOf(*RoutinesB1().twins, id);
        if (!measured) {
            glyphs = Program2Inputs().glyphs;
            return;
        }
        for (const Mrw::CPtr<CRecognizerImage>& g : Program2Inputs().glyphs) {
            CImageDescription d = g->GetDescription();
            if (!g->IsEmpty()) d.value2 = std::max(1, (g->GetBoundingRect().bottom - g->GetBoundingRect().top + 1) / 6);
            glyphs.emplace_back(new CRecognizerImage(d, nullptr));
        }
    }
};

template <bool kNative>
void RunEntryB(benchmark::State& bench, const SEntryB& entry) {
    CVariantBases bases;
    int64_t runs = 0;
    for (auto _ : bench) {
        int64_t features = 0;
        for (const Mrw::CPtr<CRecognizerImage>& glyph : entry.glyphs)
            for (int order = 0; order < 2; ++order) {
                CCalligraphAnalyzerContext context(Mrw::CPtr<CRecognizerImage>(glyph->Clone()), u"Normal", nullptr, nullptr,
                                                   nullptr);
                context.SetClassifiers(&bases);
                features += RunPair<kNative>(context, order, entry.native, entry.module.Get(), entry.function);
                ++runs;
            }
        benchmark::DoNotOptimize(features);
    }
    bench.SetItemsProcessed(runs);
}

const SEntryB& Entry152() {
    static const SEntryB entry(152);
    return entry;
}

void BM_Entry152_Native(benchmark::State& bench) { RunEntryB<true>(bench, Entry152()); }
void BM_Entry152_Interpreted(benchmark::State& bench) { RunEntryB<false>(bench, Entry152()); }
BENCHMARK(BM_Entry152_Native);
BENCHMARK(BM_Entry152_Interpreted);

}  // namespace

// ---- Entry 502 ----

namespace {

const SEntryB& Entry502() {
    static const SEntryB entry(502);
    return entry;
}

void BM_Entry502_Native(benchmark::State& bench) { RunEntryB<true>(bench, Entry502()); }
void BM_Entry502_Interpreted(benchmark::State& bench) { RunEntryB<false>(bench, Entry502()); }
BENCHMARK(BM_Entry502_Native);
BENCHMARK(BM_Entry502_Interpreted);

}  // namespace

// ---- Entry 861 ----

namespace {

// Entry 861 of native assembly B over the same glyphs of one face, without the measure, both
// orders of the pair, natively and through its twin in the interpreter.
const SEntryB& Entry861() {
    static const SEntryB entry(861, false);
    return entry;
}

void BM_Entry861_Native(benchmark::State& bench) { RunEntryB<true>(bench, Entry861()); }
void BM_Entry861_Interpreted(benchmark::State& bench) { RunEntryB<false>(bench, Entry861()); }

BENCHMARK(BM_Entry861_Native);
BENCHMARK(BM_Entry861_Interpreted);

}  // namespace
