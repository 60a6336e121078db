// The interpretation log of structural programs.
#include "lumen/VidOvide/results/RelationsLog.h"

#include <algorithm>

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/engine/InterpreterError.h"
#include "platform/Marrow/MemoryManager.h"

namespace {

constexpr uint32_t kRecordingEvents = 3;

TExecutionLogVariablesCollector g_collectVariables = nullptr;
Mrw::CPtr<CInterpretationLog> g_log;

bool IsLineBreak(char16_t ch) noexcept { return ch == u'\n' || ch == u'\r'; }

// Space, tab, line feed and carriage return.
const Mrw::CUnicodeString& WhiteSpace() {
    return Lumen::ModuleConstants().Get<Mrw::CUnicodeString>("LogWhiteSpace");
}

bool IsIn(const Mrw::CUnicodeString& characters, char16_t ch) noexcept {
    return characters.Find(ch) >= 0;
}

}  // namespace

CInterpretationLog::CInterpretationLog() = default;
CInterpretationLog::~CInterpretationLog() = default;

template <class F>
void CInterpretationLog::TellObservers(F tell) {
    // By index: an observer may add or remove observers while it is told.
    for (int i = 0; i < m_observers.GetSize(); ++i)
        if (Spl::IDebuggerCallback* observer = m_observers[i]) tell(*observer);
}

void CInterpretationLog::AddObserver(Spl::IDebuggerCallback* observer) {
    MRW_ASSERT(observer != nullptr && observer != this);
    m_observers.Add(observer);
}

void CInterpretationLog::RemoveObserver(Spl::IDebuggerCallback* observer) noexcept {
    for (int i = 0; i < m_observers.GetSize(); ++i)
        if (m_observers[i] == observer) m_observers[i] = nullptr;
}

uint32_t CInterpretationLog::GetEventMask() {
    Mrw::CMemoryManagerSwitcher defaultManager;
    uint32_t mask = 0;
    TellObservers([&](Spl::IDebuggerCallback& o) { mask |= o.GetEventMask(); });
    if (m_recording) mask |= kRecordingEvents;
    return mask;
}

void CInterpretationLog::SetProcessingLog(CProgramProcessingLog* log) {
    Mrw::CMemoryManagerSwitcher defaultManager;
    m_firstLines.SetSize(0);
    m_lastLines.SetSize(0);
    MRW_ASSERT(log != nullptr);
    if (!m_recording) return;
    m_processingLog = log;
    m_output.Empty();
    m_firstLine = -1;
    m_lastLine = -1;
}

bool CInterpretationLog::UpdateSourceText(const Spl::CProgramState& state) {
    MRW_ASSERT(m_recording);
    Spl::IModule* module = state.GetModule();
    MRW_ASSERT(module != nullptr);
    Mrw::CUnicodeString text = module->GetSourceText();
    if (text.IsEmpty()) return false;
    if (text == m_source) return true;
    m_source.Empty();
    m_spans.SetSize(0);
    m_lineMap.SetSize(0);
    m_source = std::move(text);
    SplitSourceLines();
    BuildLineMap();
    return true;
}

void CInterpretationLog::SplitSourceLines() {
    MRW_ASSERT(!m_source.IsEmpty());
    const int32_t length = m_source.Length();
    int32_t start = 0;
    while (start <= length) {
        const int lf = m_source.Find(u'\n', start);
        const int cr = m_source.Find(u'\r', start);
        if (lf < 0 && cr < 0) {
            m_spans.Add({start, length});
            return;
        }
        int32_t b = lf < 0 ? cr : cr < 0 ? lf : std::min(lf, cr);
        m_spans.Add({start, b});
        if (m_source[b] == u'\r' && b + 1 < length && m_source[b + 1] == u'\n') ++b;
        start = b + 1;
    }
}

void CInterpretationLog::BuildLineMap() {
    MRW_ASSERT(!m_source.IsEmpty() && !m_spans.IsEmpty());
    const int32_t length = m_source.Length();
    int32_t line = 0;
    for (int32_t i = 0; i <= length; ++i) {
        MRW_ASSERT(i >= m_spans[line].first);
        if (i > m_spans[line].second) {
            MRW_ASSERT(IsLineBreak(m_source[i - 1]));
            ++line;
        }
        m_lineMap.Add(line);
    }
}

int32_t CInterpretationLog::FindLastCodePosition(const Mrw::CUnicodeString& source,
                                                 int32_t position) {
    MRW_ASSERT(position >= 0 && position <= source.Length());
    const Mrw::CUnicodeString& space = WhiteSpace();
    int32_t p = position;
    for (;;) {
        if (p == 0) return 0;
        while (p > 1 && IsIn(space, source[p - 1])) --p;
        if (p >= 3 && source[p - 2] == u'*' && source[p - 1] == u'/') {
            // Back to the "/*" that opens the comment; a lone '*' or '/' inside it ("a*b")
            // does not end the search.
            int32_t q = p - 2;
            while (q > 2 && !(source[q - 2] == u'/' && source[q - 1] == u'*')) --q;
            p = std::max(q - 2, 0);
            continue;
        }
        // A line comment on the current line, searched back to the line's start; the "//" may
        // open the source itself (r = 2).
        int32_t r = p;
        for (;;) {
            if (r < 2 || IsLineBreak(source[r - 1])) return p;
            if (source[r - 2] == u'/' && source[r - 1] == u'/') break;
            --r;
        }
        // More slashes before the "//" belong to the comment, down to position 0.
        p = r - 2;
        while (p > 0 && source[p - 1] == u'/') --p;
    }
}

int32_t CInterpretationLog::LineAt(int32_t position) const {
    MRW_ASSERT(position >= 0 && position < m_lineMap.GetSize());
    return m_lineMap[position];
}

int32_t CInterpretationLog::StartLine(const Spl::CProgramState& state) const {
    int32_t p = state.GetModule()->GetInstructionStart(state.GetFunction(),
                                                         state.GetProgramCounter());
    MRW_ASSERT(p >= 0);
    const Mrw::CUnicodeString& space = WhiteSpace();
    while (p < m_source.Length() && IsIn(space, m_source[p])) ++p;
    return LineAt(p);
}

int32_t CInterpretationLog::EndLine(const Spl::CProgramState& state) const {
    const int32_t end = state.GetModule()->GetInstructionEnd(state.GetFunction(),
                                                               state.GetProgramCounter());
    return LineAt(FindLastCodePosition(m_source, end));
}

Mrw::CUnicodeString CInterpretationLog::GetSourceLines(int32_t first, int32_t last) const {
    MRW_ASSERT(!m_source.IsEmpty() && first <= last);
    MRW_ASSERT(first >= 0 && last < m_spans.GetSize());
    const int32_t start = m_spans[first].first;
    const int32_t end = m_spans[last].second;
    MRW_ASSERT(end >= start);
    return m_source.Mid(start, end - start) + Mrw::CUnicodeString(u"\r\n");
}

void CInterpretationLog::AddEntry(const Mrw::CUnicodeString& text, int32_t line, int32_t kind) {
    MRW_ASSERT(m_processingLog != nullptr);
    m_processingLog->Add(Mrw::CPtr<CProgramProcessingLogEntry>(
        new CProgramProcessingLogEntry(text, line, Depth(), kind)));
}

void CInterpretationLog::AddSourceLines(int32_t first, int32_t last, int32_t kind) {
    AddEntry(GetSourceLines(first, last), first, kind);
}

void CInterpretationLog::FlushOutput() {
    MRW_ASSERT(m_recording);
    if (!m_output.IsEmpty()) AddEntry(m_output, m_firstLine, PPLK_Output);
    m_output.Empty();
}

void CInterpretationLog::RecordLastStatement(const Spl::CProgramState& state) {
    AddSourceLines(m_firstLine, m_lastLine, PPLK_Statement);
    if (g_collectVariables) {
        CProgramProcessingLogEntry& entry = *(*m_processingLog)[m_processingLog->GetSize() - 1];
        g_collectVariables(entry, state);
    }
    FlushOutput();
}

void CInterpretationLog::OnEnterCall(const Spl::CProgramState& state) {
    Mrw::CMemoryManagerSwitcher defaultManager;
    TellObservers([&](Spl::IDebuggerCallback& o) { o.OnEnterCall(state); });
    if (!m_recording) return;
    m_firstLines.Add(m_firstLine);
    m_lastLines.Add(m_lastLine);
    if (!UpdateSourceText(state)) return;
    m_firstLine = StartLine(state);
    m_lastLine = EndLine(state);
}

void CInterpretationLog::OnStep(const Spl::CProgramState& state) {
    Mrw::CMemoryManagerSwitcher defaultManager;
    TellObservers([&](Spl::IDebuggerCallback& o) { o.OnStep(state); });
    if (!m_recording || !UpdateSourceText(state)) return;
    const int32_t s = StartLine(state);
    const int32_t e = EndLine(state);
    if (s != m_firstLine) {
        if (s > m_firstLine) m_lastLine = std::min(m_lastLine, s - 1);
        RecordLastStatement(state);
        if (m_lastLine + 1 < s) AddSourceLines(m_lastLine + 1, s - 1, PPLK_PassedLines);
        m_firstLine = s;
    }
    m_lastLine = std::max(s, e);
}

void CInterpretationLog::OnLeaveCall(const Spl::CProgramState& state) {
    Mrw::CMemoryManagerSwitcher defaultManager;
    TellObservers([&](Spl::IDebuggerCallback& o) { o.OnLeaveCall(state); });
    if (!m_recording) return;
    if (UpdateSourceText(state)) {
        RecordLastStatement(state);
        const int32_t start = state.GetModule()->GetInstructionStart(
            state.GetFunction(), state.GetProgramCounter());
        const int32_t last = LineAt(FindLastCodePosition(m_source, start));
        if (m_lastLine < last) AddSourceLines(m_lastLine + 1, last, PPLK_PassedLines);
    }
    // A leave without its enter has nothing to go back to.
    MRW_ASSERT(!m_firstLines.IsEmpty() && !m_lastLines.IsEmpty());
    m_firstLine = m_firstLines[m_firstLines.GetSize() - 1];
    m_lastLine = m_lastLines[m_lastLines.GetSize() - 1];
    m_firstLines.SetSize(m_firstLines.GetSize() - 1);
    m_lastLines.SetSize(m_lastLines.GetSize() - 1);
}

void CInterpretationLog::OnOutput(const Spl::CProgramState& state, const Mrw::CUnicodeString& text) {
    Mrw::CMemoryManagerSwitcher defaultManager;
    TellObservers([&](Spl::IDebuggerCallback& o) { o.OnOutput(state, text); });
    if (m_recording) m_output += text;
}

void CInterpretationLog::OnError(const Spl::CProgramState& state, const Mrw::CException& error) {
    Mrw::CMemoryManagerSwitcher defaultManager;
    TellObservers([&](Spl::IDebuggerCallback& o) { o.OnError(state, error); });
    Spl::IModule* module = state.GetModule();
    if (module == nullptr) Mrw::GenerateInternalError("Object", 266);
    std::exception_ptr reported = CInterpreterError::Own(error);
    const int32_t position = module->GetSourcePosition(state.GetFunction(), state.GetProgramCounter());
    throw CInterpreterError(std::move(reported), state.GetModuleReference(), position,
                            module->GetLocationText(state));
}

void CInterpretationLog::OnOtherEvent(int32_t argument) {
    Mrw::CMemoryManagerSwitcher defaultManager;
    TellObservers([&](Spl::IDebuggerCallback& o) { o.OnOtherEvent(argument); });
}

void SetExecutionLogVariablesCollector(TExecutionLogVariablesCollector collector) noexcept {
    g_collectVariables = collector;
}

void CreateInterpretationLog() {
    Mrw::CMemoryManagerSwitcher defaultManager;
    MRW_ASSERT(g_log.IsNull());
    g_log = new CInterpretationLog;
}

void ReleaseInterpretationLog() {
    Mrw::CMemoryManagerSwitcher defaultManager;
    MRW_ASSERT(!g_log.IsNull());
    g_log.Reset();
}

CInterpretationLog* GetInterpretationLog() noexcept { return g_log.Get(); }

CInterpretationLog& CheckedInterpretationLog() { return *g_log; }
