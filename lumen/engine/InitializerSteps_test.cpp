// The placeholders of the module initializer list and the functions their owners give them.
#include "lumen/engine/InitializerSteps.h"

#include <gtest/gtest.h>

#include "platform/Marrow/Exception.h"

namespace {

int g_runs = 0;
void CountRun() { ++g_runs; }
void CountUndo() { --g_runs; }

// No subsystem of this program owns step 5, so it is a placeholder the start-up table added
// to the module list without functions.
TEST(InitializerSteps, AnOwnerFillsItsPlaceholderWhileTheListIsIdle) {
    CInitializerList& list = GetModuleInitializerList();
    CInitializerListEntry& step = moduleSteps[4];
    ASSERT_EQ(step.list, &list);
    ASSERT_EQ(step.initialize, nullptr);
    for (int order : {0, 12})
        EXPECT_THROW(FillModuleInitializerStep(order, CountRun, CountUndo), Mrw::CInternalError);

    FillModuleInitializerStep(5, CountRun, CountUndo);
    EXPECT_THROW(FillModuleInitializerStep(5, CountRun, nullptr),
                 Mrw::CInternalError);  // filled already
    list.DoInitialization();
    EXPECT_EQ(g_runs, 1);
    EXPECT_THROW(ClearModuleInitializerStep(5), Mrw::CInternalError);  // run and not undone
    list.DoDeinitialization();
    EXPECT_EQ(g_runs, 0);
    ClearModuleInitializerStep(5);
    EXPECT_EQ(step.initialize, nullptr);
    EXPECT_EQ(step.deinitialize, nullptr);
    list.DoInitialization();  // the placeholder again: nothing runs
    EXPECT_EQ(g_runs, 0);
    list.DoDeinitialization();
}

}  // namespace
