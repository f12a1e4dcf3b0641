/*
 * Checks the integer trigonometry against worked values, including negative lengths, negative
 * angles and angles past a full turn, and then turns angles into points and back.
 */
#include "Trigwell/Trigwell.h"

#include <gtest/gtest.h>

using namespace trigwell;

TEST(Trigwell, SinesAndCosinesOfBinaryAngles) {
    const struct {
        int length, angle, sin, cos;
    } cases[] = {
        {100, 0, 0, 100},    {100, 512, 100, 0},   {100, 1024, 0, -100}, {100, 1536, -100, 0},
        {100, 2048, 0, 100}, {100, 256, 71, 71},   {46, 170, 23, 40},    {46, 597, 44, -12},
        {0, 300, 0, 0},      {-10, 512, -10, 0},   {100, -512, -100, 0}, {49, 1877, -25, 42},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(asinb(c.length, c.angle), c.sin) << c.length << " @ " << c.angle;
        EXPECT_EQ(acosb(c.length, c.angle), c.cos) << c.length << " @ " << c.angle;
    }
}

TEST(Trigwell, LengthsAndAngles) {
    EXPECT_EQ(hypotenuse(3, 4), 5);
    EXPECT_EQ(hypotenuse(-3, -4), 5);
    // The root of 2 is 1.41 and rounds down to 1; the root of 8 is 2.83 and rounds up to 3.
    EXPECT_EQ(hypotenuse(1, 1), 1);
    EXPECT_EQ(hypotenuse(2, 2), 3);
    EXPECT_EQ(get_angle(10, 0), 0);
    EXPECT_EQ(get_angle(0, 10), 512);
    EXPECT_EQ(get_angle(-10, 0), 1024);
    EXPECT_EQ(get_angle(0, -10), 1536);
    EXPECT_EQ(get_angle(10, -10), 1792);
    EXPECT_EQ(get_angle(0, 0), 0);
    // Every angle comes back from its own point far enough out.
    for (int a = 0; a < 2048; a += 7) EXPECT_EQ(get_angle(acosb(100000, a), asinb(100000, a)), a) << a;
}
