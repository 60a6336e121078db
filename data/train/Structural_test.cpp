// The structural files of the small set and what their programs do on rendered glyphs.
//
// StructuralFiles: the standard patterns file and the pattern-set file read by independent
// struct readers (tools/read_spt.py, tools/read_str.py): one assembly hash in both, one weight
// record per differential program in the searched order, divisors of at least 1 and a default
// for every coefficient; the fit itself on rows whose answer is known.
// StructuralPrograms: the comma check's verdict on rendered commas and the marks most like
// them; what each approval pattern rejects of its grapheme's first readings; the estimate of
// the glue rule that reads г and i as П on rendered Cyrillic; and for each pair with a
// differential program the omnifont and raster reading before and after the structural sorter
// (the pair table, printed for the validation faces, which decide, and for the test faces
// apart).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/render/ModuleBridge.h"
#include "data/render/Renderer.h"
#include "data/train/Evaluate.h"
#include "data/train/RasterTraining.h"
#include "data/train/StructuralTraining.h"
#include "data/train/TrainedFixture_test.h"
#include "lumen/Spl/CallInterface.h"
#include "lumen/Spl/CalligraphAnalyzerContext.h"
#include "lumen/Spl/StructDiffSorter.h"
#include "lumen/Spl/StructPattern.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/classifiers/CommonPatternSet.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/StandardSubstitutions.h"
#include "lumen/engine/InterpreterError.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryFile.h"
#include "platform/Spl/ProgramAssembly.h"

namespace LumenTrain {
namespace {

using namespace TrainTest;

// The lines of a reader's output that start with word, split into words.
std::vector<std::vector<std::string>> LinesOf(const std::string& output, const std::string& word) {
    std::vector<std::vector<std::string>> out;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        if (!w.empty() && w[0] == word) out.push_back(w);
    }
    return out;
}

// The program assembly class for the structural code base, for a test's span.
struct CAssemblyClass {
    CAssemblyClass() { Spl::RegisterProgramAssembly(); }
    ~CAssemblyClass() { Spl::UnregisterProgramAssembly(); }
};

class StructuralFiles : public testing::Test {
protected:
    CAssemblyClass m_assembly;
};

TEST_F(StructuralFiles, TheReadersFindOneHashAndAWeightRecordPerProgram) {
    const SBuilt b = BuildSmallSet("structural-files", 4);
    const std::string spt = Output("python3 " + std::string(LUMEN_SPT_READER) + " " + b.structCode);
    const std::string str = Output("python3 " + std::string(LUMEN_STR_READER) + " " + b.structural);
    const auto sptHash = LinesOf(spt, "hash"), strHash = LinesOf(str, "hash");
    ASSERT_EQ(sptHash.size(), 1u) << spt;
    ASSERT_EQ(strHash.size(), 1u) << str;
    EXPECT_EQ(sptHash[0][1], strHash[0][1]);
    // The loader's hash is the one both readers compute.
    const CStructCode code(u"Normal", Mrw::CUnicodeString::FromUtf8(b.structCode));
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", code.Assembly().GetHash());
    EXPECT_EQ(sptHash[0][1], hex);

    // One record per differential code, both in strictly ascending pair order.
    std::vector<std::vector<long>> codes, records;
    for (const auto& w : LinesOf(spt, "code")) codes.push_back({std::stol(w[1]), std::stol(w[2]), std::stol(w[3]), std::stol(w[4])});
    const auto patterns = LinesOf(str, "pattern"), coefficients = LinesOf(str, "coefficients"),
               defaults = LinesOf(str, "defaults");
    for (const auto& w : patterns) records.push_back({std::stol(w[1]), std::stol(w[2]), std::stol(w[3]), std::stol(w[4])});
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(records, codes);
    for (size_t i = 1; i < records.size(); ++i) EXPECT_LT(records[i - 1], records[i]);
    ASSERT_EQ(coefficients.size(), patterns.size());
    ASSERT_EQ(defaults.size(), patterns.size());
    for (size_t i = 0; i < patterns.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(std::stol(patterns[i][8]), 1) << "divisor";
        EXPECT_GT(coefficients[i].size(), 1u);
        EXPECT_EQ(defaults[i].size(), coefficients[i].size()) << "a default for every coefficient";
        for (size_t k = 1; k < defaults[i].size(); ++k) EXPECT_TRUE(std::isfinite(std::stod(defaults[i][k])));
    }
    // The module loads what the readers read: a set bound to this code base takes the file.
    CStructPatternSet set(u"Normal", Mrw::CPtr<IPatternSet>(new CStructCode(u"Normal", Mrw::CUnicodeString::FromUtf8(b.structCode))));
    const std::vector<uint8_t> bytes = Bytes(b.structural);
    Mrw::CMemoryFile in(bytes.data(), bytes.size());
    Mrw::CArchive archive(in, Mrw::CArchive::load);
    ASSERT_NO_THROW(set.Load(archive));
    EXPECT_EQ(size_t(set.GetPatternCount()), records.size());
}

// Programs changed after the weights were fitted: the weights no longer fit and are refused,
// and lumen-train --check says so, naming the command that rebuilds them.
TEST_F(StructuralFiles, WeightsOfOtherProgramsAreRefused) {
    const SBuilt b = BuildSmallSet("structural-stale", 1);
    const std::string extra = b.dir + "/extra.spl", changed = b.dir + "/changed.spt";
    {
        std::ofstream(extra) << "module zz_extra\nfunction f int (int n)\n    var int r = n\nend\n";
    }
    ASSERT_EQ(RunCommand(std::string(LUMEN_SPLASM_COMMAND) + " -o " + changed + StructuralProgramFiles() + " " + extra), 0);
    CStructPatternSet set(u"Normal", Mrw::CPtr<IPatternSet>(new CStructCode(u"Normal", Mrw::CUnicodeString::FromUtf8(changed))));
    const std::vector<uint8_t> bytes = Bytes(b.structural);
    Mrw::CMemoryFile in(bytes.data(), bytes.size());
    in.SetFileName(u"Structur.str");
    Mrw::CArchive archive(in, Mrw::CArchive::load);
    try {
        set.Load(archive);
        ADD_FAILURE() << "loaded";
    } catch (const Mrw::CErrorException& e) {
        EXPECT_EQ(e.Id().ToUtf8(), "ERR_BAD_ARCHIVE_VERSION");
        EXPECT_NE(e.GetMessageText().ToUtf8().find("Structur.str"), std::string::npos) << e.GetMessageText().ToUtf8();
    }
    const std::string folder = b.dir + "/StandardPatterns";
    const std::string check = std::string(LUMEN_TRAIN_COMMAND) + " --train " + b.training + " --validation " +
                              b.validation + RasterOptions(b) + " --check " + folder + " 2>&1";
    EXPECT_EQ(Output(check), "");
    fs::copy_file(changed, b.structCode, fs::copy_options::overwrite_existing);
    const std::string stale = Output(check);
    EXPECT_NE(stale.find(b.structural + ": its weights were fitted for another assembly"), std::string::npos) << stale;
    EXPECT_NE(stale.find("data/train/build-patterns.sh"), std::string::npos) << stale;
    EXPECT_EQ(RunCommand(check), 3);
}

// The fit on rows whose answer is known: a feature that parts the two graphemes decides the
// score's sign, a feature that never varies weighs nothing, an undefined one takes the mean, the
// median |score| is near the forced-decision value 80, and the same rows give the same record.
TEST_F(StructuralFiles, TheFitPartsTheGraphemesAndScoresNear80) {
    std::vector<std::vector<int32_t>> rows;
    std::vector<bool> first;
    for (int i = 0; i < 200; ++i) {
        const bool f = i % 3 != 0;  // twice as many of the first grapheme
        const int32_t spread = int32_t((i * 37) % 101) - 50;
        const int32_t parting = (f ? 1024 : -1024) + spread * 12;
        const int32_t undefinedOrNoise = i % 7 == 0 ? CDiffFeaturesVector::kUndefinedFeature : ((i * 53) % 97) * 10;
        rows.push_back({parting, 2048, undefinedOrNoise});
        first.push_back(f);
    }
    const CStructDiffRecord r = FitPairWeights(rows, first);
    ASSERT_EQ(r.coefficients.size(), 3u);
    ASSERT_TRUE(r.defaults.has_value());
    EXPECT_GT(r.coefficients[0], 0);
    EXPECT_EQ(r.coefficients[1], 0);
    EXPECT_NEAR((*r.defaults)[1], 2.0, 1e-12);
    EXPECT_GE(r.divisor, 1);
    EXPECT_EQ(FitPairWeights(rows, first).coefficients, r.coefficients);

    CStructCode code(u"Normal");
    CStructDiffPatternCode pair(code);
    int right = 0;
    std::vector<int> magnitudes;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int32_t s = PairScore(pair, r, rows[i]);
        right += first[i] ? s > 0 : s < 0;
        magnitudes.push_back(std::abs(s));
    }
    EXPECT_EQ(right, int(rows.size()));
    std::sort(magnitudes.begin(), magnitudes.end());
    EXPECT_NEAR(magnitudes[magnitudes.size() / 2], 80, 2);
    // The labels the other way round turn the parting weight round.
    std::vector<bool> second;
    for (bool f : first) second.push_back(!f);
    EXPECT_LT(FitPairWeights(rows, second).coefficients[0], 0);
}

// ---- The programs on rendered glyphs ----

class StructuralPrograms : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The sorter's grapheme sets and the recognizer's substitution tables, as the module's
        // start-up builds them.
        if (Lumen::BuiltConstantUnits() == 0) Lumen::BuildStartupConstants();
        if (!SubstitutionTablesBuilt()) BuildSubstitutionTables();
        s_built = new SBuilt(BuildSmallSet("structural-programs", 4));
        s_glyphs = new std::vector<SSample>(TestFaceGlyphs());
    }
    static void TearDownTestSuite() {
        delete s_built;
        delete s_glyphs;
    }
    static SBuilt* s_built;
    static std::vector<SSample>* s_glyphs;
    CAssemblyClass m_assembly;
    CGridSetPoolUser m_pool;
};
SBuilt* StructuralPrograms::s_built = nullptr;
std::vector<SSample>* StructuralPrograms::s_glyphs = nullptr;

// The comma check on rendered commas and on the marks shaped most like them (the full stop,
// the apostrophe and the semicolon's tail mark): true for the commas, false for the others.
TEST_F(StructuralPrograms, CommaVerdictOnRenderedMarks) {
    const CStructCode code(u"Normal", Mrw::CUnicodeString::FromUtf8(s_built->structCode));
    const auto module = code.Assembly().FindModule(u"check_comma");
    ASSERT_FALSE(module.IsNull());
    const int32_t entry = module->FindFunction(u"красивая_запятая");
    ASSERT_GE(entry, 0);
    const int comma = GetGraphemeByText(u","), stop = GetGraphemeByText(u"."), apostrophe = GetGraphemeByText(u"'");
    std::map<int, std::pair<int, int>> tally;  // grapheme: right, all
    for (const SSample& s : *s_glyphs) {
        if (s.grapheme != comma && s.grapheme != stop && s.grapheme != apostrophe) continue;
        Mrw::CPtr<CRecognizerImage> image(new CRecognizerImage(SampleMetricImage(s), nullptr));
        CCalligraphAnalyzerContext context(image, u"Normal", nullptr, nullptr, nullptr);
        const bool verdict = Spl::CallFunction<bool>(nullptr, &code.GetLibrary(), module.Get(), entry, &context);
        auto& [right, all] = tally[s.grapheme];
        right += verdict == (s.grapheme == comma);
        ++all;
    }
    int right = 0, all = 0;
    for (const auto& [g, t] : tally) {
        std::printf("comma verdict on %s: %d of %d right\n", GetGraphemeName(g).ToUtf8().c_str(), t.first, t.second);
        right += t.first, all += t.second;
    }
    ASSERT_EQ(tally.size(), 3u);
    EXPECT_GE(right * 100, all * 95) << right << " of " << all;
    EXPECT_GE(tally[comma].first * 100, tally[comma].second * 95);
}

// What the approval patterns say of the first readings of their graphemes: of the readings
// that are wrong, how many are rejected, and of the right ones, how many.
struct SApprovalTally {
    int read = 0, wrong = 0, wrongRejected = 0, rightRejected = 0;
    std::map<int, int> wrongBy;  // the true grapheme of the wrong readings: count
};

std::map<int, SApprovalTally> TallyApprovals(const CStructCode& code, const std::vector<SSample>& glyphs,
                                             const CRasterPatterns& raster, const COmnifontPatterns& omnifont) {
    std::map<int, SApprovalTally> out;
    const std::vector<CRecVariant> first = FirstReadings(omnifont, raster, glyphs);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const int read = first[i].grapheme;
        if (read <= 0) continue;
        const int32_t at = code.FindPattern(read, -1);
        if (at < 0) continue;
        Mrw::CPtr<CRecognizerImage> image(new CRecognizerImage(SampleMetricImage(glyphs[i]), nullptr));
        CCalligraphAnalyzerContext context(image, u"Normal", &raster, &omnifont, nullptr);
        CStructFirstLevelDecision decision;
        RunStructPattern(code.GetPattern(at), context, decision);
        SApprovalTally& t = out[read];
        const bool wrong = read != glyphs[i].grapheme, rejected = decision.state == FLD_Rejected;
        ++t.read;
        t.wrong += wrong;
        t.wrongRejected += wrong && rejected;
        t.rightRejected += !wrong && rejected;
        if (wrong) ++t.wrongBy[glyphs[i].grapheme];
    }
    return out;
}

// Each approval pattern on the first readings of its grapheme, on the validation faces, which
// decide what ships: it rejects at least half of the wrong readings and at most 1 % of the
// right ones. The test faces' figures are printed apart and only reported.
TEST_F(StructuralPrograms, ApprovalOnRenderedGlyphs) {
    const CStructCode code(u"Normal", Mrw::CUnicodeString::FromUtf8(s_built->structCode));
    CRasterPatterns raster(u"Normal");
    raster.Load(Mrw::CUnicodeString::FromUtf8(s_built->raster), static_cast<const CPatternList*>(nullptr));
    COmnifontPatterns omnifont(u"Normal");
    LoadOmnifontFile(omnifont, s_built->omnifont);
    ASSERT_GT(code.GetPatternCount(), 0);
    const std::vector<SSample> validation = ValidationFaceGlyphs();
    for (const auto& [faces, glyphs] : {std::pair<const char*, const std::vector<SSample>*>{"validation", &validation},
                                        std::pair<const char*, const std::vector<SSample>*>{"test", s_glyphs}}) {
        const std::map<int, SApprovalTally> tally = TallyApprovals(code, *glyphs, raster, omnifont);
        for (int32_t p = 0; p < code.GetPatternCount(); ++p) {
            const int g = code.GetPattern(p).id.grapheme;
            const auto it = tally.find(g);
            const SApprovalTally t = it == tally.end() ? SApprovalTally{} : it->second;
            std::string by;
            for (const auto& [truth, n] : t.wrongBy) by += " " + GetGraphemeName(truth).ToUtf8() + ":" + std::to_string(n);
            const std::string name = GetGraphemeName(g).ToUtf8();
            std::printf("approval on the %s faces, %s: read %d, wrong %d (%s ), wrong rejected %d, right rejected %d\n",
                        faces, name.c_str(), t.read, t.wrong, by.c_str(), t.wrongRejected, t.rightRejected);
            if (glyphs != &validation) continue;
            SCOPED_TRACE(name);
            EXPECT_GT(t.wrong, 0);
            EXPECT_GE(t.wrongRejected * 2, t.wrong);
            EXPECT_LE(t.rightRejected * 100, t.read - t.wrong);
        }
    }
}

// The columns [left, right) of the line's band as a character image, with the line's base line
// and letter height (the height of its capitals), as the harvest cuts its samples.
CMetricImage BandPiece(const LumenRender::SRenderResult& out, int left, int right) {
    const LumenRender::SLineTruth& t = out.truth.blocks.at(0).lines.at(0);
    LumenRender::SBitImage piece;
    piece.width = right - left;
    piece.height = t.bandBottom - t.bandTop;
    for (int y = t.bandTop; y < t.bandBottom; ++y)
        for (int x = left; x < right; ++x) piece.bits.push_back(out.bits.At(x, y));
    const int letter = t.capHeight > 0 ? t.capHeight : t.baseline - t.top;
    return CMetricImage(Mrw::CRect(0, 0, piece.width, piece.height), LumenRender::ToRLEImage(piece),
                        t.baseline - t.bandTop, letter);
}

// The estimate of the glue rule that reads a г followed by an i as П (kept apart from the
// shipped set, spl/candidates) on rendered Cyrillic: a П cut in two at its middle joins into
// one piece and earns the bonus; a г beside an і is refused with a penalty that forbids
// building on the merge. The faces are those of the training and validation splits that draw
// the letters, at 10 to 12 pt.
TEST_F(StructuralPrograms, GlueEstimateOnRenderedCyrillic) {
    const std::string spt = s_built->dir + "/with-candidates.spt";
    const std::string candidates = std::string(LUMEN_SPL_PROGRAMS_DIR) + "/../candidates/estimate_substitution.spl";
    ASSERT_EQ(RunCommand(std::string(LUMEN_SPLASM_COMMAND) + " -o " + spt + StructuralProgramFiles() + " " + candidates), 0);
    const CStructCode code(u"Normal", Mrw::CUnicodeString::FromUtf8(spt));
    const auto module = code.Assembly().FindModule(u"estimate_substitution_г_i_for_П");
    ASSERT_FALSE(module.IsNull());
    const int32_t entry = module->FindFunction(u"оценить_подстановку");
    ASSERT_GE(entry, 0);
    const auto estimate = [&](const CMetricImage& joined, const CMetricImage& left, const CMetricImage& right) {
        Mrw::CPtr<CRecognizerImage> j(new CRecognizerImage(joined, nullptr));
        Mrw::CPtr<CRecognizerImage> l(new CRecognizerImage(left, nullptr)), r(new CRecognizerImage(right, nullptr));
        CCalligraphAnalyzerContext context(j, u"Normal", nullptr, nullptr, nullptr);
        const CPairCacheUser nesting;
        const CFixedNumber v = Spl::CallFunction<CFixedNumber>(nullptr, &code.GetLibrary(), module.Get(), entry, l, r, &context);
        return int((int64_t(v.value) + 512) >> 10);
    };
    const LumenRender::CFontLock lock = LumenRender::CFontLock::Load(LumenRender::CFontLock::DefaultPath());
    int glued = 0, gluedRight = 0, apart = 0, apartRight = 0, faces = 0;
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSerif.ttf", "LiberationSerif-Regular.ttf", "LiberationSans-Regular.ttf",
                             "FreeSerif.ttf", "FreeSans.ttf", "NimbusRoman-Regular.otf"}) {
        const auto found = std::find_if(lock.Entries().begin(), lock.Entries().end(), [&](const auto& e) {
            return fs::path(e.path).filename() == face;
        });
        ASSERT_NE(found, lock.Entries().end()) << face;
        ++faces;
        for (const double size : {10.0, 11.0, 12.0}) {
            LumenRender::SRenderRequest request;
            request.text = "гі П гі П гі П";
            request.fontPath = found->path;
            request.font.sizePt = size;
            const LumenRender::SRenderResult out = LumenRender::Render(request);
            const std::vector<LumenRender::SClusterTruth>& c = out.truth.blocks.at(0).lines.at(0).clusters;
            for (size_t i = 0; i < c.size(); ++i) {
                if (c[i].text == u"П") {
                    const int middle = (c[i].ink.left + c[i].ink.right) / 2;
                    ++glued;
                    gluedRight += estimate(BandPiece(out, c[i].ink.left, c[i].ink.right),
                                           BandPiece(out, c[i].ink.left, middle), BandPiece(out, middle, c[i].ink.right)) > 0;
                } else if (c[i].text == u"г" && i + 1 < c.size() && c[i + 1].text == u"і") {
                    ++apart;
                    apartRight += estimate(BandPiece(out, c[i].ink.left, c[i + 1].ink.right),
                                           BandPiece(out, c[i].ink.left, c[i].ink.right),
                                           BandPiece(out, c[i + 1].ink.left, c[i + 1].ink.right)) < -15;
                }
            }
        }
    }
    std::printf("glue estimate on rendered Cyrillic (%d faces): П cut in two %d of %d joined, г and і %d of %d refused\n",
                faces, gluedRight, glued, apartRight, apart);
    EXPECT_GT(glued, 0);
    EXPECT_GT(apart, 0);
    EXPECT_GE(gluedRight * 100, glued * 95);
    EXPECT_GE(apartRight * 100, apart * 95);
}

// The omnifont and raster reading of one pair's glyphs before and after the structural sorter.
struct SPairTally {
    int count = 0, before = 0, after = 0, errors = 0, corrected = 0, broken = 0;
};

SPairTally TallyPair(const CStructDiffPatternCode& pair, const std::vector<SSample>& glyphs, const CStructPatternSet& set,
                     const CContourPatterns& contour, const CRasterPatterns& raster, const COmnifontPatterns& omnifont) {
    const int a = pair.first.grapheme, b = pair.second.grapheme;
    SPairTally t;
    for (const SSample& s : glyphs) {
        if (s.grapheme != a && s.grapheme != b) continue;
        const CMetricImage metric = SampleMetricImage(s);
        std::vector<CRecVariant> variants = RecognizeAsTheLineDoes(omnifont, raster, metric);
        ++t.count;
        if (variants.empty()) continue;
        const int other = s.grapheme == a ? b : a;
        const bool wasRight = variants[0].grapheme == s.grapheme, wasPairError = variants[0].grapheme == other;
        if (variants.size() >= 2) {
            CStructDiffSorter sorter(std::span<CRecVariant>(variants), set,
                                     Mrw::CPtr<CRecognizerImage>(new CRecognizerImage(metric, nullptr)));
            sorter.raster = &raster;
            sorter.omnifont = &omnifont;
            sorter.contour = &contour;
            const CPairCacheUser nesting;
            sorter.Run(variants[0].weight);
        }
        const bool isRight = variants[0].grapheme == s.grapheme;
        t.before += wasRight, t.after += isRight;
        t.errors += wasPairError;
        t.corrected += wasPairError && isRight;
        t.broken += wasRight && !isRight;
    }
    return t;
}

// For each pair with a differential program, the pair table on the validation faces' glyphs,
// which decides what ships: the sorter corrects at least half of the reading's errors on the
// pair and turns at most 1 % of its right answers wrong. The same table on the test faces'
// glyphs is printed apart and only reported: nothing is chosen on it.
TEST_F(StructuralPrograms, RenderedPairs) {
    const Mrw::CPtr<IPatternSet> codeSet(new CStructCode(u"Normal", Mrw::CUnicodeString::FromUtf8(s_built->structCode)));
    CStructPatternSet set(u"Normal", codeSet);
    {
        const std::vector<uint8_t> bytes = Bytes(s_built->structural);
        Mrw::CMemoryFile in(bytes.data(), bytes.size());
        Mrw::CArchive archive(in, Mrw::CArchive::load);
        set.Load(archive);
    }
    const CContourPatterns contour(u"Normal", Mrw::CUnicodeString::FromUtf8(s_built->contour), nullptr);
    CRasterPatterns raster(u"Normal");
    raster.Load(Mrw::CUnicodeString::FromUtf8(s_built->raster), static_cast<const CPatternList*>(nullptr));
    COmnifontPatterns omnifont(u"Normal");
    LoadOmnifontFile(omnifont, s_built->omnifont);
    ASSERT_GT(set.GetPatternCount(), 0);
    const std::vector<SSample> validation = ValidationFaceGlyphs();
    for (const auto& [faces, glyphs] : {std::pair<const char*, const std::vector<SSample>*>{"validation", &validation},
                                        std::pair<const char*, const std::vector<SSample>*>{"test", s_glyphs}}) {
        for (int32_t p = 0; p < set.GetPatternCount(); ++p) {
            const CStructDiffPatternCode& pair = set.GetPattern(p).GetCode();
            const SPairTally t = TallyPair(pair, *glyphs, set, contour, raster, omnifont);
            const std::string name =
                GetGraphemeName(pair.first.grapheme).ToUtf8() + "/" + GetGraphemeName(pair.second.grapheme).ToUtf8();
            std::printf("pair accuracy on the %s faces, %s: %d glyphs, right before %d, after %d; read as the other %d, "
                        "corrected %d; right turned wrong %d\n",
                        faces, name.c_str(), t.count, t.before, t.after, t.errors, t.corrected, t.broken);
            if (glyphs != &validation) continue;
            SCOPED_TRACE(name);
            EXPECT_GT(t.count, 0);
            EXPECT_GE(t.corrected * 2, t.errors);
            EXPECT_LE(t.broken * 100, t.before);
        }
    }
}

}  // namespace
}  // namespace LumenTrain
