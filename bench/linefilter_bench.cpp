// The line image filter's marking of marks over bodies: the sweep over the areas sorted by
// centre against trying every pair, on random areas about one band (a line of noise from a
// dark scan holds thousands).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "lumen/page/LineImageFilter.h"

namespace {

CLineAreaList Areas(int count) {
    std::mt19937 rng(7112);
    const int width = 6 * count;
    CLineAreaList areas;
    for (int i = 0; i < count; ++i) {
        auto a = std::make_unique<CLineArea>();
        const int left = int(rng() % uint32_t(width));
        const bool body = rng() % 3 == 0;
        const int w = body ? 8 + int(rng() % 30) : 1 + int(rng() % 12);
        const int top = body ? 20 + int(rng() % 25) : int(rng() % 100);
        const int h = body ? 20 + int(rng() % 40) : 1 + int(rng() % 10);
        a->rect = Mrw::CRect(left, top, left + w, top + h);
        a->pixels = w * h / 2 + 1;
        areas.push_back(std::move(a));
    }
    std::stable_sort(areas.begin(), areas.end(), [](const auto& a, const auto& b) { return a->Centre() < b->Centre(); });
    return areas;
}

CLineAreaRecord Record() {
    CLineAreaRecord record;
    record.box.bandUpper = 40;
    record.box.bandLower = 70;
    record.box.rowFirst = 40;
    record.box.rowLast = 70;
    return record;
}

void BM_MarksOverBodies_Sweep(benchmark::State& state) {
    const CLineAreaList areas = Areas(int(state.range(0)));
    const CLineAreaRecord record = Record();
    for (auto _ : state) benchmark::DoNotOptimize(record.FindMarksOverBodies(areas, false, false));
    state.counters["areas"] = double(areas.size());
}
BENCHMARK(BM_MarksOverBodies_Sweep)->Arg(700)->Arg(7112)->Unit(benchmark::kMillisecond);

void BM_MarksOverBodies_Pairs(benchmark::State& state) {
    const CLineAreaList areas = Areas(int(state.range(0)));
    const CLineAreaRecord record = Record();
    for (auto _ : state) benchmark::DoNotOptimize(record.FindMarksOverBodiesByPairs(areas, false, false));
    state.counters["areas"] = double(areas.size());
}
BENCHMARK(BM_MarksOverBodies_Pairs)->Arg(700)->Arg(7112)->Unit(benchmark::kMillisecond);

}  // namespace
