// What the module sees of a running structural program: the program assembly's source text,
// the state of the running program, and the debugger callback that the interpreter tells of
// every call, step, output and error.
#pragma once

#include <cstdint>

#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/UnicodeString.h"

namespace Spl {

// The source side of a program assembly (an object of the structural-language companion).
class IAssembly : public virtual Mrw::IObject {
public:
    // The programs' source text; empty when the assembly carries none.
    virtual Mrw::CUnicodeString GetSourceText() const = 0;
    // Where in that text the source of the instruction at (function, offset) starts, and the
    // position just after its end: character positions, 0 to the text's length.
    virtual int32_t GetInstructionStart(int32_t function, int32_t offset) const = 0;
    virtual int32_t GetInstructionEnd(int32_t function, int32_t offset) const = 0;
};

// The state of one running function: its assembly, the function and the offset of its
// current instruction. Lives on the stack of whoever runs the function, for that call.
class CProgramState {
public:
    CProgramState(Mrw::CPtr<IAssembly> assembly, int32_t function) noexcept
        : m_assembly(std::move(assembly)), m_function(function) {}

    // Null when the state has no assembly.
    IAssembly* GetAssembly() const noexcept { return m_assembly.Get(); }
    const Mrw::CPtr<IAssembly>& GetAssemblyReference() const noexcept { return m_assembly; }
    int32_t GetFunction() const noexcept { return m_function; }
    int32_t GetInstructionOffset() const noexcept { return m_offset; }
    void SetInstructionOffset(int32_t offset) noexcept { m_offset = offset; }

private:
    Mrw::CPtr<IAssembly> m_assembly;
    int32_t m_function;
    int32_t m_offset = 0;
};

// The notifications of a program run, in the order of their slots. The interpreter asks for
// the event mask once per call and sends only the notifications it asks for.
class IDebuggerCallback : public virtual Mrw::IObject {
public:
    // Event bits: 1 and 2 ask for the call, step and output notifications.
    virtual uint32_t GetEventMask() = 0;
    virtual void OnEnterCall(const CProgramState& state) = 0;
    virtual void OnLeaveCall(const CProgramState& state) = 0;
    virtual void OnStep(const CProgramState& state) = 0;
    virtual void OnOutput(const CProgramState& state, const Mrw::CUnicodeString& text) = 0;
    // A run-time error of the program. The module's log raises it and never returns; an
    // observer that returns lets the notification go on.
    virtual void OnError(const CProgramState& state, const Mrw::CException& error) = 0;
    virtual void OnOtherEvent(int32_t argument) = 0;
};

}  // namespace Spl
