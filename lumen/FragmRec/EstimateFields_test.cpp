// What the estimate fields of a variant hold, on real recognitions with the small set trained
// by the recipe the shipped set is built with: of two readings at full weight the closer one
// by raster or contour distance wins the best path and the list order, whatever their pattern
// numbers; the omnifont certainty test and the letter measures read the omnifont and raster
// distances; the contour base's omnifont companion is bound to the loaded omnifont base and
// corrects contour distances by the character's position.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lumen/FragmRec/LetterWeights.h"
#include "lumen/LineFrag/LineFragmentPath.h"
#include "lumen/LineFrag/PassSplitter.h"
#include "lumen/LineFrag/RasterFrontEnd.h"
#include "lumen/LineFrag/RasterImageRecognizer.h"
#include "lumen/LineFrag/RasterImageSplitterFixture_test.h"
#include "lumen/VidOvide/classifiers/AccentRecognizer.h"
#include "lumen/VidOvide/classifiers/AccentRecognizerSetup.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/classifiers/OmnifontCharRecognizer.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "lumen/VidOvide/classifiers/StickImage.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/results/RecResult.h"
#include "lumen/VidOvide/results/StandardSubstitutions.h"
#include "lumen/page/GraphemeWeights.h"
#include "lumen/public/PatternsManager.h"

namespace {

namespace fs = std::filesystem;
using namespace SplitterFixture;

const char* const kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

Mrw::CUnicodeString U(const fs::path& p) { return Mrw::CUnicodeString::FromUtf8(p.string()); }

// The small set trained into a folder of the test's own (the harvest too), removed afterwards.
struct STrainedSet {
    STrainedSet()
    {
        root = fs::path(testing::TempDir()) / ("lumen-estimates-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        // The recipe takes its programs from BUILD/bin and keeps its harvest in BUILD.
        fs::create_directory_symlink(fs::path(LUMEN_BUILD_DIR) / "bin", root / "bin");
        patterns = root / "StandardPatterns";
        const std::string command = "LUMEN_TRAIN_WORKERS=2 " + std::string(LUMEN_SOURCE) +
                                    "/data/train/build-patterns.sh small " + root.string() + " " + patterns.string() +
                                    " >" + (root / "train.log").string() + " 2>&1";
        status = std::system(command.c_str());
        if (status != 0) {
            std::ifstream in(root / "train.log");
            std::ostringstream s;
            s << in.rdbuf();
            log = s.str();
        }
    }
    ~STrainedSet()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root, patterns;
    int status = -1;
    std::string log;
};

// The session's pattern sets from a folder, with the raster front end and the accent
// recognizer over them, for one scope. The sets handed out are released before the manager
// is emptied.
class CScopedSets {
public:
    explicit CScopedSets(const fs::path& folder)
    {
        CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
        manager.SetPatternsFolder(U(folder));
        CContextGraphemeSet all;
        for (const char* p = kLetters; *p; ++p) all.Add(GetGraphemeByName(std::string(1, *p).c_str()));
        manager.Update(all);
        LineFrag::SetRasterFrontEnd(&LineFrag::ModuleRasterFrontEnd());
        InstallAccentsRecognizer(&CreateAccentPartsFromSets);
        m_tables = !SubstitutionTablesBuilt();
        if (m_tables) BuildSubstitutionTables();
    }
    ~CScopedSets()
    {
        m_held.clear();
        if (m_tables) DestroySubstitutionTables();
        InstallAccentsRecognizer(nullptr);
        LineFrag::SetRasterFrontEnd(nullptr);
        CRecognizerPatternsManager::Instance().Empty();
    }
    CScopedSets(const CScopedSets&) = delete;
    CScopedSets& operator=(const CScopedSets&) = delete;

    template <class Base>
    const Base* Get(const char16_t* kind)
    {
        Mrw::CPtr<IPatternSet> set = CRecognizerPatternsManager::Instance().GetPatterns(0, kind);
        if (!set) return nullptr;
        m_held.push_back(set);
        return dynamic_cast<const Base*>(set->GetBody().Get());
    }

private:
    std::vector<Mrw::CPtr<IPatternSet>> m_held;
    bool m_tables = false;
};

// The glyphs of text in one face at 12 pt, each separated by spaces, as metric images of the
// line they stand on; raise moves the base line that far below the rendered one.
struct SGlyph {
    int grapheme;
    CMetricImage metric;
};
std::vector<SGlyph> Glyphs(const std::string& text, int font, int raise = 0)
{
    std::string spaced;
    for (char c : text) (spaced += c) += "  ";
    const RasterFixture::SRendered s = RasterFixture::RenderLine(spaced, "Normal", font, 12, false);
    const CRLEImage page = LumenRender::ToRLEImage(s.out.bits);
    std::vector<SGlyph> glyphs;
    for (const auto& cluster : s.truth.clusters) {
        if (cluster.ink.IsRectEmpty() || !cluster.hasGrapheme) continue;
        const Mrw::CRect& ink = cluster.ink;
        glyphs.push_back({cluster.grapheme, CMetricImage(ink, page.CropToRect(ink), s.truth.baseline - ink.top + raise,
                                                         s.truth.baseline - s.truth.top)});
    }
    return glyphs;
}

CContextGraphemeSet EveryDefinedGrapheme()
{
    CContextGraphemeSet set;
    for (int g = 0; g < CContextGraphemeSet::kLimit; ++g)
        if (IsDefinedGrapheme(g)) set.Add(g);
    return set;
}

// Two arcs to one target whose first variants are a and b, in that order.
int PathWinner(const CRecVariant& a, const CRecVariant& b, const CContextGraphemeSet& alphabet)
{
    std::vector<LineFrag::SPathVertex> graph(2);
    for (const CRecVariant* v : {&a, &b}) {
        LineFrag::SPathArc arc;
        arc.target = 1;
        arc.variants.Insert(*v);
        graph[0].arcs.push_back(arc);
    }
    const std::vector<LineFrag::SPathStep> path = LineFrag::SelectBestPath(graph, &alphabet);
    return path.size() == 1 ? path[0].arc : -1;
}

// How two readings of equal weight were judged.
struct STies {
    int pairs = 0;
    int againstPatterns = 0;  // the closer reading has the larger pattern number
    int equalPatterns = 0;
    int pathWrong = 0, listWrong = 0;
};

// Every pair of readings at weight 55 with different distances, in both orders: the closer one
// must win the best path and go first in a sorted list.
void JudgeTies(const std::vector<CRecVariant>& readings, int (*distance)(const CRecVariant&),
               int (*pattern)(const CRecVariant&), const CContextGraphemeSet& alphabet, STies& ties)
{
    for (size_t i = 0; i < readings.size(); ++i)
        for (size_t j = i + 1; j < readings.size(); ++j) {
            const CRecVariant& x = readings[i];
            const CRecVariant& y = readings[j];
            if (x.weight != 55 || y.weight != 55 || distance(x) == distance(y)) continue;
            const CRecVariant& closer = distance(x) < distance(y) ? x : y;
            const CRecVariant& farther = &closer == &x ? y : x;
            ++ties.pairs;
            ties.againstPatterns += pattern(closer) > pattern(farther);
            ties.equalPatterns += pattern(closer) == pattern(farther);
            ties.pathWrong += PathWinner(farther, closer, alphabet) != 1;
            ties.pathWrong += PathWinner(closer, farther, alphabet) != 0;
            for (bool closerFirst : {false, true}) {
                CRecResult list;
                list.Add(closerFirst ? closer : farther);
                list.Add(closerFirst ? farther : closer);
                list.Sort();
                ties.listWrong += distance(list[0]) != distance(closer);
            }
        }
}

int RasterDistance(const CRecVariant& v) { return v.RasterEstimate().distance; }
int RasterPattern(const CRecVariant& v) { return v.RasterPattern(); }
int ContourDistance(const CRecVariant& v) { return v.ContourEstimate().distance; }
int NoPattern(const CRecVariant&) { return 0; }  // the contour triple keeps none

TEST(EstimateFields, TiesAtFullWeightGoToTheCloserReading)
{
    const STrainedSet trained;
    ASSERT_EQ(trained.status, 0) << trained.log;
    CScopedSets sets(trained.patterns);
    const CRasterPatterns* raster = sets.Get<CRasterPatterns>(u"Raster");
    const CContourPatterns* contour = sets.Get<CContourPatterns>(u"Contour");
    ASSERT_NE(raster, nullptr);
    ASSERT_NE(contour, nullptr);
    const CContextGraphemeSet alphabet = EveryDefinedGrapheme();

    // The readings at full weight of glyphs of a face the set never saw and of one it learnt
    // from: two of them may stand on two arcs of one graph, or in one list.
    std::vector<CRecVariant> byRaster, byContour;
    for (int font : {2, 0}) {
        for (const SGlyph& g : Glyphs("aceimnorsuvwxz0368BCDGOQS", font)) {
            std::vector<CRecVariant> variants;
            raster->Recognize(0, variants, g.metric, BuildStickImage(g.metric, raster->Params()), true);
            for (const CRecVariant& v : variants)
                if (v.weight == 55) byRaster.push_back(v);

            Mrw::CPtr<CRecognizerImage> image(new CRecognizerImage(g.metric, nullptr));
            variants.clear();
            contour->Recognize(image->EnsureContourFeatures(), variants, false, nullptr);
            for (const CRecVariant& v : variants) {
                EXPECT_EQ(v.ContourEstimate().weight, v.weight);
                if (v.weight == 55) byContour.push_back(v);
            }
        }
    }
    STies rasterTies, contourTies;
    JudgeTies(byRaster, &RasterDistance, &RasterPattern, alphabet, rasterTies);
    JudgeTies(byContour, &ContourDistance, &NoPattern, alphabet, contourTies);
    std::printf("raster ties: %d pairs, %d with the closer reading's pattern number larger, %d with equal ones\n",
                rasterTies.pairs, rasterTies.againstPatterns, rasterTies.equalPatterns);
    std::printf("contour ties: %d pairs\n", contourTies.pairs);
    // The cases that pattern numbers or the arc order would decide wrongly are there.
    EXPECT_GT(rasterTies.againstPatterns, 0);
    EXPECT_GT(rasterTies.equalPatterns, 0);
    EXPECT_GT(contourTies.pairs, 0);
    EXPECT_EQ(rasterTies.pathWrong, 0);
    EXPECT_EQ(rasterTies.listWrong, 0);
    EXPECT_EQ(contourTies.pathWrong, 0);
    EXPECT_EQ(contourTies.listWrong, 0);
}

// A fragment that records what the image recognizer asks of the omnifont acceptance test.
class CAskedFragment : public CScriptFragment {
public:
    using CScriptFragment::CScriptFragment;
    bool AcceptsOmnifontMeasures(int first, int second) const override
    {
        asked.push_back({first, second});
        return false;
    }
    mutable std::vector<std::pair<int, int>> asked;
};

TEST(EstimateFields, CertaintyTestAndLetterMeasuresReadTheDistances)
{
    const STrainedSet trained;
    ASSERT_EQ(trained.status, 0) << trained.log;
    CScopedSets sets(trained.patterns);

    const RasterFixture::SRendered s =
        RasterFixture::RenderLine("sphinx of black quartz judge my vow", "Normal", 2, 12, false);
    CAskedFragment fragment(*s.line, s.line->GetRaster().GetWidth());
    CGLD graph;
    graph.Start(new CSecondPassSplitter(CutAt(*s.line, 0), s.line->GetBaseLineRow(), fragment));

    // The entry of measure 2 that the weight table gives as its example: a raster distance at
    // or below 120 fits, one at or above 398 does not.
    const Lumen::CGraphemeWeightClass graded{2, 120, 259, 398};
    int asked = 0, notAPatternNumber = 0, measured = 0, fits = 0, doesNotFit = 0;
    for (CGLDVertex* v = graph.First(); v != nullptr; v = v->Next())
        for (int i = 0; i < v->ArcCount(); ++i) {
            auto& arc = static_cast<CImageRecognizer&>(v->Arc(i));
            fragment.asked.clear();
            arc.CImageRecognizer::FillFragmentInfo();
            const CShortRecResult& result = arc.GetResult();
            if (!fragment.asked.empty()) {
                ASSERT_EQ(fragment.asked.size(), 1u);
                ASSERT_FALSE(result.IsEmpty());
                const CRecVariant& first = result[0];
                EXPECT_EQ(fragment.asked[0].first, first.OmnifontEstimate().distance);
                EXPECT_EQ(fragment.asked[0].second, first.RasterEstimate().distance);
                ++asked;
                notAPatternNumber += first.RasterEstimate().distance != first.OmnifontPattern();
            }
            for (int k = 0; k < result.Count(); ++k) {
                const CRecVariant& x = result[k];
                const CLetterMeasures m = LetterMeasuresOf(x);
                if (x.flags & RVF_OEstimate) { EXPECT_EQ(m.first, x.OmnifontEstimate().distance); }
                if (!(x.flags & RVF_REstimate)) continue;
                EXPECT_EQ(m.second, x.RasterEstimate().distance);
                ++measured;
                const int grade = GradeLetterMeasure(graded, m.second);
                fits += grade == 100;
                doesNotFit += grade == -100;
            }
        }
    std::printf("certainty asked on %d arcs; %d readings measured, %d fit and %d do not\n", asked, measured, fits,
                doesNotFit);
    EXPECT_GT(asked, 0);
    EXPECT_GT(notAPatternNumber, 0);
    // Distances tell good readings from poor ones; pattern numbers, all small, would fit every one.
    EXPECT_GT(fits, 0);
    EXPECT_GT(doesNotFit, 0);
}

// The contour variants of an image by the omnifont character recognizer's contour stage alone.
std::map<int, int> ContourStage(const CContourPatterns& contour, CRecognizerImage& image, bool correction)
{
    std::vector<CRecVariant> variants;
    CRecVariant best;
    CGraphemeSet alphabet;
    alphabet.Clear();
    for (int g = 0; g < GraphemeIdsCount; ++g)
        if (IsDefinedGrapheme(g)) alphabet.Add(g);
    const uint32_t mode = OCR_Contour | (correction ? OCR_PositionCorrection : 0u);
    COmnifontCharRecognizer recognizer(&image, 0, 0, variants, mode, 0, 0, &best, alphabet, 0, nullptr);
    recognizer.SetContourBase(&contour);
    recognizer.Recognize();
    std::map<int, int> distances;
    for (const CRecVariant& v : variants)
        if (v.flags & RVF_BigCEstimate) distances.emplace(v.grapheme, v.ContourEstimate().distance);
    return distances;
}

TEST(EstimateFields, ContourCompanionCorrectsByPosition)
{
    const STrainedSet trained;
    ASSERT_EQ(trained.status, 0) << trained.log;
    CScopedSets sets(trained.patterns);
    const CContourPatterns* contour = sets.Get<CContourPatterns>(u"Contour");
    const COmnifontPatterns* omnifont = sets.Get<COmnifontPatterns>(u"Omnifont");
    ASSERT_NE(contour, nullptr);
    ASSERT_NE(omnifont, nullptr);
    // Bound to the base the session loaded, not to a copy of its own.
    ASSERT_TRUE(contour->HasOmnifontCompanion());
    EXPECT_EQ(contour->OmnifontCompanion(), static_cast<const IOmnifontCompanion*>(omnifont));

    int compared = 0, corrected = 0;
    for (int raise : {0, 12}) {
        for (const SGlyph& g : Glyphs("opxlqg,'", 2, raise)) {
            Mrw::CPtr<CRecognizerImage> image(new CRecognizerImage(g.metric, nullptr));
            const CGraphicImage& graph = image->GetGraphicImage();
            const std::map<int, int> plain = ContourStage(*contour, *image, false);
            const std::map<int, int> withPosition = ContourStage(*contour, *image, true);
            ASSERT_FALSE(plain.empty());
            // A correction only lowers weights: what the corrected stage keeps, the plain one has.
            for (const auto& [grapheme, distance] : withPosition) {
                ASSERT_TRUE(plain.count(grapheme)) << GetGraphemeName(grapheme).ToUtf8();
                const int correction = omnifont->GeometryCorrection(grapheme, graph);
                EXPECT_EQ(distance, std::min(plain.at(grapheme) + correction, CCommonPatternSet::kMaxDistance))
                    << GetGraphemeName(grapheme).ToUtf8() << " raised by " << raise;
                ++compared;
                corrected += correction > 0;
            }
            // The estimate of one variant takes the same correction.
            CRecVariant v;
            v.grapheme = g.grapheme;
            CRecVariant w = v;
            contour->EstimateVariant(v, image->EnsureContourFeatures(), false, nullptr);
            contour->EstimateVariant(w, image->EnsureContourFeatures(), true, image.Get());
            EXPECT_EQ(w.ContourEstimate().distance,
                      std::min(v.ContourEstimate().distance + omnifont->GeometryCorrection(g.grapheme, graph),
                               CCommonPatternSet::kMaxDistance));
        }
    }
    std::printf("contour readings compared: %d, %d of them corrected by position\n", compared, corrected);
    EXPECT_GT(corrected, 0);
}

}  // namespace
