// What the tests of the value-type entries share: one entry of the operation table run through
// both libraries over variables holding its operands, its value or error as text, and the
// comparison of an entry with the runtime function compiled programs call.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "lumen/Spl/Control_test.h"
#include "lumen/Spl/SplTest_test.h"

namespace SplTest {

using TPush = std::function<void(Spl::CInterpreterStack&)>;

// Variables 0, 1, ... holding values, in order.
template <class... V>
TPush Push(V... values) {
    return [=](Spl::CInterpreterStack& s) { (s.PushDefined<V>(values), ...); };
}

// Entry slot of group over variables 0, 1, ... holding its operands.
inline std::vector<uint8_t> EntryCode(int group, int slot) {
    Spl::CCodeBuilder b;
    b.Operand(uint32_t(slot));
    for (int n = 0; n < Spl::Ops::OperandCount(group, slot); ++n)
        b.Load(Spl::OperandType(group, slot, n), uint32_t(n));
    return b.Code();
}

inline std::string ValueText(int32_t v) { return std::to_string(v); }
inline std::string ValueText(bool v) { return v ? "true" : "false"; }
inline std::string ValueText(CFixedNumber v) { return "raw " + std::to_string(v.value); }
inline std::string ValueText(CShortPair p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }
inline std::string ValueText(CImageVector v) { return "<" + std::to_string(v.dx) + ", " + std::to_string(v.dy) + ">"; }
inline std::string ValueText(const CImageLine& l) { return ValueText(l.point) + " at " + std::to_string(l.angle); }
inline std::string ValueText(const CImageSegment& s) { return ValueText(s.first) + "-" + ValueText(s.second); }
inline std::string ValueText(const CImageRect& r) {
    return "[" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + "]";
}

inline std::string ValueText(const Mrw::CUnicodeString& t) { return "\"" + Narrow(t) + "\""; }
// A pointer the caller owns: whether there is one.
template <class T>
std::string ValueText(T* p) { return p ? "object" : "null"; }

// The text of f's value, or "error <file> <line>" for the internal error it raises.
template <class F>
std::string Outcome(F f) {
    try {
        return ValueText(f());
    } catch (const Mrw::CInternalError& e) {
        return "error " + e.File() + " " + std::to_string(e.Line());
    }
}

// The outcome of the entry in each library, which must agree and read the whole code; the
// first library's.
template <int G>
std::string EntryOutcome(int slot, const TPush& push) {
    const std::vector<uint8_t> code = EntryCode(G, slot);
    std::string first;
    for (const Spl::CRuntimeDescriptor* library : kLibraries) {
        CDirectState s(*library, code);
        push(s.state.GetStack());
        bool done = false;
        const std::string text = Outcome([&] {
            Spl::TValue<G> v = EvaluateIn<G>(*library, s.state);
            done = true;
            return v;
        });
        if (done) EXPECT_EQ(s.state.GetProgramCounter(), int32_t(code.size())) << G << "/" << slot;
        if (library == kLibraries[0])
            first = text;
        else
            EXPECT_EQ(text, first) << "libraries differ at " << G << "/" << slot;
    }
    return first;
}

// The entry's value; an error fails the test.
template <int G>
Spl::TValue<G> Entry(int slot, const TPush& push) {
    const std::vector<uint8_t> code = EntryCode(G, slot);
    CDirectState s(*kLibraries[0], code);
    push(s.state.GetStack());
    Spl::TValue<G> v{};
    EXPECT_NO_THROW(v = EvaluateIn<G>(*kLibraries[0], s.state)) << G << "/" << slot;
    EXPECT_EQ(EntryOutcome<G>(slot, push), Outcome([&] { return v; })) << G << "/" << slot;
    return v;
}

inline std::string ErrorText(const std::string& file, int line) { return "error " + file + " " + std::to_string(line); }
inline const std::string kCheck = ErrorText("VidOvide/InterpreterCheck", 36);
inline const std::string kNullObject = ErrorText("Object", 273);
inline const std::string kNoImage = ErrorText("Object", 266);

// The entry over these operands (of the exact classes of its row) gives what runtime gives
// them, value or error, in both libraries.
template <int G, class F, class... V>
void ExpectAsRuntime(int slot, F runtime, const V&... operands) {
    const std::string expected = Outcome([&] { return Spl::TValue<G>(runtime(operands...)); });
    EXPECT_EQ(EntryOutcome<G>(slot, Push(operands...)), expected)
        << "entry " << G << "/" << slot << " on" << ((" " + ValueText(operands)) + ...);
}

// The rows of a ring eight pixels high ('#' black), whose outer contour turns every way.
inline const std::vector<std::string> kRingRows = {
    "..######....",
    ".########...",
    "###....###..",
    "##......##..",
    "##......##..",
    "###....###..",
    ".########...",
    "..######....",
};

// Random operands: integers of every magnitude, small ones often; points with 16-bit
// coordinates, undefined at times.
struct CRandomOperands {
    std::mt19937 rng{20261231};
    int32_t Int() {
        const uint32_t bits = uint32_t(rng());
        switch (rng() % 4) {
            case 0: return int32_t(bits);
            case 1: return int32_t(bits) >> 16;
            default: return int32_t(bits % 721) - 360;
        }
    }
    CFixedNumber Number() { return CFixedNumber(rng() % 3 == 0 ? int32_t(rng()) : int32_t(rng() % 8193) - 4096); }
    CImagePoint Point() {
        if (rng() % 8 == 0) return CImagePoint();
        return CImagePoint(int32_t(rng() % 201) - 100, int32_t(rng() % 201) - 100);
    }
    CImageVector Vector() { return CImageVector(Int(), Int()); }
};

}  // namespace SplTest
