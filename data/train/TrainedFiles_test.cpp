// The trained files of the small set (three faces, three sizes) built by the tools themselves:
// read back by the module's loader and by an independent struct reader, rewritten byte for
// byte, rebuilt identically from the same seed, and refused or flagged when damaged or stale.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "data/render/Renderer.h"
#include "data/train/ContourTraining.h"
#include "data/train/Harvest.h"
#include "data/train/RasterTraining.h"
#include "data/train/TrainedFixture_test.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "platform/Marrow/Exception.h"

namespace LumenTrain {
namespace {

using namespace TrainTest;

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

TEST(TrainedFiles, RebuildFromSameSeedIsByteIdentical) {
    const SBuilt a = BuildSmallSet("spread", 4);
    const SBuilt b = BuildSmallSet("alone", 1);
    EXPECT_EQ(Bytes(a.training), Bytes(b.training));
    EXPECT_EQ(Bytes(a.validation), Bytes(b.validation));
    EXPECT_EQ(Bytes(a.contour), Bytes(b.contour));
    EXPECT_EQ(Bytes(a.raster), Bytes(b.raster));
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
    const SSampleSet training = ReadSampleSet(b.training);
    std::set<std::pair<int, int>> faces;
    for (const SSample& s : training.samples) faces.insert({s.grapheme, s.face});
    const CRasterPatternArray& patterns = base.Patterns();
    ASSERT_EQ(patterns.Count(), int(faces.size()));
    long long keySum = 0;
    for (int k = 0; k < patterns.Count(); ++k) {
        const int grapheme = RasterInt16(patterns.Record(k));
        keySum += grapheme;
        if (k > 0) EXPECT_LE(RasterInt16(patterns.Record(k - 1)), grapheme) << k;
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
    const SSampleSet validation = ReadSampleSet(b.validation);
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
    // The raster file keeps one hash of both inputs, and the same test of it.
    const SProvenance raster = ReadProvenance(b.raster);
    EXPECT_TRUE(raster.present);
    EXPECT_EQ(raster.featureVersion, found.featureVersion);
    EXPECT_TRUE(ProvenanceMatches(b.raster, found));
    EXPECT_FALSE(ProvenanceMatches(b.raster, newer));
    // A file of the module's writer alone carries no provenance.
    CGridSetPoolUser pool;
    CContourPatterns base(u"Normal", Mrw::CUnicodeString::FromUtf8(b.contour), nullptr);
    const std::string plain = b.dir + "/plain.svc";
    CContourPatterns::Write(Mrw::CUnicodeString::FromUtf8(plain), base.Set(), &base.Weights());
    EXPECT_FALSE(ReadProvenance(plain).present);
    // The tool's check compares with the samples it is given.
    const std::string check = std::string(LUMEN_TRAIN_COMMAND) + " --train " + b.training + " --check " + b.dir +
                              "/StandardPatterns --validation ";
    EXPECT_EQ(RunCommand(check + b.validation), 0);
    EXPECT_EQ(RunCommand(check + b.training), 3);
    // Samples of the wrong split are refused: nothing is fitted on other faces than its own.
    const std::string train = std::string(LUMEN_TRAIN_COMMAND) + " --out " + b.dir + "/refused";
    EXPECT_EQ(RunCommand(train + " --train " + b.validation + " --validation " + b.validation), 1);
    EXPECT_EQ(RunCommand(train + " --train " + b.training + " --validation " + b.training), 1);
    EXPECT_FALSE(fs::exists(b.dir + "/refused/Contour.svc"));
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
