// The line image filter: its pool step in the session initializer list.
#include <gtest/gtest.h>

#include "lumen/engine/EnginePools.h"
#include "lumen/engine/InitializerSteps.h"

namespace {

TEST(LineImageFilter, SessionStepSixResetsThePoolOnlyWhenTheSessionEnds) {
    const CInitializerListEntry& step = sessionSteps[5];
    EXPECT_EQ(step.initialize, nullptr);
    ASSERT_NE(step.deinitialize, nullptr);
    ASSERT_TRUE(lineFilterPool68.IsBuilt());
    void* block = lineFilterPool68->Allocate();
    ASSERT_NE(block, nullptr);
    step.deinitialize();
    // The pool starts empty again and still serves blocks.
    void* again = lineFilterPool68->Allocate();
    EXPECT_NE(again, nullptr);
    lineFilterPool68->Free(again);
}

}  // namespace
