// Runs of assembly B's differential routines, native and bytecode twin, on one character: the
// rendered pairs under each text type, with what each run left and which exits were reached.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "lumen/Spl/Native/DiffPairs_test.h"
#include "lumen/Spl/Native/NativeTwins_test.h"

namespace ShapeRuns {

using DiffPairs::SPair;
using SplNative::TImageRef;
using DiffPairs::SRun;
using DiffPairs::Native;
using DiffPairs::PrintExits;
using DiffPairs::TDiffRoutine;
using DiffPairs::TwinRun;

// A routine with the length of its feature list on a run to its end, by text type.
struct SRoutine {
    int32_t id;
    TDiffRoutine routine;
    size_t features;
    size_t bold = 0, italic = 0;  // when they differ (0: the same)
    size_t Count(const std::u16string& type) const {
        if (type == u"Bold" && bold != 0) return bold;
        if (type == u"Italic" && italic != 0) return italic;
        return features;
    }
};

// Native against twin on one image under one text type with the four pairs of variants; the
// exits reached are counted into exits.
inline void Agree(const SRoutine& r, const TImageRef& image, const std::u16string& type, const std::string& name,
                  std::map<std::string, int>& exits) {
    const std::pair<int, int> pairs[] = {{1, 2}, {2, 1}, {3, 7}, {7, 3}};
    for (const auto& [a, b] : pairs) {
        SPair native(image, Mrw::CUnicodeString(type.c_str()), a, b), twin(image, Mrw::CUnicodeString(type.c_str()), a, b);
        const SRun n = Native(r.routine, native), t = TwinRun(r.id, twin);
        EXPECT_EQ(n, t) << r.id << " " << name;
        if (n.text == "true") {
            EXPECT_EQ(n.features.size(), r.Count(type)) << r.id << " " << name;
        }
        EXPECT_EQ(native.bases.fills, twin.bases.fills) << r.id << ": the classifiers asked in another order";
        std::string exit = std::to_string(r.id) + " " + n.text;
        if (n.text == "false") exit += " verdict " + std::to_string(n.verdict) + " after " + std::to_string(n.features.size());
        ++exits[exit];
    }
}

// The image with the integer measure of its description set to m.
inline TImageRef WithMeasure(const TImageRef& image, int32_t m) {
    CImageDescription description = image->GetDescription();
    description.value2 = m;
    return TImageRef(new CRecognizerImage(description, nullptr));
}

// A crafted character through the native and its twin: both must leave the same run, and that
// run the result, verdict and list told (features by index, a negative index counted from the
// end of the list).
struct SEdge {
    const char* name;
    const SRoutine* routine;
    TImageRef image;
    const char16_t* type;
    std::string text;
    int32_t verdict;
    size_t features;
    std::vector<std::pair<int, int32_t>> at = {};
    bool prefilled = false;  // a feature is in the list before the run
};

inline void RunEdges(const std::vector<SEdge>& cases) {
    for (const SEdge& c : cases) {
        SPair native(c.image, c.type), twin(c.image, c.type);
        if (c.prefilled) SplNative::Add(&native.pair, int32_t(5)), SplNative::Add(&twin.pair, int32_t(5));
        const SRun n = Native(c.routine->routine, native), t = TwinRun(c.routine->id, twin);
        EXPECT_EQ(n, t) << c.name;
        EXPECT_EQ(n.text, c.text) << c.name;
        EXPECT_EQ(n.verdict, c.verdict) << c.name;
        EXPECT_EQ(n.features.size(), c.features) << c.name;
        for (const auto& [i, value] : c.at) {
            const int k = i < 0 ? int(n.features.size()) + i : i;
            if (k >= 0 && k < int(n.features.size())) {
                EXPECT_EQ(n.features[size_t(k)], value) << c.name << " feature " << i;
            }
        }
    }
}

}  // namespace ShapeRuns
