/*
 * Converts GB 18030 bytes to UTF-8 and UTF-8 text to GBK bytes. Decoding tells one-, two- and
 * four-byte codes apart by their first two bytes, finds the code point through the generated
 * tables and appends it as UTF-8. Encoding looks characters up in a reverse table built on first
 * use. Decoding puts U+FFFD in place of bad input and goes on, while encoding stops and returns
 * the offset.
 */
#include "text/Gb18030.h"

#include <array>
#include <cstdint>
#include <memory>

#include "text/Utf8.h"

namespace {

#include "Gb18030Table.inc"

constexpr std::uint32_t kReplacement = 0xFFFD;
// The linear index of the first four-byte code outside the Basic Multilingual Plane, 0x90308130,
// which is U+10000; the codes after it follow the code points one by one up to U+10FFFF.
constexpr std::uint32_t kSupplementaryStart = 189000;

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The caller has checked that lead is 0x81 to 0xFE; trail is checked here. The second range starts
// at 63 to close the gap at 0x7F. For D6 D0 the row is 85 and the index 63 + 80 = 143, so entry 85
// * 190 + 143 = 16293 is read.
std::uint32_t TwoByte(unsigned char lead, unsigned char trail) {
    int index = -1;
    if (trail >= 0x40 && trail <= 0x7E)
        index = trail - 0x40;
    else if (trail >= 0x80 && trail <= 0xFE)
        index = 63 + (trail - 0x80);
    if (index < 0)
        return kReplacement;
    const std::uint16_t cp = kGbTwoByte[(lead - 0x81) * 190 + index];
    return cp != 0 ? cp : kReplacement;
}

std::uint32_t FourByte(std::uint32_t linear) {
    if (linear >= kSupplementaryStart) {
        // Four-byte codes run on past the last code point (FE 39 FE 39 has index 1587599), so the
        // sum needs the upper limit.
        const std::uint32_t cp = 0x10000 + (linear - kSupplementaryStart);
        return cp <= 0x10FFFF ? cp : kReplacement;
    }
    for (const GbRun& run : kGbFourByteRanges)
        if (linear >= run.linear && linear < run.linear + run.length)
            return run.codePoint + (linear - run.linear);
    return kReplacement;
}

// Two-byte trails start at 0x40, so a digit in second place is enough to tell a four-byte code
// from a two-byte one.
bool IsDigit(unsigned char c) {
    return c >= 0x30 && c <= 0x39;
}
bool IsLeadOrThird(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

} // namespace

bool IsValidUtf8(const char* bytes, std::size_t length) {
    return FirstNotUtf8(reinterpret_cast<const unsigned char*>(bytes), length) == std::string::npos;
}

std::string Gb18030ToUtf8(const char* bytes, std::size_t length) {
    std::string out;
    out.reserve(length * 3 / 2);
    AppendGb18030AsUtf8(bytes, length, out);
    return out;
}

void AppendGb18030AsUtf8(const char* bytes, std::size_t length, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < length;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (!IsLeadOrThird(c) || i + 1 >= length) {
            AppendUtf8(out, kReplacement);
            ++i;
        } else if (IsDigit(p[i + 1])) {
            // The length test comes first so that no byte past the end is read. A broken code
            // gives up its lead byte alone: 81 30 41 becomes U+FFFD, then 0 and A.
            if (i + 3 < length && IsLeadOrThird(p[i + 2]) && IsDigit(p[i + 3])) {
                // A step of the lead byte is worth 12600, of the second 1260, of the third 10: 90
                // 30 81 30 gives 15 * 12600 = 189000.
                const std::uint32_t linear =
                    (((c - 0x81u) * 10 + (p[i + 1] - 0x30u)) * 126 + (p[i + 2] - 0x81u)) * 10 +
                    (p[i + 3] - 0x30u);
                AppendUtf8(out, FourByte(linear));
                i += 4;
            } else {
                AppendUtf8(out, kReplacement);
                ++i;
            }
        } else {
            const std::uint32_t cp = TwoByte(c, p[i + 1]);
            // A trail byte that is not one leaves the next byte to be read on its own.
            const bool pair =
                (p[i + 1] >= 0x40 && p[i + 1] <= 0x7E) || (p[i + 1] >= 0x80 && p[i + 1] <= 0xFE);
            AppendUtf8(out, cp);
            i += pair ? 2 : 1;
        }
    }
}

namespace {

// The two-byte code of every code point of the Basic Multilingual Plane (lead byte high, trail
// byte low), 0 where there is none; made once from the decoder's table, so the two directions
// cannot disagree.
using GbkCodes = std::array<std::uint16_t, 0x10000>;

const GbkCodes& TwoByteCodes() {
    static const std::unique_ptr<GbkCodes> codes = [] {
        auto table = std::make_unique<GbkCodes>();
        table->fill(0);
        for (int lead = 0; lead < 126; ++lead) {
            for (int index = 0; index < 190; ++index) {
                const std::uint16_t cp = kGbTwoByte[lead * 190 + index];
                const int trail = index < 63 ? 0x40 + index : 0x80 + (index - 63);
                // When two codes decode to the same code point, the lower one is kept, as the
                // loops run upwards.
                if (cp != 0 && (*table)[cp] == 0)
                    (*table)[cp] = static_cast<std::uint16_t>((0x81 + lead) << 8 | trail);
            }
        }
        return table;
    }();
    return *codes;
}

} // namespace

std::size_t Utf8ToGbk(const char* utf8, std::size_t length, std::string& out) {
    const GbkCodes& codes = TwoByteCodes();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    for (std::size_t i = 0; i < length;) {
        if (p[i] < 0x80) {
            out += static_cast<char>(p[i++]);
            continue;
        }
        const std::size_t start = i;
        const std::uint32_t cp = NextUtf8CodePoint(p, length, i);
        // kNotUtf8 fails the range test too, so malformed bytes and characters beyond U+FFFF both
        // give 0 without indexing outside the table.
        const std::uint16_t code = cp < 0x10000 ? codes[cp] : 0;
        if (code == 0)
            return start;
        out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
    }
    return std::string::npos;
}
