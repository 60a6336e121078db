// Worker processes for the data tools.
#include "data/train/Workers.h"

#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>

#include "data/render/RenderErrors.h"
#include "data/train/SampleSet.h"
#include "platform/Marrow/Exception.h"

namespace LumenTrain {
namespace {

// Spreads numbered jobs over forked child processes and gathers their bytes back by job number.
// Parent and children share two things: a pipe that carries one byte per finished job, which moves
// the bar, and a scratch folder with one file per job, which carries the results. The parent
// drains the pipe first, then waits for the children, and reads the files last. With a single
// worker there is no fork, pipe or folder.
void Progress(const std::string& label, int done, int count, bool terminal) {
    if (!terminal) return;
    const int width = 40, filled = count ? done * width / count : width;
    std::fprintf(stderr, "\r%s [%s%s] %d/%d", label.c_str(), std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(width - filled), ' ').c_str(), done, count);
    if (done == count) std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::string JobFile(const std::string& scratch, int job) { return scratch + "/job-" + std::to_string(job) + ".bin"; }

}  // namespace

int WorkersFromEnvironment() {
    const char* text = std::getenv("JOBS");
    if (!text || !*text) return 0;
    int value = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, ec] = std::from_chars(text, end, value);
    // from_chars stops at the first character it can't use, so "8x" yields 8 with stop short of
    // end and is refused, as is a number too large for int.
    if (ec != std::errc() || stop != end || value < 0 || value > 4096)
        Mrw::GenerateCheck(LumenRender::ERR_RENDER_BAD_PARAMETER, u"JOBS", Mrw::CUnicodeString::FromUtf8(text));
    return value;
}

std::vector<std::vector<uint8_t>> RunJobs(int count, int workers, const std::string& scratch, const std::string& label,
                                          const std::function<std::vector<uint8_t>(int)>& work) {
    // sysconf answers -1 when it can't tell, hence the floor of one.
    if (workers <= 0) workers = int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    // Extra workers would have no job to take. A count of 0 still gives one worker, so the branch
    // below returns an empty result without forking.
    workers = std::max(1, std::min(workers, count));
    const bool terminal = isatty(2);
    std::vector<std::vector<uint8_t>> results(static_cast<size_t>(count));
    if (workers == 1) {
        for (int j = 0; j < count; ++j) {
            // An exception from work reaches the caller unchanged here, while in a child it is
            // printed and becomes an exit status.
            results[size_t(j)] = work(j);
            Progress(label, j + 1, count, terminal);
        }
        return results;
    }
    std::filesystem::create_directories(scratch);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) Mrw::GenerateCheckLastError();
    // Text still buffered at the fork would be copied into each child and could be printed twice.
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (int w = 0; w < workers; ++w) {
        const pid_t pid = fork();
        if (pid < 0) Mrw::GenerateCheckLastError();
        if (pid == 0) {
            close(pipeFds[0]);
            int status = 0;
            // Jobs are dealt out by stride, so no two children share one: with 3 workers and 8
            // jobs, worker 1 takes 1, 4 and 7.
            for (int j = w; j < count; j += workers) {
                try {
                    WriteFileAtomically(JobFile(scratch, j), work(j));
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "\njob %d: %s\n", j, e.what());
                    status = 1;
                } catch (...) {
                    status = 1;
                }
                const char tick = 1;
                // A failed job ticks too, so the bar counts jobs finished, not jobs that
                // succeeded.
                if (write(pipeFds[1], &tick, 1) != 1) status = 1;
            }
            // Leaves without running the exit handlers and static destructors inherited from the
            // parent.
            _exit(status);
        }
        children.push_back(pid);
    }
    // While the parent held this end open, read would never report end of file, and the loop below
    // would hang if a child died before sending its ticks.
    close(pipeFds[1]);
    int done = 0;
    Progress(label, 0, count, terminal);
    for (char tick; done < count && read(pipeFds[0], &tick, 1) == 1;) Progress(label, ++done, count, terminal);
    close(pipeFds[0]);
    bool failed = false;
    for (pid_t pid : children) {
        int status = 0;
        failed |= waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    for (int j = 0; j < count; ++j) {
        const std::string file = JobFile(scratch, j);
        if (failed && !std::filesystem::exists(file))
            Mrw::GenerateCheck(Mrw::ERR_CANT_OPEN_FILE, Mrw::CUnicodeString::FromUtf8(file), u"the job failed");
        results[size_t(j)] = ReadWholeFile(file);
        std::remove(file.c_str());
    }
    // Reached when each job left a file but some child still ended badly, for example because a
    // tick could not be written.
    if (failed) Mrw::GenerateCheck(Mrw::ERR_CANT_OPEN_FILE, Mrw::CUnicodeString::FromUtf8(scratch), u"a job failed");
    std::error_code ignored;
    std::filesystem::remove(scratch, ignored);  // only when empty
    return results;
}

}  // namespace LumenTrain
