// Telling GBK texts from UTF-8 ones, and decoding GB 18030, on codes of the standard.
#include <gtest/gtest.h>
#include <string>

#include "text/Gb18030.h"

namespace {

struct DecodeCase {
    const char* name;
    std::string gb;
    std::string utf8;
};

TEST(Gb18030, DecodesTheCodesOfEachLength) {
    // Four-byte codes count linearly: 84 31 A4 39 is 3*12600 + 1*1260 + 35*10 + 9 = 39419, the
    // last BMP one, while 90 30 81 30 starts the supplementary range at U+10000. A stray byte
    // costs one U+FFFD and decoding resumes at the next byte, so 7F survives after C4; a
    // well-formed code past the range gives a single U+FFFD for its four bytes. The mixed literals
    // are split because a hex escape would swallow the following b.
    const DecodeCase cases[] = {
        {"ascii", "m_sendData 1;2", "m_sendData 1;2"},
        {"two bytes", "\xC4\xE3\xBA\xC3", "\xE4\xBD\xA0\xE5\xA5\xBD"},   // 你好
        {"two bytes, trail below 0x7F", "\x81\x40", "\xE4\xB8\x82"},     // U+4E02
        {"euro sign", "\xA2\xE3", "\xE2\x82\xAC"},                       // U+20AC
        {"first four-byte code", "\x81\x30\x81\x30", "\xC2\x80"},        // U+0080
        {"last BMP four-byte code", "\x84\x31\xA4\x39", "\xEF\xBF\xBF"}, // U+FFFF
        {"first supplementary", "\x90\x30\x81\x30", "\xF0\x90\x80\x80"}, // U+10000
        {"last supplementary", "\xE3\x32\x9A\x35", "\xF4\x8F\xBF\xBF"},  // U+10FFFF
        {"mixed",
         "a\xD6\xD0"
         "b\x81\x30\x81\x30",
         "a\xE4\xB8\xAD"
         "b\xC2\x80"}, // a中b U+0080
        {"lone lead at the end", "x\xC4", "x\xEF\xBF\xBD"},
        {"0x80 and 0xFF", "\x80\xFF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"bad trail keeps the next byte", "\xC4\x7F", "\xEF\xBF\xBD\x7F"},
        {"past U+10FFFF", "\xFE\x39\xFE\x39", "\xEF\xBF\xBD"},
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(Gb18030ToUtf8(c.gb.data(), c.gb.size()), c.utf8) << c.name;
}

TEST(Gb18030, TellsUtf8FromOtherBytes) {
    // The pairs sit on the edges: F4 8F BF BF is U+10FFFF and F4 90 80 80 the next value up. The
    // GBK samples fail because C4 and D6 announce a continuation byte, which E3 and D0 are not.
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"\xE4\xBD\xA0\xE5\xA5\xBD", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xC4\xE3\xBA\xC3", false}, // 你好 in GBK
        {"\xD6\xD0\xCE\xC4", false}, // 中文 in GBK
        {"\xC0\xAF", false},         // overlong
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"\xE4\xBD", false},         // cut short
        {"\x80", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes.data(), c.bytes.size()), c.valid) << c.bytes;
}

} // namespace
