// Settings files as people edit them by hand: their line ends (LF, CR LF, a lone CR), a UTF-8
// byte order mark, comments after values, keys and sections given twice, a file made read-only,
// and a temporary file that a killed save left behind.
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "IniTestUtil.h"
#include "TempDir.h"
#include "settings/Ini.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFile = "config.ini";
const std::string kMark = "\xEF\xBB\xBF";

std::string ReadText(const char* section, const char* key) {
    std::vector<char> dest(kIniLineSize, '\0');
    std::strcpy(dest.data(), "unread");
    IniReadValue(kFile, section, key, dest.data(), kIniText, dest.size());
    return dest.data();
}

std::int32_t ReadNumber(const char* section, const char* key) {
    std::int32_t n = -1;
    IniReadValue(kFile, section, key, &n, kIniLong);
    return n;
}

ino_t InodeOf(const char* path) {
    struct stat st {};
    ::stat(path, &st);
    return st.st_ino;
}

// -------------------------------------------------------------------------------------------
// Line ends: LF, CR LF and a lone CR read alike, and the lines a save writes end as the file's
// lines end.

struct LineEnd {
    const char* name;
    std::string end;
};

const LineEnd kLineEnds[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"lone CR", "\r"}};

// A file with every line ended by e; "|" in the pattern stands for the line end.
std::string WithEnds(const std::string& pattern, const std::string& e) {
    std::string out;
    for (const char c : pattern)
        c == '|' ? out.append(e) : out.append(1, c);
    return out;
}

TEST(HandEditedLineEnds, AreReadAlike) {
    for (const LineEnd& le : kLineEnds) {
        SCOPED_TRACE(le.name);
        ScopedWorkDir work;
        WriteWholeFile(kFile,
                       WithEnds("; settings|[S]|port = 2401 ; mine|host = h||[T]|x = 7|", le.end));
        EXPECT_EQ(ReadNumber("S", "port"), 2401);
        EXPECT_EQ(ReadText("S", "host"), "h");
        EXPECT_EQ(ReadNumber("T", "x"), 7);
        EXPECT_EQ(ReadText("T", "port"), "unread") << "a line end was missed";
    }
}

TEST(HandEditedLineEnds, TheLinesASaveWritesEndAsTheFilesLines) {
    struct Case {
        const char* name;
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    };
    const Case cases[] = {
        {"value changed", "[S]|a = 1|[T]|x = 1|", "S", "a", "2", "[S]|a = 2|[T]|x = 1|"},
        {"key added", "[S]|a = 1||[T]|x = 1|", "S", "k", "5", "[S]|a = 1||k = 5|[T]|x = 1|"},
        {"section added", "[S]|a = 1|", "U", "k", "5", "[S]|a = 1|[U]|k = 5|"},
        {"last line without an end", "[S]|a = 1", "S", "k", "5", "[S]|a = 1|k = 5|"},
        {"last line set", "[S]|a = 1", "S", "a", "3", "[S]|a = 3|"},
    };
    for (const LineEnd& le : kLineEnds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(le.name) + ", " + c.name);
            ScopedWorkDir work;
            WriteWholeFile(kFile, WithEnds(c.before, le.end));
            ASSERT_EQ(IniWriteValue(kFile, c.section, c.key, c.value), 0);
            EXPECT_EQ(ReadWholeFile(kFile), WithEnds(c.after, le.end));
            EXPECT_EQ(ReadText(c.section, c.key), c.value);
        }
    }
}

TEST(HandEditedLineEnds, AFileOfLoneCrsGetsNoSecondSetOfSections) {
    // Read as one long line, such a file would hold no section at all, and every save would
    // append a section with its key.
    ScopedWorkDir work;
    const std::string before = "[S]\ra = 1\rb = 2\r[T]\rc = 3\r";
    WriteWholeFile(kFile, before);
    for (const auto& [section, key, value] :
         {std::tuple{"S", "a", "1"}, std::tuple{"S", "b", "2"}, std::tuple{"T", "c", "3"}})
        ASSERT_EQ(IniWriteValue(kFile, section, key, value), 0);
    EXPECT_EQ(ReadWholeFile(kFile), before);
    ASSERT_EQ(IniWriteValue(kFile, "S", "b", "9"), 0);
    EXPECT_EQ(ReadWholeFile(kFile), "[S]\ra = 1\rb = 9\r[T]\rc = 3\r");
}

TEST(HandEditedLineEnds, ALineKeepsItsOwnEndInAFileOfMixedEnds) {
    ScopedWorkDir work;
    WriteWholeFile(kFile, "[S]\r\na = 1\nb = 2\r");
    ASSERT_EQ(IniWriteValue(kFile, "S", "a", "5"), 0);
    ASSERT_EQ(IniWriteValue(kFile, "S", "b", "6"), 0);
    ASSERT_EQ(IniWriteValue(kFile, "S", "c", "7"), 0);
    EXPECT_EQ(ReadWholeFile(kFile), "[S]\r\na = 5\nb = 6\rc = 7\r\n") << "new lines as the first";
}

TEST(HandEditedLineEnds, TheLineReaderEndsALineAtEach) {
    ScopedWorkDir work;
    WriteWholeFile(kFile, "a\rb\r\nc\nd\r\r\ne\r\rf");
    std::FILE* file = IniOpenFile(kFile, "r");
    ASSERT_NE(file, nullptr);
    std::vector<std::string> lines;
    char buffer[kIniLineSize];
    while (IniReadLine(file, buffer) >= 0)
        lines.push_back(buffer);
    std::fclose(file);
    // A run of CRs with or without its LF is one line end.
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
}

// -------------------------------------------------------------------------------------------
// A value written back as it is read leaves its line byte for byte, and the file untouched; a
// changed value keeps what followed the old one.

struct KeepCase {
    const char* name;
    const char* before;
    const char* value;
    bool asText; // IniWriteText, as the pages save their texts
    const char* after;
};

void PrintTo(const KeepCase& c, std::ostream* os) {
    *os << c.name;
}

class KeptLineTest : public ::testing::TestWithParam<KeepCase> {
protected:
    void SetUp() override { TheRenameProbe() = RenameProbe{}; }
    void TearDown() override { TheRenameProbe() = RenameProbe{}; }
};

TEST_P(KeptLineTest, KeepsWhatTheUserWrote) {
    const KeepCase& c = GetParam();
    ScopedWorkDir work;
    const std::string before = std::string("[S]\n") + c.before + "\n[T]\n";
    WriteWholeFile(kFile, before);
    const ino_t inode = InodeOf(kFile);
    const int result = c.asText ? IniWriteText(kFile, "S", "m_key", c.value)
                                : IniWriteValue(kFile, "S", "m_key", c.value);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ReadWholeFile(kFile), std::string("[S]\n") + c.after + "\n[T]\n");
    if (std::string(c.before) == c.after) {
        EXPECT_EQ(TheRenameProbe().calls, 0) << "an unchanged file was rewritten";
        EXPECT_EQ(InodeOf(kFile), inode);
    }
    if (c.asText) {
        EXPECT_EQ(ReadText("S", "m_key"), c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptLineTest,
    ::testing::Values(KeepCase{"UnchangedNumber", "m_key   =   2401   ; my port", "2401", false,
                               "m_key   =   2401   ; my port"},
                      KeepCase{"UnchangedInAnotherLetterCase", "M_KEY=1", "1", false, "M_KEY=1"},
                      KeepCase{"UnchangedText", "m_key = 127.0.0.1 ; lab host", "127.0.0.1", true,
                               "m_key = 127.0.0.1 ; lab host"},
                      KeepCase{"UnchangedQuotedText", "m_key = \"a;b\" ; kept", "a;b", true,
                               "m_key = \"a;b\" ; kept"},
                      KeepCase{"ChangedNumberKeepsItsComment", "m_key   =   2401   ; my port",
                               "2402", false, "m_key = 2402   ; my port"},
                      KeepCase{"ChangedTextKeepsItsComment", "m_key = x\t; tab before", "y", true,
                               "m_key = y\t; tab before"},
                      KeepCase{"ChangedTextInQuotesKeepsItsComment", "m_key = x ; note", "a;b",
                               true, "m_key = \"a;b\" ; note"},
                      KeepCase{"EmptyValueKeepsItsComment", "m_key = ; nothing yet", "5", false,
                               "m_key = 5; nothing yet"},
                      KeepCase{"TrailingBlanksKept", "m_key = 1   ", "2", false, "m_key = 2   "},
                      // The comment goes when the line with it would read another value: here the
                      // ";" of the new value would no longer be the last one.
                      KeepCase{"ACommentThatWouldChangeTheValueGoes", "m_key = 1 ; note", "a;b",
                               false, "m_key = a;b"},
                      // A ";" that a double quote follows starts no comment: it is all value.
                      KeepCase{"NoCommentWhenAQuoteFollows", "m_key = 1 ; say \"hi\"", "2", false,
                               "m_key = 2"}),
    [](const ::testing::TestParamInfo<KeepCase>& info) { return std::string(info.param.name); });

TEST(KeptLine, ACommentThatWouldNotFitTheLineGoes) {
    ScopedWorkDir work;
    WriteWholeFile(kFile, "[S]\nk = 1 ; note\n");
    const std::string longest(kIniMaxWrittenLine - std::strlen("k = "), 'v');
    ASSERT_EQ(IniWriteValue(kFile, "S", "k", longest.c_str()), 0);
    EXPECT_EQ(ReadWholeFile(kFile), "[S]\nk = " + longest + "\n");
    ASSERT_EQ(IniWriteValue(kFile, "S", "k", "short"), 0);
    EXPECT_EQ(ReadWholeFile(kFile), "[S]\nk = short\n");
}

// -------------------------------------------------------------------------------------------
// A UTF-8 byte order mark is read past, and a save keeps it.

TEST(ByteOrderMark, IsReadPastAndKeptByASave) {
    ScopedWorkDir work;
    WriteWholeFile(kFile, kMark + "[S]\r\nk = 5\r\n");
    EXPECT_EQ(ReadNumber("S", "k"), 5) << "the first header was hidden";
    ASSERT_EQ(IniWriteValue(kFile, "S", "k", "6"), 0);
    ASSERT_EQ(IniWriteValue(kFile, "S", "j", "1"), 0);
    EXPECT_EQ(ReadWholeFile(kFile), kMark + "[S]\r\nk = 6\r\nj = 1\r\n") << "no second [S]";
    ASSERT_EQ(IniWriteValue(kFile, "S", "k", "6"), 0);
    EXPECT_EQ(ReadWholeFile(kFile), kMark + "[S]\r\nk = 6\r\nj = 1\r\n");

    std::FILE* file = IniOpenFile(kFile, "r");
    ASSERT_NE(file, nullptr);
    char line[kIniLineSize];
    EXPECT_EQ(IniReadLine(file, line), 3);
    EXPECT_STREQ(line, "[S]");
    std::fclose(file);
}

TEST(ByteOrderMark, AFileOfTheMarkAloneKeepsIt) {
    ScopedWorkDir work;
    WriteWholeFile(kFile, kMark);
    ASSERT_EQ(IniWriteValue(kFile, "S", "k", "1"), 0);
    EXPECT_EQ(ReadWholeFile(kFile), kMark + "[S]\nk = 1\n");
}

TEST(ByteOrderMark, OnlyAWholeMarkAtTheStartIsOne) {
    ScopedWorkDir work;
    WriteWholeFile(kFile, "\xEF\xBB[S]\nk = 5\n[T]\n" + kMark + "[U]\nk = 6\n");
    EXPECT_EQ(ReadNumber("S", "k"), -1);
    EXPECT_EQ(ReadNumber("U", "k"), -1);
}

// -------------------------------------------------------------------------------------------
// A key given twice in its section, or in two appearances of the section, is written where the
// reader takes it from: the last one.

TEST(KeyGivenTwice, TheValueWrittenIsTheValueRead) {
    struct Case {
        const char* name;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"twice in the section", "[S]\nk = 1\nk = 3\n", "[S]\nk = 1\nk = 2\n"},
        {"in two appearances", "[S]\nk = 1\n[T]\n[S]\nk = 3\n", "[S]\nk = 1\n[T]\n[S]\nk = 2\n"},
        {"in the later appearance only", "[S]\n[T]\n[S]\nk = 1\n", "[S]\n[T]\n[S]\nk = 2\n"},
        {"in another letter case", "[S]\nk = 1\n[s]\nK=3 ; last\n",
         "[S]\nk = 1\n[s]\nK = 2 ; last\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedWorkDir work;
        WriteWholeFile(kFile, c.before);
        ASSERT_EQ(IniWriteValue(kFile, "S", "k", "2"), 0);
        EXPECT_EQ(ReadWholeFile(kFile), c.after);
        EXPECT_EQ(ReadNumber("S", "k"), 2);
    }
}

// -------------------------------------------------------------------------------------------
// A settings file that the user made read-only is left as it is, is still read, and a save says
// so once on standard error.

TEST(ReadOnlyFile, IsLeftAsItIsAndSaidOnce) {
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "through a link" : "the file itself");
        ScopedWorkDir work;
        const char* real = throughLink ? "real.ini" : kFile;
        if (throughLink)
            fs::create_symlink(real, kFile);
        WriteWholeFile(real, "[S]\nk = 1\n");
        ASSERT_EQ(::chmod(real, 0444), 0);
        const ino_t inode = InodeOf(real);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(IniWriteValue(kFile, "S", "k", "2"), -2);
        EXPECT_EQ(IniWriteValue(kFile, "S", "j", "3"), -2);
        EXPECT_EQ(IniWriteText(kFile, "T", "t", "x"), -2);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "config.ini is read-only: it is left as it is and the settings are not saved\n");
        EXPECT_EQ(ReadWholeFile(real), "[S]\nk = 1\n");
        EXPECT_EQ(InodeOf(real), inode) << "the file was replaced";
        EXPECT_EQ(ReadNumber("S", "k"), 1) << "it is still read";
        struct stat st {};
        ::stat(real, &st);
        EXPECT_EQ(st.st_mode & 07777, 0444u);
        EXPECT_FALSE(fs::exists("config.tmp"));
    }
}

TEST(ReadOnlyFile, AnyWriteBitMakesItWritable) {
    for (const mode_t mode : {0400, 0444, 0555}) {
        ScopedWorkDir work;
        WriteWholeFile(kFile, "[S]\nk = 1\n");
        ASSERT_EQ(::chmod(kFile, mode), 0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(IniWriteValue(kFile, "S", "k", "2"), -2) << std::oct << mode;
        ::testing::internal::GetCapturedStderr();
    }
    for (const mode_t mode : {0600, 0420, 0402, 0644}) {
        ScopedWorkDir work;
        WriteWholeFile(kFile, "[S]\nk = 1\n");
        ASSERT_EQ(::chmod(kFile, mode), 0);
        EXPECT_EQ(IniWriteValue(kFile, "S", "k", "2"), 0) << std::oct << mode;
        EXPECT_EQ(ReadWholeFile(kFile), "[S]\nk = 2\n");
    }
}

// -------------------------------------------------------------------------------------------
// A temporary file left behind by a save that was killed is removed by the next save when it is
// a regular file of this user; anything else by that name stays as it is.

TEST(LeftoverTemporaryFile, OfThisUserIsRemovedByTheNextSave) {
    for (const bool changes : {true, false}) {
        SCOPED_TRACE(changes ? "a save that changes the file" : "a save that changes nothing");
        ScopedWorkDir work;
        WriteWholeFile(kFile, "[S]\nk = 1\n");
        WriteWholeFile("config.tmp", "[S]\nk = half a sa");
        ASSERT_EQ(IniWriteValue(kFile, "S", "k", changes ? "2" : "1"), 0);
        EXPECT_FALSE(fs::exists(fs::symlink_status("config.tmp")));
        EXPECT_EQ(ReadWholeFile(kFile), changes ? "[S]\nk = 2\n" : "[S]\nk = 1\n");
        int entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator("."))
            ++entries;
        EXPECT_EQ(entries, 1);
    }
}

TEST(LeftoverTemporaryFile, OfAnotherUserStays) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a file of another user";
    ScopedWorkDir work;
    WriteWholeFile(kFile, "[S]\nk = 1\n");
    WriteWholeFile("config.tmp", "theirs");
    ASSERT_EQ(::chown("config.tmp", 65534, 65534), 0);
    ASSERT_EQ(IniWriteValue(kFile, "S", "k", "2"), 0);
    EXPECT_EQ(ReadWholeFile("config.tmp"), "theirs");
    EXPECT_EQ(ReadWholeFile(kFile), "[S]\nk = 2\n");
}

} // namespace
