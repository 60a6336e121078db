// The fault guard on Linux: signal handlers, the per-thread guard frames and the fault texts.
#include "lumen/engine/SehException.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cfenv>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "lumen/engine/StartupTable.h"
#include "platform/Marrow/Format.h"

namespace {

struct KnownCode {
    uint32_t code;
    const char16_t* text;
};

// Searched from the top by FormatSehExceptionText. It also holds codes that Translate does not
// produce, such as 0xC0000017, since a record can also come from a caller of ThrowSehException.
constexpr KnownCode kKnownCodes[] = {
    {0x80000001, u"Guard page exception. A page of memory that marks the end of a data structure, "
                 u"such as a stack or an array, has been accessed."},
    {0x80000002, u"Alignment fault. A datatype misalignment was detected in a load or store "
                 u"instruction."},
    {0x80000003, u"Breakpoint. A hard-coded breakpoint has been reached."},
    {0x80000004, u"Single step. A single step or trace operation has just been completed."},
    {0xC0000005, u"Access violation. The instruction referenced memory that could not be "
                 u"accessed."},
    {0xC0000006, u"In-page error. The instruction referenced memory but required data were not "
                 u"placed into memory because of an I/O error."},
    {0xC0000008, u"An invalid handle was specified."},
    {0xC0000017, u"Not enough memory. Not enough virtual memory or paging file quota is available "
                 u"to complete the specified operation."},
    {0xC000001D, u"Illegal instruction. An attempt was made to execute an illegal instruction."},
    {0xC0000025, u"Noncontinuable exception. Windows cannot continue from this exception."},
    {0xC0000026, u"An invalid exception disposition was returned by an exception handler."},
    {0xC000008C, u"Array bounds exceeded."},
    {0xC000008D, u"Floating-point denormal operand."},
    {0xC000008E, u"Floating-point division by zero."},
    {0xC000008F, u"Floating-point inexact result."},
    {0xC0000090, u"Floating-point invalid operation."},
    {0xC0000091, u"Floating-point overflow."},
    {0xC0000092, u"Floating-point stack check."},
    {0xC0000093, u"Floating-point underflow."},
    {0xC0000094, u"Integer division by zero."},
    {0xC0000095, u"Integer overflow."},
    {0xC0000096, u"Privileged instruction."},
    {0xC00000FD, u"Stack overflow. A new guard page for the stack cannot be created."},
    {0xE06D7363, u"C++ exception. The language runtime raised this exception for a thrown "
                 u"object."},
};

Mrw::CUnicodeString Ascii(const char* text) { return Mrw::CUnicodeString::FromAscii(text); }

Mrw::CUnicodeString FormatAddress(uint64_t address) {
    return Mrw::UnicodeFormatAddress(static_cast<std::uintptr_t>(address));
}

// ---- guard frames ----

struct GuardFrame {
    // Where siglongjmp returns to; valid only while the RunGuarded call that filled it is active.
    sigjmp_buf jump;
    // The guard that encloses this one on the same thread, or null; it becomes current again when
    // this one ends.
    GuardFrame* outer;
    // Filled by the signal handler. It lies in the frame so that the handler need not allocate
    // anything.
    SehExceptionRecord record;
};

// The innermost active guard of the thread, null outside any guard. Guards nest as a linked list
// through outer, and a fault goes only to the innermost.
thread_local GuardFrame* t_frame = nullptr;

// The lowest address of this thread's stack, for telling a stack overflow from other faults.
thread_local uintptr_t t_stackLow = 0;
// Tells "not looked up yet" from "looked up without success", which both leave t_stackLow at 0.
thread_local bool t_stackKnown = false;

// InstallHandlers and RestoreHandlers both walk this list, so a signal added here is also restored
// at unload; Translate needs a case for it, or its code becomes 0 and is not caught.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Indexed by signal number. PassOn reads it inside the handler, without the lock.
struct sigaction g_previous[NSIG];
// Whether our handlers are installed; changed only under g_installLock.
std::atomic<bool> g_installed{false};
std::mutex g_installLock;

// An alternate signal stack for each thread that enters a guard, so that a stack overflow can
// still be handled. It is kept for the life of the thread and not freed: a thread-local
// object with a destructor would keep the module from ever being unloaded.
thread_local bool t_altStackDone = false;

void EnsureAltStack() {
    if (t_altStackDone) return;
    // Set before the attempt, so a thread whose attempt fails does not retry at each guard.
    t_altStackDone = true;
    stack_t current{};
    // A thread that already has an alternate stack keeps it; replacing it would take it away from
    // whoever set it up.
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
    // With a SIGSTKSZ of 8192 this gives 65536 + 8192 = 73728 bytes.
    size_t size = 64 * 1024 + static_cast<size_t>(SIGSTKSZ);
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;  // without it only stack overflows go unhandled
    stack_t st{};
    st.ss_sp = p;
    st.ss_size = size;
    // If the kernel did not take the stack, nothing refers to the mapping, so it is returned.
    if (sigaltstack(&st, nullptr) != 0) munmap(p, size);
}

// Runs ahead of the guarded body because pthread_getattr_np is not async-signal-safe and must not
// be called from the handler. On failure t_stackLow stays 0, and a stack overflow is then reported
// as an access violation.
void FindStackLow() {
    if (t_stackKnown) return;
    t_stackKnown = true;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0) t_stackLow = reinterpret_cast<uintptr_t>(addr);
    pthread_attr_destroy(&attr);
}

uint64_t InstructionAddress(const void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uint64_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

// 0 read, 1 write, 8 instruction fetch, as the page-fault error code tells.
uint64_t AccessKind(const void* context) {
#if defined(__x86_64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    auto err = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_ERR]);
    // Bit 4 of the x86 page-fault error code marks an instruction fetch and is tested first; bit 1
    // tells a write from a read.
    if (err & 0x10) return 8;
    return (err & 0x2) ? 1 : 0;
#else
    (void)context;
    return 0;
#endif
}

void Translate(int sig, const siginfo_t* info, const void* context, SehExceptionRecord& r) {
    // Clears everything first, so parameters and count stay zero in the cases that set only a
    // code.
    r = SehExceptionRecord{};
    r.address = InstructionAddress(context);
    auto dataAddress = reinterpret_cast<uintptr_t>(info->si_addr);
    switch (sig) {
    case SIGSEGV: {
        // A fault just below the stack's lowest address is the stack running into its guard.
        bool overflow = t_stackLow != 0 && dataAddress < t_stackLow + 4096 &&
                        dataAddress + 1024 * 1024 >= t_stackLow;
        // With t_stackLow at 0x700000, data addresses from 0x600000 to 0x700FFF count as overflow:
        // 1 MB below the limit and the first page above it.
        r.code = overflow ? SEH_STACK_OVERFLOW : SEH_ACCESS_VIOLATION;
        r.parameterCount = 2;
        // The parameter order, kind then data address, is what FormatSehExceptionText relies on
        // for its read or written wording.
        r.parameters[0] = AccessKind(context);
        r.parameters[1] = dataAddress;
        break;
    }
    case SIGBUS:
        if (info->si_code == BUS_ADRALN) {
            r.code = 0x80000002;  // alignment fault
        } else {
            r.code = SEH_IN_PAGE_ERROR;  // a mapped file whose page cannot be read
            r.parameterCount = 2;
            r.parameters[0] = AccessKind(context);
            r.parameters[1] = dataAddress;
        }
        break;
    case SIGFPE:
        switch (info->si_code) {
        case FPE_INTDIV: r.code = SEH_INT_DIVIDE_BY_ZERO; break;
        case FPE_INTOVF: r.code = SEH_INT_OVERFLOW; break;
        case FPE_FLTDIV: r.code = SEH_FLT_DIVIDE_BY_ZERO; break;
        case FPE_FLTOVF: r.code = SEH_FLT_OVERFLOW; break;
        case FPE_FLTUND: r.code = SEH_FLT_UNDERFLOW; break;
        case FPE_FLTRES: r.code = SEH_FLT_INEXACT_RESULT; break;
        case FPE_FLTSUB: r.code = SEH_ARRAY_BOUNDS_EXCEEDED; break;
        default: r.code = SEH_FLT_INVALID_OPERATION; break;
        }
        break;
    case SIGILL:
        // Privileged opcodes and registers are told apart from the remaining SIGILL causes, which
        // all count as illegal instructions.
        r.code = (info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG)
                     ? SEH_PRIVILEGED_INSTRUCTION
                     : SEH_ILLEGAL_INSTRUCTION;
        break;
    default: r.code = 0; break;
    }
}

void PassOn(int sig, siginfo_t* info, void* context) {
    const struct sigaction& old = g_previous[sig];
    // SA_SIGINFO decides which of the two handler forms is stored, so the flag has to be checked
    // before either is called.
    if (old.sa_flags & SA_SIGINFO) {
        if (old.sa_sigaction) {
            old.sa_sigaction(sig, info, context);
            return;
        }
    } else if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
        old.sa_handler(sig);
        return;
    }
    // Default action: restore it and let the faulting instruction run again.
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    // A processor fault recurs by itself when the instruction runs again, but a sent signal would
    // be lost. The raised one stays blocked while this handler runs and takes the default action
    // once it returns.
    if (info->si_code <= 0) raise(sig);  // sent by a process, not by the processor
}

void OnFault(int sig, siginfo_t* info, void* context) {
    GuardFrame* frame = t_frame;
    if (frame) {
        Translate(sig, info, context, frame->record);
        // Only faults raised by the kernel (si_code above 0) jump; a signal sent with kill goes to
        // PassOn even inside a guard. The jump skips the frames of the body without running their
        // destructors, so a lock held there stays held.
        if (info->si_code > 0 && SehFilter(frame->record.code)) siglongjmp(frame->jump, 1);
    }
    PassOn(sig, info, context);
}

void InstallHandlers() {
    if (g_installed.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(g_installLock);
    // Checked again under the lock: a second installation would save OnFault itself in g_previous,
    // and PassOn would then call it without end.
    if (g_installed.load(std::memory_order_relaxed)) return;
    struct sigaction action{};
    action.sa_sigaction = OnFault;
    // SA_ONSTACK moves the handler to the alternate stack; after a stack overflow there is no room
    // left on the normal one.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) sigaction(sig, &action, &g_previous[sig]);
    g_installed.store(true, std::memory_order_release);
}

// At unload the handlers that were there before ours come back, so that no handler points
// into the unloaded module. A handler installed after ours is left alone.
void RestoreHandlers() {
    std::lock_guard<std::mutex> lock(g_installLock);
    if (!g_installed.load(std::memory_order_relaxed)) return;
    for (int sig : kSignals) {
        struct sigaction current{};
        if (sigaction(sig, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
            current.sa_sigaction == OnFault)
            sigaction(sig, &g_previous[sig], nullptr);
    }
    // Lets a later RunGuarded install the handlers afresh.
    g_installed.store(false, std::memory_order_release);
}

// Has no build function, because the first RunGuarded installs the handlers; the step exists for
// the undoing.
LUMEN_STARTUP_STEP(kFaultHandlersStep, EStartupRank::StaticPart, 0, "fault handlers", nullptr,
                   RestoreHandlers);

// Kept out of line so that the jump back lands in a frame that did not change.
__attribute__((noinline)) void CallInFrame(GuardFrame* frame, void (*body)(void*), void* context) {
    t_frame = frame;
    // Covers both ordinary ends, a return and a C++ exception passing through. After a fault the
    // jump bypasses it, and RunGuarded resets t_frame itself.
    struct Pop {
        GuardFrame* outer;
        ~Pop() { t_frame = outer; }
    } pop{frame->outer};
    body(context);
}

}  // namespace

CSehException::~CSehException() = default;

bool SehFilter(uint32_t code) noexcept {
    // The language exception code 0xE06D7363 has both top bits set and would pass the mask below,
    // so it needs this exclusion.
    if (code == SEH_BREAKPOINT || code == SEH_LANGUAGE_EXCEPTION) return false;
    // Only codes with both top bits set are caught: 0xC0000005 is, while 0x80000002, which
    // Translate gives for an alignment fault, is not and goes to PassOn.
    return (code & 0xC0000000u) == 0xC0000000u;
}

Mrw::CUnicodeString FormatSehExceptionText(const SehExceptionRecord& record) {
    char buf[64];
    // An access violation with fewer than two parameters has no data address to show and takes the
    // general path below.
    if (record.code == SEH_ACCESS_VIOLATION && record.parameterCount >= 2) {
        Mrw::CUnicodeString text(u"Access violation. The instruction at ");
        text += FormatAddress(record.address);
        text += u" referenced memory at ";
        text += FormatAddress(record.parameters[1]);
        text += u".The memory could not be ";
        text += record.parameters[0] == 0 ? u"read" : u"written";
        text += u".";
        return text;
    }
    Mrw::CUnicodeString text;
    for (const KnownCode& known : kKnownCodes) {
        if (known.code == record.code) {
            text = known.text;
            break;
        }
    }
    // No entry matched: the code 0xC0000123 gives "Unknown exception 0xC0000123."
    if (text.IsEmpty()) {
        std::snprintf(buf, sizeof buf, "Unknown exception 0x%08" PRIX32 ".", record.code);
        text = Ascii(buf);
    }
    text += u"\nException address: ";
    text += FormatAddress(record.address);
    uint32_t count = record.parameterCount;
    // The count comes with the record, so it is capped to the array's size before the loop reads
    // from it.
    if (count > SehExceptionRecord::kMaxParameters) count = SehExceptionRecord::kMaxParameters;
    if (count > 0) {
        text += u"\n\nException has following parameters:";
        for (uint32_t i = 0; i < count; ++i) {
            // Pads to at least eight digits: 0 prints as 0x00000000, while longer addresses print
            // in full.
            std::snprintf(buf, sizeof buf, "\n\t0x%08" PRIX64, record.parameters[i]);
            text += Ascii(buf);
        }
    }
    return text;
}

void ThrowSehException(const SehExceptionRecord& record) {
    throw CSehException(FormatSehExceptionText(record));
}

namespace SehDetail {

// Answers true when the body returned and false, with record filled, when a fault ended it. C++
// exceptions of the body pass through to the caller, and record is left alone in both of these
// cases.
bool RunGuarded(void (*body)(void*), void* context, SehExceptionRecord& record) {
    // These three calls come before sigsetjmp, since the handler relies on what they prepare.
    InstallHandlers();
    EnsureAltStack();
    FindStackLow();
    GuardFrame frame;
    frame.outer = t_frame;
    // The 1 saves the signal mask. The signal is blocked while its handler runs, and without
    // restoring the mask the next such fault on this thread would end the process.
    if (sigsetjmp(frame.jump, 1) != 0) {
        t_frame = frame.outer;
        // Drops the floating-point status flags that the aborted calculation may have left set, so
        // later code does not see them.
        std::feclearexcept(FE_ALL_EXCEPT);
        record = frame.record;
        return false;
    }
    CallInFrame(&frame, body, context);
    return true;
}

}  // namespace SehDetail

Mrw::CUnicodeString CFaultGuard::FaultText() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_faultText;
}

void CFaultGuard::ThrowIfUnusable() const {
    // The flag is set after the text, so an unusable guard has its text ready; each later call
    // throws a new exception with that same text.
    if (IsUnusable()) throw CSehException(FaultText());
}

void CFaultGuard::MarkUnusable(const Mrw::CUnicodeString& text) {
    std::lock_guard<std::mutex> g(m_lock);
    // The first fault wins: later calls keep the text that tells the original cause.
    if (m_unusable.load(std::memory_order_relaxed)) return;
    m_faultText = text;
    // Stored after the text, with release order, so that a thread reading the flag with acquire
    // order also sees the text.
    m_unusable.store(true, std::memory_order_release);
}

namespace {
// Initialised at compile time, so it can be used before any start-up step has run.
constinit CFaultGuard g_moduleFaultGuard;
}  // namespace

CFaultGuard& GetModuleFaultGuard() noexcept { return g_moduleFaultGuard; }
