// What the store guarantees beyond the syntax: an unterminated last line, the atomic replace, line
// breaks in values, long values and bounded buffers. Every test here would fail on a store that
// reads and rewrites lines plainly (the comment on each says how).
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "IniTestUtil.h"
#include "TempDir.h"
#include "settings/Ini.h"

namespace {

constexpr const char* kFile = "config.ini";

std::string ReadText(const char* section, const char* key, std::size_t capacity = kIniLineSize) {
    std::vector<char> dest(capacity + 1, '\0');
    std::strcpy(dest.data(), "old");
    IniReadValue(kFile, section, key, dest.data(), 0, capacity);
    return dest.data();
}

// -------------------------------------------------------------------------------------------
// A final line without a line end is read, and a rewrite keeps it, with a line end. A plain
// store's reader drops it (x stays unread) and its rewrite loses it.

TEST(UnterminatedLastLine, IsReadLikeAnyOtherLine) {
    ScopedWorkDir work;
    WriteWholeFile(kFile, "[A]\nx = 5");
    std::int32_t x = 0;
    EXPECT_EQ(IniReadValue(kFile, "a", "x", &x, 4), 1);
    EXPECT_EQ(x, 5);
    WriteWholeFile(kFile, "x = 7");
    EXPECT_EQ(ReadText("", "x"), "7");
    WriteWholeFile(kFile, "[A]\nx = text\r");
    EXPECT_EQ(ReadText("A", "x"), "text");
}

TEST(UnterminatedLastLine, IsCarriedOverByARewrite) {
    struct Case {
        const char* before;
        const char* section;
        const char* key;
        const char* after;
    };
    const Case cases[] = {
        {"[A]\nx = 5", "A", "y", "[A]\nx = 5\ny = 1\n"},
        {"[T]\nz = 1", "S", "k", "[T]\nz = 1\n[S]\nk = 1\n"},
        {"[S]\nk = 0", "S", "k", "[S]\nk = 1\n"},
        {"[S]\nk = 0\r", "S", "k", "[S]\nk = 1\r"}, // a lone CR is the line's own end
        {"; last comment", "S", "k", "; last comment\n[S]\nk = 1\n"},
        {"[S]\n[T]", "S", "k", "[S]\nk = 1\n[T]\n"},
    };
    for (const Case& c : cases) {
        ScopedWorkDir work;
        WriteWholeFile(kFile, c.before);
        EXPECT_EQ(IniWriteValue(kFile, c.section, c.key, "1"), 0) << c.before;
        EXPECT_EQ(ReadWholeFile(kFile), c.after) << c.before;
    }
}

TEST(UnterminatedLastLine, AFullLengthLastPieceIsCarriedOver) {
    ScopedWorkDir work;
    const std::string longComment =
        std::string(1, ';').append(10238, 'c'); // exactly one full piece
    // (Built with append: GCC 12 warns wrongly about "literal" + string here, -Wrestrict.)
    std::string before = "[S]\nk = 0\n[T]\n", after = "[S]\nk = 1\n[T]\n";
    before.append(longComment);
    after.append(longComment).append("\n");
    WriteWholeFile(kFile, before);
    ASSERT_EQ(IniWriteValue(kFile, "S", "k", "1"), 0);
    EXPECT_EQ(ReadWholeFile(kFile), after);
}

// -------------------------------------------------------------------------------------------
// The settings file is replaced atomically. A plain store deletes the old file before the
// rename, so a failed rename leaves no settings file, and a crash between the two
// steps leaves the directory without one.

class AtomicReplace : public ::testing::Test {
protected:
    void SetUp() override { TheRenameProbe() = RenameProbe{}; }
    void TearDown() override { TheRenameProbe() = RenameProbe{}; }
    ScopedWorkDir work;
};

TEST_F(AtomicReplace, TheOldFileStandsUntilTheCompleteNewOneTakesItsName) {
    WriteWholeFile(kFile, "[S]\nk = 1\n[T]\nx = 2\n");
    ASSERT_EQ(IniWriteValue(kFile, "S", "k", "9"), 0);
    const RenameProbe& probe = TheRenameProbe();
    ASSERT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.fromPath, "config.tmp");
    EXPECT_TRUE(probe.toExisted) << "the settings file was gone before the rename";
    EXPECT_EQ(probe.toContent, "[S]\nk = 1\n[T]\nx = 2\n");
    EXPECT_EQ(probe.fromContent, "[S]\nk = 9\n[T]\nx = 2\n") << "the new content was not complete";
    EXPECT_EQ(ReadWholeFile(kFile), "[S]\nk = 9\n[T]\nx = 2\n");
}

TEST_F(AtomicReplace, AFailedRenameLeavesTheOldFileAndRemovesTheTemporaryFile) {
    WriteWholeFile(kFile, "[S]\nk = 1\n");
    TheRenameProbe().fail = true;
    EXPECT_EQ(IniWriteValue(kFile, "S", "k", "2"), -1);
    EXPECT_EQ(TheRenameProbe().calls, 1);
    EXPECT_EQ(TheRenameProbe().fromContent, "[S]\nk = 2\n");
    EXPECT_EQ(ReadWholeFile(kFile), "[S]\nk = 1\n");
    EXPECT_FALSE(std::filesystem::exists("config.tmp"));
}

TEST_F(AtomicReplace, ASettingsPathThatIsADirectoryIsLeftAsItIs) {
    std::filesystem::create_directory(kFile);
    WriteWholeFile("config.ini/inside", "keep");
    EXPECT_EQ(IniWriteValue(kFile, "S", "k", "2"), -2);
    EXPECT_TRUE(std::filesystem::is_directory(kFile));
    EXPECT_EQ(ReadWholeFile("config.ini/inside"), "keep");
    EXPECT_FALSE(std::filesystem::exists("config.tmp"));
    EXPECT_EQ(TheRenameProbe().calls, 0);
}

// File-system checks as the unprivileged user "nobody" for the life of the object, for the
// calling thread only (Linux file-system user id); root also loses its right to override
// permissions while it lasts. Works whether or not the tests run as root.
class AsNobody {
public:
    AsNobody() {
        if (::geteuid() == 0) {
            m_old = ::setfsuid(65534);
            m_changed = true;
        }
    }
    ~AsNobody() {
        if (m_changed)
            ::setfsuid(m_old);
    }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

private:
    int m_old = 0;
    bool m_changed = false;
};

// True if nobody really cannot create a file in the read-only directory.
bool DirectoryIsReadOnlyForUs(const std::string& dir) {
    const std::string probe = dir + "/probe";
    const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY, 0666);
    if (fd < 0)
        return true;
    ::close(fd);
    ::unlink(probe.c_str());
    return false;
}

TEST_F(AtomicReplace, AReadOnlyDirectoryLeavesTheOldFileAndAStaleTemporaryFile) {
    // A writable temporary file from an earlier save is never reused: the save needs a new file,
    // which the read-only directory refuses.
    WriteWholeFile(kFile, "[S]\nk = 1\n");
    WriteWholeFile("config.tmp", "stale");
    const std::string dir = work.Dir().Path();
    ::chmod(kFile, 0644);
    ::chmod("config.tmp", 0666);
    ::chmod(dir.c_str(), 0555);
    int result = 0;
    bool readOnly = false;
    {
        AsNobody nobody;
        readOnly = DirectoryIsReadOnlyForUs(dir);
        if (readOnly)
            result = IniWriteValue(kFile, "S", "k", "2");
    }
    ::chmod(dir.c_str(), 0755);
    if (!readOnly)
        GTEST_SKIP() << "cannot make a directory read-only for this process";
    EXPECT_EQ(result, -2);
    EXPECT_EQ(ReadWholeFile(kFile), "[S]\nk = 1\n");
    EXPECT_EQ(ReadWholeFile("config.tmp"), "stale");
}

TEST_F(AtomicReplace, ATemporaryFileRefusedByAReadOnlyDirectoryLeavesTheOldFile) {
    WriteWholeFile(kFile, "[S]\nk = 1\n");
    const std::string dir = work.Dir().Path();
    ::chmod(kFile, 0644);
    ::chmod(dir.c_str(), 0555);
    int result = 0;
    bool readOnly = false;
    {
        AsNobody nobody;
        readOnly = DirectoryIsReadOnlyForUs(dir);
        if (readOnly) {
            ::testing::internal::CaptureStdout();
            result = IniWriteValue(kFile, "S", "k", "2");
            EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Can't open config.tmp\n");
        }
    }
    ::chmod(dir.c_str(), 0755);
    if (!readOnly)
        GTEST_SKIP() << "cannot make a directory read-only for this process";
    EXPECT_EQ(result, -2);
    EXPECT_EQ(ReadWholeFile(kFile), "[S]\nk = 1\n");
    EXPECT_FALSE(std::filesystem::exists("config.tmp"));
}

TEST_F(AtomicReplace, AnUnreadableFileIsNeverEmptied) {
    // A plain store creates a file it cannot read by opening it for writing, which would empty
    // an existing file that is only unreadable; the store leaves a file it cannot read alone.
    WriteWholeFile(kFile, "[S]\nk = 1\n");
    const std::string dir = work.Dir().Path();
    ::chmod(kFile, 0222);
    ::chmod(dir.c_str(), 0755);
    int result = 0;
    bool unreadable = false;
    {
        AsNobody nobody;
        const int fd = ::open(kFile, O_RDONLY);
        unreadable = fd < 0;
        if (fd >= 0)
            ::close(fd);
        if (unreadable) {
            ::testing::internal::CaptureStdout();
            result = IniWriteValue(kFile, "S", "k", "2");
            EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Can't open config.ini\n");
        }
    }
    ::chmod(dir.c_str(), 0755);
    ::chmod(kFile, 0644);
    if (!unreadable)
        GTEST_SKIP() << "cannot make a file unreadable for this process";
    EXPECT_EQ(result, -2);
    EXPECT_EQ(ReadWholeFile(kFile), "[S]\nk = 1\n");
}

// -------------------------------------------------------------------------------------------
// No value changes the file's structure; every line break (CR LF, a lone CR or a lone LF) is
// written as one space. A plain store writes the value unchanged, and its line breaks start new
// lines, keys and sections.

TEST(LineBreaksInValues, BecomeOneSpaceEach) {
    struct Case {
        const char* value;
        const char* written;
        const char* readBack;
    };
    const Case cases[] = {
        {"a\rb", "a b", "a b"},
        {"a\nb", "a b", "a b"},
        {"a\r\nb", "a b", "a b"},
        {"a\n\rb", "a  b", "a  b"},
        {"a\r\n\r\nb", "a  b", "a  b"},
        {"GET / HTTP/1.0\r\n\r\n", "GET / HTTP/1.0  ", "GET / HTTP/1.0"},
        {"\r\n[Evil]\r\nk = x", " [Evil] k = x", "[Evil] k = x"},
    };
    for (const bool existing : {false, true}) {
        for (const Case& c : cases) {
            ScopedWorkDir work;
            WriteWholeFile(kFile, existing ? "[S]\nk = 1\nj = 2\n[T]\nt = 3\n"
                                           : "[S]\nj = 2\n[T]\nt = 3\n");
            ASSERT_EQ(IniWriteValue(kFile, "S", "k", c.value), 0);
            const std::string expected =
                existing ? std::string("[S]\nk = ") + c.written + "\nj = 2\n[T]\nt = 3\n"
                         : std::string("[S]\nj = 2\nk = ") + c.written + "\n[T]\nt = 3\n";
            EXPECT_EQ(ReadWholeFile(kFile), expected)
                << (existing ? "existing " : "new ") << c.value;
            EXPECT_EQ(ReadText("S", "k"), c.readBack);
            EXPECT_EQ(ReadText("Evil", "k"), "old") << "a value started a section";
            EXPECT_EQ(ReadText("T", "t"), "3");
        }
    }
}

// -------------------------------------------------------------------------------------------
// Every written line reads back as one line. A plain store cuts an existing key's value to 10241
// characters and writes a new key's whole, so "key = value" passes the
// reader's 10239 characters and its rest comes back as further lines (a key line of its own).

constexpr std::size_t kRoomForK = kIniMaxWrittenLine - std::strlen("k = "); // 10234

void ExpectEveryLineFits(const std::string& content) {
    for (const std::string& line : SplitLines(content))
        EXPECT_LE(line.size(), kIniMaxWrittenLine);
}

TEST(LongValues, ASixtyThousandCharacterValueIsCutToOneLine) {
    const std::string huge(60000, 'v');
    for (const bool existing : {false, true}) {
        ScopedWorkDir work;
        WriteWholeFile(kFile, existing ? "[S]\nk = 1\nj = 2\n" : "[S]\nj = 2\n");
        ASSERT_EQ(IniWriteValue(kFile, "S", "k", huge.c_str()), 0);
        const std::string content = ReadWholeFile(kFile);
        ExpectEveryLineFits(content);
        EXPECT_EQ(SplitLines(content).size(), 3u);
        EXPECT_EQ(ReadText("S", "k"), std::string(kRoomForK, 'v'));
        EXPECT_EQ(ReadText("S", "j"), "2");
        // The next rewrite keeps the line as it is: nothing spills later either.
        ASSERT_EQ(IniWriteValue(kFile, "S", "j", "3"), 0);
        const std::string again = ReadWholeFile(kFile);
        EXPECT_EQ(SplitLines(again).size(), 3u);
        EXPECT_EQ(ReadText("S", "k"), std::string(kRoomForK, 'v'));
    }
}

TEST(LongValues, TheCutFallsOnAUtf8CharacterBoundary) {
    std::string chinese;
    for (int i = 0; i < 20000; ++i)
        chinese += "\xE4\xB8\xAD"; // 60000 bytes of 3-byte characters
    ScopedWorkDir work;
    ASSERT_EQ(IniWriteValue(kFile, "S", "k", chinese.c_str()), 0);
    const std::string back = ReadText("S", "k");
    EXPECT_EQ(back.size(), kRoomForK / 3 * 3);
    EXPECT_EQ(back, chinese.substr(0, back.size()));
    ExpectEveryLineFits(ReadWholeFile(kFile));
}

TEST(LongValues, TheCutLeavesRoomForALongKey) {
    ScopedWorkDir work;
    const std::string key(5000, 'K');
    ASSERT_EQ(IniWriteValue(kFile, "S", key.c_str(), std::string(60000, 'v').c_str()), 0);
    const std::string content = ReadWholeFile(kFile);
    ExpectEveryLineFits(content);
    EXPECT_EQ(SplitLines(content).size(), 2u);
    EXPECT_EQ(ReadText("S", key.c_str()), std::string(kIniMaxWrittenLine - 5000 - 3, 'v'));
}

TEST(LongValues, OtherKeyLinesOfTheSectionAreKeptWhole) {
    // A hand-made line of 10238 characters, which reads as one line.
    ScopedWorkDir work;
    const std::string line = "a=" + std::string(10236, 'x');
    WriteWholeFile(kFile, "[S]\n" + line + "\n[T]\n");
    ASSERT_EQ(IniWriteValue(kFile, "S", "k", "1"), 0);
    EXPECT_EQ(ReadWholeFile(kFile), "[S]\n" + line + "\nk = 1\n[T]\n");
}

TEST(LongValues, LongLinesOfOtherSectionsAreKeptByteForByte) {
    // The reader takes the CR inside for a line end and the rest as two pieces; the copy puts
    // them together again, with the CR LF at its end.
    ScopedWorkDir work;
    const std::string longLine = "x = " + std::string(10234, 'y') + "\r" + std::string(15000, 'y');
    WriteWholeFile(kFile, "[T]\n" + longLine + "\r\n[S]\nk = 0\n");
    ASSERT_EQ(IniWriteValue(kFile, "S", "k", "1"), 0);
    EXPECT_EQ(ReadWholeFile(kFile), "[T]\n" + longLine + "\r\n[S]\nk = 1\n");
}

TEST(LongValues, ALongLineInTheSectionIsKeptByteForByte) {
    // Its later pieces start with "[" and "k = ", which the reader takes for a header and a key
    // line; the key still goes on a line of its own and the long line stays whole.
    ScopedWorkDir work;
    std::string line = "a = ";
    line.append(10235, 'x').append("[T]").append(10236, 'y').append("k = 7");
    WriteWholeFile(kFile, "[S]\n" + line + "\n");
    ASSERT_EQ(IniWriteValue(kFile, "S", "k", "1"), 0);
    const std::string once = ReadWholeFile(kFile);
    EXPECT_EQ(once.substr(0, line.size() + 5), "[S]\n" + line + "\n");
    EXPECT_EQ(ReadText("S", "k"), "1");
    ASSERT_EQ(IniWriteValue(kFile, "S", "k", "1"), 0);
    EXPECT_EQ(ReadWholeFile(kFile), once) << "a second rewrite changes nothing";
}

TEST(LongValues, ALongKeyLineThatIsSetIsReplacedWhole) {
    ScopedWorkDir work;
    WriteWholeFile(kFile, "[S]\nk = " + std::string(25000, 'x') + "\nj = 2\n");
    ASSERT_EQ(IniWriteValue(kFile, "S", "k", "1"), 0);
    EXPECT_EQ(ReadWholeFile(kFile), "[S]\nk = 1\nj = 2\n");
}

// -------------------------------------------------------------------------------------------
// Nothing is read or written beyond a buffer. A plain store needs a text destination that holds
// the whole value and a list destination with room for every token, and copies a path into the
// 260-byte temporary-path buffer whatever its length.

TEST(BufferBounds, ATextDestinationTakesWhatFitsItsCapacity) {
    struct Case {
        const char* value;
        std::size_t capacity;
        const char* stored;
    };
    const Case cases[] = {
        {"hello world", 6, "hello"},
        {"hello world", 12, "hello world"},
        {"hello world", 1, ""},
        {"\"hello\"", 3, "he"},
        {"\xE4\xB8\xAD\xE6\x96\x87", 5, "\xE4\xB8\xAD"}, // never half a character
        {"\xE4\xB8\xAD\xE6\x96\x87", 7, "\xE4\xB8\xAD\xE6\x96\x87"},
    };
    for (const Case& c : cases) {
        ScopedWorkDir work;
        WriteWholeFile(kFile, std::string("[S]\nk = ") + c.value + "\n");
        constexpr char kGuard = '#';
        std::vector<char> dest(c.capacity + 4, kGuard);
        EXPECT_EQ(IniReadValue(kFile, "S", "k", dest.data(), 0, c.capacity), 1);
        EXPECT_STREQ(dest.data(), c.stored);
        for (std::size_t i = c.capacity; i < dest.size(); ++i)
            EXPECT_EQ(dest[i], kGuard) << c.value << ": wrote past " << c.capacity << " bytes";
    }
}

TEST(BufferBounds, ATextDestinationWithoutCapacityIsNotTouched) {
    ScopedWorkDir work;
    WriteWholeFile(kFile, "[S]\nk = hello\n");
    char dest[4] = "old";
    EXPECT_EQ(IniReadValue(kFile, "S", "k", dest, 0), 1);
    EXPECT_STREQ(dest, "old");
}

TEST(BufferBounds, AVeryLongLineFillsAtMostTheDestination) {
    ScopedWorkDir work;
    WriteWholeFile(kFile, "[S]\nk = " + std::string(60000, 'v') + "\n");
    EXPECT_EQ(ReadText("S", "k", 100), std::string(99, 'v'));
    EXPECT_EQ(ReadText("S", "k"), std::string(kIniLineSize - 1 - 4, 'v'));
}

// A relative path of exactly length characters under fresh directories, with a ".ini" name.
std::string PathOfLength(std::size_t length) {
    const std::string dirs = std::string(120, 'a') + "/" + std::string(120, 'b') + "/";
    std::filesystem::create_directories(dirs);
    return dirs + std::string(length - dirs.size() - 4, 'x') + ".ini";
}

TEST(BufferBounds, APathWhoseTemporaryPathDoesNotFitGivesMinusTwo) {
    ScopedWorkDir work;
    const std::string fits = PathOfLength(kIniPathSize - 1); // temporary path: 259 + terminator
    const std::string tooLong = PathOfLength(kIniPathSize);
    const std::string farTooLong = PathOfLength(300);
    EXPECT_EQ(IniWriteValue(fits.c_str(), "S", "k", "1"), 0);
    EXPECT_EQ(ReadWholeFile(fits), "[S]\nk = 1\n");

    WriteWholeFile(tooLong, "[S]\nk = 1\n");
    EXPECT_EQ(IniWriteValue(tooLong.c_str(), "S", "k", "2"), -2);
    EXPECT_EQ(ReadWholeFile(tooLong), "[S]\nk = 1\n");
    EXPECT_EQ(IniWriteValue(farTooLong.c_str(), "S", "k", "2"), -2);
    EXPECT_FALSE(std::filesystem::exists(farTooLong)) << "nothing is created for a path refused";
    std::int32_t k = 0;
    EXPECT_EQ(IniReadValue(tooLong.c_str(), "S", "k", &k, 4), 1) << "reading has no path limit";
    EXPECT_EQ(k, 1);
}

TEST(BufferBounds, OversizedOrAbsentArgumentsReadNothingAndCrashNothing) {
    ScopedWorkDir work;
    const std::string longName(3 * kIniLineSize, 'S');
    WriteWholeFile(kFile, "[" + longName + "]\n" + longName + " = 1\n");
    std::int32_t n = 5;
    EXPECT_EQ(IniReadValue(kFile, longName.c_str(), "k", &n, 4), 0);
    EXPECT_EQ(IniReadValue(kFile, "S", longName.c_str(), &n, 4), 0);
    EXPECT_EQ(IniReadValue(kFile, nullptr, "k", &n, 4), 0);
    EXPECT_EQ(IniReadValue(kFile, "S", nullptr, &n, 4), 0);
    EXPECT_EQ(n, 5);
    WriteWholeFile(kFile, "[S]\nk = 1\n");
    EXPECT_EQ(IniReadValue(kFile, "S", "k", nullptr, 4), 0);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(IniReadValue(nullptr, "S", "k", &n, 4), -2);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Can't open \n");
    EXPECT_EQ(IniWriteValue(kFile, longName.c_str(), "k", "1"), -1);
    EXPECT_EQ(IniWriteValue(kFile, "S", longName.c_str(), "1"), -1);
    EXPECT_EQ(ReadWholeFile(kFile), "[S]\nk = 1\n");
}

} // namespace
