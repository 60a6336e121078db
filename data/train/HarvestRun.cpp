// Running a harvest over worker processes.
#include "data/train/HarvestRun.h"

#include <algorithm>

#include "data/train/Workers.h"
#include "platform/Marrow/Exception.h"

namespace LumenTrain {

// Picks the jobs, checks their fonts, harvests each job through RunJobs and merges the parts. A
// job can hand back only bytes, so its counts travel behind its encoded samples and are taken off
// again before decoding. The hash is taken from the same filtered job list that was run.
SSampleSet RunHarvest(const SHarvestPlan& plan, SHarvestCounts& counts) {
    const LumenRender::CFontLock lock =
        LumenRender::CFontLock::Load(plan.lockPath.empty() ? LumenRender::CFontLock::DefaultPath() : plan.lockPath);
    std::vector<SHarvestJob> jobs;
    // The splits have no default: an empty list leaves no jobs.
    for (SHarvestJob& j : MakeJobs(lock, plan.faces, plan.sizes))
        if (std::find(plan.splits.begin(), plan.splits.end(), j.split) != plan.splits.end()) jobs.push_back(j);
    // Refuse a font that differs from its lock entry before any work starts.
    for (const SHarvestJob& j : jobs) lock.Verify(j.path, LumenRender::ReadFontFile(j.path));
    const auto results = RunJobs(int(jobs.size()), plan.workers, plan.scratch, "harvest", [&](int j) {
        SHarvestCounts c;
        SSampleSet part;
        part.samples = HarvestJob(jobs[size_t(j)], plan.options, c);
        std::vector<uint8_t> bytes = EncodeSampleSet(part);
        // Appends 12 bytes, three counts with the low byte first: 300 becomes 44, 1, 0, 0.
        for (int v : {c.glyphs, c.outsideSegment, c.droppedLines})
            for (int b = 0; b < 4; ++b) bytes.push_back(uint8_t(uint32_t(v) >> (8 * b)));
        return bytes;
    });
    SSampleSet set;
    set.inputsHash = HarvestInputsHash(jobs, lock, plan.options);
    for (std::vector<uint8_t> bytes : results) {
        int c[3] = {};
        MRW_ASSERT(bytes.size() >= 12);
        for (int i = 0; i < 3; ++i)
            for (int b = 0; b < 4; ++b) c[i] |= int(bytes[bytes.size() - 12 + size_t(4 * i + b)]) << (8 * b);
        bytes.resize(bytes.size() - 12);
        // Added to what the caller passed in, not reset.
        counts.glyphs += c[0];
        counts.outsideSegment += c[1];
        counts.droppedLines += c[2];
        SSampleSet part = DecodeSampleSet(bytes, "harvest job");
        for (SSample& s : part.samples) set.samples.push_back(std::move(s));
    }
    return set;
}

}  // namespace LumenTrain
