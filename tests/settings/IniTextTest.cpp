// Texts as the pages save them (IniWriteText): plainly where they read back as themselves, in
// quotes where they would not, and cut to a prefix of whole characters when too long for a line.
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "settings/Ini.h"

namespace {

constexpr const char* kFile = "config.ini";
constexpr const char* kKey = "m_sendData";
// The room for a value on the line of kKey: the line without " = " and the key.
constexpr std::size_t kRoom = kIniMaxWrittenLine - 10 - 3;

std::string ReadBack() {
    std::vector<char> text(kIniLineSize, '\0');
    IniReadValue(kFile, "S", kKey, text.data(), 0, text.size());
    return text.data();
}

std::string Repeat(const std::string& unit, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i)
        s += unit;
    return s;
}

struct ShortCase {
    const char* name;
    const char* text;
    const char* line; // the value as it stands in the file
};

void PrintTo(const ShortCase& c, std::ostream* os) {
    *os << c.name;
}

class ShortTextTest : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortTextTest, IsQuotedOnlyWhereNeededAndComesBackAsTyped) {
    const ShortCase& c = GetParam();
    ScopedWorkDir work;
    ASSERT_EQ(IniWriteText(kFile, "S", kKey, c.text), 0);
    EXPECT_EQ(ReadWholeFile(kFile), std::string("[S]\n") + kKey + " = " + c.line + "\n");
    EXPECT_EQ(ReadBack(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShortTextTest,
    ::testing::Values(
        ShortCase{"Address", "127.0.0.1", "127.0.0.1"}, ShortCase{"Empty", "", ""},
        ShortCase{"Percent", "100%", "100%"}, ShortCase{"InnerBlanks", "a b\tc", "a b\tc"},
        ShortCase{"QuoteAfterLastSemicolon", "a;\"b", "a;\"b"},
        ShortCase{"InnerQuote", "say \"hi\"", "say \"hi\""},
        ShortCase{"Semicolons", "a;b;c", "\"a;b;c\""}, ShortCase{"LeadingBlank", " x", "\" x\""},
        ShortCase{"TrailingTab", "x\t", "\"x\t\""}, ShortCase{"LeadingQuote", "\"q\"", "\"\"q\"\""},
        ShortCase{"LeadingEquals", "=x", "\"=x\""}, ShortCase{"OnlyBlanks", "   ", "\"   \""},
        ShortCase{"Chinese", "\xE4\xBD\xA0\xE5\xA5\xBD", "\xE4\xBD\xA0\xE5\xA5\xBD"}),
    [](const ::testing::TestParamInfo<ShortCase>& info) { return std::string(info.param.name); });

struct LongCase {
    const char* name;
    std::string text;
};

void PrintTo(const LongCase& c, std::ostream* os) {
    *os << c.name;
}

class LongTextTest : public ::testing::TestWithParam<LongCase> {};

// What comes back is the text itself when it fits, otherwise a prefix of whole characters that
// leaves at most the quotes and one character's bytes of the line unused.
TEST_P(LongTextTest, ComesBackAsAPrefixOfWholeCharacters) {
    const std::string& text = GetParam().text;
    ScopedWorkDir work;
    ASSERT_EQ(IniWriteText(kFile, "S", kKey, text.c_str()), 0);
    const std::string back = ReadBack();
    EXPECT_EQ(text.compare(0, back.size(), back), 0) << "not a prefix, " << back.size() << " bytes";
    if (back.size() < text.size()) {
        EXPECT_GE(back.size() + 5, kRoom);
        EXPECT_NE(static_cast<unsigned char>(text[back.size()]) & 0xC0, 0x80) << "half a character";
    }
    // A second save of what came back writes the same file.
    const std::string file = ReadWholeFile(kFile);
    ASSERT_EQ(IniWriteText(kFile, "S", kKey, back.c_str()), 0);
    EXPECT_EQ(ReadWholeFile(kFile), file);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LongTextTest,
    ::testing::Values(LongCase{"FitsPlain", std::string(kRoom - 1, 'x')},
                      LongCase{"FitsPlainExactly", std::string(kRoom, 'x')},
                      LongCase{"TooLongPlain", std::string(60000, 'x')},
                      LongCase{"SemicolonsAcrossTheCut",
                               std::string(5000, 'a') + " ; " + std::string(7000, 'b')},
                      LongCase{"HexWithSemicolon", Repeat("41 42;43 ", 2000)},
                      LongCase{"QuotedAndFits", " " + std::string(kRoom - 3, 'x')},
                      LongCase{"ChineseTooLong", Repeat("\xE4\xB8\xAD", 3408)},
                      LongCase{"ChineseWithSemicolon", Repeat("\xE4\xB8\xAD;", 3000)}),
    [](const ::testing::TestParamInfo<LongCase>& info) { return std::string(info.param.name); });

TEST(LongText, TheReportedLengthsComeBackWhole) {
    // 10224 characters fit the line of m_sendData as they are, so they come back whole.
    ScopedWorkDir work;
    const std::string text(10224, 'x');
    ASSERT_EQ(IniWriteText(kFile, "S", kKey, text.c_str()), 0);
    EXPECT_EQ(ReadBack(), text);
}

} // namespace
