// Defaults and caching of the module's configuration values, over the object library's store.
#include "lumen/engine/ConfigValues.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each test gets its own store file, and every cache is emptied before and after it.
class ConfigValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lumen-config-XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
        m_file = m_dir / "lumen.ini";
        Mrw::SetConfigurationFile(Mrw::CUnicodeString::FromUtf8(m_file.string()));
    }
    void TearDown() override {
        Mrw::SetConfigurationFile(Mrw::CUnicodeString());
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    // Replaces the store file through a new inode, as an editor or another process would.
    void WriteStore(const std::string& text) {
        fs::path temp = m_dir / "new.ini";
        std::ofstream(temp, std::ios::binary) << text;
        fs::rename(temp, m_file);
    }

    fs::path m_dir;
    fs::path m_file;
};

TEST_F(ConfigValuesTest, EveryValueAnswersItsDefaultWithAnEmptyStore) {
    int checked = 0;
#define LUMEN_SETUP_BOOL(object, section, name, value)                     \
    EXPECT_FALSE(object->IsCached()) << #object;                           \
    EXPECT_EQ(object->Get(), value) << #object;                            \
    EXPECT_EQ(object->Section(), Mrw::CUnicodeString(section)) << #object; \
    EXPECT_EQ(object->Name(), Mrw::CUnicodeString(name)) << #object;       \
    EXPECT_EQ(object->SetupType(), kLumenSetupType) << #object;            \
    ++checked;
#define LUMEN_SETUP_INT LUMEN_SETUP_BOOL
#define LUMEN_SETUP_COLOR(object, section, name, value)                    \
    EXPECT_EQ(static_cast<uint32_t>(object->Get()), uint32_t{value}) << #object; \
    EXPECT_EQ(object->Section(), Mrw::CUnicodeString(section)) << #object; \
    ++checked;
#define LUMEN_SETUP_TEXT(object, section, name, value) \
    EXPECT_EQ(ReadNoStructSubstitutionPenaltyArcs(), Mrw::CUnicodeString(value));
#include "lumen/engine/ConfigValues.def"
#undef LUMEN_SETUP_BOOL
#undef LUMEN_SETUP_INT
#undef LUMEN_SETUP_COLOR
#undef LUMEN_SETUP_TEXT
    EXPECT_EQ(checked, 69);  // and the local text value
    // A few defaults that other parts of the system rely on, spelled out.
    EXPECT_EQ(setupPredefinedThreshold->Get(), 128);
    EXPECT_EQ(setupMaxBadCacheMemorySize->Get(), 819200);
    EXPECT_EQ(setupInsertSymbolDlgX->Get(), INT32_MIN);
    EXPECT_EQ(setupTrainingTrackerColor->Get(), 0x00C000);
    EXPECT_TRUE(setupDontUseSuspiciousMergeCompare->Get());
    EXPECT_FALSE(setupPatternsIsReportView->Get());
}

// A value is fetched once: later changes in the store are not seen by the same process.
TEST_F(ConfigValuesTest, StoredValueIsReadOnceAndCached) {
    WriteStore("[Lumen\\Control]\nUseCache=false\n[Lumen\\Cache]\nMaxCachePatternsCount=77\n"
               "[Lumen\\Training]\nNotTrainedImageColor=0x123456\n"
               "[Lumen\\Structural]\nNoStructSubstitutionPenaltyArcs=3,4\n");
    EXPECT_FALSE(setupUseCache->Get());
    EXPECT_EQ(setupMaxCachePatternsCount->Get(), 77);
    EXPECT_EQ(setupNotTrainedImageColor->Get(), 0x123456);
    EXPECT_EQ(ReadNoStructSubstitutionPenaltyArcs(), Mrw::CUnicodeString(u"3,4"));

    WriteStore("[Lumen\\Control]\nUseCache=true\n[Lumen\\Cache]\nMaxCachePatternsCount=5\n"
               "[Lumen\\Training]\nNotTrainedImageColor=0\n"
               "[Lumen\\Structural]\nNoStructSubstitutionPenaltyArcs=5\n");
    EXPECT_FALSE(setupUseCache->Get());
    EXPECT_EQ(setupMaxCachePatternsCount->Get(), 77);
    EXPECT_EQ(setupNotTrainedImageColor->Get(), 0x123456);
    // The uncached text value is read afresh.
    EXPECT_EQ(ReadNoStructSubstitutionPenaltyArcs(), Mrw::CUnicodeString(u"5"));
}

TEST_F(ConfigValuesTest, SetCachesAndWritesTheText) {
    setupPatternsIsReportView->Set(true);
    WriteStore("[Lumen\\Training]\nPatternsIsReportView=false\n");
    EXPECT_TRUE(setupPatternsIsReportView->Get());  // no new fetch
    // What Set stored, as an uncached reader of the same key finds it.
    setupPatternsIsReportView->Set(true);
    Mrw::CSetup<bool> uncached(u"Lumen\\Training", u"PatternsIsReportView", false, kLumenSetupType);
    EXPECT_EQ(uncached.GetString(), Mrw::CUnicodeString(u"true"));
    EXPECT_TRUE(uncached.Get());
}

TEST_F(ConfigValuesTest, UnparsableTextGivesTheDefault) {
    WriteStore("[Lumen\\Binarizer]\nPredefinedThreshold=12x\n[Lumen\\Control]\nUseSuperThin=maybe\n");
    EXPECT_EQ(setupPredefinedThreshold->Get(), 128);
    EXPECT_TRUE(setupUseSuperThin->Get());
}

}  // namespace
