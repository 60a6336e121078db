// Pairs of recognition variants for the tests of the differential routines: counting bases
// whose every variant has values of its own, and a context over an image with such a pair.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lumen/Spl/CalligraphQueries.h"
#include "lumen/Spl/Native/NativeTwins_test.h"

namespace DiffPairs {

using SplNative::TImageRef;

// The twins of assembly B's routines, loaded once; no record is registered under their hash,
// so they run interpreted.
inline CStructCode& TwinsB() {
    static std::unique_ptr<CStructCode> code = [] {
        NativeTest::Twins();  // the start-up constants and the assembly factory
        auto c = std::make_unique<CStructCode>(u"Normal");
        c->Load(Mrw::CUnicodeString::FromUtf8(LUMEN_NATIVE_TWINS_B));
        return c;
    }();
    return *code;
}

// Counting bases whose variants all differ; the fills are recorded in order.
class CCountingBases final : public CalligraphQueries::IClassifiers {
public:
    bool omnifont = true, contour = true;
    std::vector<std::string> fills;

    bool HasOmnifont() const override { return omnifont; }
    bool HasContour() const override { return contour; }
    bool HasRasterDifferences() const override { return false; }
    bool FillRaster(CRecVariant& v) override {
        fills.push_back("r" + std::to_string(v.grapheme));
        v.r[0] = int16_t(30 + v.grapheme * 9), v.r[1] = int16_t(90 + v.grapheme * 17);
        return true;
    }
    bool FillOmnifont(CRecVariant& v) override {
        fills.push_back("o" + std::to_string(v.grapheme));
        v.o[0] = int16_t(5 + v.grapheme * 4), v.o[1] = int16_t(400 - v.grapheme * 61);
        return true;
    }
    bool FillContour(CRecVariant& v) override {
        fills.push_back("c" + std::to_string(v.grapheme));
        v.C[1] = int16_t(2 + v.grapheme * 3), v.C[0] = int16_t(70 + v.grapheme * 13);
        return true;
    }
    int32_t RasterDifference(const CRecVariant&, const CRecVariant&) override { return 0x7FFFFFFF; }
    int32_t ScaledEstimate(const CRecVariant& a, const CRecVariant& b) override { return a.grapheme * 4 + b.grapheme; }
};

// A context of image under a text type, with counting bases, and a pair of two variants
// (graphemes 1 and 2 unless told) whose vector is the context's.
struct SPair {
    TImageRef image;
    CCalligraphAnalyzerContext context;
    CCountingBases bases;
    CRecVariant first, second;
    CDiffFeaturesVector pair;
    explicit SPair(TImageRef of = NativeTest::ImageOfRows({"...", ".#.", "..."}), const Mrw::CUnicodeString& textType = u"Normal",
                   int firstGrapheme = 1, int secondGrapheme = 2)
        : image(std::move(of)), context(image, textType, nullptr, nullptr, nullptr) {
        first.grapheme = firstGrapheme;
        second.grapheme = secondGrapheme;
        context.SetClassifiers(&bases);
        pair.firstVariant = &first;
        pair.secondVariant = &second;
        pair.context = &context;
    }
};

// What a run left: its result, verdict and features, or the error's source and line.
struct SRun {
    std::string text;
    std::vector<int32_t> features;
    int32_t verdict = 0;
    friend bool operator==(const SRun&, const SRun&) = default;
};

inline SRun Told(SPair& p, const std::function<bool()>& run) {
    SRun r;
    try {
        r.text = run() ? "true" : "false";
    } catch (const Mrw::CInternalError& e) {
        r.text = std::string(e.File()) + ":" + std::to_string(e.Line());
    }
    for (int i = 0; i < p.pair.features.GetSize(); ++i) r.features.push_back(p.pair.features[i]);
    r.verdict = p.pair.forcedDecision;
    return r;
}

// A differential routine as assembly B compiles it: context, pair vector, result vector.
using TDiffRoutine = bool (*)(SplNative::TContext, SplNative::TVector, SplNative::TVector);

// The native routine on p, its vector as both pair and result.
inline SRun Native(TDiffRoutine routine, SPair& p) {
    return Told(p, [&] { return routine(&p.context, &p.pair, &p.pair); });
}

// The bytecode twin of routine id on p, interpreted.
inline SRun TwinRun(int32_t id, SPair& p) {
    const NativeTest::CTwin t = NativeTest::Twin(TwinsB(), id);
    return Told(p, [&] {
        return Spl::CallFunction<bool>(nullptr, &TwinsB().GetLibrary(), t.module.Get(), t.function, &p.context, &p.pair,
                                       &p.pair);
    });
}

constexpr int32_t kU = CDiffFeaturesVector::kUndefinedFeature;

// Which features are undefined: 'U' for an undefined one, '.' for any other.
inline std::string Shape(const std::vector<int32_t>& features) {
    std::string s;
    for (int32_t f : features) s += f == kU ? 'U' : '.';
    return s;
}

// Prints the exits reached and how often, one bracket each.
inline void PrintExits(const std::map<std::string, int>& exits) {
    std::string line;
    for (const auto& [exit, count] : exits) line += " [" + exit + ": " + std::to_string(count) + "]";
    std::printf("exits reached:%s\n", line.c_str());
}

}  // namespace DiffPairs
