// What the benchmarks that set OpenCV beside us share: a rendered image as OpenCV's byte
// matrix, and OpenCV's count of 8-connected components timed on one.
#pragma once

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <cstdint>

#include "data/render/RenderTypes.h"

// The bits as a byte matrix of the same pixels (1 ink, 0 paper), a copy of its own.
inline cv::Mat MatOf(const LumenRender::SBitImage& bits) {
    return cv::Mat(bits.height, bits.width, CV_8UC1, const_cast<std::uint8_t*>(bits.bits.data())).clone();
}

// OpenCV's connectedComponentsWithStats (8-connected) on mat each iteration; the components
// found, the background not counted, under counter.
inline void TimeOpenCVComponents(benchmark::State& state, const cv::Mat& mat, const char* counter) {
    cv::Mat labels, stats, centroids;
    int n = 0;
    for (auto _ : state) {
        n = cv::connectedComponentsWithStats(mat, labels, stats, centroids, 8, CV_32S) - 1;
        benchmark::DoNotOptimize(n);
    }
    state.counters[counter] = n;
}
