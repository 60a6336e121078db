#include "lumen/VidOvide/images/FixedPoint.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

TEST(FixedPoint, ArithmeticKeepsTenFractionalBits) {
    EXPECT_EQ(MultiplyFixed(1536, 2048), 3072);    // 1.5 * 2.0
    EXPECT_EQ(MultiplyFixed(-1536, 2048), -3072);
    EXPECT_EQ(MultiplyFixed(-1, 1), -1);           // arithmetic shift of the product
    EXPECT_EQ(MultiplyFixed(INT_MAX, 2048), -2);   // the 64-bit product, then 32 bits
    EXPECT_EQ(MultiplyFixedByInt(1536, 3), 4608);
    EXPECT_EQ(MultiplyFixedByIntLeft(-3, 1536), -4608);
    EXPECT_EQ(AddFixed(INT_MAX, 1), INT_MIN);
    EXPECT_EQ(IdentityInt(-7), -7);
}

TEST(FixedPoint, DivideTruncatesTowardZero) {
    EXPECT_EQ(DivideToFixed(1, 3), 341);
    EXPECT_EQ(DivideToFixed(-1, 3), -341);
    EXPECT_EQ(DivideToFixed(7, -2), -3584);
    EXPECT_EQ(DivideToFixed(INT_MIN, -1), INT_MIN);  // 2^41 leaves 32 bits: 0x80000000
    EXPECT_EQ(DivideToFixed(INT_MAX, 1), INT_MIN);
    EXPECT_EQ(DivideToFixed(-(1 << 21), 1), INT_MIN);  // exactly -2^31 fits
}

TEST(FixedPoint, DoubleConversionOutsideInt32IsTheMinimum) {
    const struct {
        double x;
        int32_t expected;
    } cases[] = {{0.0, 0},           {-0.9999, 0},        {2147483647.9, INT_MAX}, {2147483648.0, INT_MIN},
                 {-2147483648.9, INT_MIN}, {-2147483649.0, INT_MIN}, {1e300, INT_MIN},  {-1e300, INT_MIN},
                 {std::numeric_limits<double>::quiet_NaN(), INT_MIN},
                 {std::numeric_limits<double>::infinity(), INT_MIN}, {-7.5, -7}};
    for (const auto& c : cases) EXPECT_EQ(TruncateToInt32(c.x), c.expected) << c.x;
}

TEST(FixedPoint, DivideByZeroIsTheProgramError) {
    try {
        DivideToFixed(5, 0);
        FAIL() << "no error";
    } catch (const CInterpreterError& e) {
        EXPECT_EQ(e.GetMessageText(), Mrw::CUnicodeString(u"Division by zero."));
        EXPECT_STREQ(e.what(), "Division by zero.");
    }
    EXPECT_THROW(DivideToFixed(0, 0), Mrw::CException);
}

TEST(FixedPoint, FloatToLongRoundsHalvesAwayFromZero) {
    const struct {
        double x;
        int64_t expected;
    } cases[] = {{2.5, 3}, {-2.5, -3}, {2.4999, 2}, {-2.4999, -2}, {0.0, 0}, {-0.5, -1},
                 {0.5, 1}, {1e12 + 0.5, 1000000000001LL}};
    for (const auto& c : cases) EXPECT_EQ(FloatToLong(c.x), c.expected) << c.x;
}
