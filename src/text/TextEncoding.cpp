/*
 * Turns text between UTF-8 and a chosen encoding, with a switch that hands GBK to the GB 18030
 * codec and does Latin-1 and UTF-8 here. Both directions append to the caller's string. Encoding
 * reports the offset of the first character it cannot write, while decoding has no failure result.
 */
#include "text/TextEncoding.h"

#include <cstdint>

#include "text/Gb18030.h"
#include "text/Utf8.h"

namespace {

// A Latin-1 byte is its own code point, so two UTF-8 bytes are enough: E9 becomes C3 A9.
void AppendLatin1AsUtf8(const unsigned char* p, std::size_t length, std::string& out) {
    for (std::size_t i = 0; i < length; ++i) {
        if (p[i] < 0x80) {
            out += static_cast<char>(p[i]);
        } else {
            out += static_cast<char>(0xC0 | p[i] >> 6);
            out += static_cast<char>(0x80 | (p[i] & 0x3F));
        }
    }
}

std::size_t Utf8ToLatin1(const unsigned char* p, std::size_t length, std::string& out) {
    for (std::size_t i = 0; i < length;) {
        const std::size_t start = i;
        const std::uint32_t cp = NextUtf8CodePoint(p, length, i);
        // kNotUtf8 is above 0xFF as well, so this one test stops at malformed bytes and at
        // characters outside Latin-1.
        if (cp > 0xFF)
            return start;
        out += static_cast<char>(cp);
    }
    return std::string::npos;
}

} // namespace

TextEncoding TextEncodingFromNumber(int number) {
    switch (number) {
    case static_cast<int>(TextEncoding::Gbk):
        return TextEncoding::Gbk;
    case static_cast<int>(TextEncoding::Latin1):
        return TextEncoding::Latin1;
    default:
        return TextEncoding::Utf8;
    }
}

void AppendDecodedText(TextEncoding encoding, const char* bytes, std::size_t length,
                       std::string& out) {
    switch (encoding) {
    case TextEncoding::Utf8:
        out.append(bytes, length);
        break;
    case TextEncoding::Gbk:
        AppendGb18030AsUtf8(bytes, length, out);
        break;
    case TextEncoding::Latin1:
        AppendLatin1AsUtf8(reinterpret_cast<const unsigned char*>(bytes), length, out);
        break;
    }
}

std::size_t AppendEncodedText(TextEncoding encoding, const char* utf8, std::size_t length,
                              std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    switch (encoding) {
    case TextEncoding::Gbk:
        return Utf8ToGbk(utf8, length, out);
    case TextEncoding::Latin1:
        return Utf8ToLatin1(p, length, out);
    case TextEncoding::Utf8:
        break;
    }
    // The text goes out as it is, once it is known to be characters.
    const std::size_t bad = FirstNotUtf8(p, length);
    // The whole text is checked before the append, so on failure out is unchanged, whereas the
    // other two encodings leave the characters before the bad one in it.
    if (bad == std::string::npos)
        out.append(utf8, length);
    return bad;
}

std::size_t EncodedTextLength(TextEncoding encoding, const char* utf8, std::size_t length) {
    if (encoding == TextEncoding::Utf8)
        return length;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < length;) {
        // A malformed byte moves i by one and counts as one. The characters U+0061, U+00E9 and
        // U+4E2D count 1 + 2 + 2 = 5 in GBK and 3 in Latin-1.
        const std::uint32_t cp = NextUtf8CodePoint(p, length, i);
        if (encoding == TextEncoding::Latin1 || cp < 0x80 || cp == kNotUtf8)
            bytes += 1;
        else
            bytes += 2;
    }
    return bytes;
}
