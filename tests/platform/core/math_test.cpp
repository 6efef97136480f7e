// Game values turned into whole numbers never leave the int range, whatever they were.
#include "platform/core/math.h"

#include <gtest/gtest.h>

#include <limits>

namespace sable {
namespace {

// Runs a table of doubles through Mathf::ToIntSaturated and Mathf::RoundToIntSaturated and
// compares both results with the row's expected ints. The two differ only for -2.7, which
// truncates to -2 but rounds to -3; 2.5 rounds to 2, so this half goes to the even neighbour.
// Values past either end, infinities included, stop at kMax or kMin, and NaN becomes 0.
TEST(MathfTest, WholeNumbersOfGameValuesSaturateAtTheEndsOfTheIntRange) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int truncated;
        int rounded;
    } const cases[] = {
        {.value = 2.5, .truncated = 2, .rounded = 2},
        {.value = -2.7, .truncated = -2, .rounded = -3},
        {.value = 2147483647.0, .truncated = kMax, .rounded = kMax},
        {.value = 2147483648.0, .truncated = kMax, .rounded = kMax},  // a float's INT_MAX
        {.value = 4.3e9, .truncated = kMax, .rounded = kMax},
        {.value = -2147483649.0, .truncated = kMin, .rounded = kMin},
        {.value = 1e300, .truncated = kMax, .rounded = kMax},
        {.value = kInf, .truncated = kMax, .rounded = kMax},
        {.value = -kInf, .truncated = kMin, .rounded = kMin},
        {.value = std::numeric_limits<double>::quiet_NaN(), .truncated = 0, .rounded = 0},
    };
    for (const Case& c : cases) {
        // Adds the input to a failure message, since the expectations alone would not tell which
        // row failed.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Mathf::ToIntSaturated(c.value), c.truncated);
        EXPECT_EQ(Mathf::RoundToIntSaturated(c.value), c.rounded);
    }
}

}  // namespace
}  // namespace sable
