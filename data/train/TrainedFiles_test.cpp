// The trained files of the small set (three faces, three sizes) built by the tools themselves:
// read back by the module's loader and by an independent struct reader, rewritten byte for
// byte, rebuilt identically from the same seed, and refused or flagged when damaged or stale.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <tuple>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "data/train/ContourTraining.h"
#include "data/train/Evaluate.h"
#include "data/train/Harvest.h"
#include "data/train/ItalicTraining.h"
#include "data/train/OmnifontTraining.h"
#include "data/train/RasterTraining.h"
#include "data/train/TrainedFixture_test.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/classifiers/ItalicDifPatterns.h"
#include "lumen/VidOvide/classifiers/TrainedFileCheck.h"
#include "lumen/VidOvide/graphemes/AccentTables.h"
#include "lumen/Spl/StructPatternsSelection.h"
#include "platform/Spl/ProgramAssembly.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Diagnostics.h"
#include "platform/Marrow/MemoryFile.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace LumenTrain {
namespace {

using namespace TrainTest;

// Collects the library's warnings while it lives, in place of the sink it found.
struct SWarningSink : Mrw::IDiagnosticSink {
    std::vector<std::string> warnings;
    Mrw::IDiagnosticSink* previous = Mrw::SetDiagnosticSink(this);
    ~SWarningSink() override { Mrw::SetDiagnosticSink(previous); }
    void OnWarning(const Mrw::CUnicodeString& text) override { warnings.push_back(text.ToUtf8()); }
    void OnTrace(const Mrw::CUnicodeString&) override {}
    int OnQuestion(const Mrw::CUnicodeString&, const Mrw::CUnicodeString&, int, int answer) override { return answer; }
};

TEST(TrainedFiles, LoaderReadsWhatWasTrained) {
    const SBuilt b = BuildSmallSet("loader", 4);
    CGridSetPoolUser pool;
    CContourPatterns base(u"Normal", Mrw::CUnicodeString::FromUtf8(b.contour), nullptr);
    const SSampleSet training = ReadSampleSet(b.training);
    CCommonPatternSet expected(CContourPatterns::DefaultCurve());
    expected.SetRecords(BuildContourRecords(training.samples, {}));
    ASSERT_EQ(base.Set().Records().size(), expected.Records().size());
    for (size_t i = 0; i < expected.Records().size(); ++i) {
        EXPECT_EQ(base.Set().Records()[i].Key, expected.Records()[i].Key) << i;
        EXPECT_TRUE(IsDefinedGrapheme(int(base.Set().Records()[i].Key))) << i;
    }
    const auto curve = CContourPatterns::DefaultCurve();
    ASSERT_EQ(base.Set().Curve().size(), curve.size());
    for (size_t i = 0; i < curve.size(); ++i)
        EXPECT_TRUE(base.Set().Curve()[i].x == curve[i].x && base.Set().Curve()[i].y == curve[i].y) << i;
    EXPECT_FALSE(base.Weights().Default().noWeights);
    // Every character of the small set the faces carry came out as a pattern.
    std::set<int> harvested, patterned;
    for (const SSample& s : training.samples) harvested.insert(s.grapheme);
    for (const CPatternRecord& r : base.Set().Records()) patterned.insert(int(r.Key));
    EXPECT_EQ(harvested, patterned);
    EXPECT_GE(harvested.size(), CharacterSet("small").size() - 4);
    // The samples it was made from find themselves nearly always.
    int right = 0;
    for (const SSample& s : training.samples) {
        const auto found = base.Set().FindNearest(CFeatureQuery(s.features, 74));
        right += !found.empty() && found[0].grapheme == s.grapheme;
    }
    std::printf("training top-1 %d of %zu\n", right, training.samples.size());
    EXPECT_GE(right * 100, int(training.samples.size()) * 95);
}

TEST(TrainedFiles, PythonReaderAgreesWithLoader) {
    const SBuilt b = BuildSmallSet("python", 4);
    const std::string json = ReaderJson(b.contour);
    CGridSetPoolUser pool;
    CContourPatterns base(u"Normal", Mrw::CUnicodeString::FromUtf8(b.contour), nullptr);
    long long keySum = 0;
    for (const CPatternRecord& r : base.Set().Records()) keySum += r.Key;
    EXPECT_EQ(JsonNumber(json, "records"), (long long)base.Set().Records().size());
    EXPECT_EQ(JsonNumber(json, "keySum"), keySum);
    int entries = 0;
    for (int g = 0; g < CNormalizedWeightsTable::kSize; ++g) entries += base.Weights().Has(g);
    EXPECT_EQ(JsonNumber(json, "entries"), entries);
    std::string thresholds;
    for (uint16_t t : base.Weights().Default().thresholds) thresholds += (thresholds.empty() ? "" : ", ") + std::to_string(t);
    EXPECT_NE(json.find("\"default\": [" + thresholds + "]"), std::string::npos) << json.substr(0, 400);
    const SProvenance p = ReadProvenance(b.contour);
    EXPECT_NE(json.find("\"provenance\": [1314018380, " + std::to_string(p.featureVersion) + ", " +
                        std::to_string(uint32_t(p.trainingHash))),
              std::string::npos);
}

TEST(TrainedFiles, WriteReadWriteGivesSameBytes) {
    const SBuilt b = BuildSmallSet("rewrite", 4);
    CGridSetPoolUser pool;
    CContourPatterns base(u"Normal", Mrw::CUnicodeString::FromUtf8(b.contour), nullptr);
    const std::string again = b.dir + "/again.svc";
    WriteContourFile(again, base.Set(), base.Weights(), ReadProvenance(b.contour));
    EXPECT_EQ(Bytes(again), Bytes(b.contour));
    const std::vector<uint8_t> samples = Bytes(b.training);
    EXPECT_EQ(EncodeSampleSet(DecodeSampleSet(samples, b.training)), samples);
}

// Harvest and training spread over workers give the files one process gives, and leave no
// scratch file beside the four bases.
TEST(TrainedFiles, RebuildFromSameSeedIsByteIdentical) {
    const SBuilt a = BuildSmallSet("spread", 4, 1, true);
    const SBuilt b = BuildSmallSet("alone", 1);
    EXPECT_EQ(Bytes(a.training), Bytes(b.training));
    EXPECT_EQ(Bytes(a.validation), Bytes(b.validation));
    EXPECT_EQ(Bytes(a.rasterTraining), Bytes(b.rasterTraining));
    EXPECT_EQ(Bytes(a.contour), Bytes(b.contour));
    EXPECT_EQ(Bytes(a.raster), Bytes(b.raster));
    EXPECT_EQ(Bytes(a.omnifont), Bytes(b.omnifont));
    EXPECT_EQ(Bytes(a.italic), Bytes(b.italic));
    EXPECT_EQ(Bytes(a.structCode), Bytes(b.structCode));
    EXPECT_EQ(Bytes(a.structural), Bytes(b.structural));
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(fs::path(a.contour).parent_path()))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"Contour.svc", "DiffItal.dif", "Omnifont.pat", "Raster.pts", "StructCo.spt",
                                           "Structur.str"}));
    const SBuilt c = BuildSmallSet("reseeded", 4, 2);
    EXPECT_NE(Bytes(a.training), Bytes(c.training));
    EXPECT_NE(ReadProvenance(a.contour), ReadProvenance(c.contour));
}

// The raster base: one template per grapheme and face, geometry ranges that hold every
// training sample, an entry of the weights table for every grapheme, and the struct reader's
// view equal to the loader's.
TEST(TrainedFiles, RasterBaseReadsBackWithItsSchema) {
    const SBuilt b = BuildSmallSet("raster", 4);
    CRasterPatterns base(u"Normal");
    base.Load(Mrw::CUnicodeString::FromUtf8(b.raster), static_cast<const CPatternList*>(nullptr));
    EXPECT_EQ(base.Params(), TrainingRasterParams());
    const SSampleSet training = ReadSampleSet(b.rasterTraining);
    std::set<std::pair<int, int>> faces;
    for (const SSample& s : training.samples) faces.insert({s.grapheme, s.face});
    const CRasterPatternArray& patterns = base.Patterns();
    ASSERT_EQ(patterns.Count(), int(faces.size()));
    long long keySum = 0;
    for (int k = 0; k < patterns.Count(); ++k) {
        const int grapheme = RasterInt16(patterns.Record(k));
        keySum += grapheme;
        if (k > 0) { EXPECT_LE(RasterInt16(patterns.Record(k - 1)), grapheme) << k; }
        EXPECT_TRUE(IsDefinedGrapheme(grapheme)) << grapheme;
        EXPECT_TRUE(base.GetNormalizedWeightsTable().Has(grapheme)) << grapheme;
        EXPECT_TRUE(base.GetNormalizedWeightsTable().Get(grapheme).HasValidThresholds()) << grapheme;
    }
    for (const SSample& s : training.samples) {
        const auto q = SampleGeometry(s);
        const CGeometryRanges& ranges = base.GetGeometryRanges(s.grapheme);
        for (size_t k = 0; k < 6; ++k) {
            EXPECT_LE(ranges.ranges[k].first, q[k]) << s.grapheme << " " << k;
            EXPECT_GE(ranges.ranges[k].second, q[k]) << s.grapheme << " " << k;
        }
    }
    const std::string json = ReaderJson(b.raster);
    EXPECT_EQ(JsonNumber(json, "records"), patterns.Count());
    EXPECT_EQ(JsonNumber(json, "keySum"), keySum);
    int entries = 0;
    for (int g = 0; g < CNormalizedWeightsTable::kSize; ++g) entries += base.GetNormalizedWeightsTable().Has(g);
    EXPECT_EQ(JsonNumber(json, "entries"), entries);
    // Clean glyphs of another serif face at the training sizes mostly find their own template.
    const SSampleSet validation = ReadSampleSet(b.rasterValidation);
    const SCalibration c = CalibrateRaster(base, validation.samples);
    std::printf("raster validation top-1 %d of %d; weight 45 or more %d (%d right)\n", c.right, c.answers, c.trusted,
                c.trustedRight);
    EXPECT_GE(c.right * 100, c.answers * 90);
    EXPECT_GE(c.trustedRight * 100, c.trusted * 99);
    // A cut file is refused by both readers.
    const std::vector<uint8_t> bytes = Bytes(b.raster);
    for (size_t cut : {size_t(30), bytes.size() / 3, bytes.size() - 5}) {
        const std::string path = b.dir + "/cut.pts";
        WriteFileAtomically(path, {bytes.begin(), bytes.begin() + ptrdiff_t(cut)});
        CRasterPatterns damaged(u"Normal");
        EXPECT_THROW(damaged.Load(Mrw::CUnicodeString::FromUtf8(path), static_cast<const CPatternList*>(nullptr)),
                     Mrw::CErrorException)
            << cut;
        EXPECT_EQ(RunCommand("python3 " + std::string(LUMEN_TRAIN_READER) + " " + path + " >/dev/null"), 1) << cut;
    }
}

// The omnifont base: records sorted by grapheme and numbered from 0 within each, at most the
// options' count of them, every harvested grapheme present with its range record holding the
// positions of all its training samples, the table's entry for each, the struct reader's
// view equal to the loader's, and the stored bytes the writer gives again.
TEST(TrainedFiles, OmnifontBaseReadsBackWithItsSchema) {
    const SBuilt b = BuildSmallSet("omnifont", 4);
    COmnifontPatterns base(u"Normal");
    LoadOmnifontFile(base, b.omnifont);
    const SSampleSet training = ReadSampleSet(b.training);
    std::set<int> harvested, patterned;
    for (const SSample& s : training.samples) harvested.insert(s.grapheme);
    std::map<int, int> counts;
    long long keySum = 0;
    const auto& records = base.Patterns();
    for (size_t k = 0; k < records.size(); ++k) {
        const int g = COmnifontPatterns::GraphemeOf(records[k]);
        if (k > 0) { EXPECT_LE(COmnifontPatterns::GraphemeOf(records[k - 1]), g) << k; }
        EXPECT_TRUE(IsDefinedGrapheme(g)) << g;
        EXPECT_EQ(COmnifontPatterns::NumberOf(records[k]), counts[g]++) << g;
        keySum += g;
        patterned.insert(g);
        EXPECT_TRUE(base.Weights().Has(g) && base.Weights().Get(g).HasValidThresholds()) << g;
    }
    EXPECT_EQ(harvested, patterned);
    std::map<int, std::set<int>> faces;
    for (const SSample& s : training.samples) faces[s.grapheme].insert(s.face);
    for (const auto& [g, n] : counts) EXPECT_LE(n, SOmnifontTrainOptions{}.patternsPerFace * int(faces[g].size())) << g;
    for (const SSample& s : training.samples) {
        const COmnifontView view(s);
        const auto q = OmnifontPositions(view.Graph());
        const COmnifontRangeRecord& r = base.GetRangeRecord(s.grapheme);
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_LE(r.q[k].minimum, q[k]) << s.grapheme << " " << k;
            EXPECT_GE(r.q[k].maximum, q[k]) << s.grapheme << " " << k;
        }
        // Inside its own ranges a sample pays no correction.
        EXPECT_EQ(base.GeometryCorrection(s.grapheme, view.Graph()), 0) << s.grapheme;
    }
    const std::string json = ReaderJson(b.omnifont);
    EXPECT_EQ(JsonNumber(json, "records"), (long long)records.size());
    EXPECT_EQ(JsonNumber(json, "keySum"), keySum);
    EXPECT_EQ(JsonNumber(json, "ownRanges"), (long long)harvested.size());
    // Size limits: every training sample lies within its grapheme's, a fragment much taller or
    // wider than any of them does not.
    ASSERT_FALSE(base.SizeLimits().empty());
    EXPECT_EQ(JsonNumber(json, "sizeLimits"), (long long)base.SizeLimits().size());
    long long limitSum = 0;
    for (uint32_t e : base.SizeLimits()) limitSum += int16_t(e & 0xFFFF) + int16_t(e >> 16);
    EXPECT_EQ(JsonNumber(json, "sizeLimitSum"), limitSum);
    std::map<int, std::pair<int, int>> largest;  // (width, height)
    for (const SSample& s : training.samples) {
        const auto q = SampleGeometry(s);
        EXPECT_TRUE(base.IsWithinLimits(s.grapheme, int16_t(q[4]), int16_t(q[0]))) << s.grapheme;
        auto& [w, h] = largest[s.grapheme];
        w = std::max(w, int(q[4])), h = std::max(h, int(q[0]));
    }
    for (const auto& [g, size] : largest) {
        EXPECT_FALSE(base.IsWithinLimits(g, int16_t(size.first), int16_t(size.second * 2 + 20))) << g;
        EXPECT_FALSE(base.IsWithinLimits(g, int16_t(size.first * 2 + 20), int16_t(size.second))) << g;
    }
    // Differential patterns for the pairs confused on the validation faces, each applied with
    // a divisor of at least 1, the lower grapheme first.
    const COmnifontDifPatterns& difs = base.DifPatterns();
    EXPECT_EQ(JsonNumber(json, "differential"), difs.Count());
    EXPECT_GE(difs.Count(), 10);
    for (int k = 0; k < difs.Count(); ++k) {
        const COmnifontDifPattern& d = difs.Pattern(k);
        EXPECT_TRUE(d.body.IsApplied() && d.body.divisor >= 1) << k;
        EXPECT_LT(d.first.grapheme, d.second.grapheme) << k;
        EXPECT_TRUE(base.HasPatterns(d.first.grapheme) && base.HasPatterns(d.second.grapheme)) << k;
    }
    int entries = 0;
    for (int g = 0; g < CNormalizedWeightsTable::kSize; ++g) entries += base.Weights().Has(g);
    EXPECT_EQ(JsonNumber(json, "entries"), entries);
    const SProvenance p = ReadProvenance(b.omnifont);
    ASSERT_TRUE(p.present);
    EXPECT_NE(json.find("\"provenance\": [1314018380, " + std::to_string(p.featureVersion) + ", " +
                        std::to_string(p.trainingHash) + "]"),
              std::string::npos)
        << json.substr(json.size() - 100);
    // Write, read, write: the same bytes, provenance words included.
    std::vector<uint8_t> again;
    {
        Mrw::CMemoryFile file(again);
        Mrw::CArchive archive(file, Mrw::CArchive::store, 4096);
        base.WriteTo(archive);
        archive.Close();
    }
    EXPECT_EQ(again, Bytes(b.omnifont));
    // The position correction tells apart shapes that differ by place alone: a comma read as
    // an apostrophe pays for it, and the other way round. (The catalogue's o and O, c and C
    // are one grapheme each: their case is not the base's to tell.)
    const int comma = GetGraphemeByName(","), apostrophe = GetGraphemeByName("'");
    int checked = 0;
    for (const SSample& s : training.samples) {
        if (s.grapheme != comma && s.grapheme != apostrophe) continue;
        const COmnifontView view(s);
        EXPECT_GT(base.GeometryCorrection(s.grapheme == comma ? apostrophe : comma, view.Graph()), 20) << s.grapheme;
        ++checked;
    }
    EXPECT_GT(checked, 10);
    // A cut file is refused by both readers.
    const std::vector<uint8_t> bytes = Bytes(b.omnifont);
    for (size_t cut : {size_t(30), bytes.size() / 3, bytes.size() - 5}) {
        const std::string path = b.dir + "/cut.pat";
        WriteFileAtomically(path, {bytes.begin(), bytes.begin() + ptrdiff_t(cut)});
        COmnifontPatterns damaged(u"Normal");
        EXPECT_THROW(LoadOmnifontFile(damaged, path), Mrw::CErrorException) << cut;
        EXPECT_EQ(RunCommand("python3 " + std::string(LUMEN_TRAIN_READER) + " " + path + " >/dev/null"), 1) << cut;
    }
}

// The raster pair records: one for each confused pattern pair whose test parts the training
// samples, each found by the measure's lookup as it was fitted, the struct reader's counts equal
// to the loader's; on the validation samples whose best two readings have a record the measure
// picks the right one more often than the first reading does; a damaged record is refused.
TEST(TrainedFiles, RasterPairRecordsReadBackAndTellTheirPairsApart) {
    const SBuilt b = BuildSmallSet("rasterpairs", 4);
    CGridSetPoolUser pool;
    CRasterPatterns base(u"Normal");
    base.Load(Mrw::CUnicodeString::FromUtf8(b.raster), static_cast<const CPatternList*>(nullptr));
    const SSampleSet training = ReadSampleSet(b.rasterTraining), validation = ReadSampleSet(b.rasterValidation);
    // The file's base gives the distances the draft gave, so the same records come out.
    const auto pairs = BuildRasterPairs(base, training.samples, validation.samples);
    ASSERT_GE(pairs.size(), 10u);
    std::set<std::pair<int, int>> firsts;
    long long terms = 0;
    for (const auto& [first, record] : pairs) {
        firsts.insert({first.grapheme, first.number});
        terms += static_cast<long long>(record.terms.size());
        EXPECT_LT(first.grapheme, record.second.grapheme);
        EXPECT_GE(base.Patterns().Find(first.grapheme, first.number), 0);
        EXPECT_GE(base.Patterns().Find(record.second.grapheme, record.second.number), 0);
        const uint8_t* found = base.Pairs().Find(first.grapheme, first.number, record.second.grapheme, record.second.number);
        ASSERT_NE(found, nullptr) << first.grapheme << " " << record.second.grapheme;
        EXPECT_EQ(RasterInt16(found + 4), record.bias);
        EXPECT_EQ(RasterInt16(found + 6), record.scale);
        EXPECT_GE(record.scale, 1);
        EXPECT_EQ(RasterInt16(found + 8), record.coefficient);
        EXPECT_EQ(found[10], 0);
        EXPECT_EQ(found[11], record.terms.size());
    }
    EXPECT_EQ(base.Pairs().EntryCount(), int(firsts.size()));
    const std::string json = ReaderJson(b.raster);
    EXPECT_EQ(JsonNumber(json, "pairEntries"), base.Pairs().EntryCount());
    EXPECT_EQ(JsonNumber(json, "pairRecords"), (long long)pairs.size());
    EXPECT_EQ(JsonNumber(json, "pairTerms"), terms);

    int decided = 0, firstRight = 0, measureRight = 0;
    for (const SSample& s : validation.samples) {
        std::vector<CRecVariant> v = RasterVariants(base, s);
        std::stable_sort(v.begin(), v.end(), [](const auto& x, const auto& y) {
            return x.r[1] != y.r[1] ? x.r[1] < y.r[1] : x.grapheme < y.grapheme;
        });
        const auto second = std::find_if(v.begin(), v.end(), [&](const auto& x) { return x.grapheme != v[0].grapheme; });
        if (second == v.end()) continue;
        const std::vector<int8_t> cells = RasterCells(s, base.Params());
        const int32_t d = base.GetDifference(v[0], *second, cells.data());
        if (d == kNoRasterDifference) continue;
        EXPECT_EQ(base.GetDifference(*second, v[0], cells.data()), -d);
        ++decided;
        firstRight += v[0].grapheme == s.grapheme;
        // Positive: the second variant is the better reading.
        measureRight += (d > 0 ? second->grapheme : v[0].grapheme) == s.grapheme;
    }
    std::printf("raster pair records: %zu; validation samples they decide %d, right first %d, right by the measure %d\n",
                pairs.size(), decided, firstRight, measureRight);
    EXPECT_GE(decided, 20);
    EXPECT_GT(measureRight, firstRight);

    // Pairs with a ligature are counted apart: giving them places leaves the letters' records
    // as they were, even where the letters' places are all taken.
    SRasterPairOptions none, some;
    none.maxPairs = some.maxPairs = 12;
    none.maxLigaturePairs = 0;
    some.maxLigaturePairs = 8;
    using SKey = std::tuple<int, int, int, int>;
    const auto split = [](const std::vector<std::pair<CPatternId, CRasterPairRecord>>& records) {
        std::pair<std::set<SKey>, int> out{{}, 0};
        for (const auto& [first, record] : records) {
            if (IsLigatureGrapheme(first.grapheme) || IsLigatureGrapheme(record.second.grapheme)) ++out.second;
            else out.first.insert({first.grapheme, first.number, record.second.grapheme, record.second.number});
        }
        return out;
    };
    const auto without = split(BuildRasterPairs(base, training.samples, validation.samples, none));
    const auto with = split(BuildRasterPairs(base, training.samples, validation.samples, some));
    EXPECT_EQ(without.second, 0);
    EXPECT_EQ(without.first.size(), 12u);
    EXPECT_EQ(with.first, without.first);
    std::printf("raster pair records with a ligature, given 8 places: %d\n", with.second);

    // A pair record of scale 0 is refused by both readers.
    std::vector<uint8_t> bytes = Bytes(b.raster);
    const size_t section = 56 + size_t(base.Patterns().Count()) * size_t(base.Patterns().RecordSize()) +
                           48 * size_t(JsonNumber(json, "geometry"));
    const std::string path = b.dir + "/badpair.pts";
    bytes[section + 4 + 6] = 0, bytes[section + 4 + 7] = 0;
    WriteFileAtomically(path, bytes);
    CRasterPatterns damaged(u"Normal");
    EXPECT_THROW(damaged.Load(Mrw::CUnicodeString::FromUtf8(path), static_cast<const CPatternList*>(nullptr)),
                 Mrw::CErrorException);
    EXPECT_EQ(RunCommand("python3 " + std::string(LUMEN_TRAIN_READER) + " " + path + " >/dev/null"), 1);
}

// The italic difference patterns: one applied pattern per grapheme that has italic and upright
// training samples, in rising grapheme order with a norm of at least 1; the struct reader's
// view equal to the loader's; the stored bytes the writer gives again; italic told from upright
// on the training samples and mostly on the validation faces; a cut file refused.
TEST(TrainedFiles, ItalicDiffPatternsReadBackWithTheirSchema) {
    const SBuilt b = BuildSmallSet("italic", 4);
    CGridSetPoolUser pool;
    const auto base = CItalicDiffPatterns::Create(Mrw::CUnicodeString::FromUtf8(b.italic), nullptr);
    const SSampleSet training = ReadSampleSet(b.training), validation = ReadSampleSet(b.validation);
    std::map<int, std::set<int>> styles;
    for (const SSample& s : training.samples) styles[s.grapheme].insert(s.style == styleItalic);
    long long keySum = 0;
    const auto& patterns = base->Patterns();
    for (size_t k = 0; k < patterns.size(); ++k) {
        const CItalicDiffPattern& p = patterns[k];
        if (k > 0) { EXPECT_LT(patterns[k - 1].grapheme, p.grapheme) << k; }
        EXPECT_TRUE(IsDefinedGrapheme(p.grapheme)) << p.grapheme;
        EXPECT_TRUE(p.body.IsApplied() && p.body.divisor >= 1) << p.grapheme;
        EXPECT_EQ(p.descriptorCount, 0) << p.grapheme;
        EXPECT_EQ(styles[p.grapheme].size(), 2u) << p.grapheme;
        keySum += p.grapheme;
    }
    EXPECT_GE(patterns.size() * 10, styles.size() * 6) << patterns.size() << " of " << styles.size();
    const std::string json = ReaderJson(b.italic);
    EXPECT_EQ(JsonNumber(json, "records"), (long long)patterns.size());
    EXPECT_EQ(JsonNumber(json, "applied"), (long long)patterns.size());
    EXPECT_EQ(JsonNumber(json, "keySum"), keySum);
    const SProvenance p = ReadProvenance(b.italic);
    ASSERT_TRUE(p.present);
    EXPECT_NE(json.find("\"provenance\": [1314018380, " + std::to_string(p.featureVersion) + ", " +
                        std::to_string(uint32_t(p.trainingHash))),
              std::string::npos)
        << json;
    std::vector<uint8_t> again;
    {
        Mrw::CMemoryFile file(again);
        Mrw::CArchive archive(file, Mrw::CArchive::store, 4096);
        base->WriteTo(archive);
        archive.Close();
    }
    EXPECT_EQ(again, Bytes(b.italic));
    const SItalicScore own = ScoreItalicDiffPatterns(*base, training.samples);
    const SItalicScore held = ScoreItalicDiffPatterns(*base, validation.samples);
    std::printf("italic or upright told right: training %d of %d, validation %d of %d\n", own.right, own.answers,
                held.right, held.answers);
    EXPECT_GE(own.right * 100, own.answers * 95);
    EXPECT_GE(held.right * 100, held.answers * 75);
    const std::vector<uint8_t> bytes = Bytes(b.italic);
    for (size_t cut : {size_t(30), bytes.size() / 3, bytes.size() - 5}) {
        const std::string path = b.dir + "/cut.dif";
        WriteFileAtomically(path, {bytes.begin(), bytes.begin() + ptrdiff_t(cut)});
        EXPECT_THROW(CItalicDiffPatterns::Create(Mrw::CUnicodeString::FromUtf8(path), nullptr), Mrw::CErrorException)
            << cut;
        EXPECT_EQ(RunCommand("python3 " + std::string(LUMEN_TRAIN_READER) + " " + path + " >/dev/null"), 1) << cut;
    }
}

// Every pattern set the patterns manager can ask for has its file among those the tools write:
// for each trained kind and every subtype row, the manager loads a set where the kind has
// patterns of that subtype (its one file, under the name the manager gives it) without a
// warning of a missing file, and none where it has not.
TEST(TrainedFiles, EverySubtypeTheManagerAsksForHasItsFile) {
    const SBuilt b = BuildSmallSet("subtypes", 4);
    // The structural code base reads its programs through the program assembly class.
    Spl::RegisterProgramAssembly();
    SWarningSink sink;
    CGridSetPoolUser pool;
    CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
    manager.SetPatternsFolder(Mrw::CUnicodeString::FromUtf8(b.dir + "/StandardPatterns"));
    const uint32_t rows[] = {0x40000000, 0x20000, 0x400, 0x2000, 0x4000, 0x8000, 0x10000, 0x20,
                             0x40,       0x1,     0x4,   0x8,    0x2000000, 0x2, 0x0};
    std::set<std::string> named;
    int loaded = 0;
    for (const char16_t* kind : {u"Contour", u"DiffItalic", u"Omnifont", u"Raster", u"StructCode", u"Structural"}) {
        ASSERT_NE(FindPatternsKind(kind), nullptr);
        for (uint32_t flags : rows) {
            const char16_t* subtype = GetPatternSubtypeName(FindPatternSubtypeRow(flags));
            const bool has = SubstitutePatternSubtype(kind, subtype) != nullptr;
            const Mrw::CPtr<IPatternSet> set = manager.GetPatterns(flags, kind);
            EXPECT_EQ(set.Get() != nullptr, has) << Mrw::CUnicodeString(kind).ToUtf8() << " "
                                                  << Mrw::CUnicodeString(subtype).ToUtf8();
            loaded += set.Get() != nullptr;
            if (has) named.insert(manager.GetPatternFilePath(kind).ToUtf8());
        }
    }
    // Contour, DiffItalic and both structural kinds have no "Part" patterns
    EXPECT_EQ(loaded, 6 * 15 - 4);
    EXPECT_TRUE(sink.warnings.empty()) << sink.warnings.front();
    EXPECT_EQ(named, (std::set<std::string>{b.contour, b.italic, b.omnifont, b.raster, b.structCode, b.structural}));
    {
        // The weights the manager's selection holds are bound to its programs: one pattern per
        // differential program.
        const Mrw::CPtr<IPatternSet> selection = manager.GetPatterns(0, u"Structural");
        const auto* structural = dynamic_cast<const CStructPatternsSelection*>(selection.Get());
        ASSERT_NE(structural, nullptr);
        ASSERT_NE(structural->GetPatternSet(), nullptr);
        const CStructCode* code = structural->GetPatternSet()->GetStructCode();
        ASSERT_NE(code, nullptr);
        EXPECT_GT(code->GetDiffCodeCount(), 0);
        EXPECT_EQ(structural->GetPatternSet()->GetPatternCount(), code->GetDiffCodeCount());
    }
    manager.Empty();
    Spl::UnregisterProgramAssembly();
}

// Accent marks cut from rendered accented letters: each the mark grapheme of its letter's
// accent kind, above the letter's base line for marks above and below it for marks below,
// and an omnifont base trained on the marks of one face reads those of another.
TEST(TrainedFiles, AccentPartsAreCutFromAccentedLetters) {
    const LumenRender::CFontLock lock = LumenRender::CFontLock::Load(LumenRender::CFontLock::DefaultPath());
    SHarvestOptions options;
    options.characters = CharacterSet("core");
    options.lines = 8;
    auto harvest = [&](const char* face) {
        SHarvestCounts counts;
        return HarvestJob(MakeJobs(lock, {face}, {12}).at(0), options, counts);
    };
    const std::vector<SSample> letters = harvest("LiberationSerif-Regular.ttf");
    const std::vector<SSample> parts = AccentPartSamples(letters);
    const CGridAccentTable& table = GetAccentTable();
    int accented = 0;
    for (const SSample& s : letters) accented += table[s.grapheme].base != s.grapheme && table[s.grapheme].kind != 0;
    ASSERT_GT(accented, 50);
    EXPECT_GE(parts.size() * 10, size_t(accented) * 7) << parts.size() << " of " << accented;
    std::set<int> kinds;
    for (const SSample& p : parts) {
        const CAccentMark& mark = FindAccentMark(p.grapheme);
        ASSERT_EQ(mark.grapheme, p.grapheme);
        kinds.insert(mark.kind);
        EXPECT_EQ(p.bits.size(), size_t(p.height) * ((p.width + 7u) / 8));
        if (mark.placement == 1) EXPECT_GE(p.baseLine, p.height) << p.grapheme;  // wholly above
        else EXPECT_LE(p.baseLine, 0) << p.grapheme;                             // wholly below
    }
    EXPECT_GE(kinds.size(), 5u);
    // The dots of plain i and j are the dot above, one for each; alone, with no accented
    // letter beside them, they give no marks, as no other glyph without a separate mark does.
    const int dotAbove = FindAccentMarkByKind(7).grapheme;
    int dotted = 0, dots = 0;
    for (const SSample& s : letters) {
        const std::string name = GetGraphemeName(s.grapheme).ToUtf8();
        dotted += name == "i" || name == "j";
        if (table[s.grapheme].kind == 0) { EXPECT_TRUE(AccentPartSamples({s}).empty()) << name; }
    }
    for (const SSample& p : parts)
        if (p.grapheme == dotAbove) {
            ++dots;
            EXPECT_LE(p.height, p.width * 2) << "a dot, not a stem";
        }
    EXPECT_GT(dotted, 0);
    EXPECT_EQ(dots, dotted);

    COmnifontPatterns base(u"Part");
    BuildOmnifontBase(base, parts, {});
    const std::vector<SSample> other = AccentPartSamples(harvest("DejaVuSerif.ttf"));
    int right = 0;
    for (const SSample& p : other) right += OmnifontBest(base, COmnifontView(p), true).grapheme == p.grapheme;
    std::printf("accent marks of DejaVu Serif read by a base of Liberation Serif's: %d of %zu\n", right, other.size());
    EXPECT_GE(right * 100, int(other.size()) * 80);
    // A page's accent pass reads the dot of a plain i through this base: as the dot (a small
    // dot may go unanswered), never as another mark (the tilde is the nearest of the rest).
    int dotsRead = 0, dotsOther = 0, dotsAsOtherMarks = 0;
    for (const SSample& p : other) {
        if (p.grapheme != dotAbove) continue;
        ++dotsOther;
        const int got = OmnifontBest(base, COmnifontView(p), true).grapheme;
        dotsRead += got == dotAbove;
        dotsAsOtherMarks += got >= 0 && got != dotAbove;
    }
    ASSERT_GT(dotsOther, 0);
    EXPECT_EQ(dotsAsOtherMarks, 0);
    EXPECT_GE(dotsRead * 4, dotsOther * 3) << dotsRead << " of " << dotsOther;
}

// The ligatures a face draws are harvested as the ligature graphemes; those it lacks are
// written as their letters, so no line is lost (Liberation Serif draws fi and fl, not ff).
TEST(TrainedFiles, LigaturesAreHarvestedWhereTheFaceDrawsThem) {
    const LumenRender::CFontLock lock = LumenRender::CFontLock::Load(LumenRender::CFontLock::DefaultPath());
    SHarvestOptions options;
    options.characters = CharacterSet("core");
    options.lines = 12;
    SHarvestCounts counts;
    const std::vector<SSample> samples =
        HarvestJob(MakeJobs(lock, {"LiberationSerif-Regular.ttf"}, {12}).at(0), options, counts);
    EXPECT_EQ(counts.droppedLines, 0);
    std::map<std::string, int> found;
    for (const char* letters : {"fi", "fl", "ff", "ffi", "ffl", "f"}) {
        int id = 0;
        ASSERT_TRUE(LumenRender::FindClusterGrapheme(std::u16string(Mrw::CUnicodeString::FromUtf8(letters).View()), id));
        EXPECT_EQ(IsLigatureGrapheme(id), std::string(letters) != "f") << letters;
        for (const SSample& s : samples) found[letters] += s.grapheme == id;
    }
    EXPECT_GT(found["fi"], 0);
    EXPECT_GT(found["fl"], 0);
    EXPECT_EQ(found["ff"] + found["ffi"] + found["ffl"], 0);
    EXPECT_GT(found["f"], 0);
}

// The samples are the glyphs as rendered: same columns, same rows and base line as the
// renderer's truth, apart from the odd glyph a neighbour reaches into.
TEST(TrainedFiles, SamplesMatchTheRenderedGlyphs) {
    const LumenRender::CFontLock lock = LumenRender::CFontLock::Load(LumenRender::CFontLock::DefaultPath());
    const auto jobs = MakeJobs(lock, {"LiberationSerif-Regular.ttf"}, {11});
    ASSERT_EQ(jobs.size(), 1u);
    SHarvestOptions options;
    options.characters = CharacterSet("small");
    options.lines = 1;
    SHarvestCounts counts;
    const std::vector<SSample> samples = HarvestJob(jobs[0], options, counts);
    LumenRender::SRenderRequest r;
    r.fontPath = jobs[0].path;
    r.font.sizePt = 11;
    r.font.ligatures = false;
    r.text = JobLineText(options, jobs[0], 0);
    const LumenRender::SRenderResult out = LumenRender::Render(r);
    const auto& line = out.truth.blocks.at(0).lines.at(0);
    std::vector<const LumenRender::SClusterTruth*> glyphs;
    for (const auto& c : line.clusters)
        if (c.hasGrapheme && !c.ink.IsRectEmpty()) glyphs.push_back(&c);
    ASSERT_EQ(samples.size(), glyphs.size());
    EXPECT_EQ(counts.outsideSegment, 0);
    int same = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const SSample& s = samples[i];
        const Mrw::CRect& ink = glyphs[i]->ink;
        EXPECT_EQ(s.grapheme, glyphs[i]->grapheme) << i;
        EXPECT_EQ(s.style, styleNormal);
        EXPECT_LE(std::abs(s.baseLine - (line.baseline - ink.top)), 1) << i;
        same += s.width == ink.Width() && s.height == ink.Height();
    }
    EXPECT_GE(same * 100, int(samples.size()) * 95) << same << " of " << samples.size();
}

// Thresholds rise strictly from above 0, and the distances to which the module's contour
// curve gives a weight of 45 or more are right at least 99 times in 100 on the answers the
// table was fitted on, while most of the right answers keep that weight.
TEST(TrainedFiles, FittedWeightsKeepTheirSchemaAndPrecision) {
    const int trusted = ContourTrustedNormalizedDistance();
    EXPECT_GE(ContourWeightCurve(trusted), 45.0);
    EXPECT_LT(ContourWeightCurve(trusted + 1), 45.0);
    EXPECT_TRUE(FitNormalizedWeights({}, 500, trusted).noWeights);
    std::mt19937 random(5);
    for (int errorsFrom : {0, 1, 30, 60, 150, 300, 501}) {
        std::vector<std::pair<int, bool>> answers;
        for (int i = 0; i < 4000; ++i) {
            const int raw = int(random() % 501);
            answers.emplace_back(raw, raw < errorsFrom || random() % 3 == 0);
        }
        const CNormalizedWeights w = FitNormalizedWeights(answers, 500, trusted);
        ASSERT_TRUE(w.HasValidThresholds()) << errorsFrom;
        int high = 0, highRight = 0, highest = -1;
        for (const auto& [raw, ok] : answers)
            if (ContourWeightCurve(w.Apply(raw)) >= 45.0) ++high, highRight += ok, highest = std::max(highest, raw);
        // With no reliable distance at all, the table can only keep the smallest ones trusted:
        // each threshold is a whole raw distance above the one before.
        if (errorsFrom <= trusted / 5 + trusted % 5) {
            EXPECT_LE(highest, trusted / 5 + trusted % 5) << errorsFrom;
            continue;
        }
        EXPECT_GE(highRight * 100, high * 99) << errorsFrom;
        // Answers right below errorsFrom all come before the first wrong one.
        int below = 0;
        for (const auto& [raw, ok] : answers) below += raw < errorsFrom - 1;
        EXPECT_GE(highRight, below * 9 / 10) << errorsFrom;
    }
}

TEST(TrainedFiles, DamagedFilesAreRefused) {
    const SBuilt b = BuildSmallSet("damaged", 4);
    const std::vector<uint8_t> samples = Bytes(b.training);
    auto refused = [&](std::vector<uint8_t> bytes, const char* what) {
        EXPECT_THROW(DecodeSampleSet(bytes, "samples"), Mrw::CErrorException) << what;
    };
    refused({samples.begin(), samples.begin() + 20}, "header cut");
    refused({samples.begin(), samples.end() - 1}, "last image cut");
    auto bad = samples;
    bad[0] ^= 1;
    refused(bad, "magic");
    bad = samples;
    bad[15] = 0x7f;
    refused(bad, "count");
    bad = samples;
    bad[24 + 16] = 0, bad[24 + 17] = 0;
    refused(bad, "zero width");
    bad = samples;
    bad.push_back(0);
    refused(bad, "trailing byte");

    const std::vector<uint8_t> contour = Bytes(b.contour);
    CGridSetPoolUser pool;
    for (size_t cut : {size_t(10), size_t(60), contour.size() / 2, contour.size() - 3}) {
        const std::string path = b.dir + "/cut.svc";
        WriteFileAtomically(path, {contour.begin(), contour.begin() + ptrdiff_t(cut)});
        EXPECT_THROW(CContourPatterns(u"Normal", Mrw::CUnicodeString::FromUtf8(path), nullptr), Mrw::CErrorException)
            << cut;
        EXPECT_EQ(RunCommand("python3 " + std::string(LUMEN_TRAIN_READER) + " " + path + " >/dev/null"), 1) << cut;
    }
}

TEST(TrainedFiles, StaleFilesWarnNamingTheRebuild) {
    const SBuilt b = BuildSmallSet("stale", 4);
    const SProvenance found = ReadProvenance(b.contour);
    ASSERT_TRUE(found.present);
    EXPECT_EQ(ProvenanceWarning(b.contour, found, found), "");
    SProvenance newer = found;
    ++newer.featureVersion;
    for (const SProvenance& p : {newer, SProvenance{true, found.featureVersion, found.trainingHash + 1, 0}}) {
        const std::string w = ProvenanceWarning(b.contour, found, p);
        EXPECT_NE(w.find(b.contour), std::string::npos) << w;
        EXPECT_NE(w.find("build-patterns.sh"), std::string::npos) << w;
    }
    // The raster file keeps one hash of both of its own inputs, and the same test of it.
    const SProvenance raster = ReadProvenance(b.raster);
    EXPECT_TRUE(raster.present);
    EXPECT_EQ(raster.featureVersion, found.featureVersion);
    const SProvenance rasterInputs{true, found.featureVersion, ReadSampleSet(b.rasterTraining).inputsHash,
                                   ReadSampleSet(b.rasterValidation).inputsHash};
    EXPECT_TRUE(ProvenanceMatches(b.raster, rasterInputs));
    EXPECT_FALSE(ProvenanceMatches(b.raster, found));
    SProvenance newerRaster = rasterInputs;
    ++newerRaster.featureVersion;
    EXPECT_FALSE(ProvenanceMatches(b.raster, newerRaster));
    // The omnifont file keeps that hash folded, with the same test.
    EXPECT_TRUE(ReadProvenance(b.omnifont).present);
    EXPECT_TRUE(ProvenanceMatches(b.omnifont, found));
    EXPECT_FALSE(ProvenanceMatches(b.omnifont, newer));
    // The italic difference file keeps it whole, as the raster file does.
    EXPECT_TRUE(ProvenanceMatches(b.italic, found));
    EXPECT_FALSE(ProvenanceMatches(b.italic, newer));
    // A file of the module's writer alone carries no provenance.
    CGridSetPoolUser pool;
    CContourPatterns base(u"Normal", Mrw::CUnicodeString::FromUtf8(b.contour), nullptr);
    const std::string plain = b.dir + "/plain.svc";
    CContourPatterns::Write(Mrw::CUnicodeString::FromUtf8(plain), base.Set(), &base.Weights());
    EXPECT_FALSE(ReadProvenance(plain).present);
    // The tool's check compares with the samples it is given.
    const std::string check = std::string(LUMEN_TRAIN_COMMAND) + " --train " + b.training + " --check " + b.dir +
                              "/StandardPatterns" + RasterOptions(b) + " --validation ";
    EXPECT_EQ(RunCommand(check + b.validation), 0);
    EXPECT_EQ(RunCommand(check + b.training), 3);
    // Without the raster base's own samples the check finds its file built from others.
    EXPECT_EQ(RunCommand(std::string(LUMEN_TRAIN_COMMAND) + " --train " + b.training + " --validation " + b.validation +
                         " --check " + b.dir + "/StandardPatterns"),
              3);
    // The raster base's companion for the omnifont base's fits is not left behind.
    EXPECT_FALSE(fs::exists(b.dir + "/StandardPatterns/Raster-companion.pts"));
    // Samples of the wrong split are refused: nothing is fitted on other faces than its own, and
    // the raster base's own two sets are of two splits.
    const std::string train = std::string(LUMEN_TRAIN_COMMAND) + " --out " + b.dir + "/refused";
    const std::string inputs = " --train " + b.training + " --validation " + b.validation;
    EXPECT_EQ(RunCommand(train + " --train " + b.validation + " --validation " + b.validation), 1);
    EXPECT_EQ(RunCommand(train + " --train " + b.training + " --validation " + b.training), 1);
    EXPECT_EQ(RunCommand(train + inputs + " --raster-train " + b.training + " --raster-validation " + b.rasterValidation),
              1);
    EXPECT_EQ(RunCommand(train + inputs + " --raster-train " + b.rasterTraining + " --raster-validation " +
                         b.validation),
              1);
    EXPECT_NE(RunCommand(train + inputs + " --raster-train " + b.rasterTraining), 0);  // both or neither
    // A number of workers that is not one is refused before any work.
    for (const char* jobs : {"-2", "3x", "99999"}) {
        EXPECT_EQ(RunCommand("JOBS=" + std::string(jobs) + " " + train + inputs), 1) << jobs;
        EXPECT_EQ(RunCommand("JOBS=" + std::string(jobs) + " " + std::string(LUMEN_HARVEST_COMMAND) + " --out " +
                             b.dir + "/refused/x.lsmp --faces LiberationSerif-Regular.ttf"),
                  1)
            << jobs;
    }
    EXPECT_FALSE(fs::exists(b.dir + "/refused/Contour.svc"));
    EXPECT_FALSE(fs::exists(b.dir + "/refused/x.lsmp"));
}

// The module's loaders warn of a file trained on another feature-code version, naming it and
// the command that rebuilds it, and still load it; a current file or one without provenance
// loads silently.
TEST(TrainedFiles, LoadersWarnOfOtherFeatureCodeVersions) {
    const SBuilt b = BuildSmallSet("loaderwarning", 4);
    SWarningSink sink;
    CGridSetPoolUser pool;
    auto load = [&](const std::string& path) {
        if (path.ends_with(".svc")) {
            CContourPatterns base(u"Normal", Mrw::CUnicodeString::FromUtf8(path), nullptr);
        } else if (path.ends_with(".dif")) {
            CItalicDiffPatterns::Create(Mrw::CUnicodeString::FromUtf8(path), nullptr);
        } else if (path.ends_with(".pts")) {
            CRasterPatterns base(u"Normal");
            base.Load(Mrw::CUnicodeString::FromUtf8(path), static_cast<const CPatternList*>(nullptr));
        } else {
            COmnifontPatterns base(u"Normal");
            LoadOmnifontFile(base, path);
        }
    };
    for (const std::string& file : {b.contour, b.raster, b.omnifont, b.italic}) {
        sink.warnings.clear();
        load(file);
        EXPECT_TRUE(sink.warnings.empty()) << file;
        SProvenance older = ReadProvenance(file);
        older.featureVersion = kFeatureCodeVersion + 1;
        const std::string stale = b.dir + "/stale" + file.substr(file.size() - 4);
        fs::copy_file(file, stale, fs::copy_options::overwrite_existing);
        WriteProvenance(stale, older);
        sink.warnings.clear();
        EXPECT_NO_THROW(load(stale)) << stale;
        ASSERT_EQ(sink.warnings.size(), 1u) << stale;
        EXPECT_EQ(sink.warnings[0].rfind(stale + ": ", 0), 0u) << sink.warnings[0];
        EXPECT_NE(sink.warnings[0].find("data/train/build-patterns.sh"), std::string::npos) << sink.warnings[0];
        EXPECT_NE(sink.warnings[0].find("version " + std::to_string(kFeatureCodeVersion + 1)), std::string::npos);
    }
    EXPECT_TRUE(StaleTrainedFileWarning(u"x.pat", 0, kFeatureCodeVersion + 1).IsEmpty());
}

// A font whose bytes differ from its lock entry is refused before anything is harvested.
TEST(TrainedFiles, FontThatDiffersFromTheLockIsRefused) {
    const std::string dir = Scratch("lock");
    std::ifstream in(LumenRender::CFontLock::DefaultPath());
    std::stringstream text;
    text << in.rdbuf();
    std::string lock = text.str();
    const size_t at = lock.find("LiberationSerif-Regular.ttf");
    ASSERT_NE(at, std::string::npos);
    const size_t hash = lock.find(' ', lock.find(' ', lock.find(' ', at) + 1) + 1) + 1;
    lock[hash] = lock[hash] == '0' ? '1' : '0';
    std::ofstream(dir + "/fonts.lock") << lock;
    EXPECT_NE(RunCommand(std::string(LUMEN_HARVEST_COMMAND) + " --out " + dir + "/x.lsmp --faces LiberationSerif-Regular.ttf" +
                  " --lock " + dir + "/fonts.lock"),
              0);
    EXPECT_FALSE(fs::exists(dir + "/x.lsmp"));
}

}  // namespace
}  // namespace LumenTrain
