// The interpretation log: the debugger callback with which the module runs every structural
// program. Its error notification turns a run-time error of a program into CInterpreterError;
// while recording is on it writes a program processing log (each executed statement with its
// source lines and variables, the lines passed over, the program's output) into the list the
// caller of the run hands it. Every notification goes first to the observers, in order.
//
// One log serves the process and has no lock: its recording state (line stacks, current lines,
// output) is the log's own, so only one run at a time may record. Nothing in the module
// switches recording on or adds observers; a debugging tool does.
#pragma once

#include <cstdint>
#include <utility>

#include "lumen/VidOvide/results/ProgramProcessingLog.h"
#include "platform/Marrow/Array.h"
#include "platform/Marrow/UnicodeString.h"
#include "platform/Spl/ProgramState.h"

class CInterpretationLog : public Spl::IDebuggerCallback {
public:
    CInterpretationLog();
    ~CInterpretationLog() override;

    // Each of the seven runs with the default memory manager current and tells every observer
    // first, in order, with the same arguments.
    // The observers' masks ORed, with 3 added while recording.
    uint32_t GetEventMask() override;
    void OnEnterCall(const Spl::CProgramState& state) override;
    void OnLeaveCall(const Spl::CProgramState& state) override;
    void OnStep(const Spl::CProgramState& state) override;
    void OnOutput(const Spl::CProgramState& state, const Mrw::CUnicodeString& text) override;
    // Raises CInterpreterError around the error (held itself when it is the exception being
    // handled, else its text), with the state's module and the module's source position and
    // locating text for the state, recording or not. A state without a module is an internal
    // error.
    [[noreturn]] void OnError(const Spl::CProgramState& state, const Mrw::CException& error) override;
    void OnOtherEvent(int32_t argument) override;

    // Called before a run that was handed a list (not null: internal error). Empties the line
    // stacks; while recording, binds the list and starts with no output and no current lines.
    void SetProcessingLog(CProgramProcessingLog* log);

    void SetRecording(bool recording) noexcept { m_recording = recording; }
    bool IsRecording() const noexcept { return m_recording; }
    // Observers are not owned; a removed one leaves an empty slot, which is skipped.
    void AddObserver(Spl::IDebuggerCallback* observer);
    void RemoveObserver(Spl::IDebuggerCallback* observer) noexcept;

    // The source lines of the program last seen: (start, end) per line, where end is the
    // position of the line break, or the text length for the last line; and for every position
    // 0 to the length, the line that holds it (a line feed after a carriage return belongs to
    // the next line).
    const Mrw::CArray<std::pair<int32_t, int32_t>>& GetLineSpans() const noexcept { return m_spans; }
    const Mrw::CArray<int32_t>& GetLineMap() const noexcept { return m_lineMap; }

    // The position just after the last character of code at or before position, passing back
    // over white space, block comments and line comments of source. Negative: internal error.
    static int32_t FindLastCodePosition(const Mrw::CUnicodeString& source, int32_t position);

private:
    bool UpdateSourceText(const Spl::CProgramState& state);
    void SplitSourceLines();
    void BuildLineMap();
    int32_t StartLine(const Spl::CProgramState& state) const;
    int32_t EndLine(const Spl::CProgramState& state) const;
    int32_t LineAt(int32_t position) const;
    Mrw::CUnicodeString GetSourceLines(int32_t first, int32_t last) const;
    void AddEntry(const Mrw::CUnicodeString& text, int32_t line, int32_t kind);
    void AddSourceLines(int32_t first, int32_t last, int32_t kind);
    void FlushOutput();
    void RecordLastStatement(const Spl::CProgramState& state);
    int32_t Depth() const noexcept { return m_firstLines.GetSize(); }

    template <class F>
    void TellObservers(F tell);

    CProgramProcessingLog* m_processingLog = nullptr;
    Mrw::CArray<int32_t> m_firstLines;
    Mrw::CArray<int32_t> m_lastLines;
    bool m_recording = false;
    Mrw::CUnicodeString m_source;
    Mrw::CUnicodeString m_output;
    int32_t m_firstLine = -1;
    int32_t m_lastLine = -1;
    Mrw::CArray<std::pair<int32_t, int32_t>> m_spans;
    Mrw::CArray<int32_t> m_lineMap;
    Mrw::CArray<Spl::IDebuggerCallback*> m_observers;
};

// Fills an entry's variables from the state of the program (installed by context analysis at
// start-up; without one, entries keep no variables).
using TExecutionLogVariablesCollector = void (*)(CProgramProcessingLogEntry& entry,
                                                 const Spl::CProgramState& state);
void SetExecutionLogVariablesCollector(TExecutionLogVariablesCollector collector) noexcept;

// The module's log. Created by the module initializer list with the default memory manager
// current (a second creation is an internal error) and released at termination (releasing
// none is an internal error); a log still held at process exit is released then.
void CreateInterpretationLog();
void ReleaseInterpretationLog();
// The log, or null while none exists.
CInterpretationLog* GetInterpretationLog() noexcept;
// The log for a program run that is about to start; none is an internal error.
CInterpretationLog& CheckedInterpretationLog();

// Gives step 6 of the module initializer list the log's creation and release, and takes them
// away again (the start-up and exit step of the module; programs without the module call them
// themselves).
void FillInterpretationLogStep();
void ClearInterpretationLogStep();
