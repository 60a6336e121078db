// The state of one running structural program: its module and function, the bytecode and the
// program counter, the typed variable stack, the tracer and its flags, the calling state. The
// variables themselves (one class per value representation) are the module's
// (lumen/Spl/InterpreterVariable.h); this layer sees their common base.
#pragma once

#include <cstdint>

#include "platform/Marrow/Array.h"
#include "platform/Marrow/Object.h"
#include "platform/Marrow/UnicodeString.h"
#include "platform/Spl/Assembly.h"

class IContourDrawing;

namespace Spl {

class CInterpreterStack;

// One program variable. Made by a push of the stack or by Clone, destroyed through the
// virtual destructor, which gives the variable's block back to the pool it came from.
class __attribute__((visibility("default"))) CInterpreterVariableBase {
public:
    CInterpreterVariableBase() noexcept = default;
    CInterpreterVariableBase(const CInterpreterVariableBase&) = delete;
    CInterpreterVariableBase& operator=(const CInterpreterVariableBase&) = delete;
    virtual ~CInterpreterVariableBase();

    virtual bool IsDefined() const noexcept = 0;
    // The held value; an undefined variable is an internal error.
    virtual const void* GetValue() const = 0;
    // Stores a copy of *value (of the variable's own type); a read-only variable is an
    // internal error.
    virtual void SetValue(const void* value) = 0;
    // A new variable of the same class: a defined source gives a read-only copy, an
    // undefined one an undefined, writable variable. Owned by the caller.
    virtual CInterpreterVariableBase* Clone() const = 0;
    // The value's text for traces and the debugger; "???" while undefined.
    virtual Mrw::CUnicodeString ToString() const = 0;
    // Paints the value on canvas in colour with the view's scale and offset; an undefined
    // variable paints nothing.
    virtual void Draw(IContourDrawing* canvas, int32_t scale, int32_t offsetX, int32_t offsetY,
                      uint32_t colour) const = 0;
};

// The variables of one running function in push order; index 0 is the first pushed. Owns
// them: they are destroyed, last pushed first, with the stack. Room for 32 variables inside
// the stack; beyond, a buffer of the current memory manager, grown to the old capacity plus
// the larger of the shortfall and max(capacity / 2, 32).
class __attribute__((visibility("default"))) CInterpreterStack {
public:
    static constexpr int kInlineEntries = 32;

    CInterpreterStack() noexcept = default;
    CInterpreterStack(const CInterpreterStack&) = delete;
    CInterpreterStack& operator=(const CInterpreterStack&) = delete;
    ~CInterpreterStack();

    // Appends variable, which the stack owns from then on; should growing fail, variable is
    // destroyed and the error passes on. Null is an internal error.
    void Append(CInterpreterVariableBase* variable);
    // An undefined, writable variable of class CInterpreterVariable<T>, holding T's default.
    template <class T>
    CInterpreterVariableBase& PushUndefined();
    // A defined, writable variable holding a copy of value.
    template <class T>
    CInterpreterVariableBase& PushDefined(const T& value);
    // These two are defined with the variable classes (lumen/Spl/InterpreterVariable.h).

    int GetCount() const noexcept { return m_entries.GetSize(); }
    int GetCapacity() const noexcept { return m_entries.GetCapacity(); }
    // An index outside the stack is an internal error.
    CInterpreterVariableBase& operator[](int index) const {
        return *m_entries[index];
    }
    // Destroys every variable, last pushed first, and returns to the inline room.
    void Clear() noexcept;

private:
    using Entries = Mrw::CFastArray<CInterpreterVariableBase*, kInlineEntries>;
    Entries m_entries;
};

class CInterpreterBase;
using THandler = void (*)();  // an operation handler, cast to its group's form by the caller

// The statement table of an operation library.
struct CStatementTable {
    const THandler* statements;
    int32_t count;
};

// The functions of one module as an operation library prepared them from their bytecode,
// once, for runs without a tracer. The module keeps it while its code is unchanged; the
// library alone knows what is inside.
class __attribute__((visibility("default"))) CPreparedModule {
public:
    CPreparedModule() noexcept = default;
    CPreparedModule(const CPreparedModule&) = delete;
    CPreparedModule& operator=(const CPreparedModule&) = delete;
    virtual ~CPreparedModule();
};

// What the module hands the companion for one operation library: static and read-only.
struct CRuntimeDescriptor {
    uint32_t signature;
    int32_t typeCount;                       // type numbers 0 to typeCount - 1
    const CInterpreterBase* const* types;    // entry 0 null; entry t the record of type t
    const CStatementTable* statements;
    bool (*evaluateCondition)(CProgramState& state);  // one bool expression at the counter
    // Optional, both or neither. prepare makes the prepared form of the module's functions
    // 0 to functionCount - 1 (owned by the caller; null when it prepares none); runPrepared
    // runs the state's function through it and answers false, having changed nothing, when
    // that run is not one it takes: the bytecode is then interpreted as ever.
    CPreparedModule* (*prepare)(IModule& module, int32_t functionCount) = nullptr;
    bool (*runPrepared)(const CPreparedModule& prepared, CProgramState& state) = nullptr;
};

// The record of one language type within an operation library: its handler group, and the
// evaluation of a call argument of the type.
class __attribute__((visibility("default"))) CInterpreterBase {
public:
    constexpr CInterpreterBase(const THandler* handlers, int32_t handlerCount) noexcept
        : m_handlers(handlers), m_handlerCount(handlerCount) {}
    // Evaluates the expression at caller's program counter and appends its value to callee.
    virtual void EvaluateArgument(CProgramState& caller, CInterpreterStack& callee) const = 0;

    const THandler* GetHandlers() const noexcept { return m_handlers; }
    int32_t GetHandlerCount() const noexcept { return m_handlerCount; }

protected:
    ~CInterpreterBase() = default;

private:
    const THandler* m_handlers;
    int32_t m_handlerCount;
};

// One call of one function, built on the caller's stack and destroyed when the call returns
// or an error passes through it. Not thread-safe: it belongs to the running call.
class __attribute__((visibility("default"))) CProgramState {
public:
    // Takes a reference on module and tracer and the tracer's flags (0 without one), then
    // fetches the function's code. A null module, or code that is neither (non-null, length
    // above 0) nor of length 0, is an internal error.
    CProgramState(const CRuntimeDescriptor* descriptor, Mrw::CPtr<IModule> module,
                  int32_t function, Mrw::CPtr<IDebuggerCallback> tracer);
    CProgramState(const CProgramState&) = delete;
    CProgramState& operator=(const CProgramState&) = delete;
    // Destroys the variables last first, then releases the tracer and the module.
    ~CProgramState();

    const CRuntimeDescriptor* GetDescriptor() const noexcept { return m_descriptor; }
    IModule* GetModule() const noexcept { return m_module.Get(); }
    const Mrw::CPtr<IModule>& GetModuleReference() const noexcept { return m_module; }
    int32_t GetFunction() const noexcept { return m_function; }
    IDebuggerCallback* GetTracer() const noexcept { return m_tracer.Get(); }
    uint32_t GetTraceFlags() const noexcept { return m_traceFlags; }
    CInterpreterStack& GetStack() noexcept { return m_stack; }
    const CInterpreterStack& GetStack() const noexcept { return m_stack; }
    CProgramState* GetCallingState() const noexcept { return m_caller; }
    void SetCallingState(CProgramState* caller) noexcept { m_caller = caller; }
    // Set by a caller that reads nothing of the stack after the run but the variable just
    // above the arguments, and nothing of it when the run fails: a prepared run then leaves
    // out the other locals.
    bool IsResultOnly() const noexcept { return m_resultOnly; }
    void SetResultOnly(bool resultOnly) noexcept { m_resultOnly = resultOnly; }

    const uint8_t* GetCode() const noexcept { return m_code; }
    int32_t GetCodeLength() const noexcept { return m_codeLength; }
    int32_t GetProgramCounter() const noexcept { return m_pc; }
    void SetProgramCounter(int32_t pc) noexcept { m_pc = pc; }
    // The byte at the program counter; a counter outside the code is an internal error.
    [[gnu::always_inline]] uint8_t GetCurrentByte() const {
        if (m_pc < 0 || m_pc >= m_codeLength) [[unlikely]]
            RaiseCounterError();
        return m_code[m_pc];
    }
    // One operand or opcode: a byte, or after the escape byte 0xFF a 4-byte little-endian
    // value; the counter moves past it. Reading past the code's end is an internal error.
    [[gnu::always_inline]] uint32_t ReadOperand() {
        const uint8_t b = GetCurrentByte();
        ++m_pc;
        return b != 0xFF ? b : ReadEscapedOperand();
    }

    // Bookkeeping of the companion's run operation; nothing else touches it.
    Mrw::CFastArray<uint32_t, 16>& GetRunData() noexcept { return m_runData; }

private:
    [[noreturn]] static void RaiseCounterError();
    uint32_t ReadEscapedOperand();

    const CRuntimeDescriptor* m_descriptor;
    Mrw::CPtr<IModule> m_module;
    int32_t m_function;
    Mrw::CPtr<IDebuggerCallback> m_tracer;
    uint32_t m_traceFlags = 0;
    CInterpreterStack m_stack;
    CProgramState* m_caller = nullptr;
    bool m_resultOnly = false;
    const uint8_t* m_code = nullptr;
    int32_t m_codeLength = 0;
    int32_t m_pc = 0;
    Mrw::CFastArray<uint32_t, 16> m_runData;
};

}  // namespace Spl
