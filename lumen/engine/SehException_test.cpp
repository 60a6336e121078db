// Fault texts, the filter, and real faults inside guarded calls (run in forked children).
#include "lumen/engine/SehException.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <stdexcept>
#include <string>

#include "lumen/engine/InitializerList.h"
#include "lumen/engine/StartupTable.h"
#include "platform/Marrow/Exception.h"

// The sanitizer's own fault handlers would report the faults these tests make on purpose
// before the guard sees them.
extern "C" const char* __asan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
}

namespace {

std::string Text(const SehExceptionRecord& r) { return FormatSehExceptionText(r).ToUtf8(); }

SehExceptionRecord Record(uint32_t code, uint64_t address, std::initializer_list<uint64_t> params) {
    SehExceptionRecord r;
    r.code = code;
    r.address = address;
    for (uint64_t p : params) r.parameters[r.parameterCount++] = p;
    return r;
}

TEST(SehText, TableAndFallbacks) {
    const std::string at = "\nException address: 0x0000000000401000";
    struct Case {
        SehExceptionRecord record;
        std::string text;
    } cases[] = {
        {Record(0xC0000094, 0x401000, {}), "Integer division by zero." + at},
        {Record(0xC0000005, 0x401000, {1, 0x10}),
         "Access violation. The instruction at 0x0000000000401000 referenced memory at "
         "0x0000000000000010.The memory could not be written."},
        {Record(0xC0000005, 0x401000, {0, 0x7FFF12345678}),
         "Access violation. The instruction at 0x0000000000401000 referenced memory at "
         "0x00007FFF12345678.The memory could not be read."},
        {Record(0xC0000005, 0x401000, {1}),
         "Access violation. The instruction referenced memory that could not be accessed." + at +
             "\n\nException has following parameters:\n\t0x00000001"},
        {Record(0xC0000005, 0x401000, {}),
         "Access violation. The instruction referenced memory that could not be accessed." + at},
        {Record(0xC0001234, 0x401000, {0xAB, 0x123456789}),
         "Unknown exception 0xC0001234." + at +
             "\n\nException has following parameters:\n\t0x000000AB\n\t0x123456789"},
        {Record(0xC00000FD, 0x401000, {}),
         "Stack overflow. A new guard page for the stack cannot be created." + at},
        {Record(0x80000002, 0x401000, {}),
         "Alignment fault. A datatype misalignment was detected in a load or store instruction." +
             at},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.record), c.text);
}

TEST(SehFilter, PassesBreakpointsLanguageExceptionsAndWarnings) {
    EXPECT_FALSE(SehFilter(0x80000003));
    EXPECT_FALSE(SehFilter(0xE06D7363));
    EXPECT_FALSE(SehFilter(0x80000002));
    EXPECT_FALSE(SehFilter(0x40010005));
    EXPECT_FALSE(SehFilter(0x00000001));
    EXPECT_TRUE(SehFilter(0xC0000005));
    EXPECT_TRUE(SehFilter(0xC0000094));
    EXPECT_TRUE(SehFilter(0xC0001234));
}

TEST(SehGuard, ResultsAndLanguageExceptionsPassThrough) {
    EXPECT_EQ(RunWithSehTranslation([] { return 42; }), 42);
    std::string moved = RunWithSehTranslation([] { return std::string("text"); });
    EXPECT_EQ(moved, "text");
    EXPECT_THROW(RunWithSehTranslation([] { throw std::runtime_error("x"); }), std::runtime_error);
    // Nested guards; the outer one keeps working after the inner one let an exception pass.
    int calls = 0;
    RunWithSehTranslation([&] {
        EXPECT_THROW(RunWithSehTranslation([] { throw 7; }), int);
        ++calls;
    });
    EXPECT_EQ(calls, 1);
}

// ---- real faults, each in a child process ----

struct ChildResult {
    bool exited = false;
    int status = 0;  // exit code, or the signal that ended the child
    std::string output;
};

ChildResult InChild(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string out = body();
        (void)!write(fds[1], out.data(), out.size());
        _exit(0);
    }
    close(fds[1]);
    ChildResult r;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) r.output.append(buf, n);
    close(fds[0]);
    int ws = 0;
    waitpid(pid, &ws, 0);
    r.exited = WIFEXITED(ws);
    r.status = r.exited ? WEXITSTATUS(ws) : WIFSIGNALED(ws) ? WTERMSIG(ws) : -1;
    return r;
}

template <class F>
std::string GuardedText(F body) {
    try {
        RunWithSehTranslation(body);
        return "no fault";
    } catch (const CSehException& e) {
        return e.GetMessageText().ToUtf8();
    }
}

int* volatile g_null = nullptr;
volatile int g_zero = 0;
volatile int g_depthLimit = 1 << 30;

__attribute__((noipa, no_sanitize("address", "undefined"))) int DivideByZero() {
    return 100 / g_zero;
}
__attribute__((noipa, no_sanitize("address", "undefined"))) void WriteNull() { *g_null = 1; }
__attribute__((noipa, no_sanitize("address", "undefined"))) int ReadNull() { return *g_null; }
__attribute__((noipa, no_sanitize("address", "undefined"))) int Recurse(int depth) {
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    if (depth > g_depthLimit) return 0;
    return Recurse(depth + 1) + pad[0];
}

const std::string kHex = "0x[0-9A-F]{16}";

TEST(SehGuard, DivisionByZeroGivesItsText) {
    auto r = InChild([] { return GuardedText([] { DivideByZero(); }); });
    ASSERT_TRUE(r.exited) << "child ended by signal " << r.status;
    EXPECT_TRUE(std::regex_match(r.output, std::regex("Integer division by zero\\.\n"
                                                      "Exception address: " + kHex)))
        << r.output;
}

TEST(SehGuard, NullWriteAndReadGiveTheAccessViolationSentence) {
    auto w = InChild([] { return GuardedText(WriteNull); });
    ASSERT_TRUE(w.exited) << "child ended by signal " << w.status;
    EXPECT_TRUE(std::regex_match(
        w.output, std::regex("Access violation\\. The instruction at " + kHex +
                             " referenced memory at 0x0000000000000000\\.The memory could not be "
                             "written\\.")))
        << w.output;
    auto rd = InChild([] { return GuardedText([] { ReadNull(); }); });
    ASSERT_TRUE(rd.exited);
    EXPECT_NE(rd.output.find("referenced memory at 0x0000000000000000.The memory could not be read."),
              std::string::npos)
        << rd.output;
}

TEST(SehGuard, StackOverflowIsCaughtOnTheAlternateStack) {
    auto r = InChild([] { return GuardedText([] { Recurse(0); }); });
    ASSERT_TRUE(r.exited) << "child ended by signal " << r.status;
    EXPECT_EQ(r.output.rfind("Stack overflow. A new guard page for the stack cannot be created.", 0),
              0u)
        << r.output;
}

// After a fault the owner's guard stays unusable: the next call does not run and reports the
// first fault again; work outside the guard goes on.
TEST(SehGuard, FaultMarksTheGuardUnusable) {
    auto r = InChild([] {
        CFaultGuard guard;
        std::string out;
        out += guard.IsUnusable() ? "U" : "u";
        try {
            guard.Run(WriteNull);
        } catch (const CSehException&) {
            out += "F";
        }
        out += guard.IsUnusable() ? "U" : "u";
        bool ran = false;
        try {
            guard.Run([&] { ran = true; });
        } catch (const CSehException& e) {
            out += e.GetMessageText().ToUtf8() == guard.FaultText().ToUtf8() ? "S" : "?";
        }
        out += ran ? "R" : "-";
        out += std::to_string(RunWithSehTranslation([] { return 5; }));
        return out;
    });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.output, "uFUS-5");
}

// A fault outside every guarded call is not swallowed: the process still dies of it, even
// after the guard's handlers were installed.
TEST(SehGuard, FaultOutsideAGuardStillEndsTheProcess) {
    auto r = InChild([] {
        RunWithSehTranslation([] {});
        WriteNull();
        return std::string("survived");
    });
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(r.status, SIGSEGV);
    EXPECT_EQ(r.output, "");
}

// Unloading takes our handlers out again, so that none points into an unloaded module; the
// next guarded call puts them back.
TEST(SehGuard, UnloadRestoresTheEarlierHandlers) {
    auto r = InChild([] {
        auto current = [] {
            struct sigaction a{};
            sigaction(SIGSEGV, nullptr, &a);
            return reinterpret_cast<void*>(a.sa_sigaction);
        };
        DestroyStartupTable();  // handlers an earlier test installed go
        void* before = current();
        BuildStartupTable();
        RunWithSehTranslation([] {});
        void* ours = current();
        DestroyStartupTable();
        void* after = current();
        std::string text = GuardedText([] { WriteNull(); });
        if (ours == before || after != before) return std::string("handlers not restored");
        return text.substr(0, 17);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.output, "Access violation.");
}

// ---- the guarded call of one initializer step ----

int g_stepCalls = 0;
void CountingStep() { ++g_stepCalls; }
__attribute__((noipa, no_sanitize("address", "undefined"))) void ReadingThroughNull() { (void)ReadNull(); }
void ThrowingStep() { Mrw::GenerateInternalError("step source", 17); }
__attribute__((noipa)) void BreakpointStep() {
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("int3");
#else
    raise(SIGTRAP);
#endif
}

TEST(StartupHelpers, InitializerFunctionGuardedCall) {
    g_stepCalls = 0;
    EXPECT_NO_THROW(InvokeInitializerFunction(nullptr));
    InvokeInitializerFunction(CountingStep);
    EXPECT_EQ(g_stepCalls, 1);
    // An error of ours passes unchanged, with its source and line.
    try {
        InvokeInitializerFunction(ThrowingStep);
        ADD_FAILURE() << "no exception";
    } catch (const Mrw::CInternalError& e) {
        EXPECT_EQ(e.File(), "step source");
        EXPECT_EQ(e.Line(), 17);
    }
    // A read through a null pointer comes back as the access violation's text.
    auto fault = InChild([] {
        try {
            InvokeInitializerFunction(ReadingThroughNull);
            return std::string("no fault");
        } catch (const CSehException& e) {
            return e.GetMessageText().ToUtf8();
        }
    });
    ASSERT_TRUE(fault.exited) << "child ended by signal " << fault.status;
    EXPECT_EQ(fault.output.rfind("Access violation.", 0), 0u) << fault.output;
    EXPECT_NE(fault.output.find("could not be read."), std::string::npos) << fault.output;
}

// A breakpoint is not taken: it goes on to the handlers outside (here the default action ends
// the child with the trap signal).
TEST(StartupHelpers, BreakpointPassesOn) {
    auto r = InChild([] {
        InvokeInitializerFunction(BreakpointStep);
        return std::string("survived");
    });
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(r.status, SIGTRAP);
    EXPECT_EQ(r.output, "");
}

}  // namespace
