#pragma once
// The text of one received block as the receive log shows it, without the log control: what
// the pages hand to the log, and the lines the log then shows. Standard library only, so a
// program without windows prints exactly the lines a page would.
#include <string>
#include <string_view>
#include <vector>

// The line shown instead of a block whose hex text would not fit the display buffer.
inline constexpr const char* kHexTooLong = "Show Error:Too long to convert to HEX";

// The text a page appends to its log for one block. Hex view: the block as "%02X " text made
// in display (the error line when 3 * count + 1 exceeds displaySize). Text view: the block's
// bytes up to its first zero byte or its end. The result points into display or into bytes.
std::string_view BlockLogText(const unsigned char* bytes, int count, bool hexView, char* display,
                              int displaySize);

// The lines the log shows for a text it was given: the text is taken as UTF-8 (every byte
// that is not part of a valid sequence shows as U+FFFD), and only CR LF ends a line, as in the
// log control; a byte order mark at the very start is not shown. Appends the lines, without their
// line ends, to lines.
void LogLinesOf(std::string_view text, std::vector<std::string>& lines);
