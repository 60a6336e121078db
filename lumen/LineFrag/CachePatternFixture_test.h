// Candidate images for the pattern cache's tests, drawn as rows of '#' (ink) and '.'.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lumen/LineFrag/CachePattern.h"

#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/images/RLEImage.h"
#include "lumen/VidOvide/images/RLELines.h"

namespace CachePatternTest {

inline CRLEImage ImageFromRows(const std::vector<std::string>& rows) {
    std::vector<uint32_t> words;
    const int width = rows.empty() ? 0 : int(rows[0].size());
    for (const std::string& row : rows) {
        for (int x = 0; x < width;) {
            if (row[size_t(x)] != '#') {
                ++x;
                continue;
            }
            int e = x;
            while (e < width && row[size_t(e)] == '#') ++e;
            words.push_back(MakeRLERun(x, e));
            x = e;
        }
        words.push_back(RLE_LINE_END);
    }
    return CRLEImage::FromRunWords(width, int(rows.size()), words.data(), words.size());
}

// A width x height image, all ink.
inline CRLEImage BlockImage(int width, int height) {
    return ImageFromRows(std::vector<std::string>(size_t(height), std::string(size_t(width), '#')));
}

inline CMetricImage Candidate(const CRLEImage& image, int baseLine) {
    return CMetricImage(Mrw::CRect(0, 0, image.GetWidth(), image.GetHeight()), image, baseLine,
                        image.GetHeight());
}

inline CMetricImage Candidate(const std::vector<std::string>& rows, int baseLine) {
    return Candidate(ImageFromRows(rows), baseLine);
}

// width x height of random rows, two thirds ink.
inline std::vector<std::string> RandomRows(std::mt19937& rng, int width, int height) {
    std::vector<std::string> rows(size_t(height), std::string(size_t(width), '.'));
    for (auto& row : rows)
        for (auto& ch : row) ch = rng() % 3 ? '#' : '.';
    return rows;
}

// A pattern of id 1 whose first sample is the candidate.
inline std::unique_ptr<CCachePattern> FirstSamplePattern(const CMetricImage& first) {
    std::unique_ptr<CCachePattern> p(CCachePattern::CreateEmptyPattern(1));
    p->InitFromCandidate(first, nullptr, CCachePatternKey{}, 255);
    return p;
}

}  // namespace CachePatternTest
