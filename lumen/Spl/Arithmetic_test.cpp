// Tests of the arithmetic entries of integers, numbers, lengths and coordinates: each entry run
// through both libraries over variables holding its operands, against the functions compiled
// programs call and against the values our rules give by hand.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "lumen/Spl/Control_test.h"
#include "lumen/Spl/Entries_test.h"
#include "lumen/Spl/FixedGeometry.h"
#include "lumen/Spl/SplTest_test.h"

namespace {

using namespace Spl;
using SplTest::CDirectState;
using SplTest::EvaluateIn;
using SplTest::RaisesInternalError;

using SplTest::EntryCode;
using SplTest::Push;
using SplTest::TPush;

// The entry's value, the same in both libraries, with the whole code read.
template <int G>
TValue<G> Entry(int slot, const TPush& push) {
    const std::vector<uint8_t> code = EntryCode(G, slot);
    TValue<G> first{};
    for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
        CDirectState s(*library, code);
        push(s.state.GetStack());
        const TValue<G> value = EvaluateIn<G>(*library, s.state);
        EXPECT_EQ(s.state.GetProgramCounter(), int32_t(code.size())) << G << "/" << slot;
        if (library == SplTest::kLibraries[0])
            first = value;
        else
            EXPECT_EQ(value, first) << "libraries differ at " << G << "/" << slot;
    }
    return first;
}

template <int G>
::testing::AssertionResult Raises(int slot, const TPush& push, const std::string& file, int line) {
    const std::vector<uint8_t> code = EntryCode(G, slot);
    for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
        CDirectState s(*library, code);
        push(s.state.GetStack());
        auto r = RaisesInternalError([&] { EvaluateIn<G>(*library, s.state); }, file, line);
        if (!r) return r << " at " << G << "/" << slot;
    }
    return ::testing::AssertionSuccess();
}

CFixedNumber Raw(int32_t v) { return CFixedNumber(v); }
const char* const kCheck = "VidOvide/InterpreterCheck";

}  // namespace

TEST(SplIntegers, ArithmeticWrapsIn32Bits) {
    const struct {
        int slot;
        TPush push;
        int32_t result;
    } cases[] = {
        {1, Push<int32_t>(-5), 5},
        {1, Push<int32_t>(INT_MIN), INT_MIN},
        {2, Push<int32_t, int32_t>(INT_MAX, 1), INT_MIN},
        {3, Push<int32_t, int32_t>(INT_MIN, 1), INT_MAX},
        {3, Push<int32_t, int32_t>(3, 10), -7},
        {4, Push<int32_t>(7), -7},
        {4, Push<int32_t>(INT_MIN), INT_MIN},
        {5, Push<int32_t, int32_t>(65536, 65536), 0},
        {5, Push<int32_t, int32_t>(-3, 7), -21},
        {6, Push<int32_t, int32_t>(5, -2), -2},
        {7, Push<int32_t, int32_t>(5, -2), 5},
        {8, Push<int32_t, int32_t, int32_t>(5, -2, 7), -2},
        {9, Push<int32_t, int32_t, int32_t>(5, -2, 7), 7},
        {10, Push<int32_t, int32_t, int32_t, int32_t>(4, 3, 2, 1), 1},
        {11, Push<int32_t, int32_t, int32_t, int32_t>(4, 3, 9, 1), 9},
        // The nearest integer of a ratio, halves up.
        {19, Push<CFixedNumber>(Raw(1536)), 2},
        {19, Push<CFixedNumber>(Raw(-1536)), -1},
        {19, Push<CFixedNumber>(Raw(501)), 0},
        {19, Push<CFixedNumber>(Raw(-512)), 0},
        {19, Push<CFixedNumber>(Raw(511)), 0},
        {19, Push<CFixedNumber>(Raw(512)), 1},
        {19, Push<CFixedNumber>(Raw(-513)), -1},
    };
    for (const auto& c : cases) EXPECT_EQ(Entry<2>(c.slot, c.push), c.result) << "slot " << c.slot;
}

TEST(SplIntegers, ConstantsAreTheStickRelationCodes) {
    const int32_t codes[] = {2, 5, 3, 4, 1, 0};
    for (int slot = 13; slot <= 18; ++slot) EXPECT_EQ(Entry<2>(slot, Push<>()), codes[slot - 13]) << slot;
}

TEST(SplIntegers, TheLiteralTakesOneOrFiveBytes) {
    const struct {
        std::vector<uint8_t> bytes;
        int32_t value;
    } cases[] = {{{0xFE}, 254},
                 {{0x00}, 0},
                 {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
                 {{0xFF, 0xFF, 0x00, 0x00, 0x00}, 255},
                 {{0xFF, 0x00, 0x00, 0x00, 0x80}, INT_MIN}};
    for (const auto& c : cases) {
        CCodeBuilder b;
        b.Op(2, "IntLiteral");
        std::vector<uint8_t> code = b.Code();
        code.insert(code.end(), c.bytes.begin(), c.bytes.end());
        for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
            CDirectState s(*library, code);
            EXPECT_EQ(EvaluateIn<2>(*library, s.state), c.value);
            EXPECT_EQ(s.state.GetProgramCounter(), int32_t(code.size()));
        }
    }
}

TEST(SplFixedPoint, NumberEntries) {
    const struct {
        int slot;
        TPush push;
        int32_t raw;
    } cases[] = {
        {0, Push<int32_t>(-3), -3072},
        {0, Push<int32_t>(1 << 21), INT_MIN},
        {1, Push<CFixedNumber>(Raw(INT_MIN)), INT_MIN},
        {1, Push<CFixedNumber>(Raw(-9)), 9},
        {2, Push<CFixedNumber, CFixedNumber>(Raw(INT_MAX), Raw(1)), INT_MIN},
        {3, Push<CFixedNumber, CFixedNumber>(Raw(5), Raw(9)), -4},
        {4, Push<CFixedNumber>(Raw(INT_MIN)), INT_MIN},
        {5, Push<int32_t, CFixedNumber>(3, Raw(-512)), -1536},
        {6, Push<CFixedNumber, int32_t>(Raw(-512), 3), -1536},
        {7, Push<CFixedNumber, CFixedNumber>(Raw(3072), Raw(512)), 1536},
        {7, Push<CFixedNumber, CFixedNumber>(Raw(1536), Raw(-512)), -768},
        {7, Push<CFixedNumber, CFixedNumber>(Raw(-1), Raw(1)), -1},  // toward minus infinity
        {7, Push<CFixedNumber, CFixedNumber>(Raw(-1024), Raw(1)), -1},
        {7, Push<CFixedNumber, CFixedNumber>(Raw(1), Raw(1)), 0},
        {8, Push<CFixedNumber, CFixedNumber>(Raw(1024), Raw(3072)), 341},
        {8, Push<CFixedNumber, CFixedNumber>(Raw(-1024), Raw(3072)), -341},
        {8, Push<CFixedNumber, CFixedNumber>(Raw(INT_MAX), Raw(1)), INT_MIN},  // beyond int32
        {9, Push<int32_t, CFixedNumber>(1, Raw(3072)), 341},
        {10, Push<int32_t, int32_t>(1, 3), 341},
        {10, Push<int32_t, int32_t>(-1, 3), -341},
        {10, Push<int32_t, int32_t>(-7, 2), -3584},
        {10, Push<int32_t, int32_t>(1 << 21, -1), INT_MIN},  // INT_MIN / -1 is INT_MIN
        {11, Push<CFixedNumber, int32_t>(Raw(-7 * 1024), 2), -3584},
        {12, Push<int32_t, int32_t>(90, 60), 1536},
        {13, Push<CFixedNumber, CFixedNumber>(Raw(5120), Raw(2048)), 2560},
        {14, Push<CFixedNumber, CFixedNumber>(Raw(5), Raw(-2)), -2},
        {15, Push<CFixedNumber, CFixedNumber>(Raw(5), Raw(-2)), 5},
        {16, Push<CFixedNumber, CFixedNumber, CFixedNumber>(Raw(5), Raw(-2), Raw(7)), -2},
        {17, Push<CFixedNumber, CFixedNumber, CFixedNumber>(Raw(5), Raw(-2), Raw(7)), 7},
        {18, Push<CFixedNumber, CFixedNumber, CFixedNumber, CFixedNumber>(Raw(4), Raw(3), Raw(2), Raw(1)), 1},
        {19, Push<CFixedNumber, CFixedNumber, CFixedNumber, CFixedNumber>(Raw(6), Raw(6), Raw(6), Raw(6)), 6},
        {28, Push<>(), 460},
    };
    for (const auto& c : cases) EXPECT_EQ(Entry<4>(c.slot, c.push).value, c.raw) << "slot " << c.slot;
}

TEST(SplFixedPoint, LengthEntries) {
    const struct {
        int slot;
        TPush push;
        int32_t raw;
    } cases[] = {
        {0, Push<CFixedNumber>(Raw(-9)), 9},
        {3, Push<CFixedNumber, CFixedNumber>(Raw(1), Raw(2)), 3},
        {4, Push<CFixedNumber, CFixedNumber>(Raw(1), Raw(2)), -1},
        {5, Push<int32_t, int32_t>(3, 7), -4096},
        {22, Push<int32_t, int32_t>(3, 7), -4096},
        {21, Push<int32_t, int32_t>(3, 7), 4096},
        {6, Push<int32_t, int32_t>(3, 7), -4096},
        {20, Push<int32_t, int32_t>(3, 7), -4096},
        {19, Push<int32_t, int32_t>(3, 7), 4096},
        {7, Push<CFixedNumber>(Raw(5)), -5},
        {8, Push<CFixedNumber, int32_t>(Raw(1536), 2), 3072},
        {9, Push<int32_t, CFixedNumber>(2, Raw(1536)), 3072},
        {10, Push<CFixedNumber, CFixedNumber>(Raw(1536), Raw(-512)), -768},
        {11, Push<CFixedNumber, CFixedNumber>(Raw(-512), Raw(1536)), -768},
        {12, Push<CFixedNumber, CFixedNumber>(Raw(-7 * 1024), Raw(2048)), -3584},
        {13, Push<CFixedNumber, CFixedNumber>(Raw(5), Raw(-2)), -2},
        {14, Push<CFixedNumber, CFixedNumber>(Raw(5), Raw(-2)), 5},
        {15, Push<CFixedNumber, CFixedNumber, CFixedNumber>(Raw(5), Raw(-2), Raw(7)), -2},
        {16, Push<CFixedNumber, CFixedNumber, CFixedNumber>(Raw(5), Raw(-2), Raw(7)), 7},
        {17, Push<CFixedNumber, CFixedNumber, CFixedNumber, CFixedNumber>(Raw(4), Raw(3), Raw(2), Raw(1)), 1},
        {18, Push<CFixedNumber, CFixedNumber, CFixedNumber, CFixedNumber>(Raw(4), Raw(3), Raw(2), Raw(1)), 4},
        {28, Push<>(), 1024},
        {30, Push<>(), 1024},
        {31, Push<int32_t, CFixedNumber>(3, Raw(2048)), 1536},
        {31, Push<int32_t, CFixedNumber>(-7, Raw(2048)), -3584},
        {31, Push<int32_t, CFixedNumber>(INT_MAX, Raw(1)), INT_MIN},  // beyond int32
    };
    for (const auto& c : cases) EXPECT_EQ(Entry<5>(c.slot, c.push).value, c.raw) << "slot " << c.slot;
}

TEST(SplFixedPoint, ZeroDivisorsReport) {
    // The converted divisor is tested: 2^22 * 1024 wraps to 0.
    EXPECT_TRUE(Raises<4>(8, Push<CFixedNumber, CFixedNumber>(Raw(1024), Raw(0)), kCheck, 36));
    EXPECT_TRUE(Raises<4>(9, Push<int32_t, CFixedNumber>(1, Raw(0)), kCheck, 36));
    EXPECT_TRUE(Raises<4>(10, Push<int32_t, int32_t>(1, 0), kCheck, 36));
    EXPECT_TRUE(Raises<4>(11, Push<CFixedNumber, int32_t>(Raw(1024), 1 << 22), kCheck, 36));
    EXPECT_TRUE(Raises<4>(11, Push<CFixedNumber, int32_t>(Raw(1024), 0), kCheck, 36));
    EXPECT_TRUE(Raises<4>(12, Push<int32_t, int32_t>(1, 0), kCheck, 36));
    EXPECT_TRUE(Raises<4>(13, Push<CFixedNumber, CFixedNumber>(Raw(1), Raw(0)), kCheck, 36));
    EXPECT_TRUE(Raises<5>(12, Push<CFixedNumber, CFixedNumber>(Raw(1), Raw(0)), kCheck, 36));
    EXPECT_TRUE(Raises<5>(31, Push<int32_t, CFixedNumber>(1, Raw(0)), "BasicCompilerTypes", 579));
}

// Where the two descriptions of one operation part: the raw division of a fixed number by an
// integer (compiled code's DivideFixedByInt) divides the raw value, while the entry converts
// the integer to fixed first and divides through a double. They agree until the conversion
// wraps: by 2^22 the raw division gives 0 and the entry reports a zero divisor.
TEST(SplFixedPoint, RawAndConvertedDivisionByAnInteger) {
    for (const int32_t n : {2, -2, 3, 7, -1000})
        EXPECT_EQ(Entry<4>(11, Push<CFixedNumber, int32_t>(Raw(-7 * 1024 + 1), n)).value,
                  DivideFixedByInt(Raw(-7 * 1024 + 1), n).value)
            << n;
    EXPECT_EQ(DivideFixedByInt(Raw(1024), 1 << 22).value, 0);
    EXPECT_TRUE(Raises<4>(11, Push<CFixedNumber, int32_t>(Raw(1024), 1 << 22), kCheck, 36));
    EXPECT_TRUE(RaisesInternalError([] { DivideFixedByInt(Raw(1024), 0); }, kCheck, 36));
}

// The same raw inputs through every rounding rule: no rule stands in for another.
TEST(SplFixedPoint, RoundingMatrix) {
    const struct {
        int32_t raw;
        int32_t halvesUp;      // RoundFixed
        int32_t awayFromZero;  // FloatToLong of the value
        int32_t product;       // MultiplyFixed by 1.0 at 1/2048: floor(raw / 2)
        int32_t quotient;      // DivideFixed(raw, 2048): trunc(raw / 2)
    } cases[] = {
        {1536, 2, 2, 768, 768}, {-1536, -1, -2, -768, -768}, {512, 1, 1, 256, 256},    {-512, 0, -1, -256, -256},
        {-513, -1, -1, -257, -256}, {1, 0, 0, 0, 0},   {-1, 0, 0, -1, 0},          {511, 0, 0, 255, 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundFixed(Raw(c.raw)), c.halvesUp) << c.raw;
        EXPECT_EQ(Entry<2>(19, Push<CFixedNumber>(Raw(c.raw))), c.halvesUp) << c.raw;
        EXPECT_EQ(FloatToLong(c.raw / 1024.0), c.awayFromZero) << c.raw;
        EXPECT_EQ(Entry<4>(7, Push<CFixedNumber, CFixedNumber>(Raw(c.raw), Raw(512))).value, c.product) << c.raw;
        EXPECT_EQ(Entry<4>(10, Push<int32_t, int32_t>(c.raw, 2048)).value, c.quotient) << c.raw;
    }
}

TEST(SplCoordinates, MovesDifferencesAndExtremes) {
    for (int g : {7, 8}) {
        // The same slot layout in both tables up to slot 19.
        auto run = [g](int slot, const TPush& push) { return g == 7 ? Entry<7>(slot, push) : Entry<8>(slot, push); };
        EXPECT_EQ(run(1, Push<CFixedNumber, int32_t>(Raw(512), 7)), 8);
        EXPECT_EQ(run(1, Push<CFixedNumber, int32_t>(Raw(-512), 7)), 7);
        EXPECT_EQ(run(2, Push<int32_t, CFixedNumber>(10, Raw(1536))), 12);
        EXPECT_EQ(run(3, Push<int32_t, CFixedNumber>(10, Raw(1536))), 8);
        EXPECT_EQ(run(3, Push<int32_t, CFixedNumber>(10, Raw(-1536))), 11);
        EXPECT_EQ(run(2, Push<int32_t, CFixedNumber>(INT_MAX, Raw(1024))), INT_MIN);
        EXPECT_EQ(run(4, Push<int32_t, int32_t>(5, -2)), -2);
        EXPECT_EQ(run(5, Push<int32_t, int32_t>(5, -2)), 5);
        EXPECT_EQ(run(6, Push<int32_t, int32_t, int32_t>(5, -2, 7)), -2);
        EXPECT_EQ(run(7, Push<int32_t, int32_t, int32_t>(5, -2, 7)), 7);
        EXPECT_EQ(run(8, Push<int32_t, int32_t, int32_t, int32_t>(4, -2, 7, -2)), -2);
        EXPECT_EQ(run(9, Push<int32_t, int32_t, int32_t, int32_t>(4, -2, 7, -2)), 7);
    }
}

TEST(SplCoordinates, ReadOutOfGeometry) {
    const CImageSegment s{CImagePoint(3, 9), CImagePoint(8, 4)};
    const CImageSegment undefinedEnd{CImagePoint(3, 9), CImagePoint()};
    EXPECT_EQ(Entry<7>(0, Push<CImagePoint>(CImagePoint(5, -32768))), 5);
    EXPECT_EQ(Entry<8>(0, Push<CImagePoint>(CImagePoint(5, -32768))), -32768);  // defined by its x
    EXPECT_TRUE(Raises<7>(0, Push<CImagePoint>(CImagePoint(-32768, 4)), kCheck, 36));
    EXPECT_TRUE(Raises<8>(0, Push<CImagePoint>(CImagePoint(-32768, 4)), kCheck, 36));
    EXPECT_EQ(Entry<7>(14, Push<CImagePoint>(CImagePoint(-32768, 4))), -32768);
    EXPECT_EQ(Entry<8>(14, Push<CImagePoint>(CImagePoint(-32768, 4))), 4);
    EXPECT_EQ(Entry<7>(15, Push<CImageSegment>(s)), 8);
    EXPECT_EQ(Entry<7>(16, Push<CImageSegment>(s)), 3);
    EXPECT_EQ(Entry<8>(15, Push<CImageSegment>(s)), 9);
    EXPECT_EQ(Entry<8>(16, Push<CImageSegment>(s)), 4);
    for (int slot : {15, 16}) {
        EXPECT_TRUE(Raises<7>(slot, Push<CImageSegment>(undefinedEnd), kCheck, 36));
        EXPECT_TRUE(Raises<8>(slot, Push<CImageSegment>(undefinedEnd), kCheck, 36));
    }
    EXPECT_EQ(Entry<7>(17, Push<CImageVector>(CImageVector(INT_MIN, 7))), INT_MIN);
    EXPECT_EQ(Entry<8>(17, Push<CImageVector>(CImageVector(INT_MIN, 7))), 7);
    const CImageRect r(-1, -2, 3, 4);
    EXPECT_EQ(Entry<7>(18, Push<CImageRect>(r)), -1);
    EXPECT_EQ(Entry<7>(19, Push<CImageRect>(r)), 3);
    EXPECT_EQ(Entry<8>(18, Push<CImageRect>(r)), -2);
    EXPECT_EQ(Entry<8>(19, Push<CImageRect>(r)), 4);
}

namespace {

using TFixedFunction = int32_t (*)(int32_t, int32_t);

struct CGoldenFunction {
    const char* name;
    TFixedFunction f;
    int group, slot;  // the entry computing it, group 0 for none
};

// The functions on raw operands as compiled programs call them; an entry reads its operands as
// the types of its row.
const CGoldenFunction kGoldenFunctions[] = {
    {"MultiplyFixed", [](int32_t a, int32_t b) { return MultiplyFixed(Raw(a), Raw(b)).value; }, 4, 7},
    {"DivideToFixedChecked", [](int32_t a, int32_t b) { return DivideToFixedChecked(Raw(a), Raw(b)).value; }, 4, 8},
    {"DivideFixed", [](int32_t a, int32_t b) { return DivideFixed(a, b).value; }, 4, 10},
    {"DivideIntByFixed", [](int32_t a, int32_t b) { return DivideIntByFixed(a, Raw(b)).value; }, 4, 9},
    {"DivideFixedByIntChecked", [](int32_t a, int32_t b) { return DivideFixedByIntChecked(Raw(a), b).value; }, 4, 11},
    {"DivideAnglesToFixed", [](int32_t a, int32_t b) { return DivideAnglesToFixed(a, b).value; }, 4, 12},
    {"DivideIntByLength", [](int32_t a, int32_t b) { return DivideIntByLength(a, Raw(b)).value; }, 5, 31},
    {"IntToFixed", [](int32_t a, int32_t) { return IntToFixed(a).value; }, 4, 0},
    {"RoundFixed", [](int32_t a, int32_t) { return RoundFixed(Raw(a)); }, 2, 19},
    {"DivideFixedByInt", [](int32_t a, int32_t b) { return DivideFixedByInt(Raw(a), b).value; }, 0, 0},
};

// The value as text, "E" for a zero-divisor error.
std::string Outcome(const std::function<int32_t()>& f) {
    try {
        return std::to_string(f());
    } catch (const Mrw::CInternalError&) {
        return "E";
    }
}

// Operand n of an entry pushed from a raw value: integers as themselves, fixed numbers as raw.
void PushOperand(CInterpreterStack& s, int type, int32_t v) {
    if (type == 4 || type == 5)
        s.PushDefined<CFixedNumber>(Raw(v));
    else
        s.PushDefined<int32_t>(v);
}

std::string EntryOutcome(int group, int slot, int32_t a, int32_t b, const CRuntimeDescriptor& library) {
    const std::vector<uint8_t> code = EntryCode(group, slot);
    CDirectState s(library, code);
    const int32_t operands[2] = {a, b};
    for (int n = 0; n < Ops::OperandCount(group, slot); ++n)
        PushOperand(s.state.GetStack(), OperandType(group, slot, n), operands[n]);
    return Outcome([&]() -> int32_t {
        if (group == 2) return EvaluateIn<2>(library, s.state);
        if (group == 4) return EvaluateIn<4>(library, s.state).value;
        return EvaluateIn<5>(library, s.state).value;
    });
}

// The generator of the reference script: a 64-bit LCG, each value the high word shifted right
// by a random 0 to 31 bits.
struct CPairGenerator {
    uint64_t x = 0x5EED;
    int32_t Next() {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        return int32_t(uint32_t(x >> 32)) >> ((x >> 8) & 31);
    }
};

uint64_t Fnv(uint64_t h, const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ data[i]) * 0x100000001B3ull;
    return h;
}

}  // namespace

// Against the values of tools/fixed_golden.py, written from Python integers and IEEE doubles.
TEST(SplFixedPoint, AgreesWithTheReferenceValues) {
    const char* root = std::getenv("LUMEN_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    std::ifstream in(std::string(root) + "/lumen/Spl/testdata/fixed_golden.txt");
    ASSERT_TRUE(in.good());
    std::vector<std::pair<int32_t, int32_t>> pairs;
    CPairGenerator generator;
    for (int i = 0; i < 100000; ++i) {
        const int32_t a = generator.Next();
        pairs.emplace_back(a, generator.Next());
    }
    int edges = 0, hashes = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, name;
        fields >> kind >> name;
        if (kind != "edge" && kind != "random") continue;
        const CGoldenFunction* g = nullptr;
        for (const CGoldenFunction& c : kGoldenFunctions)
            if (name == c.name) g = &c;
        ASSERT_NE(g, nullptr) << name;
        if (kind == "edge") {
            int32_t a, b;
            std::string expected;
            fields >> a >> b >> expected;
            EXPECT_EQ(Outcome([&] { return g->f(a, b); }), expected) << name << " " << a << " " << b;
            if (g->group != 0)
                for (const CRuntimeDescriptor* library : SplTest::kLibraries)
                    EXPECT_EQ(EntryOutcome(g->group, g->slot, a, b, *library), expected)
                        << "entry " << name << " " << a << " " << b;
            ++edges;
        } else {
            size_t count;
            std::string expected;
            fields >> count >> expected;
            ASSERT_EQ(count, pairs.size());
            uint64_t h = 0xCBF29CE484222325ull;
            for (const auto& [a, b] : pairs) {
                try {
                    const int32_t r = g->f(a, b);
                    uint8_t bytes[5] = {0, uint8_t(r), uint8_t(uint32_t(r) >> 8), uint8_t(uint32_t(r) >> 16),
                                        uint8_t(uint32_t(r) >> 24)};
                    h = Fnv(h, bytes, 5);
                } catch (const Mrw::CInternalError&) {
                    const uint8_t mark = 1;
                    h = Fnv(h, &mark, 1);
                }
            }
            char text[17];
            std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
            EXPECT_EQ(std::string(text), expected) << name;
            ++hashes;
        }
    }
    EXPECT_EQ(edges, 1000);
    EXPECT_EQ(hashes, 10);
}

TEST(SplCoordinates, SticksRoundHalvesAwayFromZero) {
    const CImageStick stick(2.5, -2.5, 0, 3.0, 1.0, 1.0, 9.0, nullptr, 0);
    EXPECT_EQ(Entry<7>(20, Push<CImageStick>(stick)), 3);
    EXPECT_EQ(Entry<8>(22, Push<CImageStick>(stick)), -3);
    EXPECT_EQ(Entry<7>(20, Push<CImageStick>(CImageStick(-7.49, 0, 0, 3.0, 1.0, 1.0, 9.0, nullptr, 0))), -7);
    // The undefined stick reports through its own accessors.
    EXPECT_TRUE(Raises<7>(20, Push<CImageStick>(CImageStick()), "VidOvide/ImageStick", 0));
    EXPECT_TRUE(Raises<8>(22, Push<CImageStick>(CImageStick()), "VidOvide/ImageStick", 0));
}

TEST(SplFixedPoint, TheLiteralTruncates) {
    const struct {
        double d;
        int32_t raw;
    } cases[] = {{0.9999, 1023}, {-0.0009, 0}, {1.5, 1536}, {-1.9999, -2047}};
    for (const auto& c : cases) {
        CCodeBuilder b;
        b.Number(c.d);
        for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
            CDirectState s(*library, b.Code());
            EXPECT_EQ(EvaluateIn<4>(*library, s.state).value, c.raw) << c.d;
            EXPECT_EQ(s.state.GetProgramCounter(), b.Size());
        }
    }
}
