// Tests of the interpretation log: errors, observers, the source lines of a program and the
// program processing log it records, and its place in the module initializer list.
#include "lumen/VidOvide/results/RelationsLog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lumen/VidOvide/results/ModuleTables_test.h"
#include "lumen/engine/InitializerSteps.h"
#include "lumen/engine/InterpreterError.h"
#include "platform/Marrow/Exception.h"
#include "platform/Spl/TestModule_test.h"

namespace {

using Mrw::CUnicodeString;

// A module with a source text and, for each instruction offset of function 0, the start
// and end of its source.
class CTestModule : public SplTest::CModuleBase {
public:
    explicit CTestModule(std::u16string source) : m_source(std::move(source)) {}
    // The instruction at offset covers text (its first occurrence at or after from).
    void Instruction(int32_t offset, std::u16string_view text, size_t from = 0) {
        const size_t start = m_source.find(text, from);
        ASSERT_NE(start, std::u16string::npos);
        m_positions[offset] = {static_cast<int32_t>(start), static_cast<int32_t>(start + text.size())};
    }
    void Positions(int32_t offset, int32_t start, int32_t end) { m_positions[offset] = {start, end}; }

    CUnicodeString GetSourceText() override { return CUnicodeString(m_source); }
    int32_t GetInstructionStart(int32_t, int32_t offset) override {
        return m_positions.at(offset).first;
    }
    int32_t GetInstructionEnd(int32_t, int32_t offset) override {
        return m_positions.at(offset).second;
    }
    int32_t GetSourcePosition(int32_t function, int32_t offset) override {
        return GetInstructionStart(function, offset);
    }

private:
    std::u16string m_source;
    std::map<int32_t, std::pair<int32_t, int32_t>> m_positions;
};

// Writes every notification it is told into a shared journal.
class CObserver : public Spl::IDebuggerCallback {
public:
    CObserver(std::string name, uint32_t mask, std::vector<std::string>& journal)
        : m_name(std::move(name)), m_mask(mask), m_journal(journal) {}
    uint32_t GetEventMask() override { return Note("mask"), m_mask; }
    void OnEnterCall(const Spl::CProgramState&) override { Note("enter"); }
    void OnLeaveCall(const Spl::CProgramState&) override { Note("leave"); }
    void OnStep(const Spl::CProgramState&) override { Note("step"); }
    void OnOutput(const Spl::CProgramState&, const CUnicodeString& text) override {
        Note("output " + text.ToUtf8());
    }
    void OnError(const Spl::CProgramState&, const Mrw::CException& e) override {
        Note(std::string("error ") + e.what());
    }
    void OnOtherEvent(int32_t argument) override { Note("other " + std::to_string(argument)); }

private:
    void Note(const std::string& what) { m_journal.push_back(m_name + " " + what); }
    std::string m_name;
    uint32_t m_mask;
    std::vector<std::string>& m_journal;
};

struct SEntry {
    int32_t kind, line, depth;
    std::u16string text;
    bool operator==(const SEntry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const SEntry& e) {
    return os << "{" << e.kind << ", " << e.line << ", " << e.depth << ", \""
              << CUnicodeString(e.text).ToUtf8() << "\"}";
}

std::vector<SEntry> Entries(const CProgramProcessingLog& log) {
    std::vector<SEntry> out;
    for (int i = 0; i < log.GetSize(); ++i) {
        const CProgramProcessingLogEntry& e = *log[i];
        out.push_back({e.kind, e.line, e.depth, std::u16string(e.text.View())});
        EXPECT_TRUE(e.note1.IsEmpty() && e.note2.IsEmpty() && e.variables.IsEmpty());
    }
    return out;
}

class InterpretationLog : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_THROW(ResultsTest::BuildModuleTables()); }

    // A recording log with a state over assembly, bound to m_entries.
    Spl::CProgramState Start(CTestModule* assembly) {
        m_assembly = assembly;
        m_log.SetRecording(true);
        m_log.SetProcessingLog(&m_entries);
        return Spl::CProgramState(nullptr, Mrw::CPtr<Spl::IModule>(assembly), 0, nullptr);
    }
    static Spl::CProgramState& At(Spl::CProgramState& state, int32_t offset) {
        state.SetProgramCounter(offset);
        return state;
    }

    Mrw::CPtr<CInterpretationLog> m_holder{new CInterpretationLog};
    CInterpretationLog& m_log = *m_holder;
    Mrw::CPtr<CTestModule> m_assembly;
    CProgramProcessingLog m_entries;
};

TEST_F(InterpretationLog, WithoutRecordingOnlyErrorsAct) {
    auto* assembly = new CTestModule(u"a = 1 / 0;\r\n");
    assembly->Instruction(0, u"1 / 0");
    Spl::CProgramState state(nullptr, Mrw::CPtr<Spl::IModule>(assembly), 0, nullptr);
    EXPECT_EQ(m_log.GetEventMask(), 0u);
    m_log.OnEnterCall(state);
    m_log.OnStep(state);
    m_log.OnOutput(state, u"text");
    m_log.OnLeaveCall(state);
    m_log.OnOtherEvent(5);
    EXPECT_TRUE(m_log.GetLineSpans().IsEmpty());  // the source was never read

    const Mrw::CErrorException error(u"ERR_DIVIDE_ZERO", u"Division by zero.", {}, {}, {});
    try {
        m_log.OnError(state, error);
        ADD_FAILURE() << "OnError returned";
    } catch (const CInterpreterError& e) {
        EXPECT_EQ(e.GetMessageText(), CUnicodeString(u"Division by zero."));
        EXPECT_EQ(e.GetModule().Get(), static_cast<Mrw::IObject*>(assembly));
        EXPECT_EQ(e.GetSourcePosition(), 4);
    }
    // Recording makes no difference to errors; a state without a module is the code's fault.
    m_log.SetRecording(true);
    EXPECT_THROW(m_log.OnError(state, error), CInterpreterError);
    EXPECT_THROW(m_log.OnError(Spl::CProgramState(nullptr, nullptr, 0, nullptr), error), Mrw::CInternalError);
    EXPECT_THROW(m_log.SetProcessingLog(nullptr), Mrw::CInternalError);
}

TEST_F(InterpretationLog, ObserversAreToldInOrderBeforeTheLogActs) {
    std::vector<std::string> journal;
    CObserver first("first", 0x10, journal), second("second", 0x104, journal);
    m_log.AddObserver(&first);
    m_log.AddObserver(&second);
    EXPECT_EQ(m_log.GetEventMask(), 0x114u);
    m_log.SetRecording(true);
    EXPECT_EQ(m_log.GetEventMask(), 0x117u);
    m_log.SetRecording(false);

    auto* assembly = new CTestModule(u"x\r\n");
    assembly->Instruction(0, u"x");
    Spl::CProgramState state(nullptr, Mrw::CPtr<Spl::IModule>(assembly), 0, nullptr);
    journal.clear();
    m_log.OnEnterCall(state);
    m_log.OnStep(state);
    m_log.OnOutput(state, u"hi");
    m_log.OnOtherEvent(7);
    m_log.OnLeaveCall(state);
    const Mrw::CErrorException error(u"E", u"Point is undefined.", {}, {}, {});
    EXPECT_THROW(m_log.OnError(state, error), CInterpreterError);
    const std::vector<std::string> expected = {
        "first enter",  "second enter",  "first step",  "second step",
        "first output hi", "second output hi", "first other 7", "second other 7",
        "first leave",  "second leave",  "first error Point is undefined.",
        "second error Point is undefined."};
    EXPECT_EQ(journal, expected);

    // A removed observer leaves an empty slot that is passed over.
    m_log.RemoveObserver(&first);
    journal.clear();
    EXPECT_EQ(m_log.GetEventMask(), 0x104u);
    EXPECT_EQ(journal, std::vector<std::string>{"second mask"});
}

TEST_F(InterpretationLog, SourceLinesAndTheLineMap) {
    struct Case {
        std::u16string source;
        std::vector<std::pair<int32_t, int32_t>> spans;
        std::vector<int32_t> map;
    } cases[] = {
        {u"a\r\nb\r\n", {{0, 1}, {3, 4}, {6, 6}}, {0, 0, 1, 1, 1, 2, 2}},
        {u"a\nb\n", {{0, 1}, {2, 3}, {4, 4}}, {0, 0, 1, 1, 2}},
        {u"a\rb\r", {{0, 1}, {2, 3}, {4, 4}}, {0, 0, 1, 1, 2}},
        {u"ab", {{0, 2}}, {0, 0, 0}},
        {u"\n\r\n", {{0, 0}, {1, 1}, {3, 3}}, {0, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        auto* assembly = new CTestModule(c.source);
        assembly->Positions(0, 0, 0);
        Spl::CProgramState state = Start(assembly);
        m_log.OnEnterCall(state);
        std::vector<std::pair<int32_t, int32_t>> spans;
        for (const auto& s : m_log.GetLineSpans()) spans.push_back(s);
        std::vector<int32_t> map(m_log.GetLineMap().begin(), m_log.GetLineMap().end());
        EXPECT_EQ(spans, c.spans) << CUnicodeString(c.source).ToUtf8();
        EXPECT_EQ(map, c.map) << CUnicodeString(c.source).ToUtf8();
        m_log.SetProcessingLog(&m_entries);  // the next case starts afresh
    }
}

TEST_F(InterpretationLog, LastCodePositionPassesBackOverCommentsAndSpace) {
    struct Case {
        std::u16string source;
        int32_t position;
        int32_t expected;
    } cases[] = {
        {u"a = b;  // set a", 16, 6},
        {u"name /* the name */", 19, 4},
        {u"x = 1;\r\n/* a*b */\r\n", 19, 6},  // a lone '*' inside the comment
        {u"x = 1;\r\n/* a/b */ \t", 19, 6},
        {u"a // one // two", 15, 1},
        {u"x;\n// c\ny", 9, 9},  // a comment on an earlier line is not this line's
        {u"x;\r\n// c\r\n", 10, 2},
        // Comments that open the source: nothing of code before them.
        {u"// c\nx", 4, 0},
        {u"// c", 4, 0},
        {u"//\r\nx", 2, 0},
        {u"/// c", 5, 0},
        {u"/* c */x", 7, 0},
        {u"x//", 3, 1},
        {u"  ", 2, 1},
        {u"abc", 0, 0},
        {u"abc", 2, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CInterpretationLog::FindLastCodePosition(CUnicodeString(c.source), c.position),
                  c.expected)
            << CUnicodeString(c.source).ToUtf8() << " at " << c.position;
    EXPECT_THROW(CInterpretationLog::FindLastCodePosition(CUnicodeString(u"a"), -1),
                 Mrw::CInternalError);
}

// Statements with the output between them, the blank and comment lines passed over, and the
// end of the call; each entry holds whole lines ending in "\r\n".
TEST_F(InterpretationLog, RecordsStatementsOutputAndPassedLines) {
    auto* assembly = new CTestModule(u"x = 1;\r\nprint(x);\r\n\r\n// note\r\ny = 2;\r\n}");
    assembly->Instruction(0, u"x = 1;");
    assembly->Instruction(1, u"print(x);");
    assembly->Instruction(2, u"y = 2;");
    assembly->Instruction(3, u"}");
    Spl::CProgramState state = Start(assembly);
    m_log.OnEnterCall(At(state, 0));
    m_log.OnStep(state);
    m_log.OnStep(At(state, 1));
    m_log.OnOutput(state, u"1");
    m_log.OnOutput(state, u"\r\n");
    m_log.OnStep(At(state, 2));
    m_log.OnLeaveCall(At(state, 3));
    const std::vector<SEntry> expected = {
        {PPLK_Statement, 0, 1, u"x = 1;\r\n"},
        {PPLK_Statement, 1, 1, u"print(x);\r\n"},
        {PPLK_Output, 1, 1, u"1\r\n"},
        {PPLK_PassedLines, 2, 1, u"\r\n// note\r\n"},
        {PPLK_Statement, 4, 1, u"y = 2;\r\n"},
    };
    EXPECT_EQ(Entries(m_entries), expected);
}

// A nested call records at depth 2 and gives the caller its lines back; a loop back to an
// earlier line writes the statement left and no passed lines; a statement over two lines is
// written whole.
TEST_F(InterpretationLog, NestedCallsLoopsAndLongStatements) {
    auto* assembly = new CTestModule(u"a(\r\n  1);\r\nb;\r\n}\r\nf: c;\r\n}");
    assembly->Instruction(0, u"a(\r\n  1);");
    assembly->Instruction(1, u"b;");
    assembly->Instruction(2, u"c;");
    assembly->Instruction(3, u"}", 0);
    assembly->Instruction(4, u"}", 14);
    Spl::CProgramState state = Start(assembly);
    m_log.OnEnterCall(At(state, 0));
    m_log.OnStep(state);
    m_log.OnStep(At(state, 1));
    m_log.OnStep(At(state, 0));  // back to the loop's first line
    m_log.OnStep(At(state, 1));
    Spl::CProgramState callee(nullptr, Mrw::CPtr<Spl::IModule>(assembly), 0, nullptr);
    m_log.OnEnterCall(At(callee, 2));
    m_log.OnStep(callee);
    m_log.OnLeaveCall(At(callee, 4));
    m_log.OnLeaveCall(At(state, 3));
    const std::vector<SEntry> expected = {
        {PPLK_Statement, 0, 1, u"a(\r\n  1);\r\n"},
        {PPLK_Statement, 2, 1, u"b;\r\n"},
        {PPLK_Statement, 0, 1, u"a(\r\n  1);\r\n"},
        {PPLK_Statement, 4, 2, u"f: c;\r\n"},
        {PPLK_Statement, 2, 1, u"b;\r\n"},
    };
    EXPECT_EQ(Entries(m_entries), expected);
    EXPECT_THROW(m_log.OnLeaveCall(state), Mrw::CInternalError);  // no enter to go back to
}

// The end of a statement reported after a block comment holding a lone '*' still ends on the
// statement's own line; the comment is a line passed over.
TEST_F(InterpretationLog, BlockCommentWithAStarKeepsTheStatementsLines) {
    auto* assembly = new CTestModule(u"x = 1;\r\n/* a*b */\r\ny = 2;\r\n}");
    const int32_t y = 19;
    assembly->Positions(0, 0, y);  // x's end reported at the next statement
    assembly->Instruction(1, u"y = 2;");
    assembly->Instruction(2, u"}");
    Spl::CProgramState state = Start(assembly);
    m_log.OnEnterCall(At(state, 0));
    m_log.OnStep(state);
    m_log.OnStep(At(state, 1));
    m_log.OnLeaveCall(At(state, 2));
    const std::vector<SEntry> expected = {
        {PPLK_Statement, 0, 1, u"x = 1;\r\n"},
        {PPLK_PassedLines, 1, 1, u"/* a*b */\r\n"},
        {PPLK_Statement, 2, 1, u"y = 2;\r\n"},
    };
    EXPECT_EQ(Entries(m_entries), expected);
}

// A snapshot record of the variables, as context analysis makes them.
struct CVariableRecord : Mrw::IObject {
    explicit CVariableRecord(int32_t offset_) : offset(offset_) {}
    int32_t offset;
};

void CollectOffset(CProgramProcessingLogEntry& entry, const Spl::CProgramState& state) {
    entry.variables.Add(Mrw::CPtr<Mrw::IObject>(new CVariableRecord(state.GetProgramCounter())));
}

// Only statements get the variables, taken from the state when the statement is written.
TEST_F(InterpretationLog, StatementsCarryTheVariablesOfTheState) {
    auto* assembly = new CTestModule(u"a;\r\nb;\r\n}");
    assembly->Instruction(0, u"a;");
    assembly->Instruction(1, u"b;");
    assembly->Instruction(2, u"}");
    SetExecutionLogVariablesCollector(CollectOffset);
    Spl::CProgramState state = Start(assembly);
    m_log.OnEnterCall(At(state, 0));
    m_log.OnStep(state);
    m_log.OnOutput(state, u"x");
    m_log.OnStep(At(state, 1));
    m_log.OnLeaveCall(At(state, 2));
    SetExecutionLogVariablesCollector(nullptr);
    ASSERT_EQ(m_entries.GetSize(), 3);
    const int32_t kinds[] = {PPLK_Statement, PPLK_Output, PPLK_Statement};
    const int32_t offsets[] = {1, -1, 2};
    for (int i = 0; i < 3; ++i) {
        const CProgramProcessingLogEntry& e = *m_entries[i];
        EXPECT_EQ(e.kind, kinds[i]);
        ASSERT_EQ(e.variables.GetSize(), offsets[i] < 0 ? 0 : 1) << i;
        if (offsets[i] >= 0) {
            EXPECT_EQ(static_cast<const CVariableRecord&>(*e.variables[0]).offset, offsets[i]);
        }
    }
}

TEST_F(InterpretationLog, ProgramWithoutSourceRecordsNothing) {
    auto* assembly = new CTestModule(u"");
    Spl::CProgramState state = Start(assembly);
    m_log.OnEnterCall(state);
    m_log.OnStep(state);
    m_log.OnOutput(state, u"out");
    m_log.OnLeaveCall(state);
    EXPECT_EQ(m_entries.GetSize(), 0);
}

// This program runs the start-up table as the module does, so step 6 is filled already.
TEST_F(InterpretationLog, ModuleStepSixCreatesAndReleasesTheLog) {
    CInitializerList& list = GetModuleInitializerList();
    ASSERT_EQ(moduleSteps[5].list, &list);
    EXPECT_EQ(moduleSteps[5].initialize, &CreateInterpretationLog);
    EXPECT_EQ(moduleSteps[5].deinitialize, &ReleaseInterpretationLog);
    EXPECT_EQ(GetInterpretationLog(), nullptr);
    EXPECT_THROW(CheckedInterpretationLog(), Mrw::CInternalError);

    list.DoInitialization();
    CInterpretationLog* log = GetInterpretationLog();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(&CheckedInterpretationLog(), log);
    EXPECT_FALSE(log->IsRecording());
    EXPECT_EQ(log->GetEventMask(), 0u);
    EXPECT_THROW(CreateInterpretationLog(), Mrw::CInternalError);  // one exists

    list.DoDeinitialization();
    EXPECT_EQ(GetInterpretationLog(), nullptr);
    EXPECT_THROW(ReleaseInterpretationLog(), Mrw::CInternalError);  // none exists

    // The exit step takes the functions away again, and the start-up step gives them back.
    ClearInterpretationLogStep();
    EXPECT_EQ(moduleSteps[5].initialize, nullptr);
    FillInterpretationLogStep();
    EXPECT_THROW(FillInterpretationLogStep(), Mrw::CInternalError);  // filled already
}

}  // namespace
