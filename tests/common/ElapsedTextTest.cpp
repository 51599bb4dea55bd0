// The time label's text is printf's "%fms", character for character.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "common/ElapsedText.h"

namespace {

std::string Printf(double ms) {
    char text[kElapsedTextSize + 8];
    std::snprintf(text, sizeof text, "%fms", ms);
    return text;
}

std::string Made(double ms) {
    char text[kElapsedTextSize];
    const std::size_t n = ElapsedText(ms, text);
    EXPECT_EQ(n, std::strlen(text));
    return text;
}

TEST(ElapsedText, IsPrintfsTextAtTheEdges) {
    const double cases[] = {
        0.0,         -0.0,
        0.0000005, // a tie at the sixth decimal, as the double holds it
        0.0000015,   0.0000025,      0.4818430000000001, 1.0 / 3.0, -0.123456789,
        -1e-9, // shows as a negative zero
        123.4567895, 999999.9999995, 1e15 + 0.3,         1e300,     DBL_MAX,
        -DBL_MAX,    DBL_MIN,        HUGE_VAL,           -HUGE_VAL};
    for (double ms : cases)
        EXPECT_EQ(Made(ms), Printf(ms)) << ms;
}

TEST(ElapsedText, IsPrintfsTextForTimesAsAStopwatchGivesThem) {
    // Milliseconds from a counter of nanoseconds, up to a day, on both sides of zero.
    std::mt19937_64 random(18);
    std::uniform_int_distribution<long long> ticks(-86'400'000'000'000LL, 86'400'000'000'000LL);
    for (int i = 0; i < 200000; ++i) {
        const double ms = static_cast<double>(ticks(random)) / 1e9 * 1000;
        ASSERT_EQ(Made(ms), Printf(ms)) << i;
    }
}

} // namespace
