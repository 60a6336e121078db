// Running jobs in worker processes, one per core, each its own recognition process: results
// come back through files and are taken in job order, so the output does not depend on how
// the work was spread. A progress bar is drawn on standard error when it is a terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace LumenTrain {

// The number of workers the environment variable JOBS asks for; 0 (one per core) when it is
// unset, empty or 0. Anything but a whole number from 0 to 4096 raises ERR_RENDER_BAD_PARAMETER.
int WorkersFromEnvironment();

// Runs work(j) for j in 0..count-1 in `workers` child processes (0: one per core; 1: in this
// process) and answers the bytes each returned, in job order. A failing job (work throws, or
// its process dies) raises ERR_CANT_OPEN_FILE naming the job's file under scratch, after the
// other workers are waited for. label heads the progress bar.
std::vector<std::vector<uint8_t>> RunJobs(int count, int workers, const std::string& scratch, const std::string& label,
                                          const std::function<std::vector<uint8_t>(int)>& work);

}  // namespace LumenTrain
