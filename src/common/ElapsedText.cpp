#include "common/ElapsedText.h"

#include <charconv>
#include <cstring>

#include "common/Stopwatch.h"

std::size_t ElapsedText(double ms, char (&out)[kElapsedTextSize]) {
    constexpr char kUnit[] = "ms";
    // Fixed notation with a precision is printf's "%.*f", digit for digit; the room holds the
    // text of any double, so the conversion always succeeds.
    const std::to_chars_result r =
        std::to_chars(out, out + kElapsedTextSize - sizeof kUnit, ms, std::chars_format::fixed, 6);
    const auto n = static_cast<std::size_t>(r.ptr - out);
    std::memcpy(out + n, kUnit, sizeof kUnit);
    return n + sizeof kUnit - 1;
}

std::size_t ElapsedText(const CStopwatch& watch, char (&out)[kElapsedTextSize]) {
    constexpr double kMillisecondsPerSecond = 1000.0;
    return ElapsedText(watch.GetElapsedSeconds() * kMillisecondsPerSecond, out);
}
