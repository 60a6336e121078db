// The split of the faces by design: every locked face has a split and a design, one design
// never stands on two sides, the held-out designs are book faces with their styles, and the
// training tools refuse samples of a held-out face wherever they are given to them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "data/render/FontLock.h"
#include "data/train/TrainedFixture_test.h"

namespace LumenTrain {
namespace {

using namespace TrainTest;
using LumenRender::CFontLock;
using LumenRender::EFontSplit;

TEST(TrainedSplit, EveryLockedFaceHasASplitAndOneDesignOneSplit) {
    const CFontLock lock = CFontLock::Load(CFontLock::DefaultPath());
    std::map<std::string, EFontSplit> designs;
    std::map<std::string, std::set<std::string>> testStyles;
    for (const auto& e : lock.Entries()) {
        EXPECT_NE(e.split, EFontSplit::unassigned) << e.path;
        EXPECT_FALSE(e.design.empty()) << e.path;
        const auto [it, fresh] = designs.emplace(e.design, e.split);
        EXPECT_TRUE(fresh || it->second == e.split) << e.path << " stands apart from its design " << e.design;
        if (e.split != EFontSplit::test) continue;
        const std::string name = e.path.substr(e.path.rfind('/') + 1);
        const bool italic = name.find("Ita") != std::string::npos || name.find("ita") != std::string::npos;
        const bool bold = name.find("Bold") != std::string::npos || name.find("bold") != std::string::npos ||
                          name.find("Demi") != std::string::npos;
        testStyles[e.design].insert(italic ? "italic" : bold ? "bold" : "regular");
    }
    // At least three book designs held out, each with its regular, italic and bold.
    EXPECT_GE(testStyles.size(), 3u);
    for (const auto& [design, styles] : testStyles)
        EXPECT_EQ(styles, (std::set<std::string>{"regular", "italic", "bold"})) << design;
    // The faces the small set learns from and is calibrated on are of other designs.
    for (const char* face : {"LiberationSerif-Regular.ttf", "FreeSerif.ttf"})
        for (const auto& e : lock.Entries())
            if (e.path.ends_with(std::string("/") + face)) { EXPECT_NE(e.split, EFontSplit::test) << face; }
}

// Samples of a test face are refused as training, validation and either raster set, and
// samples harvested under a lock that put their face in another split are refused too.
TEST(TrainedSplit, TestFacesAreRefusedByTraining) {
    const std::string dir = Scratch("split");
    const std::string harvest = std::string(LUMEN_HARVEST_COMMAND) + " --sizes 12 --lines 2 --workers 1";
    const std::string training = dir + "/training.lsmp", validation = dir + "/validation.lsmp";
    const std::string test = dir + "/test.lsmp";
    ASSERT_EQ(RunCommand(harvest + " --out " + training + " --faces LiberationSerif-Regular.ttf"), 0);
    ASSERT_EQ(RunCommand(harvest + " --out " + validation + " --splits validation --faces FreeSerif.ttf"), 0);
    ASSERT_EQ(RunCommand(harvest + " --out " + test + " --splits test --faces P052-Roman.otf"), 0);
    const std::string train = std::string(LUMEN_TRAIN_COMMAND) + " --workers 1 --out " + dir + "/out";
    const std::string both = " --train " + training + " --validation " + validation;
    const std::string refusals[] = {
        " --train " + test + " --validation " + validation,
        " --train " + training + " --validation " + test,
        both + " --raster-train " + test + " --raster-validation " + training,
        both + " --raster-train " + validation + " --raster-validation " + test,
    };
    for (const std::string& options : refusals) EXPECT_EQ(RunCommand(train + options), 1) << options;
    EXPECT_FALSE(fs::exists(dir + "/out/Contour.svc"));
    // The structural weights too: fitted on training faces, checked on validation faces.
    const std::string structural = std::string(LUMEN_STRUCTURAL_COMMAND) + " --code " + dir + "/none.spt --patterns " +
                                   dir + "/out --out " + dir + "/Structur.str";
    for (const std::string& options : {" --train " + test + " --validation " + validation,
                                       " --train " + training + " --validation " + test,
                                       " --train " + validation + " --validation " + training})
        EXPECT_EQ(RunCommand(structural + options), 1) << options;
    EXPECT_FALSE(fs::exists(dir + "/Structur.str"));

    // The same validation samples under a lock that now holds their face out.
    std::string text;
    const CFontLock lock = CFontLock::Load(CFontLock::DefaultPath());
    for (const auto& e : lock.Entries())
        text += e.path + ' ' + e.package + ' ' + e.version + ' ' + e.sha256 + ' ' +
                LumenRender::FontSplitName(e.design == "times" ? EFontSplit::test : e.split) + ' ' +
                (e.design == "times" ? "times-held-out" : e.design) + '\n';
    const std::string moved = dir + "/moved.lock";
    FILE* f = std::fopen(moved.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
    EXPECT_EQ(RunCommand(train + both + " --lock " + moved), 1);
    EXPECT_FALSE(fs::exists(dir + "/out/Contour.svc"));
    EXPECT_EQ(RunCommand(structural + both + " --lock " + moved), 1);
    EXPECT_FALSE(fs::exists(dir + "/Structur.str"));
    // And the lock the samples were harvested under trains them.
    EXPECT_EQ(RunCommand(train + both), 0);
    EXPECT_TRUE(fs::exists(dir + "/out/Contour.svc"));
}

}  // namespace
}  // namespace LumenTrain
