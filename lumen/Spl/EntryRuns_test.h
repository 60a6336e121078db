// Runs of single operation-table entries in both libraries with their outcome kept as a value
// or an internal error, for comparing entries with the runtime functions on random operands.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "lumen/Spl/Entries_test.h"

namespace SplTest {

// A value, or the internal error "file:line" that stopped its computation.
template <class V>
struct COutcome {
    V value{};
    std::string error;
};

template <class F>
auto Direct(F f) -> COutcome<decltype(f())> {
    COutcome<decltype(f())> o;
    try {
        o.value = f();
    } catch (const Mrw::CInternalError& e) {
        o.error = e.File() + ":" + std::to_string(e.Line());
    }
    return o;
}

template <class V>
bool Same(const COutcome<V>& a, const COutcome<V>& b) {
    return a.error == b.error && (!a.error.empty() || Spl::Ops::Equal(a.value, b.value));
}

// The outcome of the entry, the same in both libraries, with the whole code read when it
// gives a value.
template <int G>
COutcome<Spl::TValue<G>> Run(int slot, const TPush& push) {
    const std::vector<uint8_t> code = EntryCode(G, slot);
    COutcome<Spl::TValue<G>> first;
    for (const Spl::CRuntimeDescriptor* library : kLibraries) {
        CDirectState s(*library, code);
        push(s.state.GetStack());
        const auto o = Direct([&] { return EvaluateIn<G>(*library, s.state); });
        if (o.error.empty()) {
            EXPECT_EQ(s.state.GetProgramCounter(), int32_t(code.size())) << G << "/" << slot;
        }
        if (library == kLibraries[0])
            first = o;
        else
            EXPECT_TRUE(Same(o, first)) << "libraries differ at " << G << "/" << slot;
    }
    return first;
}

template <int G>
::testing::AssertionResult Raises(int slot, const TPush& push, const std::string& file, int line) {
    const std::string error = Run<G>(slot, push).error;
    if (error == file + ":" + std::to_string(line)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at " << G << "/" << slot << ": " << (error.empty() ? "no error" : error);
}

inline const char* const kCheckFile = "VidOvide/InterpreterCheck";

// Operands of geometry entries: mostly small coordinates, now and then an undefined point, a
// repeated point or a coordinate near the 16-bit ends.
struct CGeometryOperands {
    std::mt19937 rng{0x5E6};
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    CImagePoint Point() {
        const int kind = Int(0, 31);
        if (kind == 0) return CImagePoint();
        if (kind == 1) return CImagePoint(Int(-32767, 32767), Int(-32768, 32767));
        if (kind < 4) return m_last;
        return m_last = CImagePoint(Int(-40, 40), Int(-40, 40));
    }
    CImageSegment Segment() {
        const CImagePoint a = Point();
        return {a, Point()};
    }
    CImageRect Rect() {
        if (Int(0, 15) == 0) return CImageRect(32767, 32767, -32768, -32768);
        const int l = Int(-100, 100), t = Int(-100, 100);
        return CImageRect(l, t, l + Int(-2, 60), t + Int(-2, 60));
    }
    CImageVector Vector() {
        if (Int(0, 7) == 0) return CImageVector(Int(-100000, 100000), Int(-100000, 100000));
        return CImageVector(Int(-70, 70), Int(-70, 70));
    }
    CFixedNumber Number() { return CFixedNumber(Int(-3000, 3000)); }
    int32_t Angle() { return Int(0, 7) == 0 ? Int(-100000, 100000) : Int(-200, 200); }
    CImageLine Line() { return CImageLine(Point(), Angle()); }

private:
    CImagePoint m_last{0, 0};
};

// Checks n random operand sets: the entry's outcome equals the runtime function's; make gives
// the operands and the runtime outcome.
template <int G, class Make>
void ExpectEntryMatchesRuntime(int slot, Make make, int n = 400) {
    CGeometryOperands operands;
    for (int i = 0; i < n; ++i) {
        const auto [push, expected] = make(operands);
        const auto entry = Run<G>(slot, push);
        ASSERT_TRUE(Same(entry, expected)) << G << "/" << slot << " case " << i << ": entry error '" << entry.error
                                           << "', runtime error '" << expected.error << "'";
    }
}

}  // namespace SplTest
