#pragma once
// The time label's text: milliseconds as "%fms" writes them in the C locale (six decimals),
// made without printf's machinery, which a page would otherwise run at every reception.
#include <cstddef>

class CStopwatch;

// Room for the text of any double: "%f" of the largest is 316 characters.
inline constexpr std::size_t kElapsedTextSize = 400;

// Writes the text and a terminating zero into out; returns the text's length.
std::size_t ElapsedText(double ms, char (&out)[kElapsedTextSize]);
// The same for the time the stopwatch measured: the time label of a page, and what the
// command-line program prints as its time.
std::size_t ElapsedText(const CStopwatch& watch, char (&out)[kElapsedTextSize]);
