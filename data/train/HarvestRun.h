// A whole harvest: the jobs of the chosen faces and sizes run in worker processes and joined
// in job order into one sample set.
#pragma once

#include <string>
#include <vector>

#include "data/train/Harvest.h"

namespace LumenTrain {

struct SHarvestPlan {
    std::string lockPath;             // empty: the source tree's lock
    std::vector<std::string> faces;   // file names in the lock; empty: every face of the splits
    std::vector<LumenRender::EFontSplit> splits;
    std::vector<double> sizes;
    SHarvestOptions options;
    int workers = 0;                  // 0: one per core
    std::string scratch;              // folder for the workers' files
};

// Every font is checked against the lock before use (a changed font is refused).
SSampleSet RunHarvest(const SHarvestPlan& plan, SHarvestCounts& counts);

}  // namespace LumenTrain
