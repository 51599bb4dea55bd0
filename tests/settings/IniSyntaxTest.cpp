// The syntax's building blocks, each on a table of cases: names, white space, line kinds, key and
// value splitting, the line reader; and the writer's IniReplaceExtension.
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "settings/Ini.h"

namespace {

// --- IniNameEquals ---

struct NameCase {
    const char* a;
    const char* b;
    int equal;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameCase; without it a failure shows the struct's raw bytes. PrintToString escapes bytes such as
// \xC4 and makes a trailing blank visible.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.a)) << " vs "
        << ::testing::PrintToString(std::string(c.b));
}

class NameEqualsTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameEqualsTest, ComparesLengthAndBytesWithAsciiLettersCaseBlind) {
    EXPECT_EQ(IniNameEquals(GetParam().a, GetParam().b), GetParam().equal);
    // The swapped call checks symmetry: in {"a", "ab"} the shorter name comes first in one call
    // and second in the other, so neither may pass as a prefix match.
    EXPECT_EQ(IniNameEquals(GetParam().b, GetParam().a), GetParam().equal);
}

// "@" and "`" stand just before "A" and "a", "[" and "{" just after "Z" and "z", so a letter range
// that is one too wide at either end fails here.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameEqualsTest,
    ::testing::Values(NameCase{"Main", "main", 1}, NameCase{"[Main]", "[MAIN]", 1},
                      NameCase{"", "", 1}, NameCase{"m_nPort", "M_NPORT", 1},
                      NameCase{"a", "ab", 0}, NameCase{"x", "x ", 0},
                      NameCase{"nPort", "m_nPort", 0},
                      NameCase{"@", "`",
                               0}, // 0x40 and 0x60 differ by the case bit but are no letters
                      NameCase{"[", "{", 0}, NameCase{"\xC4", "\xE4", 0}, // only ASCII letters fold
                      NameCase{"\xC4\xE3", "\xC4\xE3", 1}));

// Null differs from empty: two empty names are equal, two null ones are not.
TEST(NameEquals, AbsentNamesEqualNothing) {
    EXPECT_EQ(IniNameEquals(nullptr, "a"), 0);
    EXPECT_EQ(IniNameEquals("a", nullptr), 0);
    EXPECT_EQ(IniNameEquals(nullptr, nullptr), 0);
}

// --- IniSkipSpace and IniTrimRight ---

TEST(SkipSpace, ReturnsTheFirstNonWhiteCharacterOrTheTerminator) {
    struct Case {
        const char* text;
        std::ptrdiff_t offset;
    };
    // Offsets count the white characters skipped: six stand ahead of the x in the third case. The
    // byte \xA0 does not count as white space, which keeps multi-byte text whole.
    const Case cases[] = {
        {"x", 0}, {"   ", 3}, {" \t\n\v\f\rx", 6}, {"x ", 0}, {"\xA0x", 0}, {"  \xC4\xE3", 2},
    };
    for (const Case& c : cases) {
        const char* p = IniSkipSpace(c.text);
        ASSERT_NE(p, nullptr) << c.text;
        EXPECT_EQ(p - c.text, c.offset) << c.text;
    }
    EXPECT_EQ(IniSkipSpace(static_cast<const char*>(nullptr)), nullptr);
    // An empty text gives null, while a text of blanks only gives a pointer to its terminator
    // (offset 3 for three blanks). A caller must therefore check for null even when it passed a
    // valid string.
    EXPECT_EQ(IniSkipSpace(""), nullptr);
    char mutableText[] = "  k";
    EXPECT_EQ(IniSkipSpace(mutableText), mutableText + 2);
}

TEST(TrimRight, RemovesTrailingWhiteSpaceInPlace) {
    struct Case {
        const char* text;
        const char* trimmed;
    };
    const Case cases[] = {
        {"abc \t\r\n\v\f", "abc"}, {"   ", ""},        {"abc", "abc"},
        {" a b ", " a b"},         {"a\xA0", "a\xA0"}, {"\xC4\xE3 ", "\xC4\xE3"},
    };
    for (const Case& c : cases) {
        // The trimming writes into its argument, so each literal is copied into a modifiable
        // buffer first.
        std::string buffer = c.text;
        char* result = IniTrimRight(buffer.data());
        ASSERT_EQ(result, buffer.data()) << c.text;
        EXPECT_STREQ(result, c.trimmed);
    }
    EXPECT_EQ(IniTrimRight(nullptr), nullptr);
    char empty[] = "";
    // As with IniSkipSpace, empty input gives null, but blanks that are trimmed away give the
    // buffer itself, now holding "".
    EXPECT_EQ(IniTrimRight(empty), nullptr);
}

// --- IniClassifyLine ---

struct ClassifyCase {
    const char* line;
    // The section name includes its brackets and is compared without regard to ASCII case, so
    // "[a]" matches "[A]".
    const char* wanted;
    const char* currentBefore;
    // 0 is a blank line, 1 a comment, 2 another line inside the wanted section, 3 such a line
    // outside it. Headers give 5 for the wanted section, 6 for a different one when the wanted
    // section was current, and 4 for a different one otherwise.
    int code;
    // Differs from currentBefore only after a header, which is stored as written from its first
    // non-white character on: "  [A]" leaves "[A]", but "[A]  " keeps its trailing blanks.
    const char* currentAfter;
};

void PrintTo(const ClassifyCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.line)) << " in " << c.currentBefore;
}

class ClassifyLineTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyLineTest, GivesTheKindAndMovesTheCurrentSectionOnHeaders) {
    const ClassifyCase& c = GetParam();
    // A header's whole remaining text is copied here, so the buffer has the size of a full line
    // rather than of a typical name.
    std::vector<char> current(kIniLineSize, '\0');
    std::strcpy(current.data(), c.currentBefore);
    EXPECT_EQ(IniClassifyLine(c.line, c.wanted, current.data()), c.code);
    EXPECT_STREQ(current.data(), c.currentAfter);
}

// The section current before the call decides between 4 and 6: with "[A]" wanted, "[B]" gives 6
// after "[a]" but 4 after "[C]". Trailing blanks also count, so "[A]  " is not the wanted header
// unless the line is trimmed first.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyLineTest,
    ::testing::Values(
        ClassifyCase{"", "[A]", "[]", 0, "[]"}, ClassifyCase{" \t\v\f\r", "[A]", "[A]", 0, "[A]"},
        ClassifyCase{"; c", "[A]", "[A]", 1, "[A]"}, ClassifyCase{"  % c", "[A]", "[]", 1, "[]"},
        ClassifyCase{"#c", "[A]", "[A]", 1, "[A]"}, ClassifyCase{"[A]", "[A]", "[]", 5, "[A]"},
        ClassifyCase{"[a]", "[A]", "[]", 5, "[a]"}, ClassifyCase{"  [A]", "[A]", "[B]", 5, "[A]"},
        ClassifyCase{"[A]", "[A]", "[A]", 5, "[A]"}, // whatever the current section was
        ClassifyCase{"[B]", "[A]", "[A]", 6, "[B]"}, ClassifyCase{"[B]", "[A]", "[a]", 6, "[B]"},
        ClassifyCase{"[B]", "[A]", "[C]", 4, "[B]"}, ClassifyCase{"[B]", "[A]", "[]", 4, "[B]"},
        ClassifyCase{"[A] ; old", "[A]", "[]", 4, "[A] ; old"}, // the whole rest is the identity
        ClassifyCase{"[A] ; old", "[A]", "[A]", 6, "[A] ; old"},
        ClassifyCase{"[ A ]", "[A]", "[]", 4, "[ A ]"},
        ClassifyCase{"[A]  ", "[A]", "[]", 4, "[A]  "}, ClassifyCase{"[]", "[]", "[T]", 5, "[]"},
        ClassifyCase{"x = 1", "[A]", "[A]", 2, "[A]"},
        ClassifyCase{"x = 1", "[A]", "[a]", 2, "[a]"},
        ClassifyCase{"x = 1", "[A]", "[B]", 3, "[B]"},
        ClassifyCase{"x = 1", "[]", "[]", 2, "[]"}, // lines ahead of any header
        ClassifyCase{"=x", "[A]", "[A]", 2, "[A]"}, ClassifyCase{"]x", "[A]", "[]", 3, "[]"},
        ClassifyCase{"\xC4\xE3=1", "[A]", "[A]", 2, "[A]"}));

// --- IniSplitKeyValue ---

struct SplitCase {
    const char* line;
    const char* key;
    const char* value;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.line));
}

class SplitKeyValueTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitKeyValueTest, SplitsAtTheFirstEquals) {
    // The "#" filler makes a missing terminator show up; zeroed buffers would let an unwritten key
    // or value pass as empty.
    std::vector<char> key(kIniLineSize, '#'), value(kIniLineSize, '#');
    IniSplitKeyValue(GetParam().line, key.data(), value.data());
    EXPECT_STREQ(key.data(), GetParam().key);
    EXPECT_STREQ(value.data(), GetParam().value);
}

// Only the last ";" can start a comment, and only if no double quote follows it: "a;b;c" loses
// ";c", while "a ; b \" c" stays whole. Equals signs and blanks directly after the first "=" are
// skipped, so "= = = y" gives "y", but the one inside "a=b" is kept. Quotes remain part of the
// value.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitKeyValueTest,
    ::testing::Values(SplitCase{"x = 5", "x", "5"}, SplitCase{"  x \t=\t 5  ", "x", "5"},
                      SplitCase{"x=5", "x", "5"}, SplitCase{"x = hello ; world", "x", "hello"},
                      SplitCase{"x = a;b;c", "x", "a;b"}, SplitCase{"x == y", "x", "y"},
                      SplitCase{"x = = = y", "x", "y"}, SplitCase{"x =", "x", ""},
                      SplitCase{"x =  = ", "x", ""}, SplitCase{"x = 100%", "x", "100%"},
                      SplitCase{"x = \"a;b\"", "x", "\"a;b\""}, // a double quote follows the ";"
                      SplitCase{"x = \"abc\" ; note", "x", "\"abc\""},
                      SplitCase{"x = a ; b \" c", "x", "a ; b \" c"},
                      SplitCase{"x = a;\"b;c", "x", "a;\"b"}, // the last ";" has no quote after it
                      SplitCase{"x = ;comment", "x", ""}, SplitCase{"x = a=b", "x", "a=b"},
                      SplitCase{"x", "x", ""},
                      SplitCase{"x ", "x ", ""}, // no "=": trailing white space kept
                      SplitCase{"  x \t", "x \t", ""}, SplitCase{"= v", "", "v"},
                      SplitCase{"x = v\v", "x", "v"},
                      SplitCase{"x = \xE4\xB8\xAD\xE6\x96\x87", "x", "\xE4\xB8\xAD\xE6\x96\x87"},
                      SplitCase{"x=\t\xC4\xE3\xBA\xC3 ", "x", "\xC4\xE3\xBA\xC3"}));

TEST(SplitKeyValue, ALineLongerThanTheBuffersIsCutToThem) {
    std::string line = "k = " + std::string(3 * kIniLineSize, 'v');
    // One byte more than the line size, so that the "#" in the last place reveals a write past the
    // end.
    std::vector<char> key(kIniLineSize + 1, '#'), value(kIniLineSize + 1, '#');
    IniSplitKeyValue(line.c_str(), key.data(), value.data());
    EXPECT_STREQ(key.data(), "k");
    // One byte goes to the terminator and four to "k = ", which leaves 10235 of 10240 for the
    // value.
    EXPECT_EQ(std::strlen(value.data()), kIniLineSize - 1 - 4); // the line is cut first
    EXPECT_EQ(key[kIniLineSize], '#');
    EXPECT_EQ(value[kIniLineSize], '#');
}

// --- IniReplaceExtension ---

struct ExtensionCase {
    const char* path;
    const char* extension;
    const char* result;
};

void PrintTo(const ExtensionCase& c, std::ostream* os) {
    *os << c.path << " + " << c.extension;
}

class ReplaceExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(ReplaceExtensionTest, ReplacesOrAppendsInPlace) {
    // The result can be longer than the path, as when "settings" becomes "settings.tmp", so the
    // buffer needs room beyond the text copied in.
    char buffer[kIniPathSize];
    std::strcpy(buffer, GetParam().path);
    EXPECT_EQ(IniReplaceExtension(buffer, GetParam().extension), buffer);
    EXPECT_STREQ(buffer, GetParam().result);
}

// The last dot counts only if it comes after the last "/": in "dir.d/settings" it belongs to the
// directory, so the extension is appended. Leading dots of the new extension are dropped and
// exactly one is written, which is why an empty extension still leaves "x.".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceExtensionTest,
    ::testing::Values(ExtensionCase{"config.ini", "tmp", "config.tmp"},
                      ExtensionCase{"config.ini", ".tmp", "config.tmp"},
                      ExtensionCase{"config.ini", "..tmp", "config.tmp"},
                      ExtensionCase{"settings", "tmp", "settings.tmp"},
                      ExtensionCase{"config.", "tmp", "config.tmp"},
                      ExtensionCase{"a.b.c", "tmp", "a.b.tmp"},
                      ExtensionCase{"dir.d/settings", "tmp", "dir.d/settings.tmp"},
                      ExtensionCase{"./settings", "tmp", "./settings.tmp"},
                      ExtensionCase{"dir.d\\settings", "tmp",
                                    "dir.tmp"}, // only "/" separates directories
                      ExtensionCase{".hidden", "tmp", ".tmp"}, ExtensionCase{"", "tmp", ".tmp"},
                      ExtensionCase{"x.ini", "", "x."}));

TEST(ReplaceExtension, RefusesAResultThatDoesNotFitItsBuffer) {
    char exact[] = "config.ini"; // 11 bytes: "config.tmp" fits exactly
    EXPECT_EQ(IniReplaceExtension(exact, "tmp", sizeof exact), exact);
    EXPECT_STREQ(exact, "config.tmp");
    char tooSmall[13] = "settings"; // "settings.tmp" needs 13 bytes
    // The size passed is the limit, not the array's real size: 12 characters plus the terminator
    // do not fit in 12. A refusal must leave the path unchanged, and the next call relies on that.
    EXPECT_EQ(IniReplaceExtension(tooSmall, "tmp", 12), nullptr);
    EXPECT_STREQ(tooSmall, "settings");
    EXPECT_EQ(IniReplaceExtension(tooSmall, "tmp", 13), tooSmall);
    EXPECT_STREQ(tooSmall, "settings.tmp");
    EXPECT_EQ(IniReplaceExtension(nullptr, "tmp"), nullptr);
}

// --- IniReadLine ---

struct ReadLineCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    // A std::string rather than a C string, because one case holds a NUL byte that would otherwise
    // end the content early.
    std::string content;
    std::vector<std::string> lines; // what the reader returns, in order, before its -1
};

void PrintTo(const ReadLineCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadLineTest : public ::testing::TestWithParam<ReadLineCase> {};

TEST_P(ReadLineTest, ReturnsEachLineWithoutItsLineEnd) {
    ScopedWorkDir work;
    WriteWholeFile("lines.txt", GetParam().content);
    std::FILE* file = std::fopen("lines.txt", "r");
    ASSERT_NE(file, nullptr);
    constexpr char kGuard = '#';
    // The extra last byte is a guard that the reader must never touch, even on lines longer than
    // the buffer.
    std::vector<char> buffer(kIniLineSize + 1, kGuard);
    for (const std::string& expected : GetParam().lines) {
        const int n = IniReadLine(file, buffer.data());
        ASSERT_GE(n, 0);
        EXPECT_EQ(static_cast<std::size_t>(n), std::strlen(buffer.data()));
        EXPECT_EQ(std::string(buffer.data()), expected);
    }
    // Old text is put in so that the check below proves the reader empties the buffer at the end
    // of the file.
    std::strcpy(buffer.data(), "left over");
    EXPECT_EQ(IniReadLine(file, buffer.data()), -1);
    EXPECT_STREQ(buffer.data(), "");
    EXPECT_EQ(buffer[kIniLineSize], kGuard) << "wrote past the 10240-byte line buffer";
    std::fclose(file);
}

// A run of CRs, with an LF directly after it if there is one, ends a single line: "a\r\r\n\n"
// gives "a" and one blank line. A full buffer holds 10239 characters and leaves the rest for the
// next call, so a line of exactly that length is followed by an empty one, its line end being read
// separately. 20000 characters split into 10239 and 9761.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLineTest,
    ::testing::Values(
        ReadLineCase{"Empty", "", {}}, ReadLineCase{"OneLine", "abc\n", {"abc"}},
        ReadLineCase{"CrLf", "abc\r\n", {"abc"}},
        ReadLineCase{"MixedLineEnds", "a\r\r\n\n", {"a", ""}},
        ReadLineCase{"BlankLine", "\n", {""}},
        ReadLineCase{"LoneCrEndsALine", "a\rb\n", {"a", "b"}},
        ReadLineCase{"LoneCrs", "a\rb\r\rc", {"a", "b", "c"}},
        ReadLineCase{"NulEndsTheText", std::string("a\0b\n", 4), {"a"}},
        ReadLineCase{"LastLineWithoutLineEnd", "x\nabc", {"x", "abc"}}, // an unterminated last line
        ReadLineCase{"LastLineEndsInCr", "abc\r", {"abc"}},
        ReadLineCase{
            "ExactlyFullLine", std::string(10239, 'x') + "\n", {std::string(10239, 'x'), ""}},
        ReadLineCase{"OneOverFull", std::string(10240, 'x') + "\n", {std::string(10239, 'x'), "x"}},
        ReadLineCase{"LongLastLine",
                     std::string(20000, 'y'),
                     {std::string(10239, 'y'), std::string(9761, 'y')}}),
    [](const ::testing::TestParamInfo<ReadLineCase>& info) {
        return std::string(info.param.name);
    });

// A failed read gives the same -1 and empty buffer as a normal end, so the return value alone
// cannot tell the two apart.
TEST(ReadLine, AReadErrorEndsTheFile) {
    TempDir dir;
    std::FILE* file = std::fopen(dir.Path().c_str(), "r"); // a directory opens, but reads fail
    ASSERT_NE(file, nullptr);
    char buffer[kIniLineSize];
    std::strcpy(buffer, "left over");
    EXPECT_EQ(IniReadLine(file, buffer), -1);
    EXPECT_STREQ(buffer, "");
    std::fclose(file);
}

// --- IniOpenFile ---

TEST(OpenFile, SaysCantOpenOnStandardOutput) {
    ScopedWorkDir work;
    ::testing::internal::CaptureStdout();
    std::FILE* file = IniOpenFile("missing.ini", "r");
    // Fetching the text also ends the capture, which must happen before the next CaptureStdout
    // starts.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Can't open missing.ini\n");
    EXPECT_EQ(file, nullptr);

    ::testing::internal::CaptureStdout();
    file = IniOpenFile("made.ini", "w");
    // A successful open prints nothing.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
}

} // namespace
