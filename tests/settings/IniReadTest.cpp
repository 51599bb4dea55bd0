// The reading operations on tables of (file content, call, expected values, result).
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "settings/Ini.h"

namespace {

// Runs the INI reader end to end: a test writes config.ini into a scratch directory, calls
// IniReadValue for one key or IniReadKeys for a table of keys, and compares the destination and
// the return value. The type code in the call picks the conversion, and the value suites are
// grouped by it. A result of zero or more counts the values stored, -1 reports a bad type code and
// -2 a file that can't be read. The file name is relative, so a ScopedWorkDir has to exist before
// the file is written.
constexpr const char* kFile = "config.ini";

// --- text values (type 0) ---

struct TextCase {
    // Becomes the last part of the test's name through the lambda at the end of the suite, so it
    // must be unique there and hold only letters, digits and underscores.
    const char* name;
    std::string content;
    // Given without brackets. An empty name selects the lines ahead of the first header:
    // EmptySectionNameBeforeHeaders gets 0, not the 1 under [A].
    const char* section;
    const char* key;
    std::string expected; // what the destination holds afterwards; it starts as "old"
    // Counts the key lines that matched, not distinct keys: two x lines in [A] give 2 although
    // only the later value remains.
    int result;
};

// googletest finds this overload by the argument's type when it reports a case; without it the
// report would show the struct's raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReadTextTest, StoresTheValueAsTheSyntaxReadsIt) {
    const TextCase& c = GetParam();
    ScopedWorkDir work;
    WriteWholeFile(kFile, c.content);
    std::vector<char> dest(kIniLineSize, '\0');
    // Tells "not stored" from "stored as empty": EmptyValue must turn this into an empty text with
    // result 1, while a key that doesn't match must leave it in place with result 0.
    std::strcpy(dest.data(), "old");
    EXPECT_EQ(IniReadValue(kFile, c.section, c.key, dest.data(), 0, dest.size()), c.result);
    EXPECT_EQ(std::string(dest.data()), c.expected);
}

// The quote cases show two steps. The comment goes first, at the last ";" unless a double quote
// follows it, so "abc" ; note becomes "abc" while "a;b" stays whole. Then a value that starts with
// a quote loses its first and its last character, whatever the last one is: "abc without a closing
// quote ends as ab.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTextTest,
    ::testing::Values(
        TextCase{"CaseBlindSectionAndKey", "[A]\nx = 5\n", "a", "X", "5", 1},
        TextCase{"LastOccurrenceWins", "[A]\nx = 1\nx = 2\n", "A", "x", "2", 2},
        TextCase{"LaterAppearancesAreRead", "[A]\nx = 1\n[B]\nx = 3\n[A]\nx = 2\n", "A", "x", "2",
                 2},
        TextCase{"OtherSectionOnly", "[A]\nx = 1\n[B]\nx = 3\n[A]\nx = 2\n", "B", "x", "3", 1},
        TextCase{"EmptySectionName", "x = 7\n[A]\n", "", "x", "7", 1},
        TextCase{"EmptySectionNameBeforeHeaders", "x = 0\n[A]\nx = 1\n", "", "x", "0", 1},
        TextCase{"HeaderWithCommentIsAnotherSection", "[A] ; note\nx = 1\n", "A", "x", "old", 0},
        TextCase{"HeaderWithBlanksIsAnotherSection", "[ A ]\nx = 1\n", "A", "x", "old", 0},
        TextCase{"PrefixSectionDoesNotMatch", "[AB]\nx = 1\n", "A", "x", "old", 0},
        TextCase{"EmptyWantedSectionEnds", "[A]\n[B]\nx = 1\n", "A", "x", "old", 0},
        TextCase{"TrailingComment", "[A]\nx = hello ; world\n", "A", "x", "hello", 1},
        TextCase{"LastSemicolon", "[A]\nx = a;b;c\n", "A", "x", "a;b", 1},
        TextCase{"DoubleEquals", "[A]\nx == y\n", "A", "x", "y", 1},
        TextCase{"EmptyValue", "[A]\nx =\n", "A", "x", "", 1},
        TextCase{"Percent", "[A]\nx = 100%\n", "A", "x", "100%", 1},
        TextCase{"QuotedSemicolon", "[A]\nx = \"a;b\"\n", "A", "x", "a;b", 1},
        TextCase{"QuotedWithComment", "[A]\nx = \"abc\" ; note\n", "A", "x", "abc", 1},
        TextCase{"QuoteLosesLastWhateverItIs", "[A]\nx = \"abc\n", "A", "x", "ab", 1},
        TextCase{"LoneQuote", "[A]\nx = \"\n", "A", "x", "", 1},
        TextCase{"KeyWithoutEquals", "[A]\nx\n", "A", "x", "", 1},
        TextCase{"KeyWithTrailingBlankMatchesNothing", "[A]\nx \n", "A", "x", "old", 0},
        TextCase{"BlanksAroundKeyAndValue", "[A]\n  x  =  spaced out  \n", "A", "x", "spaced out",
                 1},
        TextCase{"CommentsAndBlanks", "; c\n[A]\n# c\n% c\n\n x = 1\n\n", "A", "x", "1", 1},
        TextCase{"CrLfFile", "[A]\r\nx = crlf\r\n", "A", "x", "crlf", 1},
        TextCase{"Utf8", "[A]\nx = \xE4\xB8\xAD\xE6\x96\x87\n", "A", "x",
                 "\xE4\xB8\xAD\xE6\x96\x87", 1},
        TextCase{"Gbk", "[A]\nx = \xC4\xE3\xBA\xC3\n", "A", "x", "\xC4\xE3\xBA\xC3", 1},
        TextCase{"FieldNameCase", "[TcpClientSettings]\nM_NPORT = 80\n", "TcpClientSettings",
                 "m_nPort", "80", 1},
        TextCase{"NoFieldPrefixNoMatch", "[TcpClientSettings]\nnPort = 80\n", "TcpClientSettings",
                 "m_nPort", "old", 0},
        TextCase{"LastLineWithoutLineEnd", "[A]\nx = 5", "A", "x", "5",
                 1}), // an unterminated last line
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// --- 32-bit integers and flags (types 2 to 5 and 7), bytes (type 1) ---

struct IntCase {
    const char* value; // the text after "x = "
    int type;
    // 64 bits wide so that one field holds the byte results up to 255 as well as both 32-bit
    // limits.
    std::int64_t expected;
};

void PrintTo(const IntCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.value)) << " type " << c.type;
}

class ReadIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ReadIntTest, ConvertsLikeTheCLibraryWithinThirtyTwoBits) {
    const IntCase& c = GetParam();
    ScopedWorkDir work;
    WriteWholeFile(kFile, std::string("[A]\nx = ") + c.value + "\n");
    if (c.type == 1) {
        // A byte gets its own array: after a one-byte store into a 32-bit integer, the other three
        // bytes would still hold the old value and spoil the comparison.
        std::uint8_t byte[2] = {0x5A, 0xA5};
        EXPECT_EQ(IniReadValue(kFile, "A", "x", byte, 1), 1);
        EXPECT_EQ(byte[0], c.expected) << c.value;
        EXPECT_EQ(byte[1], 0xA5) << "wrote past one byte";
    } else {
        // No case expects -77, so a 0 here proves that "abc" or an empty value was converted and
        // stored, not skipped.
        std::int32_t n[2] = {-77, -77};
        EXPECT_EQ(IniReadValue(kFile, "A", "x", n, c.type), 1);
        EXPECT_EQ(n[0], c.expected) << c.value << " type " << c.type;
        EXPECT_EQ(n[1], -77) << "wrote past one integer";
    }
}

constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();

// Conversion stops at the first character that doesn't fit: "12abc" gives 12, and "0x10" gives 0
// because it ends at the x. A byte keeps the low 8 bits, so 300 becomes 300 - 256 = 44 and -1
// becomes 255. A flag is 1 for the yes and true spellings; the digit "1" gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadIntTest,
    ::testing::Values(
        IntCase{"5", 4, 5}, IntCase{"5", 2, 5}, IntCase{"5", 3, 5}, IntCase{"5", 5, 5},
        IntCase{"-12", 4, -12}, IntCase{"+7", 4, 7}, IntCase{"12abc", 4, 12}, IntCase{"abc", 4, 0},
        IntCase{"", 4, 0}, IntCase{"0x10", 4, 0}, IntCase{"1.9", 4, 1}, IntCase{"- 5", 4, 0},
        IntCase{"007", 4, 7}, IntCase{"2400", 4, 2400}, IntCase{"65536", 2, 65536},
        IntCase{"2147483647", 4, kMax}, IntCase{"-2147483648", 4, kMin},
        // Left to the implementer: numbers beyond 32 bits saturate.
        IntCase{"2147483648", 4, kMax}, IntCase{"-2147483649", 4, kMin},
        IntCase{"99999999999999999999999", 2, kMax}, IntCase{"-99999999999", 5, kMin},
        IntCase{"yes", 7, 1}, IntCase{"True", 7, 1}, IntCase{"t", 7, 1}, IntCase{"Y", 7, 1},
        IntCase{"no", 7, 0}, IntCase{"1", 7, 0}, IntCase{"", 7, 0}, IntCase{"false", 7, 0},
        IntCase{"\"yes\"", 7, 0}, // quotes are known to text destinations only
        IntCase{"65", 1, 65}, IntCase{"300", 1, 44}, IntCase{"-1", 1, 255}, IntCase{"256", 1, 0}));

// --- floating-point numbers (type 6) ---

TEST(ReadDouble, ConvertsLikeAtofInTheCLocale) {
    struct Case {
        const char* value;
        double expected;
    };
    // Two results differ from what the integer types suggest: "0x10" is read as hexadecimal and
    // gives 16, and "3,5" stops at the comma because the C locale's decimal point is a dot.
    const Case cases[] = {
        {"1.5", 1.5},   {"-2.5e3", -2500.0}, {"abc", 0.0}, {"", 0.0},    {".5", 0.5},
        {"0x10", 16.0}, {"3,5", 3.0},        {"+4", 4.0},  {"7kg", 7.0},
    };
    for (const Case& c : cases) {
        // Made anew in each round, so no case can read the file of the case before it.
        ScopedWorkDir work;
        WriteWholeFile(kFile, std::string("[A]\nx = ") + c.value + "\n");
        // The first element starts at a value no case expects, so the 0.0 results must really be
        // stored; the second shows a write past one double.
        double d[2] = {-1.0, -9.0};
        EXPECT_EQ(IniReadValue(kFile, "A", "x", d, 6), 1) << c.value;
        EXPECT_DOUBLE_EQ(d[0], c.expected) << c.value;
        EXPECT_EQ(d[1], -9.0);
    }
}

// --- lists (type 8) ---

struct ListCase {
    const char* value;
    // Counted in integers, not bytes, unlike the capacity of a text destination.
    std::size_t capacity;
    std::vector<std::int32_t> expected; // the integers stored, in order
};

void PrintTo(const ListCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.value)) << " capacity " << c.capacity;
}

class ReadListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ReadListTest, StoresOneIntegerPerTokenWithinCapacity) {
    const ListCase& c = GetParam();
    ScopedWorkDir work;
    WriteWholeFile(kFile, std::string("[A]\nx = ") + c.value + "\n");
    // Must differ from every integer in the expected lists, or a missing store could pass
    // unnoticed.
    constexpr std::int32_t kUntouched = -555;
    // Two elements more than the reader is told about, so a store past the capacity lands in
    // memory the test owns and can check.
    std::vector<std::int32_t> dest(c.capacity + 2, kUntouched);
    EXPECT_EQ(IniReadValue(kFile, "A", "x", dest.data(), 8, c.capacity), 1) << "a list counts once";
    for (std::size_t i = 0; i < dest.size(); ++i) {
        // Past the expected integers the marker must still be there, both in unused places within
        // the capacity and in the two extra ones.
        const std::int32_t want = i < c.expected.size() ? c.expected[i] : kUntouched;
        EXPECT_EQ(dest[i], want) << c.value << " at " << i;
    }
}

// Runs of separators count as one, so ",,1,,2" gives two integers and no zeros between them. A
// token that is no number still takes a place: "a, 5" gives 0 and 5. With capacity 0 nothing is
// stored, yet the call still returns 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadListTest,
    ::testing::Values(ListCase{"1, 2 3\t4", 4, {1, 2, 3, 4}}, ListCase{",,1,,2", 4, {1, 2}},
                      ListCase{"", 4, {}}, ListCase{"a, 5", 4, {0, 5}},
                      ListCase{"-1,+2,3x", 3, {-1, 2, 3}},
                      ListCase{"1 2 3 4 5", 3, {1, 2, 3}}, // tokens past the capacity are dropped
                      ListCase{"1 2", 0, {}}, ListCase{"\v7 8", 2, {7, 8}}));

// --- IniReadKeys ---

TEST(ReadKeys, FillsATableInOnePass) {
    ScopedWorkDir work;
    // The m_nPort under [UdpSettings] is a decoy: if sections were mixed up, the count would rise
    // above 5 even though the later 8080 would hide the 9.
    WriteWholeFile(kFile,
                   "[GeneralSettings]\nn_activeIndex = 1\n"
                   "[UdpSettings]\nm_nPort = 9\n"
                   "[TcpClientSettings]\nm_TcpType = 1\nm_nPort = 8080\nm_remoteIp = 10.0.0.1\n"
                   "m_sendData = hello\nunknown = 3\n");
    std::int32_t type = 0, port = 2400, portAgain = 0, missing = 42;
    // These must stay arrays: the table below takes their capacity with sizeof, which on a pointer
    // would give the pointer's size.
    char ip[32] = "127.0.0.1", data[64] = "";
    const IniKeyEntry table[] = {
        {"m_TcpType", &type, 4},          {"m_nPort", &port, 4},
        {"m_remoteIp", ip, 0, sizeof ip}, {"m_sendData", data, 0, sizeof data},
        {"m_nPort", &portAgain, 2}, // one key can fill several destinations
        {"m_bHexView", &missing, 4},      {nullptr, nullptr, 0},
    };
    // Destinations filled, not lines read: m_nPort is one line but fills two entries, and
    // m_TcpType, m_remoteIp and m_sendData add one each. The unknown key adds nothing.
    EXPECT_EQ(IniReadKeys(kFile, "TcpClientSettings", table), 5);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(port, 8080);
    EXPECT_EQ(portAgain, 8080);
    EXPECT_STREQ(ip, "10.0.0.1");
    EXPECT_STREQ(data, "hello");
    EXPECT_EQ(missing, 42) << "a key that does not occur keeps its default";
}

TEST(ReadKeys, AnEmptyNameEndsTheTable) {
    ScopedWorkDir work;
    // The line "= 2" has an empty key, so the empty table name would match it if it were taken for
    // a real entry.
    WriteWholeFile(kFile, "[A]\nx = 1\n= 2\n");
    std::int32_t x = 0, y = 0;
    // The first entry already ends the table, so x behind it is never looked up although the file
    // has its key.
    const IniKeyEntry table[] = {{"", &y, 4}, {"x", &x, 4}, {nullptr, nullptr, 0}};
    EXPECT_EQ(IniReadKeys(kFile, "A", table), 0);
    EXPECT_EQ(x, 0);
    // A null table counts as an empty one.
    EXPECT_EQ(IniReadKeys(kFile, "A", nullptr), 0);
}

TEST(ReadKeys, ABadTypeCodeStopsTheReadWhenItsKeyIsMet) {
    ScopedWorkDir work;
    WriteWholeFile(kFile, "[A]\na = 1\nb = 2\na = 3\n");
    // 9 lies just past the last valid code, 8; the others lie below the range and far above it.
    for (int badType : {9, -1, 100}) {
        std::int32_t a = 0, b = 0;
        const IniKeyEntry table[] = {{"a", &a, 4}, {"b", &b, badType}, {nullptr, nullptr, 0}};
        // The lines are handled in file order: a = 1 is stored, b meets the bad code and ends the
        // read, and a = 3 is never reached.
        EXPECT_EQ(IniReadKeys(kFile, "A", table), -1) << badType;
        EXPECT_EQ(a, 1) << "values stored before stay stored";
        EXPECT_EQ(b, 0);
    }
    std::int32_t a = 0, c = 0;
    const IniKeyEntry table[] = {{"a", &a, 4}, {"c", &c, 9}, {nullptr, nullptr, 0}};
    // Both a lines are stored, so the count is 2 and the later 3 remains. A type code is checked
    // only when its key turns up, not when the table is passed in.
    EXPECT_EQ(IniReadKeys(kFile, "A", table), 2) << "no -1 when the bad entry's key does not occur";
    EXPECT_EQ(a, 3);
}

TEST(ReadKeys, NoFileGivesMinusTwoAndSaysSo) {
    ScopedWorkDir work;
    std::int32_t x = 17;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(IniReadValue(kFile, "A", "x", &x, 4), -2);
    // Fetching the text also ends the capture, so output from later checks goes to the console
    // again.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Can't open config.ini\n");
    EXPECT_EQ(x, 17);
}

TEST(ReadKeys, AReadErrorGivesMinusTwo) {
    ScopedWorkDir work;
    std::filesystem::create_directory(kFile); // opens for reading, but every read fails
    std::int32_t x = 17;
    // A failed read must not look like an empty file, which would give 0.
    EXPECT_EQ(IniReadValue(kFile, "A", "x", &x, 4), -2);
    EXPECT_EQ(x, 17);
}

TEST(ReadKeys, TheProgramsFileReadsBack) {
    // A file as the program writes it from scratch, read the way the pages read it.
    ScopedWorkDir work;
    WriteWholeFile(kFile,
                   "[GeneralSettings]\nn_activeIndex = 0\n"
                   "[TcpClientSettings]\nm_TcpType = 0\nm_nPort = 2400\nm_bHexView = 1\n"
                   "m_bAutoClear = 1\nm_bContinuous = 0\nm_nSendInterval = 100\nm_bAutoAck = 0\n"
                   "m_bHexSend = 0\nm_bNoView = 0\nm_remoteIp = 127.0.0.1\nm_sendData = \n");
    // Each start value differs from the one in the file; with index at 0 from the start, a read
    // that stored nothing would still pass.
    std::int32_t index = -5, port = 0, interval = 0;
    // Filled without a terminator, so the text comparisons below hold only if the reader puts one
    // after the value.
    std::vector<char> ip(kIniLineSize, 'x'), data(kIniLineSize, 'x');
    EXPECT_EQ(IniReadValue(kFile, "GeneralSettings", "n_activeIndex", &index, 4), 1);
    EXPECT_EQ(IniReadValue(kFile, "TcpClientSettings", "m_nPort", &port, 4), 1);
    EXPECT_EQ(IniReadValue(kFile, "TcpClientSettings", "m_nSendInterval", &interval, 4), 1);
    EXPECT_EQ(IniReadValue(kFile, "TcpClientSettings", "m_remoteIp", ip.data(), 0, ip.size()), 1);
    // The key is there with nothing after its equals sign: that counts as one stored value and
    // empties the destination, so a default text would be lost.
    EXPECT_EQ(IniReadValue(kFile, "TcpClientSettings", "m_sendData", data.data(), 0, data.size()),
              1);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(port, 2400);
    EXPECT_EQ(interval, 100);
    EXPECT_STREQ(ip.data(), "127.0.0.1");
    EXPECT_STREQ(data.data(), "");
}

} // namespace
