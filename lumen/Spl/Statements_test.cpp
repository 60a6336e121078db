// Tests of the statements that sequence a program and hold its locals: the empty and block
// statements, assignments and discards, the block expression of every group, and the three
// discards that also pass a value on as another type.
#include <gtest/gtest.h>

#include <utility>

#include "lumen/Spl/Control_test.h"
#include "lumen/Spl/SplTest_test.h"

namespace {

using namespace Spl;
using SplTest::CDirectState;
using SplTest::EvaluateIn;
using SplTest::RaisesInternalError;

TEST(SplStatements, EmptyAndBlockStatementsEndWhereTheirHeaderSays) {
    CDirectState empty(FirstTypographicLibrary, CCodeBuilder().Op(0, "EmptyStatement").Int(1).Code());
    empty.Statement();
    EXPECT_EQ(empty.state.GetProgramCounter(), 1);

    // { slot 0 := 7; { empty; slot 1 := slot 0 } }, the second parts stored first.
    CCodeBuilder b;
    b.Op(0, "BlockStatement");
    const int outer = b.Header(3);
    b.Mark(outer, 2).Op(0, "BlockStatement");
    const int inner = b.Header(3);
    b.Mark(inner, 2).Assign(2).Load(2, 0).Operand(1);
    b.Mark(inner, 1).Op(0, "EmptyStatement");
    b.Mark(inner, 0);
    b.Mark(outer, 1).Assign(2).Int(7).Operand(0);
    b.Mark(outer, 0);
    b.Int(99);  // never read: the statement ends before it
    for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
        CDirectState s(*library, b.Code());
        s.state.GetStack().PushUndefined<int32_t>();
        s.state.GetStack().PushUndefined<int32_t>();
        s.Statement();
        EXPECT_EQ(s.state.GetProgramCounter(), b.Size() - 2);
        EXPECT_EQ(VariableAs<int32_t>(s.state.GetStack(), 1).Get(), 7);
    }
}

TEST(SplStatements, AssignmentsStoreOnlyAWholeValueIntoAWritableVariable) {
    // The value's read of the undefined slot 1 reports before slot 0 is looked up.
    CCodeBuilder raising;
    raising.Assign(2).Load(2, 1).Operand(0);
    CDirectState s(FirstTypographicLibrary, raising.Code());
    s.state.GetStack().PushDefined<int32_t>(5);
    s.state.GetStack().PushUndefined<int32_t>();
    EXPECT_TRUE(RaisesInternalError([&] { s.Statement(); }, "SplInterpreterStack", 190));
    EXPECT_EQ(VariableAs<int32_t>(s.state.GetStack(), 0).Get(), 5);

    // A read-only clone keeps its value.
    CCodeBuilder intoClone;
    intoClone.Assign(1).Text(u"new").Operand(1);
    CDirectState c(SecondTypographicLibrary, intoClone.Code());
    c.state.GetStack().PushDefined(Mrw::CUnicodeString(u"old"));
    c.state.GetStack().Append(c.state.GetStack()[0].Clone());
    EXPECT_TRUE(RaisesInternalError([&] { c.Statement(); }, "SplInterpreterStack", 199));
    EXPECT_EQ(SplTest::Narrow(VariableAs<Mrw::CUnicodeString>(c.state.GetStack(), 1).Get()), "old");

    // Slot 300 is written escaped, after the value's own bytes.
    CCodeBuilder far;
    far.Assign(2).Int(-3).Operand(300);
    EXPECT_EQ(std::vector<uint8_t>(far.Code().end() - 5, far.Code().end()),
              (std::vector<uint8_t>{0xFF, 0x2C, 0x01, 0, 0}));
    CDirectState f(FirstTypographicLibrary, far.Code());
    for (int i = 0; i <= 300; ++i) f.state.GetStack().PushUndefined<int32_t>();
    f.Statement();
    EXPECT_EQ(VariableAs<int32_t>(f.state.GetStack(), 300).Get(), -3);
    EXPECT_EQ(f.state.GetProgramCounter(), far.Size());
}

TEST(SplStatements, DeclarationsOfOneClassTakeConsecutiveSlots) {
    // A number, then a length: both fixed-point variables, the length's at index 1, so a
    // number stored in it reads back as a length.
    CCodeBuilder b;
    b.Declare(4).Declare(5).Assign(4).Number(2.5).Operand(1).Assign(5).Load(5, 1).Operand(0);
    CDirectState s(FirstTypographicLibrary, b.Code());
    for (int i = 0; i < 4; ++i) s.Statement();
    EXPECT_EQ(s.state.GetStack().GetCount(), 2);
    EXPECT_EQ(VariableAs<CFixedNumber>(s.state.GetStack(), 0).Get().value, 2560);
}

TEST(SplStatements, ADiscardedCallRunsForItsEffectsOnly) {
    // main: discard f(); f traces the number 0 and answers 4.
    CCodeBuilder f;
    f.Operand(15).Declare(2).Assign(2).Int(4).Operand(0);
    CCodeBuilder main;
    main.Statement("Discard", "E2").Call(2, 0, 1);
    auto a = SplTest::MakeAssembly({{{u"main", 2, {}, main.Code()}, {u"f", 2, {}, f.Code()}}});
    for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
        const SplTest::CRun run = SplTest::RunFunction(*library, *a, 0, 0);
        EXPECT_EQ(run.result, "none");
        EXPECT_EQ(run.events, std::vector<std::string>{"out 0"});
    }
}

// Every group's block expression: { slot 1 := slot 0 } slot 1, the value stored before the
// statement; it yields the value just assigned and ends at its header's end.
template <std::size_t... T>
void CheckBlocks(std::index_sequence<T...>) {
    auto check = [](auto type) {
        constexpr int t = decltype(type)::value;
        CCodeBuilder b;
        b.Op(t, "Block");
        const int h = b.Header(3);
        b.Mark(h, 2).Load(t, 1);
        b.Mark(h, 1).Assign(t).Load(t, 0).Operand(1);
        b.Mark(h, 0);
        for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
            CDirectState s(*library, b.Code());
            s.state.GetStack().PushDefined(TValue<t>{});
            s.state.GetStack().PushUndefined<TValue<t>>();
            EvaluateIn<t>(*library, s.state);
            EXPECT_TRUE(s.state.GetStack()[1].IsDefined()) << t;
            EXPECT_EQ(s.state.GetProgramCounter(), b.Size()) << t;
        }
    };
    (check(std::integral_constant<int, int(T) + 1>()), ...);
}

TEST(SplStatements, BlockExpressionsOfEveryGroupRunTheirStatementFirst) {
    CheckBlocks(std::make_index_sequence<kLanguageTypeCount>());
    // The value reads what the statement wrote.
    CCodeBuilder b;
    b.Op(2, "Block");
    const int h = b.Header(3);
    b.Mark(h, 1).Assign(2).Int(41).Operand(0);
    b.Mark(h, 2).Load(2, 0);
    b.Mark(h, 0);
    CDirectState s(SecondTypographicLibrary, b.Code());
    s.state.GetStack().PushDefined<int32_t>(1);
    EXPECT_EQ(EvaluateIn<2>(SecondTypographicLibrary, s.state), 41);
}

TEST(SplStatements, ThreeDiscardsPassTheirValueOnAsAnotherType) {
    // As statements they drop the value; as expressions they hand it on unchanged.
    const std::pair<int, int> conversions[] = {{6, 2}, {9, 6}};
    for (auto [to, from] : conversions) {
        CDirectState s(FirstTypographicLibrary, CCodeBuilder().Op(to, "PassOn").Load(from, 0).Code());
        s.state.GetStack().PushDefined<int32_t>(-32768);
        const int32_t value = to == 6 ? EvaluateIn<6>(FirstTypographicLibrary, s.state)
                                      : EvaluateIn<9>(FirstTypographicLibrary, s.state);
        EXPECT_EQ(value, -32768);
    }
    // A decision's probable graphemes are its base object, not a reinterpretation.
    CStructFirstLevelDecision decision;
    CDirectState s(SecondTypographicLibrary, CCodeBuilder().Op(31, "PassOn").Load(16, 0).Code());
    s.state.GetStack().PushDefined(&decision);
    CStructPatternsProbableGraphemes* graphemes = EvaluateIn<31>(SecondTypographicLibrary, s.state);
    EXPECT_EQ(graphemes, static_cast<CStructPatternsProbableGraphemes*>(&decision));
    // The statements of the same three.
    for (const char* operands : {"E2", "E6", "E16"}) {
        CCodeBuilder b;
        b.Statement("Discard", operands).Load(std::stoi(operands + 1), 0);
        CDirectState d(FirstTypographicLibrary, b.Code());
        if (operands[1] == '1')
            d.state.GetStack().PushDefined(&decision);
        else
            d.state.GetStack().PushDefined<int32_t>(3);
        d.Statement();
        EXPECT_EQ(d.state.GetProgramCounter(), b.Size()) << operands;
    }
}

}  // namespace
