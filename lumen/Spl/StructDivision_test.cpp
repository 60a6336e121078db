// The division runner over a "Structural" set that the patterns manager loads from a folder of
// test programs: one differential pattern, for "merge_m" against "merge_r_n".
#include "lumen/Spl/StructDivision.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>

#include "lumen/LineFrag/DivisionPatternHook.h"
#include "lumen/Spl/StructDiff_test.h"
#include "lumen/VidOvide/charclasses/ConstantRegistry.h"
#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "lumen/engine/StartupTable.h"
#include "lumen/public/PatternsManager.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace StructDiffTest;

// Narrowed to 16 bits because the pairs given to CDiffPrograms and the records of a pattern set
// hold graphemes as int16_t.
int16_t Named(const char* name) { return int16_t(GetGraphemeByName(Lumen::ToNameList(name).Ptr())); }

// A solid rectangle of ink: each row is one run of the full width closed by RLE_LINE_END, so 12 x
// 20 takes 40 words. Base line and letter height both equal the height.
CMetricImage Block(int width, int height) {
    std::vector<uint32_t> words;
    for (int y = 0; y < height; ++y) {
        words.push_back(MakeRLERun(0, width));
        words.push_back(RLE_LINE_END);
    }
    return CMetricImage(Mrw::CRect(0, 0, width, height),
                        CRLEImage::FromRunWords(width, height, words.data(), words.size()), height, height);
}

class LinearDivision : public testing::Test {
protected:
    void SetUp() override {
        // Constants already built by other code are left alone; the flag makes TearDown destroy
        // only what this fixture built.
        if (Lumen::BuiltConstantUnits() == 0) {
            Lumen::BuildStartupConstants();
            builtConstants = true;
        }
        lo = Named("merge_m"), hi = Named("merge_r_n");
        // RunStructDivisionPattern puts its pair in ascending order before the lookup, so the
        // stored pair must be ascending too, whichever name has the smaller number.
        if (lo > hi) std::swap(lo, hi);
        other = Named("merge_c_l");
        programs = std::make_unique<CDiffPrograms>(std::vector<std::pair<int16_t, int16_t>>{{lo, hi}});
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        Put("StructCo.spt", programs->CodeFile());
        Put("Structur.str", WriteSet(programs->Hash(), {Record(lo, hi)}));
        manager.SetPatternsFolder(Mrw::CUnicodeString::FromUtf8(folder.string()));
        manager.SetOmnifontFileRequired(false);
    }
    void TearDown() override {
        // Emptied first, so that patterns loaded from this folder are dropped while the native
        // code of their program is still registered and the constants still exist.
        manager.Empty();
        manager.SetOmnifontFileRequired(true);
        std::filesystem::remove_all(folder);
        programs.reset();
        if (builtConstants) Lumen::DestroyStartupConstants();
    }
    void Put(const char* name, const Bytes& bytes) { StructDiffTest::PutFile(folder / name, bytes); }
    // Measure ignores the image, so the size of the block has no influence on the expected scores.
    std::optional<int32_t> Run(int32_t first, int32_t second) {
        return RunStructDivisionPattern(Block(12, 20), 0, first, second);
    }

    CRecognizerPatternsManager& manager = CRecognizerPatternsManager::Instance();
    // The process id keeps test processes running at the same time out of each other's folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lumen_structdivision_" + std::to_string(getpid()));
    std::unique_ptr<CDiffPrograms> programs;
    int16_t lo = 0, hi = 0, other = 0;
    bool builtConstants = false;
};

TEST_F(LinearDivision, RunAnswersTheProgramFromTheFirstGraphemesSide) {
    ASSERT_GT(lo, 0);
    ASSERT_GT(other, 0);
    // The feature is 37 * 256 = 9472; coefficient 1, bias 0 and divisor 256 bring it back to 37.
    // The swapped call runs under the same key {lo, hi} and negates the result.
    g_behaviours[{lo, hi}] = {{FeatureFor(37)}};
    EXPECT_EQ(Run(lo, hi), 37);
    EXPECT_EQ(Run(hi, lo), -37);
    EXPECT_EQ(g_runs, 2);
    // A program that measures nothing decides nothing, in either order.
    g_behaviours[{lo, hi}] = {};
    EXPECT_EQ(Run(lo, hi), INT32_MAX);
    // INT32_MAX is passed through without negation; as -INT32_MAX it would read as a decision for
    // one side.
    EXPECT_EQ(Run(hi, lo), INT32_MAX);
    // A forced decision for the second grapheme.
    g_behaviours[{lo, hi}] = {{}, 2};
    EXPECT_EQ(Run(lo, hi), -80);
}

TEST_F(LinearDivision, RunFindsNoPatternWhereTheSetHasNone) {
    // This pair gets as far as the lookup and misses. The next two stop before it: equal
    // graphemes, and 40000, which is above INT16_MAX.
    EXPECT_EQ(Run(lo, other), std::nullopt);
    EXPECT_EQ(Run(lo, lo), std::nullopt);
    EXPECT_EQ(Run(lo, 40000), std::nullopt);
    EXPECT_EQ(g_runs, 0);
    // Without the structural file no program can run at all.
    manager.Empty();
    std::filesystem::remove(folder / "Structur.str");
    EXPECT_EQ(Run(lo, hi), std::nullopt);
}

TEST_F(LinearDivision, RunRefusesAStructuralSelectionWithoutPatterns) {
    manager.Empty();
    // The file exists, so the check for structural programs passes, but these bytes give the
    // selection no pattern set.
    Put("Structur.str", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    EXPECT_THROW(Run(lo, hi), Mrw::CInternalError);
}

TEST_F(LinearDivision, RunIsWhatTheStartupStepInstalls) {
    const CStartupStep* step = nullptr;
    for (const CStartupStep* s : CollectStartupSteps())
        if (std::string(s->name) == "division pattern runner") step = s;
    ASSERT_NE(step, nullptr);
    // The runner is shared by the whole process and exit() leaves it null, so the previous one is
    // put back at the end.
    const LineFrag::DivisionPatternRunner before = LineFrag::GetDivisionPatternRunner();
    step->initialize();
    EXPECT_EQ(LineFrag::GetDivisionPatternRunner(), &RunStructDivisionPattern);
    step->exit();
    EXPECT_EQ(LineFrag::GetDivisionPatternRunner(), nullptr);
    LineFrag::SetDivisionPatternRunner(before);
}

}  // namespace
