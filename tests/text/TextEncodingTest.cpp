// The text encodings of the log and of text sends: GBK encoding from the decoder's own tables,
// Latin-1 both ways, the characters each cannot encode, and the byte counts of the send box.
#include <gtest/gtest.h>
#include <string>

#include "text/Gb18030.h"
#include "text/TextEncoding.h"

namespace {

// The decoder appends, so it starts from an empty string here.
std::string Decoded(TextEncoding encoding, const std::string& bytes) {
    std::string out;
    AppendDecodedText(encoding, bytes.data(), bytes.size(), out);
    return out;
}

// Walks the whole 126 by 190 grid of lead and trail bytes and requires each assigned pair to
// survive decoding and encoding unchanged, which fails if two pairs decode to the same character.
TEST(TextEncoding, EveryTwoByteCodeComesBackFromItsCharacter) {
    int codes = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const std::string gbk = {static_cast<char>(lead), static_cast<char>(trail)};
            const std::string utf8 = Decoded(TextEncoding::Gbk, gbk);
            // Unassigned pairs decode to U+FFFD. Skipping them loses no real code, since U+FFFD
            // itself has only a four-byte code in GB 18030.
            if (utf8 == "\xEF\xBF\xBD")
                continue;
            std::string back;
            ASSERT_EQ(AppendEncodedText(TextEncoding::Gbk, utf8.data(), utf8.size(), back),
                      std::string::npos)
                << std::hex << lead << " " << trail;
            EXPECT_EQ(back, gbk) << std::hex << lead << " " << trail;
            ++codes;
        }
    }
    // Without this floor, a decoder that answered U+FFFD for everything would skip every pair and
    // pass.
    EXPECT_GT(codes, 21000) << "GBK has 21886 codes";
}

TEST(TextEncoding, Latin1TakesEveryByteBothWays) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = Decoded(TextEncoding::Latin1, all);
    // The 128 ASCII bytes take one byte each in UTF-8 and the 64 from 0x80 to 0xBF take two, so
    // U+00C0 starts at 128 + 128 = 256, which is 0xC0 + 0x40.
    EXPECT_EQ(utf8.substr(0xC0 + 0x40, 2), "\xC3\x80") << "U+00C0";
    std::string back;
    EXPECT_EQ(AppendEncodedText(TextEncoding::Latin1, utf8.data(), utf8.size(), back),
              std::string::npos);
    EXPECT_EQ(back, all);
}

TEST(TextEncoding, TheFirstCharacterWithoutACodeIsNamedByItsOffset) {
    // The refused offset counts bytes of the UTF-8 input, and npos means all of it was encoded.
    // Gbk and Latin1 keep what they encoded before the refusal, as with "ab" ahead of the emoji,
    // but Utf8 appends nothing when the text is malformed, so "ok" is not in the output.
    const struct {
        const char* name;
        TextEncoding encoding;
        std::string text;
        std::size_t refused;
        std::string before; // what was encoded before it
    } cases[] = {
        {"gbk: a four-byte code", TextEncoding::Gbk, "ab\xF0\x9F\x98\x80", 2, "ab"},
        {"gbk: U+0080", TextEncoding::Gbk, "\xD6\xD0\xC2\x80", 0, ""},
        {"latin-1: chinese", TextEncoding::Latin1, "x\xE4\xB8\xAD", 1, "x"},
        {"utf-8: not utf-8", TextEncoding::Utf8, "ok\xFF", 2, ""},
        {"gbk: all of it", TextEncoding::Gbk, "\xE4\xB8\xAD", std::string::npos, "\xD6\xD0"},
        {"utf-8: all of it", TextEncoding::Utf8, "\xE4\xB8\xAD", std::string::npos, "\xE4\xB8\xAD"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(AppendEncodedText(c.encoding, c.text.data(), c.text.size(), out), c.refused)
            << c.name;
        EXPECT_EQ(out, c.before) << c.name;
    }
}

TEST(TextEncoding, TheSendBoxCountsBytesOfTheEncoding) {
    // The text is a, 中 and é: 1 + 3 + 2 bytes in UTF-8 and 1 + 2 + 2 in GBK. Latin-1 has no code
    // for 中, yet the expected 3 counts it as one byte.
    const struct {
        TextEncoding encoding;
        std::string text;
        std::size_t bytes;
    } cases[] = {
        {TextEncoding::Utf8, "a\xE4\xB8\xAD\xC3\xA9", 6},
        {TextEncoding::Gbk, "a\xE4\xB8\xAD\xC3\xA9", 5},
        {TextEncoding::Latin1, "a\xE4\xB8\xAD\xC3\xA9", 3},
        {TextEncoding::Gbk, "", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodedTextLength(c.encoding, c.text.data(), c.text.size()), c.bytes) << c.text;
}

TEST(TextEncoding, UnknownNumbersMeanUtf8) {
    EXPECT_EQ(TextEncodingFromNumber(1), TextEncoding::Gbk);
    EXPECT_EQ(TextEncodingFromNumber(2), TextEncoding::Latin1);
    // Zero and negative numbers take the same fallback as those past the last known one.
    for (int n : {0, -1, 3, 99})
        EXPECT_EQ(TextEncodingFromNumber(n), TextEncoding::Utf8) << n;
}

} // namespace
