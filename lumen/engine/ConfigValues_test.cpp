// Defaults, caching and text forms of the configuration values.
#include "lumen/engine/ConfigValues.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ConfigValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Shim::ClearSetupStore();
        BuildConfigValues();
    }
    void TearDown() override {
        DestroyConfigValues();
        Shim::ClearSetupStore();
    }
};

TEST_F(ConfigValuesTest, EveryValueAnswersItsDefaultWithAnEmptyStore) {
    int checked = 0;
#define LUMEN_SETUP_BOOL(object, section, name, value)                           \
    EXPECT_EQ(object->Get(), value) << #object;                                  \
    EXPECT_EQ(object->Section(), Mrw::CUnicodeString(section)) << #object;       \
    EXPECT_EQ(object->Name(), Mrw::CUnicodeString(name)) << #object;             \
    ++checked;
#define LUMEN_SETUP_INT LUMEN_SETUP_BOOL
#define LUMEN_SETUP_COLOR(object, section, name, value) \
    EXPECT_EQ(object->Get(), static_cast<uint32_t>(value)) << #object;  \
    ++checked;
#define LUMEN_SETUP_TEXT(object, section, name, value) \
    EXPECT_EQ(ReadNoStructSubstitutionPenaltyArcs(), Mrw::CUnicodeString(value));
#include "lumen/engine/ConfigValues.def"
#undef LUMEN_SETUP_BOOL
#undef LUMEN_SETUP_INT
#undef LUMEN_SETUP_COLOR
#undef LUMEN_SETUP_TEXT
    EXPECT_GT(checked, 0);
    // A few defaults that other parts of the system rely on, spelled out.
    EXPECT_EQ(setupPredefinedThreshold->Get(), 128);
    EXPECT_EQ(setupMaxBadCacheMemorySize->Get(), 819200);
    EXPECT_EQ(setupInsertSymbolDlgX->Get(), INT32_MIN);
    EXPECT_EQ(setupTrainingTrackerColor->Get(), 0x00C000u);
    EXPECT_TRUE(setupDontUseSuspiciousMergeCompare->Get());
    EXPECT_FALSE(setupPatternsIsReportView->Get());
}

// A value is fetched once: later changes in the store are not seen by the same process.
TEST_F(ConfigValuesTest, StoredValueIsReadOnceAndCached) {
    Shim::SetSetupStoreText(u"Lumen\\Control", u"UseCache", u"0");
    Shim::SetSetupStoreText(u"Lumen\\Cache", u"MaxCachePatternsCount", u"77");
    Shim::SetSetupStoreText(u"Lumen\\Training", u"NotTrainedImageColor", u"0x123456");
    EXPECT_FALSE(setupUseCache->Get());
    EXPECT_EQ(setupMaxCachePatternsCount->Get(), 77);
    EXPECT_EQ(setupNotTrainedImageColor->Get(), 0x123456u);

    Shim::SetSetupStoreText(u"Lumen\\Control", u"UseCache", u"1");
    Shim::SetSetupStoreText(u"Lumen\\Cache", u"MaxCachePatternsCount", u"5");
    Shim::SetSetupStoreText(u"Lumen\\Training", u"NotTrainedImageColor", u"0");
    EXPECT_FALSE(setupUseCache->Get());
    EXPECT_EQ(setupMaxCachePatternsCount->Get(), 77);
    EXPECT_EQ(setupNotTrainedImageColor->Get(), 0x123456u);

    // The uncached text value is read afresh.
    Shim::SetSetupStoreText(u"Lumen\\Structural", u"NoStructSubstitutionPenaltyArcs", u"3,4");
    EXPECT_EQ(ReadNoStructSubstitutionPenaltyArcs(), Mrw::CUnicodeString(u"3,4"));
    Shim::SetSetupStoreText(u"Lumen\\Structural", u"NoStructSubstitutionPenaltyArcs", u"5");
    EXPECT_EQ(ReadNoStructSubstitutionPenaltyArcs(), Mrw::CUnicodeString(u"5"));
}

TEST_F(ConfigValuesTest, SetCachesAndWritesTheText) {
    setupPatternsIsReportView->Set(true);
    Shim::SetSetupStoreText(u"Lumen\\Training", u"PatternsIsReportView", u"0");
    EXPECT_TRUE(setupPatternsIsReportView->Get());  // no new fetch
    Shim::CSetup<bool> uncached(u"Lumen\\Training", u"PatternsIsReportView", false, 1);
    uncached.Set(true);
    EXPECT_EQ(uncached.GetString(), Mrw::CUnicodeString(u"1"));
    EXPECT_TRUE(uncached.Get());
}

TEST(BoolSetupText, ParsesKnownFormsElseDefault) {
    Shim::CSetup<bool> on(u"S", u"N", true, 1);
    Shim::CSetup<bool> off(u"S", u"N", false, 1);
    struct Case {
        const char16_t* text;
        int expected;  // -1: the default
    } cases[] = {{u"1", 1}, {u" TRUE ", 1}, {u"yes", 1}, {u"On", 1}, {u"0", 0}, {u"false", 0},
                 {u"NO", 0}, {u"off", 0}, {u"", -1}, {u"2", -1}, {u"truth", -1}, {u"\u00e9", -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(on.TextToValue(c.text), c.expected < 0 ? true : c.expected == 1)
            << Mrw::CUnicodeString(c.text).ToUtf8();
        EXPECT_EQ(off.TextToValue(c.text), c.expected < 0 ? false : c.expected == 1)
            << Mrw::CUnicodeString(c.text).ToUtf8();
    }
    EXPECT_EQ(on.DefaultText(), Mrw::CUnicodeString(u"1"));
}

TEST_F(ConfigValuesTest, UnparsableIntegerGivesTheDefault) {
    Shim::SetSetupStoreText(u"Lumen\\Binarizer", u"PredefinedThreshold", u"12x");
    EXPECT_EQ(setupPredefinedThreshold->Get(), 128);
}

}  // namespace
