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

// Bytes of one line of the dump view.
inline constexpr int kDumpLineBytes = 16;

// The dump view of one block, for the hex view with text beside it: lines of 16 bytes, each the
// offset in hex (four digits, more for a block past 64 KiB), two blanks, the bytes as "%02X "
// (padded to 16), a blank and the bytes that are printable ASCII, every other byte as '.':
// "0000  48 65 6C 6C 6F 0D 0A                             Hello..". The lines are joined by
// CR LF and made in out; a block whose hex text would not fit the display (as BlockLogText)
// gives the same error line.
std::string_view BlockDumpText(const unsigned char* bytes, int count, int displaySize,
                               std::string& out);

// A UTF-8 byte order mark: at the very start of a text the log is given, a mark and not a
// character.
inline constexpr std::string_view kLogByteOrderMark = "\xEF\xBB\xBF";

// Calls line(part) for each line the log shows of a text it was given, without its line end:
// only CR LF ends a line, as in the log control, and the last line is what follows the last
// CR LF (empty when the text ends with one); a byte order mark at the very start is dropped.
// A page's record and the command-line program put the time and the marker before each.
template <class LineFn> void ForEachLogLine(std::string_view text, LineFn&& line) {
    if (text.substr(0, kLogByteOrderMark.size()) == kLogByteOrderMark)
        text.remove_prefix(kLogByteOrderMark.size());
    for (;;) {
        const std::size_t end = text.find("\r\n");
        line(text.substr(0, end));
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + 2);
    }
}

// The lines the log shows for a text it was given (ForEachLogLine), taken as UTF-8: every byte
// that is not part of a valid sequence shows as U+FFFD. Appends the lines, without their line
// ends, to lines.
void LogLinesOf(std::string_view text, std::vector<std::string>& lines);
