// The prepared form against the interpreter: random programs of integer and bool work, each
// run without a tracer (the prepared form) and with a tracer that asks for nothing (the
// interpreter, op by op), must agree on the result or the internal error, and leave the same
// stack, also after an error.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "lumen/Spl/CalleePrograms_test.h"
#include "lumen/Spl/CallInterface.h"
#include "lumen/Spl/PreparedCode.h"
#include "lumen/Spl/Programs_test.h"

namespace {

using Spl::CCodeBuilder;
using SplTest::CFunctionSpec;

// Writes one random function: three parameters (integer, integer, bool), locals declared
// between statements, some of them never assigned, so that some runs read an undefined
// variable. Functions 1 (integer minimum) and 2 (bool of a bool and an integer) are callees.
class CRandomProgram {
public:
    explicit CRandomProgram(uint32_t seed) : m_seed(seed) {}

    std::vector<uint8_t> Main() {
        CCodeBuilder& b = m_code;
        b.Declare(2);  // the result, slot 3
        m_classes = {2, 2, 3, 2};
        const int statements = 2 + int(Next() % 4);
        for (int i = 0; i < statements; ++i) {
            if (Next() % 2 == 0) {
                const int type = Next() % 3 == 0 ? 3 : 2;
                b.Declare(type);
                m_classes.push_back(type);
            }
            AssignSome(false);
        }
        b.Assign(2);
        Integer(0);
        b.Operand(3);
        return b.Code();
    }

private:
    // What a part of a header holds: a statement, or an expression of that type.
    static constexpr int kStatement = 0, kInteger = 2, kBool = 3;

    uint32_t Next() {
        m_seed = m_seed * 1103515245u + 12345u;
        return m_seed >> 16;
    }
    // A slot of class type, or -1.
    int SlotOf(int type) {
        std::vector<int> slots;
        for (size_t i = 0; i < m_classes.size(); ++i)
            if (m_classes[i] == type) slots.push_back(int(i));
        return slots.empty() ? -1 : slots[Next() % slots.size()];
    }
    // An assignment statement to a parameter or a local of either class.
    void AssignSome(bool nested) {
        const int type = Next() % 3 == 0 ? 3 : 2;
        const int slot = SlotOf(type);
        m_code.Assign(type);
        if (type == 2)
            Integer(nested ? 4 : 1);
        else
            Boolean(nested ? 4 : 1);
        m_code.Operand(uint32_t(slot));
    }
    // The parts of header h, each (its number, what it holds) marked and written in the order
    // given, then the header's end.
    void Parts(int h, std::initializer_list<std::pair<int, int>> parts, int depth) {
        for (const auto& [part, kind] : parts) {
            m_code.Mark(h, part);
            if (kind == kStatement)
                Statement(depth);
            else if (kind == kInteger)
                Integer(depth);
            else
                Boolean(depth);
        }
        m_code.Mark(h, 0);
    }
    void Statement(int depth) {
        const uint32_t r = Next() % 4;
        if (r == 0) {
            m_code.Statement("EmptyStatement", "");
        } else if (r == 1 && depth < 6) {
            m_code.Statement("BlockStatement", "H3 X X");
            // The parts stored in reverse order: only the offsets place them.
            Parts(m_code.Header(3), {{2, kStatement}, {1, kStatement}}, depth + 1);
        } else {
            AssignSome(true);
        }
    }
    void Integer(int depth) {
        const uint32_t r = depth > 7 ? 9 : Next() % 10;
        if (r <= 1) {
            m_code.Op(2, "Conditional");
            Parts(m_code.Header(4), {{1, kBool}, {3, kInteger}, {2, kInteger}}, depth + 1);
        } else if (r == 2) {
            m_code.Op(2, "Block");
            Parts(m_code.Header(3), {{1, kStatement}, {2, kInteger}}, depth + 1);
        } else if (r == 3) {
            m_code.Call(2, 0, 1);
            Integer(depth + 1);
            Integer(depth + 1);
        } else if (r <= 6) {
            m_code.Load(2, uint32_t(SlotOf(2)));
        } else {
            // Small values, and some that take the five-byte form.
            const uint32_t v = Next();
            m_code.Int(v % 3 == 0 ? int32_t(v * 2654435761u) : int32_t(v % 41) - 20);
        }
    }
    void Boolean(int depth) {
        static const char* const kRelations[] = {"Less", "Greater", "LessOrEqual", "GreaterOrEqual", "Equal", "NotEqual"};
        const uint32_t r = depth > 7 ? 5 + Next() % 4 : Next() % 12;
        if (r <= 1) {
            m_code.Op(3, r == 0 ? "And" : "Or");
            Parts(m_code.Header(3), {{2, kBool}, {1, kBool}}, depth + 1);
        } else if (r == 2) {
            m_code.Op(3, "Not");
            Boolean(depth + 1);
        } else if (r == 3) {
            m_code.Op(3, "Conditional");
            Parts(m_code.Header(4), {{1, kBool}, {2, kBool}, {3, kBool}}, depth + 1);
        } else if (r == 4) {
            m_code.Op(3, "Block");
            Parts(m_code.Header(3), {{1, kStatement}, {2, kBool}}, depth + 1);
        } else if (r == 5) {
            m_code.Op(3, Next() % 2 ? "True" : "False", "");
        } else if (r == 6) {
            m_code.Load(3, uint32_t(SlotOf(3)));
        } else if (r == 7) {
            m_code.Call(3, 0, 2);
            Boolean(depth + 1);
            Integer(depth + 1);
        } else {
            m_code.Op(3, kRelations[Next() % 6], "E2 E2");
            Integer(depth + 1);
            Integer(depth + 1);
        }
    }

    uint32_t m_seed;
    CCodeBuilder m_code;
    std::vector<int> m_classes;  // the type of each slot so far
};

struct COutcome {
    std::string result;  // the value, or the internal error's source and line
    std::vector<std::string> stack;  // each variable's text, "?" for one undefined
    bool operator==(const COutcome&) const = default;
    friend void PrintTo(const COutcome& o, std::ostream* os) {
        *os << o.result << " [";
        for (const std::string& v : o.stack) *os << " " << v;
        *os << " ]";
    }
};

// Module 0 of main(int, int, bool) returning an int, beside its callees minimum and both.
Mrw::CPtr<Spl::CProgramAssembly> WithCallees(std::vector<uint8_t> main, bool verify = true) {
    return SplTest::MakeAssembly({{{u"main", 2, {2, 2, 3}, std::move(main)},
                                   {u"minimum", 2, {2, 2}, SplTest::MinimumCode()},
                                   {u"both", 3, {3, 2}, SplTest::BothCode()}}},
                                 verify);
}

std::string ErrorText(const Mrw::CInternalError& e) { return e.File() + ":" + std::to_string(e.Line()); }

// A run of function 0 on a state of its own: with a tracer asking for nothing the module
// interprets it, without one it takes the prepared form.
COutcome RunOnState(Spl::IModule& module, bool traced, int32_t a, int32_t b, bool c) {
    Mrw::CPtr<Spl::IDebuggerCallback> tracer;
    if (traced) tracer = Mrw::CPtr<Spl::IDebuggerCallback>(new SplTest::CRecordingTracer(0));
    Spl::CProgramState state(&FirstTypographicLibrary, Mrw::CPtr<Spl::IModule>(&module), 0, tracer);
    Spl::CInterpreterStack& stack = state.GetStack();
    stack.PushDefined<int32_t>(a);
    stack.PushDefined<int32_t>(b);
    stack.PushDefined<bool>(c);
    COutcome o;
    try {
        module.Run(state);
        o.result = stack.GetCount() > 3 ? SplTest::Narrow(stack[3].ToString()) : "none";
    } catch (const Mrw::CInternalError& e) {
        o.result = ErrorText(e);
    }
    for (int i = 0; i < stack.GetCount(); ++i)
        o.stack.push_back(stack[i].IsDefined() ? SplTest::Narrow(stack[i].ToString()) : "?");
    return o;
}

std::string Called(Spl::IModule& module, const Spl::CRuntimeDescriptor& library, int32_t a, int32_t b, bool c) {
    try {
        return std::to_string(Spl::CallFunction<int32_t>(nullptr, &library, &module, 0, a, b, c));
    } catch (const Mrw::CInternalError& e) {
        return ErrorText(e);
    }
}

TEST(SplPreparedCode, RandomProgramsAgreeWithTheInterpreter) {
    int errors = 0, values = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        CRandomProgram writer(seed);
        auto assembly = WithCallees(writer.Main());
        Mrw::CPtr<Spl::IModule> module = assembly->GetModule(0);
        std::unique_ptr<Spl::CPreparedModule> prepared(Spl::PrepareModule(*module, 3));
        ASSERT_TRUE(prepared && Spl::IsPreparedFunction(*prepared, 0)) << seed;
        for (int32_t k = 0; k < 6; ++k) {
            const int32_t a = int32_t(seed * 7 + k) % 23 - 11, b = int32_t(seed * 13 + 5 * k) % 17 - 8;
            const bool c = (seed + k) % 2 != 0;
            const COutcome interpreted = RunOnState(*module, true, a, b, c);
            EXPECT_EQ(RunOnState(*module, false, a, b, c), interpreted) << seed << " " << k;
            // Through the call interface only the result is kept; both libraries prepare.
            const std::string expected = interpreted.result == "none" ? "SplInterpreter:197" : interpreted.result;
            EXPECT_EQ(Called(*module, FirstTypographicLibrary, a, b, c), expected) << seed << " " << k;
            EXPECT_EQ(Called(*module, SecondTypographicLibrary, a, b, c), expected) << seed << " " << k;
            (interpreted.result.find(':') != std::string::npos ? errors : values)++;
        }
    }
    // Both kinds of outcome occur often enough to mean something.
    EXPECT_GT(errors, 100);
    EXPECT_GT(values, 300);
}

// Damaged programs: where the decoder takes one, every byte it read was as the interpreter
// reads it, so both must still agree; where it does not, the interpreter alone runs it.
TEST(SplPreparedCode, DamagedProgramsAreTakenOnlyWhereTheInterpreterAgrees) {
    int taken = 0;
    uint32_t random = 99;
    auto next = [&] { return (random = random * 1103515245u + 12345u) >> 16; };
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        CRandomProgram writer(seed);
        std::vector<uint8_t> code = writer.Main();
        for (uint32_t n = 1 + next() % 3; n > 0; --n) code[next() % code.size()] = uint8_t(next());
        auto assembly = WithCallees(code, false);
        Mrw::CPtr<Spl::IModule> module = assembly->GetModule(0);
        std::unique_ptr<Spl::CPreparedModule> prepared(Spl::PrepareModule(*module, 3));
        ASSERT_TRUE(prepared && Spl::IsPreparedFunction(*prepared, 1) && Spl::IsPreparedFunction(*prepared, 2));
        if (!Spl::IsPreparedFunction(*prepared, 0)) continue;
        ++taken;
        assembly->SetVerified(0);
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t a = int32_t(seed + 3 * k) % 19 - 9, b = int32_t(seed * 5 + k) % 13 - 6;
            EXPECT_EQ(RunOnState(*module, false, a, b, k == 1), RunOnState(*module, true, a, b, k == 1)) << seed;
        }
    }
    EXPECT_GT(taken, 20);
}

// What the prepared form does not take is interpreted as ever: a number operation, a
// declaration inside an expression, a call into another module, and a read past the code.
TEST(SplPreparedCode, OtherCodeIsLeftToTheInterpreter) {
    CCodeBuilder number;
    number.Declare(2).Assign(2).Op(2, "RoundRatioToInt").Number(2.5).Operand(0);
    CCodeBuilder declaring;
    declaring.Declare(2).Assign(2).Op(2, "Block");
    int h = declaring.Header(3);
    declaring.Mark(h, 1).Declare(2).Mark(h, 2).Int(4).Mark(h, 0).Operand(0);
    CCodeBuilder across;
    across.Declare(2).Assign(2).Call(2, 1, 0).Operand(0);
    CCodeBuilder cut;
    cut.Declare(2).Assign(2).Int(1).Bytes({0xFF, 0x00});
    CCodeBuilder one;
    one.Declare(2).Assign(2).Int(1).Operand(0);
    auto assembly = SplTest::MakeAssembly({{{u"number", 2, {}, number.Code()},
                                            {u"declaring", 2, {}, declaring.Code()},
                                            {u"across", 2, {}, across.Code()},
                                            {u"cut", 2, {}, cut.Code()}},
                                           {{u"one", 2, {}, one.Code()}}},
                                          false);
    assembly->SetVerified(0);
    assembly->SetVerified(1);
    Mrw::CPtr<Spl::IModule> module = assembly->GetModule(0);
    std::unique_ptr<Spl::CPreparedModule> prepared(Spl::PrepareModule(*module, 4));
    ASSERT_TRUE(prepared);
    for (int32_t f = 0; f < 4; ++f) EXPECT_FALSE(Spl::IsPreparedFunction(*prepared, f)) << f;
    auto call = [&](int32_t f) { return Spl::CallFunction<int32_t>(nullptr, &FirstTypographicLibrary, module.Get(), f); };
    EXPECT_NO_THROW(call(0));
    EXPECT_EQ(call(1), 4);
    EXPECT_EQ(call(2), 1);
    std::string source;
    try {
        call(3);
    } catch (const Mrw::CInternalError& e) {
        source = e.File();
    }
    EXPECT_EQ(source, "SplProgramState");
}

}  // namespace
