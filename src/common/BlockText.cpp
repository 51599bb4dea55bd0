#include "common/BlockText.h"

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
        if (3LL * count + 1 > displaySize) {
            std::strcpy(display, kHexTooLong);
            return display;
        }
        return {display, static_cast<std::size_t>(BytesToHexText(bytes, display, count))};
    }
    const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(count));
    const std::size_t length =
        zero != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - bytes)
                        : static_cast<std::size_t>(count);
    return {reinterpret_cast<const char*>(bytes), length};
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
