// The rules that make a text send's bytes: the line end, the escapes with their malformed forms
// and the columns their messages name, and both with the encodings.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/SendRules.h"

namespace {

struct SendCase {
    const char* name;
    std::string text;
    TextEncoding encoding;
    LineEnd lineEnd;
    bool escapes;
    // The bytes sent, or the message of the refusal when refused is set.
    bool refused;
    std::string expected;
};

class TextSendTest : public ::testing::TestWithParam<SendCase> {};

TEST_P(TextSendTest, GivesTheBytesOrTheRefusal) {
    const SendCase& c = GetParam();
    SendOptions options;
    options.lineEnd = c.lineEnd;
    options.escapes = c.escapes;
    std::string buffer = "left over from the last send";
    std::string_view bytes;
    std::string reason;
    const bool made = MakeTextSend(c.text, c.encoding, options, buffer, bytes, reason);
    ASSERT_EQ(made, !c.refused) << reason;
    if (made)
        EXPECT_EQ(std::string(bytes), c.expected);
    else
        EXPECT_EQ(RefusalMessage(reason), c.expected);
}

constexpr auto kUtf8 = TextEncoding::Utf8;
constexpr auto kGbk = TextEncoding::Gbk;
constexpr auto kLatin1 = TextEncoding::Latin1;

// The message of a malformed escape at a column.
std::string Bad(const char* escape, int column) {
    return std::string("Not sent: the escape \"") + escape + "\" at column " +
           std::to_string(column) + " is not one of \\r \\n \\t \\0 \\\\ \\xHH.";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, TextSendTest,
    ::testing::Values(
        // Line ends, with the escapes off: a backslash is a backslash.
        SendCase{"NoLineEnd", "hello\\r", kUtf8, LineEnd::None, false, false, "hello\\r"},
        SendCase{"Cr", "hello", kUtf8, LineEnd::Cr, false, false, "hello\r"},
        SendCase{"Lf", "hello", kUtf8, LineEnd::Lf, false, false, "hello\n"},
        SendCase{"CrLf", "hello", kUtf8, LineEnd::CrLf, false, false, "hello\r\n"},
        SendCase{"CrLfAfterGbk", "中", kGbk, LineEnd::CrLf, false, false, "\xD6\xD0\r\n"},
        SendCase{"NotUtf8PassesAsItIs", "\xFF\xC3", kUtf8, LineEnd::Lf, false, false, "\xFF\xC3\n"},
        // Every escape, and the line end after what they make.
        SendCase{"EveryEscape", R"(a\r\n\t\0\\\x41\xfF)", kUtf8, LineEnd::None, true, false,
                 std::string("a\r\n\t\0\\A\xFF", 8)},
        SendCase{"EscapesThenLineEnd", R"(AT\r)", kUtf8, LineEnd::Lf, true, false, "AT\r\n"},
        SendCase{"EscapedBackslashBeforeALetter", R"(\\q)", kUtf8, LineEnd::None, true, false,
                 "\\q"},
        SendCase{"ZeroIsNotOctal", R"(\012)", kUtf8, LineEnd::None, true, false,
                 std::string("\0"
                             "12",
                             3)},
        // \xHH is the raw byte in every encoding; the text around it is encoded.
        SendCase{"RawByteInLatin1", R"(é\xE9)", kLatin1, LineEnd::None, true, false, "\xE9\xE9"},
        SendCase{"RawByteInGbk", R"(中\xFF)", kGbk, LineEnd::None, true, false, "\xD6\xD0\xFF"},
        SendCase{"RawByteInUtf8", R"(é\xE9)", kUtf8, LineEnd::None, true, false, "\xC3\xA9\xE9"},
        // A GBK code whose second byte is a backslash is a character, not an escape.
        SendCase{"GbkTrailBackslash", "乗n", kGbk, LineEnd::None, true, false, "\x81\x5Cn"},
        // Malformed escapes, named as written, at their column in characters.
        SendCase{"ShortHex", R"(ab\x4)", kUtf8, LineEnd::None, true, true, Bad(R"(\x4)", 3)},
        SendCase{"ShortHexBeforeALetter", R"(\x4g)", kUtf8, LineEnd::None, true, true,
                 Bad(R"(\x4)", 1)},
        SendCase{"HexWithoutDigits", R"(\xZZ)", kUtf8, LineEnd::None, true, true, Bad(R"(\x)", 1)},
        SendCase{"UnknownLetter", R"(ok \q)", kUtf8, LineEnd::None, true, true, Bad(R"(\q)", 4)},
        SendCase{"LoneBackslashAtTheEnd", "end\\", kUtf8, LineEnd::CrLf, true, true, Bad("\\", 4)},
        SendCase{"ColumnCountsCharacters", "中文\\q", kGbk, LineEnd::None, true, true,
                 Bad(R"(\q)", 3)},
        SendCase{"AWholeCharacterAfterTheBackslash", "\\中", kUtf8, LineEnd::None, true, true,
                 Bad("\\中", 1)},
        SendCase{"TheFirstMalformedIsNamed", R"(\n\q\w)", kUtf8, LineEnd::None, true, true,
                 Bad(R"(\q)", 3)},
        // A character without a code refuses the send, escapes or not.
        SendCase{"NoCodeWithEscapes", R"(\r中)", kLatin1, LineEnd::None, true, true,
                 "Not sent: Latin-1 has no code for the character \"中\"."},
        SendCase{"NoCodeWithALineEnd", "a中", kLatin1, LineEnd::Cr, false, true,
                 "Not sent: Latin-1 has no code for the character \"中\"."}),
    [](const auto& info) { return std::string(info.param.name); });

// With UTF-8 and nothing to add, the bytes are the text itself: no copy is made.
TEST(TextSend, WithNothingToAddTheBytesAreTheTextItself) {
    const std::string text = "as it is \\r";
    std::string buffer;
    std::string_view bytes;
    std::string reason;
    ASSERT_TRUE(MakeTextSend(text, TextEncoding::Utf8, SendOptions{}, buffer, bytes, reason));
    EXPECT_EQ(bytes.data(), text.data());
    EXPECT_EQ(bytes.size(), text.size());
}

TEST(TextSend, TheLineEndsKeptInTheProfileAreReadBackAndAnUnknownOneIsNone) {
    const struct {
        int number;
        LineEnd end;
        const char* bytes;
    } cases[] = {{0, LineEnd::None, ""},     {1, LineEnd::Cr, "\r"}, {2, LineEnd::Lf, "\n"},
                 {3, LineEnd::CrLf, "\r\n"}, {4, LineEnd::None, ""}, {-1, LineEnd::None, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(LineEndFromNumber(c.number), c.end) << c.number;
        EXPECT_EQ(LineEndBytes(LineEndFromNumber(c.number)), c.bytes) << c.number;
    }
}

// A saved message put in the one-line send box: line breaks become escapes, and then the
// backslashes too, so that the box sent with escapes on gives the message's bytes back.
TEST(TextSend, ATextWithLineBreaksGoesInTheSendBoxWithThemAsEscapes) {
    const struct {
        const char* text;
        const char* box;
    } cases[] = {
        {"plain \\x41 text", "plain \\x41 text"},
        {"one\r\ntwo", "one\\r\\ntwo"},
        {"a\\b\nc", "a\\\\b\\nc"},
        {"\r", "\\r"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SendBoxTextOf(c.text), c.box) << c.text;
        if (std::string(c.text).find_first_of("\r\n") == std::string::npos)
            continue;
        SendOptions escapes;
        escapes.escapes = true;
        std::string buffer, reason;
        std::string_view bytes;
        const std::string box = SendBoxTextOf(c.text);
        ASSERT_TRUE(MakeTextSend(box, TextEncoding::Utf8, escapes, buffer, bytes, reason));
        EXPECT_EQ(std::string(bytes), c.text) << "sent back as it was saved";
    }
}

} // namespace
