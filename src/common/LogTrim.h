#pragma once
// The log's trim rule, for the control as it stands and for a log whose lines are held back
// (worked out from their lengths): the older half of the lines goes.
#include <functional>

// A cut of the log's start: the characters and the lines before it.
struct LogCut {
    long long pos;
    int lines;
};

// Where the trim cuts a log of `lines` lines and `length` characters whose line i starts at
// lineStart(i): at the start of line lines / 2. A log of one line has no older half; with
// dropWholeLine it goes whole, so that a log the limit keeps full cannot stay full for ever.
LogCut OlderHalfCut(int lines, long long length, bool dropWholeLine,
                    const std::function<long long(int)>& lineStart);
