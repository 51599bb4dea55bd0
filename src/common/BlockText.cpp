#include "common/BlockText.h"

#include <cstring>

#include "common/HexCodec.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at the start of s, or 0: no overlong forms, no
// surrogates, nothing above U+10FFFF.
std::size_t ValidSequence(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = b(0);
    if (lead < 0x80)
        return 1;
    std::size_t need = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < need || b(1) < low || b(1) > high)
        return 0;
    for (std::size_t i = 2; i < need; ++i)
        if (!IsContinuation(b(i)))
            return 0;
    return need;
}

// Appends text with every byte outside a valid sequence replaced.
void AppendDecoded(std::string_view text, std::string& out) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t n = ValidSequence(text.substr(i));
        if (n == 0) {
            out += kReplacement;
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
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
    // The log decodes each text it is given as a whole, and a byte order mark at its start
    // is taken as a mark, not as a character.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    for (;;) {
        const std::size_t end = text.find("\r\n");
        const std::string_view line = text.substr(0, end);
        std::string& out = lines.emplace_back();
        if (NeedsDecoding(line))
            AppendDecoded(line, out);
        else
            out.assign(line);
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + 2);
    }
}
