// The program state and its variable stack.
#include "platform/Spl/ProgramState.h"

namespace Spl {

CInterpreterVariableBase::~CInterpreterVariableBase() = default;

CPreparedModule::~CPreparedModule() = default;

CInterpreterStack::~CInterpreterStack() { Clear(); }

void CInterpreterStack::Append(CInterpreterVariableBase* variable) {
    if (variable == nullptr) Mrw::GenerateInternalError("SplInterpreterStack", __LINE__);
    try {
        m_entries.Add(variable);
    } catch (...) {
        delete variable;
        throw;
    }
}

void CInterpreterStack::Clear() noexcept {
    for (int i = m_entries.GetSize(); i-- > 0;) delete m_entries.GetBuffer()[i];
    m_entries.FreeBuffer();
}

CProgramState::CProgramState(const CRuntimeDescriptor* descriptor, Mrw::CPtr<IModule> module,
                             int32_t function, Mrw::CPtr<IDebuggerCallback> tracer)
    : m_descriptor(descriptor), m_module(std::move(module)), m_function(function),
      m_tracer(std::move(tracer)) {
    if (m_module.IsNull()) Mrw::GenerateInternalError("SplProgramState", 143);
    if (m_tracer) m_traceFlags = m_tracer->GetEventMask();
    const uint8_t* code = nullptr;
    int32_t length = 0;
    m_module->GetFunctionCode(m_function, code, length);
    if (length != 0 && (code == nullptr || length < 0))
        Mrw::GenerateInternalError("SplProgramState", 145);
    m_code = code;
    m_codeLength = length;
}

CProgramState::~CProgramState() {
    m_runData.FreeBuffer();
    m_stack.Clear();
}

void CProgramState::RaiseCounterError() { Mrw::GenerateInternalError("SplProgramState", __LINE__); }

uint32_t CProgramState::ReadEscapedOperand() {
    if (m_codeLength - m_pc < 4) Mrw::GenerateInternalError("SplProgramState", __LINE__);
    const uint8_t* p = m_code + m_pc;
    m_pc += 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace Spl
