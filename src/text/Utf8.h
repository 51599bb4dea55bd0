#pragma once
// Reading UTF-8 one character at a time, for the text codecs.
#include <cstddef>
#include <cstdint>
#include <string>

// What NextUtf8CodePoint gives for a byte that does not start a well-formed sequence.
inline constexpr std::uint32_t kNotUtf8 = 0xFFFFFFFF;

// The code point of the well-formed UTF-8 sequence at p[i] (no overlong forms, no surrogates, at
// most U+10FFFF), moving i past it; kNotUtf8 and i past one byte when there is none.
inline std::uint32_t NextUtf8CodePoint(const unsigned char* p, std::size_t length, std::size_t& i) {
    const unsigned char c = p[i];
    std::size_t n = 0;
    std::uint32_t cp = 0, min = 0;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        n = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 3, cp = c & 0x07, min = 0x10000;
    } else {
        ++i;
        return kNotUtf8;
    }
    if (length - i <= n) {
        ++i;
        return kNotUtf8;
    }
    for (std::size_t k = 1; k <= n; ++k) {
        if ((p[i + k] & 0xC0) != 0x80) {
            ++i;
            return kNotUtf8;
        }
        cp = cp << 6 | (p[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kNotUtf8;
    }
    i += n + 1;
    return cp;
}

// The offset of the first byte that starts no well-formed sequence, std::string::npos when there
// is none.
inline std::size_t FirstNotUtf8(const unsigned char* p, std::size_t length) {
    for (std::size_t i = 0; i < length;) {
        const std::size_t start = i;
        if (NextUtf8CodePoint(p, length, i) == kNotUtf8)
            return start;
    }
    return std::string::npos;
}
