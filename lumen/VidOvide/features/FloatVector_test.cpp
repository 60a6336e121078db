#include "lumen/VidOvide/features/FloatVector.h"

#include <gtest/gtest.h>

#include "platform/Marrow/Exception.h"

TEST(FloatVector, CreateReplacesTheBodyAndKeepsSharedOnesAlive) {
    CFloatVector empty;
    EXPECT_TRUE(empty.IsNull());
    EXPECT_EQ(empty.Size(), 0);
    empty.Create(0);
    EXPECT_FALSE(empty.IsNull());
    EXPECT_EQ(empty.Size(), 0);

    CFloatVector v;
    v.Create(5);
    for (int i = 0; i < 5; ++i) v[i] = i * 0.5;
    CFloatVector shared = v;
    EXPECT_EQ(v.Body()->RefCount(), 2);
    v.Create(3);  // the old body lives on in `shared`
    EXPECT_EQ(v.Size(), 3);
    EXPECT_EQ(shared.Size(), 5);
    EXPECT_EQ(shared.Body()->RefCount(), 1);
    EXPECT_DOUBLE_EQ(shared[4], 2.0);
    EXPECT_THROW(v.Create(-1), Mrw::CInternalError);
}

TEST(FloatVector, ApproximateFollowsTheBreakpoints) {
    const CApproximationPoint points[] = {{0, 0}, {10, 100}, {20, 40}, {30, 40}};
    const struct {
        int32_t x, expected;
    } cases[] = {
        {-5, 0},  {0, 0},   {3, 30},  {10, 100},  // on a breakpoint the next segment's start
        {13, 82},  // falling segment: 100 - 60 * 3 / 10 = 82 exactly
        {17, 58},  // 100 + (-60 * 7) / 10 = 100 - 42
        {11, 94},  // 100 + (-60) / 10
        {21, 40}, {30, 40}, {1000, 40},
    };
    for (const auto& c : cases) EXPECT_EQ(Approximate(c.x, points, 4), c.expected) << c.x;

    // Truncation toward zero: on a falling segment the larger integer next to the exact value.
    const CApproximationPoint falling[] = {{0, 10}, {3, 0}};
    EXPECT_EQ(Approximate(1, falling, 2), 7);  // 6.67
    const CApproximationPoint rising[] = {{0, 0}, {3, 10}};
    EXPECT_EQ(Approximate(1, rising, 2), 3);  // 3.33 -> 3
    EXPECT_EQ(ApproximatePiecewiseLinear(2, rising, 2), 6);
}

TEST(FloatVector, ApproximateWithFewerThanTwoPointsIsAnInternalError) {
    const CApproximationPoint one[] = {{5, 7}};
    EXPECT_THROW(Approximate(6, one, 1), Mrw::CInternalError);
    EXPECT_THROW(Approximate(6, one, 0), Mrw::CInternalError);
}
