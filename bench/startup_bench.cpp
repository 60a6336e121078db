// Times what a host pays before its first page: loading liblumen.so, creating its first
// session and unloading the module, beside dlopen and dlclose of an empty library. The
// module's companions stay loaded for the life of a process, so every timed run happens in a
// fresh child process and reports its time through a pipe; the fork itself is not timed.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/Marrow/ObjectFactory.h"

namespace {

const std::string kBin = LUMEN_BIN_DIR;

// Runs work in a child process and answers the seconds it reported, or a negative value when
// it failed.
template <class F>
double InChild(F work) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        double seconds = work();
        ssize_t written = write(fds[1], &seconds, sizeof seconds);
        _exit(written == sizeof seconds ? 0 : 1);
    }
    close(fds[1]);
    double seconds = -1;
    if (pid < 0 || read(fds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
    close(fds[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) seconds = -1;
    return seconds;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(benchmark::State& state, double seconds, const char* what) {
    if (seconds < 0) {
        state.SkipWithError(what);
        return;
    }
    state.SetIterationTime(seconds);
}

void BM_DlopenEmptyLibrary(benchmark::State& state) {
    const std::string path = kBin + "/libstartup_empty.so";
    for (auto _ : state) {
        double seconds = InChild([&] {
            auto start = std::chrono::steady_clock::now();
            void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (h == nullptr) return -1.0;
            dlclose(h);
            return Since(start);
        });
        Report(state, seconds, "the empty library did not load");
    }
}
BENCHMARK(BM_DlopenEmptyLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Load, first session (created and released), unload, as a host that opens the module itself.
void BM_LoadFirstSessionUnload(benchmark::State& state) {
    const std::string path = kBin + "/liblumen.so";
    for (auto _ : state) {
        double seconds = InChild([&] {
            auto start = std::chrono::steady_clock::now();
            void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (h == nullptr) return -1.0;
            auto entry = reinterpret_cast<int (*)()>(dlsym(h, "LumenModuleEntryResult"));
            if (entry == nullptr || entry() != 1) return -1.0;
            try {
                if (!Mrw::DoCreateObject(u"TypographicRecognizerSession")) return -1.0;
            } catch (...) {
                return -1.0;
            }
            dlclose(h);
            return Since(start);
        });
        Report(state, seconds, "the module or its session failed");
    }
}
BENCHMARK(BM_LoadFirstSessionUnload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
