#include "common/BlockText.h"

#include <algorithm>
#include <cstring>

#include "common/HexCodec.h"
#include "text/Utf8.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Appends text with every byte outside a valid sequence replaced.
void AppendDecoded(std::string_view text, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        // The call itself moves i past what it read; the loop has no step of its own.
        if (NextUtf8CodePoint(p, text.size(), i) == kNotUtf8)
            out += kReplacement;
        else
            out.append(text.substr(start, i - start));
    }
}

bool NeedsDecoding(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

} // namespace

std::string_view BlockLogText(const unsigned char* bytes, int count, bool hexView, char* display,
                              int displaySize) {
    if (count < 0)
        count = 0;
    if (hexView) {
        // Three characters per byte plus the zero: 100 bytes need 301. The long long product
        // cannot overflow for a large count.
        if (3LL * count + 1 > displaySize) {
            std::strcpy(display, kHexTooLong);
            return display;
        }
        return {display, static_cast<std::size_t>(BytesToHexText(bytes, display, count))};
    }
    // Bytes 41 00 42 give length 1; a leading zero gives an empty view.
    const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(count));
    const std::size_t length =
        zero != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - bytes)
                        : static_cast<std::size_t>(count);
    return {reinterpret_cast<const char*>(bytes), length};
}

std::string_view BlockDumpText(const unsigned char* bytes, int count, int displaySize,
                               std::string& out) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.clear();
    if (count < 0)
        count = 0;
    if (3LL * count + 1 > displaySize)
        return kHexTooLong;
    // The offsets of a block have as many digits as its last line's needs, four at the least.
    const unsigned last =
        count > 0 ? static_cast<unsigned>((count - 1) / kDumpLineBytes * kDumpLineBytes) : 0u;
    int offsetDigits = 4;
    while (offsetDigits < 8 && (last >> (4 * offsetDigits)) != 0)
        ++offsetDigits;
    // Every line but the last is as long as a full one; the text is written in place.
    const int lines = (count + kDumpLineBytes - 1) / kDumpLineBytes;
    const int tail = count - (lines - 1) * kDumpLineBytes;
    const int fullLine = offsetDigits + 2 + 3 * kDumpLineBytes + 1 + kDumpLineBytes;
    if (lines > 0)
        out.resize(static_cast<std::size_t>(lines - 1) * static_cast<std::size_t>(fullLine + 2) +
                   static_cast<std::size_t>(fullLine - kDumpLineBytes + tail));
    char* p = out.data();
    for (int start = 0; start < count; start += kDumpLineBytes) {
        if (start != 0) {
            *p++ = '\r';
            *p++ = '\n';
        }
        for (int d = offsetDigits - 1; d >= 0; --d)
            *p++ = kDigits[(static_cast<unsigned>(start) >> (4 * d)) & 0xF];
        *p++ = ' ';
        *p++ = ' ';
        const int n = std::min(kDumpLineBytes, count - start);
        const unsigned char* line = bytes + start;
        for (int i = 0; i < kDumpLineBytes; ++i) {
            if (i < n) {
                *p++ = kDigits[line[i] >> 4];
                *p++ = kDigits[line[i] & 0xF];
            } else {
                *p++ = ' ';
                *p++ = ' ';
            }
            *p++ = ' ';
        }
        *p++ = ' ';
        for (int i = 0; i < n; ++i)
            *p++ = line[i] >= 0x20 && line[i] < 0x7F ? static_cast<char>(line[i]) : '.';
    }
    return out;
}

void LogLinesOf(std::string_view text, std::vector<std::string>& lines) {
    ForEachLogLine(text, [&lines](std::string_view line) {
        std::string& out = lines.emplace_back();
        if (NeedsDecoding(line))
            AppendDecoded(line, out);
        else
            out.assign(line);
    });
}
