// The objects of the structural-program companion that the module calls: a program assembly,
// its modules, and the tracer that a running program reports to. Slot order matters to the
// companion, so each interface lists its operations in the order of its virtual table; our
// own additions come after.
//
// These types cross from liblumen.so to the companion: default visibility and out-of-line
// key functions (Assembly.cpp) keep one type record, so casts and catches work between them.
#pragma once

#include <cstdint>

#include "platform/Marrow/Exception.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/UnicodeString.h"

namespace Mrw {
class CArchive;
}

namespace Spl {

class IModule;
class CProgramState;
struct CAssemblyNativeCode;

// A native entry point of a compiled program, cast to its signature by the caller.
using TNativeFunction = void (*)();

class __attribute__((visibility("default"))) IAssembly : public virtual Mrw::IObject {
public:
    ~IAssembly() override;
    using Mrw::IObject::Serialize;

    virtual void SetName(const Mrw::CUnicodeString& name) = 0;
    // The compiled code of this assembly, or null: all its functions are interpreted. The
    // record is static data of the module and outlives the assembly.
    virtual void SetNativeCode(const CAssemblyNativeCode* code) = 0;
    // Null when no module has the name.
    virtual Mrw::CPtr<IModule> FindModule(const Mrw::CUnicodeString& name) = 0;
    // Null for an index out of range.
    virtual Mrw::CPtr<IModule> GetModule(int32_t index) = 0;
    // Equal programs give equal values.
    virtual uint32_t GetHash() = 0;
    // Reads or writes the assembly's own bytes, leaving the archive after them.
    virtual void Serialize(Mrw::CArchive& archive, uint32_t* flags) = 0;
};

class __attribute__((visibility("default"))) IModule : public virtual Mrw::IObject {
public:
    ~IModule() override;

    // The index that IAssembly::GetModule accepts.
    virtual int32_t GetIndex() = 0;
    virtual IAssembly* GetAssembly() = 0;
    virtual bool IsRunnable() = 0;
    // -1 when no function has the name.
    virtual int32_t FindFunction(const Mrw::CUnicodeString& name) = 0;
    // Null: the function is interpreted.
    virtual TNativeFunction GetNativeFunction(int32_t function) = 0;
    // The function's bytecode; the module keeps it alive as long as itself.
    virtual void GetFunctionCode(int32_t function, const uint8_t*& code, int32_t& length) = 0;
    // Runs the state's code from its program counter; the result is left in the stack
    // variable just above the arguments.
    virtual void Run(CProgramState& state) = 0;
    // Evaluates the call's arguments in caller onto callee's stack, in order.
    virtual void PrepareCall(CProgramState& caller, CProgramState& callee) = 0;
    // Where the error at (function, program counter) lies, for error reports.
    virtual int32_t GetSourcePosition(int32_t function, int32_t programCounter) = 0;
    // A text locating the state, for error reports.
    virtual Mrw::CUnicodeString GetLocationText(const CProgramState& state) = 0;

    // Ours. The programs' source text; empty when the module carries none.
    virtual Mrw::CUnicodeString GetSourceText() = 0;
    // Where in that text the source of the instruction at (function, offset) starts, and the
    // position just after its end: character positions, 0 to the text's length.
    virtual int32_t GetInstructionStart(int32_t function, int32_t offset) = 0;
    virtual int32_t GetInstructionEnd(int32_t function, int32_t offset) = 0;
    // The function's language types (1 to 31): its result, and its parameters in order.
    // A function index out of range answers 0 and no parameters.
    virtual int32_t GetResultType(int32_t function) = 0;
    virtual int32_t GetParameterCount(int32_t function) = 0;
    virtual int32_t GetParameterType(int32_t function, int32_t parameter) = 0;
    // Whether the function's bytecode passed the module's verification when it was loaded.
    virtual bool IsVerified(int32_t function) = 0;
};

// Trace flag bit that makes the operation handlers write trace texts.
inline constexpr uint32_t kTraceTexts = 2;

// The tracer of a program run, asked once per call for its flags.
class __attribute__((visibility("default"))) IDebuggerCallback : public virtual Mrw::IObject {
public:
    ~IDebuggerCallback() override;

    // The trace flags; bits 1 and 2 ask for the call, step and output notifications.
    virtual uint32_t GetEventMask() = 0;
    virtual void OnEnterCall(const CProgramState& state) = 0;
    virtual void OnLeaveCall(const CProgramState& state) = 0;
    virtual void OnStep(const CProgramState& state) = 0;
    // A trace text written by an operation handler.
    virtual void OnOutput(const CProgramState& state, const Mrw::CUnicodeString& text) = 0;
    // A run-time error of the program. The module's log raises it and never returns; an
    // observer that returns lets the notification go on.
    virtual void OnError(const CProgramState& state, const Mrw::CException& error) = 0;
    virtual void OnOtherEvent(int32_t argument) = 0;
};

}  // namespace Spl
