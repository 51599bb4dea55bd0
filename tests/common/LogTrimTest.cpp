// The trim rule both of the log's paths take: the older half of the lines goes, and a log of
// one line goes whole only when asked, so that a full log always makes room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/LogTrim.h"

namespace {

struct TrimCase {
    const char* name;
    std::vector<long long> lineStarts; // the log's lines; its length is the last entry
    bool dropWholeLine;
    long long pos;
    int lines;
};

class LogTrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(LogTrimTest, CutsAtTheStartOfTheMiddleLine) {
    const TrimCase& c = GetParam();
    const int lines = static_cast<int>(c.lineStarts.size()) - 1;
    const LogCut cut = OlderHalfCut(lines, c.lineStarts.back(), c.dropWholeLine,
                                    [&c](int line) { return c.lineStarts[line]; });
    EXPECT_EQ(cut.pos, c.pos);
    EXPECT_EQ(cut.lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Logs, LogTrimTest,
    ::testing::Values(TrimCase{"FourLines", {0, 5, 12, 20, 30}, false, 12, 2},
                      TrimCase{"FiveLinesCutBeforeTheThird", {0, 3, 6, 9, 12, 15}, true, 6, 2},
                      TrimCase{"OneLineStays", {0, 60000}, false, 0, 0},
                      TrimCase{"OneLineGoesWholeWhenAsked", {0, 60000}, true, 60000, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
