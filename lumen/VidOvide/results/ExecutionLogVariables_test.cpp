// Snapshots of a program's variables, alone and in the entries of a recorded run.
#include "lumen/VidOvide/results/ExecutionLogVariables.h"

#include <gtest/gtest.h>

#include <string>

#include "lumen/VidOvide/results/ModuleTables_test.h"
#include "lumen/VidOvide/results/ProgramProcessingLog.h"
#include "lumen/VidOvide/results/RelationsLog.h"
#include "platform/Spl/TestModule_test.h"

namespace {

using Mrw::CUnicodeString;

// An integer variable that counts the live ones, so that a test sees copies made and freed.
class CCountedVariable : public Spl::CInterpreterVariableBase {
public:
    explicit CCountedVariable(int value, bool defined = true) : m_value(value), m_defined(defined) { ++live; }
    ~CCountedVariable() override { --live; }
    bool IsDefined() const noexcept override { return m_defined; }
    const void* GetValue() const override { return &m_value; }
    void SetValue(const void* value) override { m_value = *static_cast<const int*>(value); }
    CInterpreterVariableBase* Clone() const override { return new CCountedVariable(m_value, m_defined); }
    CUnicodeString ToString() const override {
        const std::string s = m_defined ? std::to_string(m_value) : "???";
        return CUnicodeString(std::u16string(s.begin(), s.end()));
    }
    void Draw(IContourDrawing*, int32_t, int32_t, int32_t, uint32_t) const override {}

    static inline int live = 0;
    int m_value;
    bool m_defined;
};

// Names its first variable and leaves the others to the default (the slot number).
class CNamingModule : public SplTest::CModuleBase {
public:
    CUnicodeString GetVariableName(const Spl::CProgramState& state, int32_t index) override {
        return index == 0 ? CUnicodeString(u"count") : Spl::IModule::GetVariableName(state, index);
    }
    CUnicodeString GetSourceText() override { return CUnicodeString(u"a;\r\nb;\r\n}"); }
    int32_t GetInstructionStart(int32_t, int32_t offset) override { return offset == 0 ? 0 : offset == 1 ? 4 : 8; }
    int32_t GetInstructionEnd(int32_t, int32_t offset) override { return offset == 0 ? 2 : offset == 1 ? 6 : 9; }
};

const CExecutionLogVariable& Record(const Mrw::CArray<Mrw::CPtr<Mrw::IObject>>& a, int i) {
    return dynamic_cast<const CExecutionLogVariable&>(*a[i]);
}

TEST(ExecutionLogVariables, SnapshotsAreIndependentCopies) {
    const int before = CCountedVariable::live;
    {
        Spl::CProgramState state(nullptr, Mrw::CPtr<Spl::IModule>(new CNamingModule), 0, nullptr);
        Mrw::CArray<Mrw::CPtr<Mrw::IObject>> first, second;
        // An empty state empties a filled array.
        first.Add(Mrw::CPtr<Mrw::IObject>(new CExecutionLogVariable));
        CollectExecutionLogVariables(first, state);
        EXPECT_EQ(first.GetSize(), 0);

        state.GetStack().Append(new CCountedVariable(7));
        state.GetStack().Append(new CCountedVariable(0, false));
        CollectExecutionLogVariables(first, state);
        CollectExecutionLogVariables(second, state);
        ASSERT_EQ(first.GetSize(), 2);
        EXPECT_EQ(Record(first, 0).name, CUnicodeString(u"count"));
        EXPECT_EQ(Record(first, 0).valueText, CUnicodeString(u"7"));
        EXPECT_EQ(Record(first, 1).name, CUnicodeString(u"1"));
        EXPECT_EQ(Record(first, 1).valueText, CUnicodeString(u"???"));
        EXPECT_EQ(CCountedVariable::live, before + 6);
        // Later changes of the program do not reach the records.
        const int changed = 8;
        state.GetStack()[0].SetValue(&changed);
        EXPECT_EQ(*static_cast<const int*>(Record(second, 0).value->GetValue()), 7);
        // Releasing one array frees its copies only.
        first.SetSize(0);
        EXPECT_EQ(CCountedVariable::live, before + 4);
        EXPECT_EQ(*static_cast<const int*>(Record(second, 0).value->GetValue()), 7);
        EXPECT_FALSE(Record(second, 1).value->IsDefined());
        EXPECT_EQ(Record(second, 1).value.get() != &state.GetStack()[1], true);
    }
    EXPECT_EQ(CCountedVariable::live, before);
    // An index outside the stack is refused by the module's defaults.
    Spl::CProgramState empty(nullptr, Mrw::CPtr<Spl::IModule>(new CNamingModule), 0, nullptr);
    EXPECT_THROW(empty.GetModule()->GetVariableText(empty, 0), Mrw::CInternalError);
    EXPECT_THROW(empty.GetModule()->GetVariableName(empty, -1), Mrw::CInternalError);
}

// With the log's start-up collector, each statement entry of a recorded run carries one record
// per variable, in order, with the variables' texts as they stood after the statement; the
// other entries carry none.
TEST(ExecutionLogVariables, StatementEntriesOfARecordedRunCarryTheVariables) {
    ASSERT_NO_THROW(ResultsTest::BuildModuleTables());
    Mrw::CPtr<CInterpretationLog> log(new CInterpretationLog);
    CProgramProcessingLog entries;
    log->SetRecording(true);
    log->SetProcessingLog(&entries);
    Spl::CProgramState state(nullptr, Mrw::CPtr<Spl::IModule>(new CNamingModule), 0, nullptr);
    state.GetStack().Append(new CCountedVariable(1));
    SetExecutionLogVariablesCollector(CollectEntryVariables);
    state.SetProgramCounter(0);
    log->OnEnterCall(state);
    log->OnStep(state);  // starts statement a
    const int two = 2;
    state.GetStack()[0].SetValue(&two);
    state.GetStack().Append(new CCountedVariable(5));
    state.SetProgramCounter(1);
    log->OnStep(state);  // writes a, starts b
    log->OnOutput(state, u"x");
    const int three = 3;
    state.GetStack()[0].SetValue(&three);
    state.SetProgramCounter(2);
    log->OnLeaveCall(state);  // writes b
    SetExecutionLogVariablesCollector(nullptr);
    std::vector<std::vector<std::u16string>> seen;
    for (int i = 0; i < entries.GetSize(); ++i) {
        const CProgramProcessingLogEntry& e = *entries[i];
        if (e.kind != PPLK_Statement) {
            EXPECT_TRUE(e.variables.IsEmpty());
            continue;
        }
        std::vector<std::u16string> texts;
        for (int k = 0; k < e.variables.GetSize(); ++k)
            texts.push_back(std::u16string(Record(e.variables, k).name.View()) + u"=" +
                            std::u16string(Record(e.variables, k).valueText.View()));
        seen.push_back(texts);
    }
    const std::vector<std::vector<std::u16string>> expected = {{u"count=2", u"1=5"}, {u"count=3", u"1=5"}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
