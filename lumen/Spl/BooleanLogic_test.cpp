// Tests of the connectives (short-circuit, traces, offset headers), the constant truths and
// the stored conjunction of two verdicts.
#include <gtest/gtest.h>

#include <functional>

#include "lumen/Spl/Control_test.h"
#include "lumen/Spl/SplTest_test.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/results/ModuleTables_test.h"

namespace {

using namespace Spl;
using SplTest::CDirectState;
using SplTest::CTracedState;
using SplTest::EvaluateIn;
using SplTest::RaisesInternalError;

class SplBooleanLogic : public testing::Test {
protected:
    void SetUp() override { ResultsTest::BuildModuleTables(); }
};

// A connective over two operands that write themselves; the right one is stored before the
// left one when asked, so that only the offsets lead to them.
std::vector<uint8_t> Connective(const char* name, const std::function<void(CCodeBuilder&)>& left,
                                const std::function<void(CCodeBuilder&)>& right, bool rightFirst = false) {
    CCodeBuilder b;
    b.Op(3, name);
    const int h = b.Header(3);
    if (rightFirst) {
        b.Mark(h, 2);
        right(b);
    }
    b.Mark(h, 1);
    left(b);
    if (!rightFirst) {
        b.Mark(h, 2);
        right(b);
    }
    b.Mark(h, 0);
    b.Op(3, "True");  // after the node: a counter left at the end reads this
    return b.Code();
}

const auto kTrue = [](CCodeBuilder& b) { b.Op(3, "True"); };
const auto kFalse = [](CCodeBuilder& b) { b.Op(3, "False"); };
// A read of the undefined variable in slot 0: an internal error if it is ever evaluated.
const auto kUndefined = [](CCodeBuilder& b) { b.Load(3, 0); };

TEST_F(SplBooleanLogic, TheSideThatDecidesIsTheOnlyOneEvaluatedAndTraced) {
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
        bool result;
        std::vector<std::u16string> texts;
    };
    const Case cases[] = {
        {"and, false left", Connective("And", kFalse, kUndefined), false, {u"левый_аргумент_и = false\r\n"}},
        {"or, true left", Connective("Or", kTrue, kUndefined), true, {u"левый_аргумент_или = true\r\n"}},
        {"and, stored right first", Connective("And", kFalse, kUndefined, true), false,
         {u"левый_аргумент_и = false\r\n"}},
        {"and, true left", Connective("And", kTrue, kFalse), false,
         {u"левый_аргумент_и = true\r\n", u"правый_аргумент_и = false\r\n"}},
        {"or, false left, stored right first", Connective("Or", kFalse, kTrue, true), true,
         {u"левый_аргумент_или = false\r\n", u"правый_аргумент_или = true\r\n"}},
        // A not on the evaluated side traces its own line before the connective's.
        {"not inside and",
         Connective("And", [](CCodeBuilder& b) { b.Op(3, "Not").Op(3, "True"); }, kUndefined), false,
         {u"аргумент_не = true\r\n", u"левый_аргумент_и = false\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
            CTracedState traced(*library, c.code);
            traced.state.GetStack().PushUndefined<bool>();
            EXPECT_EQ(EvaluateIn<3>(*library, traced.state), c.result);
            EXPECT_EQ(traced.state.GetProgramCounter(), int32_t(c.code.size()) - 1);
            EXPECT_EQ(traced.tracer->texts, c.texts);
            // Without the trace flag nothing is written and the result is the same.
            CDirectState quiet(*library, c.code, 0);
            quiet.state.GetStack().PushUndefined<bool>();
            EXPECT_EQ(EvaluateIn<3>(*library, quiet.state), c.result);
            EXPECT_TRUE(quiet.tracer->events.empty());
        }
    }
    // The undefined read reports when the left side does not decide.
    CDirectState s(FirstTypographicLibrary, Connective("And", kTrue, kUndefined), 0);
    s.state.GetStack().PushUndefined<bool>();
    EXPECT_TRUE(RaisesInternalError([&] { EvaluateIn<3>(FirstTypographicLibrary, s.state); }, "SplInterpreterStack", 190));
}

TEST_F(SplBooleanLogic, EachLibraryTracesWithItsOwnCopyOfTheLabels) {
    const std::pair<const CRuntimeDescriptor*, const char*> libraries[] = {
        {&FirstTypographicLibrary, "HandlerTraceLabel"}, {&SecondTypographicLibrary, "BuiltinTraceLabel"}};
    for (auto [library, stem] : libraries) {
        auto label = [&](int n) {
            return std::u16string(
                Lumen::ModuleConstants().Get<Mrw::CUnicodeString>(std::string(stem) + char('0' + n)).View());
        };
        CTracedState s(*library, CCodeBuilder().Op(3, "Not").Op(3, "False").Code());
        EXPECT_TRUE(EvaluateIn<3>(*library, s.state));
        EXPECT_EQ(s.tracer->texts, std::vector<std::u16string>{label(1) + u"false\r\n"});
        CTracedState both(*library, Connective("Or", kFalse, kFalse));
        EXPECT_FALSE(EvaluateIn<3>(*library, both.state));
        EXPECT_EQ(both.tracer->texts, (std::vector<std::u16string>{label(4) + u"false\r\n", label(5) + u"false\r\n"}));
    }
}

TEST_F(SplBooleanLogic, ConstantsReadNothing) {
    for (uint32_t slot : {54u, 55u, 60u, 61u, 62u, 63u}) {
        for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
            CDirectState s(*library, CCodeBuilder().Operand(slot).Operand(0).Code());
            EXPECT_EQ(EvaluateIn<3>(*library, s.state), slot != 55) << slot;
            EXPECT_EQ(s.state.GetProgramCounter(), 1);
        }
    }
}

// Slot 64 over two verdict values, the slot of its stored conjunction after them.
std::vector<uint8_t> StoreConjunction(bool first, bool second, uint32_t slot) {
    CCodeBuilder b;
    b.Op(3, "StoreConjunction").Load(25, first ? 1 : 2).Load(25, second ? 1 : 2).Operand(slot);
    return b.Code();
}

TEST_F(SplBooleanLogic, StoredConjunctionYieldsItsNegation) {
    const struct {
        bool first, second, stored;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const auto& c : cases) {
        for (const CRuntimeDescriptor* library : SplTest::kLibraries) {
            const std::vector<uint8_t> code = StoreConjunction(c.first, c.second, 0);
            CDirectState s(*library, code);
            s.state.GetStack().PushUndefined<bool>();
            s.state.GetStack().PushDefined(true);
            s.state.GetStack().PushDefined(false);
            EXPECT_EQ(EvaluateIn<3>(*library, s.state), !c.stored) << c.first << c.second;
            EXPECT_EQ(VariableAs<bool>(s.state.GetStack(), 0).Get(), c.stored);
            EXPECT_EQ(s.state.GetProgramCounter(), int32_t(code.size()));
        }
    }
    // Both operands run even when the first already decides: the second's read reports.
    CCodeBuilder b;
    b.Op(3, "StoreConjunction").Load(25, 1).Load(25, 2).Operand(0);
    CDirectState s(FirstTypographicLibrary, b.Code());
    s.state.GetStack().PushUndefined<bool>();
    s.state.GetStack().PushDefined(false);
    s.state.GetStack().PushUndefined<bool>();
    EXPECT_TRUE(RaisesInternalError([&] { EvaluateIn<3>(FirstTypographicLibrary, s.state); }, "SplInterpreterStack", 190));
}

TEST_F(SplBooleanLogic, StoredConjunctionIntoAReadOnlyVariableReports) {
    CDirectState s(SecondTypographicLibrary, StoreConjunction(true, true, 3));
    s.state.GetStack().PushUndefined<bool>();
    s.state.GetStack().PushDefined(true);
    s.state.GetStack().PushDefined(false);
    s.state.GetStack().Append(s.state.GetStack()[1].Clone());  // a clone is read-only
    EXPECT_TRUE(RaisesInternalError([&] { EvaluateIn<3>(SecondTypographicLibrary, s.state); }, "SplInterpreterStack", 199));
}

}  // namespace
