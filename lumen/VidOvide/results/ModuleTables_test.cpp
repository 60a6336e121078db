/*
 * Keeps the shared tables of the test program alive from their first use to its end. The test
 * environment sets up the pools before any test runs, BuildModuleTables adds the other tables on
 * demand, and a flag for each records what the teardown has to destroy.
 */
#include "lumen/VidOvide/results/ModuleTables_test.h"

#include <gtest/gtest.h>

#include "lumen/VidOvide/charclasses/StartupConstants.h"
#include "lumen/VidOvide/graphemes/GraphemeSet.h"
#include "lumen/VidOvide/graphemes/TranslationTable.h"
#include "lumen/VidOvide/results/OverhangTable.h"
#include "lumen/VidOvide/results/StandardSubstitutions.h"

namespace ResultsTest {
namespace {

bool g_pools = false;
bool g_constants = false, g_substitutions = false, g_overhangs = false;

class CResultsEnvironment : public testing::Environment {
public:
    void SetUp() override {
        CGraphemeSet::InitAllocator();
        CreateTranslationPool();
        CreateGlobalTranslationTable();
        g_pools = true;
    }
    void TearDown() override {
        // Tables go in the reverse order of their building, and the pools last.
        if (g_overhangs) DestroyOverhangTable();
        if (g_substitutions) DestroySubstitutionTables();
        if (g_constants) Lumen::DestroyStartupConstants();
        DestroyGlobalTranslationTable();
        DestroyTranslationPool();
        CGraphemeSet::ReleaseAllocator();
    }
};

// Registered during static initialization, before the tests run; the test framework owns the
// object and deletes it.
testing::Environment* const environment = testing::AddGlobalTestEnvironment(new CResultsEnvironment);

}  // namespace

void BuildModuleTables() {
    ASSERT_TRUE(g_pools);
    // The flag is set only after the build returns, so a build that throws is tried again by the
    // next test and is not destroyed at the end.
    if (!g_constants) {
        Lumen::BuildStartupConstants();
        g_constants = true;
    }
    if (!g_substitutions) {
        BuildSubstitutionTables();
        g_substitutions = true;
    }
    if (!g_overhangs) {
        BuildOverhangTable();
        g_overhangs = true;
    }
}

}  // namespace ResultsTest
