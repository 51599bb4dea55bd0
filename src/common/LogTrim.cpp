/*
 * Halves the line count to find the cut: 5 lines lose their first 2.
 */
#include "common/LogTrim.h"

LogCut OlderHalfCut(int lines, long long length, bool dropWholeLine,
                    const std::function<long long(int)>& lineStart) {
    const LogCut cut{lineStart(lines / 2), lines / 2};
    if (cut.pos == 0 && dropWholeLine)
        return {length, lines - 1};
    return cut;
}
