// The fault guard: hardware faults inside a guarded call (access violation, division by zero,
// illegal instruction, stack overflow) become CSehException errors with a readable text.
//
// On Linux a guarded call installs, once per process, handlers for SIGSEGV, SIGBUS, SIGFPE and
// SIGILL. A fault on a thread that is inside a guarded call is translated into an exception
// record (code, address, parameters), the thread jumps back to the innermost guard with
// siglongjmp, and the guard throws CSehException. The call that faulted is abandoned: none of
// its destructors run and locks it held stay held, so whoever owns the state it was working on
// must stop using it (CFaultGuard marks itself unusable). A fault outside every guarded call
// goes to the handler that was installed before ours, or to the default action.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/Marrow/Exception.h"

// A fault as the guard captured it. Parameters are pointer-sized; for an access violation
// parameter 0 is 0 for a read, 1 for a write and 8 for an instruction fetch, and parameter 1
// the address referenced.
struct SehExceptionRecord {
    static constexpr int kMaxParameters = 15;

    uint32_t code = 0;
    uint32_t flags = 0;
    const SehExceptionRecord* nested = nullptr;
    uint64_t address = 0;  // the faulting instruction
    uint32_t parameterCount = 0;
    uint64_t parameters[kMaxParameters] = {};
};

// Fault codes the guard produces.
enum : uint32_t {
    SEH_BREAKPOINT = 0x80000003,
    SEH_ACCESS_VIOLATION = 0xC0000005,
    SEH_IN_PAGE_ERROR = 0xC0000006,
    SEH_ILLEGAL_INSTRUCTION = 0xC000001D,
    SEH_ARRAY_BOUNDS_EXCEEDED = 0xC000008C,
    SEH_FLT_DIVIDE_BY_ZERO = 0xC000008E,
    SEH_FLT_INEXACT_RESULT = 0xC000008F,
    SEH_FLT_INVALID_OPERATION = 0xC0000090,
    SEH_FLT_OVERFLOW = 0xC0000091,
    SEH_FLT_UNDERFLOW = 0xC0000093,
    SEH_INT_DIVIDE_BY_ZERO = 0xC0000094,
    SEH_INT_OVERFLOW = 0xC0000095,
    SEH_PRIVILEGED_INSTRUCTION = 0xC0000096,
    SEH_STACK_OVERFLOW = 0xC00000FD,
    SEH_LANGUAGE_EXCEPTION = 0xE06D7363,
};

// A hardware fault turned into an error of the object library. Holds only its text.
class __attribute__((visibility("default"))) CSehException : public Mrw::CException {
public:
    explicit CSehException(const Mrw::CUnicodeString& text) : m_text(text) {}
    ~CSehException() override;
    Mrw::CUnicodeString GetMessageText() const override { return m_text; }

private:
    Mrw::CUnicodeString m_text;
};

// Whether the guard handles a fault of this code: not a breakpoint, not a language
// exception, and an error code (both top bits set); everything else passes on untouched.
bool SehFilter(uint32_t code) noexcept;

// The readable text of a fault.
Mrw::CUnicodeString FormatSehExceptionText(const SehExceptionRecord& record);

// Throws a CSehException with the text of record.
[[noreturn]] void ThrowSehException(const SehExceptionRecord& record);

namespace SehDetail {
// Runs body(context) inside a guard frame of this thread. Answers false, with record filled,
// when a handled fault left the body; language exceptions pass through unchanged.
bool RunGuarded(void (*body)(void*), void* context, SehExceptionRecord& record);
}  // namespace SehDetail

// Runs body inside a guard frame: what it returns or throws passes through unchanged; a
// handled hardware fault inside it is thrown as CSehException. Guards nest; the innermost
// one on the faulting thread receives the fault.
template <class F>
decltype(auto) RunWithSehTranslation(F&& body) {
    using Result = std::invoke_result_t<F&>;
    // A lambda object stands for the body, so that functions and function objects pass alike.
    auto invoke = [&body]() -> Result { return std::invoke(body); };
    using Invoke = decltype(invoke);
    SehExceptionRecord record;
    if constexpr (std::is_void_v<Result>) {
        auto call = [](void* p) { (*static_cast<Invoke*>(p))(); };
        if (!SehDetail::RunGuarded(call, &invoke, record)) ThrowSehException(record);
    } else {
        static_assert(!std::is_reference_v<Result>, "guarded bodies return values");
        // The value is built in place by the body and moved out after the frame is left.
        struct Context {
            Invoke* body;
            alignas(Result) unsigned char storage[sizeof(Result)];
        } context;
        context.body = &invoke;
        auto call = [](void* p) {
            auto* c = static_cast<Context*>(p);
            ::new (static_cast<void*>(c->storage)) Result((*c->body)());
        };
        if (!SehDetail::RunGuarded(call, &context, record)) ThrowSehException(record);
        Result* value = std::launder(reinterpret_cast<Result*>(context.storage));
        struct Destroy {
            Result* value;
            ~Destroy() { value->~Result(); }
        } destroy{value};
        return Result(std::move(*value));
    }
}

// A guard for one owner of state (a recognition session): the first fault inside Run marks
// the guard unusable for good, and every later Run throws a CSehException with the text of
// that first fault without calling its body. Thread-safe.
class CFaultGuard {
public:
    template <class F>
    decltype(auto) Run(F&& body) {
        ThrowIfUnusable();
        try {
            return RunWithSehTranslation(std::forward<F>(body));
        } catch (const CSehException& e) {
            MarkUnusable(e.GetMessageText());
            throw;
        }
    }

    bool IsUnusable() const noexcept { return m_unusable.load(std::memory_order_acquire); }
    // The text of the fault that made the guard unusable; empty while it is usable.
    Mrw::CUnicodeString FaultText() const;

private:
    void ThrowIfUnusable() const;
    void MarkUnusable(const Mrw::CUnicodeString& text);

    std::atomic<bool> m_unusable{false};
    mutable std::mutex m_lock;
    Mrw::CUnicodeString m_faultText;
};

// The guard of the module's entry points: the recognition session's creation, its operations
// and its teardown. One session exists at a time and a fault may leave any process-wide state
// of the module broken (a lock held, a pool half updated), so after the first fault every
// later entry call fails with that fault's text until the process ends.
CFaultGuard& GetModuleFaultGuard() noexcept;
