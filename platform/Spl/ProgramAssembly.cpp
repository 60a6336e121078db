// Lumen's program assembly and its modules.
#include "platform/Spl/ProgramAssembly.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/Marrow/Archive.h"
#include "platform/Marrow/MemoryFile.h"
#include "platform/Marrow/ObjectFactory.h"
#include "platform/Spl/NativeCode.h"
#include "platform/Spl/ProgramState.h"

namespace Spl {

namespace {

constexpr uint32_t kMagic = 0x4150534C;  // "LSPA"
constexpr uint32_t kVersion = 1;
constexpr int32_t kLastType = 31;
// Trace flag bit that asks for the call and step notifications.
constexpr uint32_t kTraceSteps = 1;

bool IsLanguageType(int32_t t) noexcept { return t >= 1 && t <= kLastType; }

bool SourceMapFits(const CProgramAssembly::CFunction& f, int32_t sourceLength) noexcept {
    int64_t last = -1;
    for (const CProgramAssembly::CSourceSpan& s : f.sourceMap) {
        if (s.programCounter <= last || s.programCounter >= int64_t(f.code.size())) return false;
        if (s.start < 0 || s.start > s.end || s.end > sourceLength) return false;
        last = s.programCounter;
    }
    return true;
}

}  // namespace

// The prepared forms of one module's functions, one per operation library that asked, made
// at the first run without a tracer. Readers find a form without a lock; making one holds
// the mutex, so each library's form is made once. A few libraries exist; past kEntries the
// rest simply interpret.
class CPreparedForms {
public:
    static constexpr int kEntries = 4;

    ~CPreparedForms() {
        for (CEntry& e : m_entries) delete e.form.load(std::memory_order_relaxed);
    }

    // The form of library for module, made now when it is the first ask; null when the
    // library prepares none.
    const CPreparedModule* Get(const CRuntimeDescriptor& library, IModule& module, int32_t functionCount) {
        for (CEntry& e : m_entries)
            if (e.library.load(std::memory_order_acquire) == &library) return e.form.load(std::memory_order_relaxed);
        std::lock_guard<std::mutex> hold(m_mutex);
        for (CEntry& e : m_entries) {
            const CRuntimeDescriptor* owner = e.library.load(std::memory_order_relaxed);
            if (owner == &library) return e.form.load(std::memory_order_relaxed);
            if (owner != nullptr) continue;
            CPreparedModule* form = library.prepare(module, functionCount);
            e.form.store(form, std::memory_order_relaxed);
            e.library.store(&library, std::memory_order_release);
            return form;
        }
        return nullptr;
    }

private:
    struct CEntry {
        std::atomic<const CRuntimeDescriptor*> library{nullptr};
        std::atomic<CPreparedModule*> form{nullptr};
    };
    CEntry m_entries[kEntries];
    std::mutex m_mutex;
};

struct CProgramAssembly::CModuleData {
    Mrw::CUnicodeString name;
    bool runnable = false;
    bool verified = false;
    Mrw::CUnicodeString source;
    std::vector<CFunction> functions;
    std::vector<TNativeFunction> natives;  // one per function once native code is set
    // Dropped whenever a function is added: the forms are of the code as it was.
    std::unique_ptr<CPreparedForms> prepared = std::make_unique<CPreparedForms>();
};

// A view of one module of an assembly; it keeps the assembly alive while it is held.
class CProgramModule final : public IModule {
public:
    using CFunction = CProgramAssembly::CFunction;
    using CSourceSpan = CProgramAssembly::CSourceSpan;

    CProgramModule(CProgramAssembly* assembly, int32_t index) : m_assembly(assembly), m_index(index) {}

    int32_t GetIndex() override { return m_index; }
    IAssembly* GetAssembly() override { return m_assembly.Get(); }
    bool IsRunnable() override { return Data().runnable && Data().verified; }
    int32_t FindFunction(const Mrw::CUnicodeString& name) override {
        const auto& fs = Data().functions;
        for (size_t i = 0; i < fs.size(); ++i)
            if (fs[i].name == name) return int32_t(i);
        return -1;
    }
    TNativeFunction GetNativeFunction(int32_t function) override {
        CheckVerified();
        Function(function);
        const auto& natives = Data().natives;
        return natives.empty() ? nullptr : natives[size_t(function)];
    }
    void GetFunctionCode(int32_t function, const uint8_t*& code, int32_t& length) override {
        const CFunction& f = Function(function);
        code = f.code.empty() ? nullptr : f.code.data();
        length = int32_t(f.code.size());
    }
    void Run(CProgramState& state) override {
        CheckVerified();
        const CRuntimeDescriptor* library = state.GetDescriptor();
        if (library == nullptr || library->statements == nullptr)
            Mrw::GenerateInternalError("SplAssembly", __LINE__);
        IDebuggerCallback* tracer = state.GetTracer();
        if (tracer == nullptr && library->prepare != nullptr && library->runPrepared != nullptr) {
            CProgramAssembly::CModuleData& data = Data();
            const CPreparedModule* form = data.prepared->Get(*library, *this, int32_t(data.functions.size()));
            if (form != nullptr && library->runPrepared(*form, state)) return;
        }
        const bool steps = tracer != nullptr && (state.GetTraceFlags() & kTraceSteps) != 0;
        if (steps) tracer->OnEnterCall(state);
        const CStatementTable& table = *library->statements;
        while (state.GetProgramCounter() < state.GetCodeLength()) {
            if (steps) tracer->OnStep(state);
            const uint32_t k = state.ReadOperand();
            if (k >= uint32_t(table.count)) Mrw::GenerateInternalError("SplAssembly", __LINE__);
            reinterpret_cast<void (*)(CProgramState&)>(table.statements[k])(state);
        }
        if (steps) tracer->OnLeaveCall(state);
    }
    void PrepareCall(CProgramState& caller, CProgramState& callee) override {
        const CFunction& f = Function(callee.GetFunction());
        const CRuntimeDescriptor* library = caller.GetDescriptor();
        if (library == nullptr) Mrw::GenerateInternalError("SplAssembly", __LINE__);
        for (int32_t type : f.parameterTypes) {
            if (type >= library->typeCount) Mrw::GenerateInternalError("SplAssembly", __LINE__);
            library->types[type]->EvaluateArgument(caller, callee.GetStack());
        }
    }
    int32_t GetSourcePosition(int32_t function, int32_t programCounter) override {
        return GetInstructionStart(function, programCounter);
    }
    Mrw::CUnicodeString GetLocationText(const CProgramState& state) override {
        Mrw::CUnicodeString text = Data().name;
        text += u".";
        text += Function(state.GetFunction()).name;
        return text;
    }
    Mrw::CUnicodeString GetSourceText() override { return Data().source; }
    int32_t GetInstructionStart(int32_t function, int32_t offset) override {
        const CSourceSpan* s = Span(function, offset);
        return s ? s->start : 0;
    }
    int32_t GetInstructionEnd(int32_t function, int32_t offset) override {
        const CSourceSpan* s = Span(function, offset);
        return s ? s->end : 0;
    }
    int32_t GetResultType(int32_t function) override {
        return InRange(function) ? Data().functions[size_t(function)].resultType : 0;
    }
    int32_t GetParameterCount(int32_t function) override {
        return InRange(function) ? int32_t(Data().functions[size_t(function)].parameterTypes.size()) : 0;
    }
    int32_t GetParameterType(int32_t function, int32_t parameter) override {
        if (!InRange(function)) return 0;
        const auto& p = Data().functions[size_t(function)].parameterTypes;
        return parameter >= 0 && size_t(parameter) < p.size() ? p[size_t(parameter)] : 0;
    }
    bool IsVerified(int32_t function) override { return InRange(function) && Data().verified; }

private:
    CProgramAssembly::CModuleData& Data() const { return m_assembly->m_modules[size_t(m_index)]; }
    bool InRange(int32_t function) const {
        return function >= 0 && size_t(function) < Data().functions.size();
    }
    const CFunction& Function(int32_t function) const {
        if (!InRange(function)) Mrw::GenerateInternalError("SplAssembly", __LINE__);
        return Data().functions[size_t(function)];
    }
    void CheckVerified() const {
        if (!Data().verified) Mrw::GenerateInternalError("SplAssembly", __LINE__);
    }
    // The last map entry at or before offset.
    const CSourceSpan* Span(int32_t function, int32_t offset) const {
        if (!InRange(function)) return nullptr;
        const CSourceSpan* found = nullptr;
        for (const CSourceSpan& s : Data().functions[size_t(function)].sourceMap) {
            if (s.programCounter > offset) break;
            found = &s;
        }
        return found;
    }

    Mrw::CPtr<CProgramAssembly> m_assembly;
    int32_t m_index;
};

CProgramAssembly::CProgramAssembly() = default;
CProgramAssembly::~CProgramAssembly() = default;

int32_t CProgramAssembly::AddModule(const Mrw::CUnicodeString& name, bool runnable,
                                    const Mrw::CUnicodeString& sourceText) {
    if (name.IsEmpty()) Mrw::GenerateInternalError("SplAssembly", __LINE__);
    for (const CModuleData& m : m_modules)
        if (m.name == name) Mrw::GenerateInternalError("SplAssembly", __LINE__);
    CModuleData m;
    m.name = name;
    m.runnable = runnable;
    m.source = sourceText;
    m_modules.push_back(std::move(m));
    return int32_t(m_modules.size() - 1);
}

int32_t CProgramAssembly::AddFunction(int32_t module, CFunction function) {
    if (module < 0 || module >= GetModuleCount()) Mrw::GenerateInternalError("SplAssembly", __LINE__);
    CModuleData& m = m_modules[size_t(module)];
    bool sound = !function.name.IsEmpty() && IsLanguageType(function.resultType) &&
                 function.parameterTypes.size() <= size_t(kMaxParameters) &&
                 function.code.size() <= size_t(INT32_MAX) && SourceMapFits(function, m.source.Length());
    for (int32_t t : function.parameterTypes) sound = sound && IsLanguageType(t);
    for (const CFunction& f : m.functions) sound = sound && f.name != function.name;
    if (!sound) Mrw::GenerateInternalError("SplAssembly", __LINE__);
    m.functions.push_back(std::move(function));
    m.verified = false;
    m.natives.clear();
    m.prepared = std::make_unique<CPreparedForms>();
    return int32_t(m.functions.size() - 1);
}

int32_t CProgramAssembly::GetModuleCount() const noexcept { return int32_t(m_modules.size()); }

int32_t CProgramAssembly::GetFunctionCount(int32_t module) const {
    if (module < 0 || module >= GetModuleCount()) Mrw::GenerateInternalError("SplAssembly", __LINE__);
    return int32_t(m_modules[size_t(module)].functions.size());
}

const Mrw::CUnicodeString& CProgramAssembly::GetModuleName(int32_t module) const {
    if (module < 0 || module >= GetModuleCount()) Mrw::GenerateInternalError("SplAssembly", __LINE__);
    return m_modules[size_t(module)].name;
}

const CProgramAssembly::CFunction& CProgramAssembly::GetFunction(int32_t module, int32_t function) const {
    if (function < 0 || function >= GetFunctionCount(module))
        Mrw::GenerateInternalError("SplAssembly", __LINE__);
    return m_modules[size_t(module)].functions[size_t(function)];
}

void CProgramAssembly::SetVerified(int32_t module) {
    if (module < 0 || module >= GetModuleCount()) Mrw::GenerateInternalError("SplAssembly", __LINE__);
    m_modules[size_t(module)].verified = true;
}

void CProgramAssembly::SetName(const Mrw::CUnicodeString& name) { m_name = name; }

// A function's program id is its place counted over all modules in order. It gets the
// record's entry only when the record is of these programs (its hash) and the entry's
// signature is the function's own: a hash alone could bind an entry of other types.
void CProgramAssembly::SetNativeCode(const CAssemblyNativeCode* code) {
    for (CModuleData& m : m_modules) m.natives.assign(m.functions.size(), nullptr);
    if (code == nullptr) return;
    const uint32_t hash = GetHash();
    for (const CAssemblyNativeCode* r = code; r != nullptr; r = r->next) {
        if (r->hash != hash || !IsWellFormed(*r)) continue;
        int32_t id = 0;
        for (CModuleData& m : m_modules)
            for (size_t f = 0; f < m.functions.size(); ++f, ++id) {
                const CFunction& fn = m.functions[f];
                const int32_t i = FindNativeProgram(*r, id);
                if (i >= 0 && SignatureMatches(*r, i, fn.resultType, fn.parameterTypes.data(),
                                               int32_t(fn.parameterTypes.size())))
                    m.natives[f] = r->functions[i];
            }
        return;
    }
}

Mrw::CPtr<IModule> CProgramAssembly::FindModule(const Mrw::CUnicodeString& name) {
    for (size_t i = 0; i < m_modules.size(); ++i)
        if (m_modules[i].name == name) return GetModule(int32_t(i));
    return nullptr;
}

Mrw::CPtr<IModule> CProgramAssembly::GetModule(int32_t index) {
    if (index < 0 || index >= GetModuleCount()) return nullptr;
    return Mrw::CPtr<IModule>(new CProgramModule(this, index));
}

uint32_t CProgramAssembly::GetHash() {
    Mrw::CMemoryFile file;
    {
        Mrw::CArchive archive(file, Mrw::CArchive::store);
        Serialize(archive, nullptr);
        archive.Close();
    }
    uint32_t h = 2166136261u;
    const uint8_t* p = file.GetData();
    for (size_t i = 0; i < file.GetSize(); ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

namespace {

void WriteFunction(Mrw::CArchive& a, const CProgramAssembly::CFunction& f) {
    a.WriteUnicodeString(f.name);
    a.WriteInt(uint8_t(f.resultType));
    a.WriteInt(uint8_t(f.parameterTypes.size()));
    for (int32_t t : f.parameterTypes) a.WriteInt(uint8_t(t));
    a.WriteCount(f.code.size());
    a.Write(f.code.data(), f.code.size());
    a.WriteCount(f.sourceMap.size());
    for (const CProgramAssembly::CSourceSpan& s : f.sourceMap) {
        a.WriteInt(s.programCounter);
        a.WriteInt(s.start);
        a.WriteInt(s.end);
    }
}

CProgramAssembly::CFunction ReadFunction(Mrw::CArchive& a, int32_t sourceLength) {
    CProgramAssembly::CFunction f;
    f.name = a.ReadUnicodeString();
    f.resultType = a.ReadInt<uint8_t>();
    const int32_t parameters = a.ReadInt<uint8_t>();
    a.Check(!f.name.IsEmpty() && IsLanguageType(f.resultType) &&
            parameters <= CProgramAssembly::kMaxParameters);
    for (int32_t p = 0; p < parameters; ++p) {
        f.parameterTypes.push_back(a.ReadInt<uint8_t>());
        a.Check(IsLanguageType(f.parameterTypes.back()));
    }
    f.code.resize(a.ReadCount());
    a.Read(f.code.data(), f.code.size());
    const size_t spans = a.ReadCount(12);
    f.sourceMap.reserve(spans);
    for (size_t s = 0; s < spans; ++s) {
        CProgramAssembly::CSourceSpan span;
        span.programCounter = a.ReadInt<int32_t>();
        span.start = a.ReadInt<int32_t>();
        span.end = a.ReadInt<int32_t>();
        f.sourceMap.push_back(span);
    }
    a.Check(SourceMapFits(f, sourceLength));
    return f;
}

}  // namespace

void CProgramAssembly::Serialize(Mrw::CArchive& archive, uint32_t*) {
    if (archive.IsStoring()) {
        archive.WriteInt(kMagic);
        archive.WriteInt(kVersion);
        archive.WriteCount(m_modules.size());
        for (const CModuleData& m : m_modules) {
            archive.WriteUnicodeString(m.name);
            archive.WriteInt(uint8_t(m.runnable));
            archive.WriteUnicodeString(m.source);
            archive.WriteCount(m.functions.size());
            for (const CFunction& f : m.functions) WriteFunction(archive, f);
        }
        return;
    }
    archive.Check(archive.ReadInt<uint32_t>() == kMagic);
    archive.CheckVersion(archive.ReadInt<uint32_t>(), kVersion, kVersion);
    // The smallest module takes 5 bytes (an empty name is refused, so more in fact).
    const size_t count = archive.ReadCount(5);
    std::vector<CModuleData> modules;
    modules.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        CModuleData m;
        m.name = archive.ReadUnicodeString();
        const uint8_t runnable = archive.ReadInt<uint8_t>();
        archive.Check(!m.name.IsEmpty() && runnable <= 1);
        for (const CModuleData& other : modules) archive.Check(other.name != m.name);
        m.runnable = runnable != 0;
        m.source = archive.ReadUnicodeString();
        // The smallest function takes 7 bytes.
        const size_t functions = archive.ReadCount(7);
        m.functions.reserve(functions);
        for (size_t f = 0; f < functions; ++f) {
            CFunction fn = ReadFunction(archive, m.source.Length());
            for (const CFunction& other : m.functions) archive.Check(other.name != fn.name);
            m.functions.push_back(std::move(fn));
        }
        modules.push_back(std::move(m));
    }
    m_modules = std::move(modules);
}

namespace {
Mrw::CPtr<Mrw::IObject> CreateProgramAssembly() {
    return Mrw::CPtr<Mrw::IObject>(new CProgramAssembly);
}
}  // namespace

void RegisterProgramAssembly() {
    Mrw::RegisterCreateObjectFunction(&CreateProgramAssembly, typeid(CProgramAssembly), u"Spl.Assembly");
}

void UnregisterProgramAssembly() { Mrw::UnregisterCreateObjectFunction(typeid(CProgramAssembly)); }

}  // namespace Spl
