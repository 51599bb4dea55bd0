// The key writer on tables of (file content, call, expected file content, result).
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

#include "IniTestUtil.h"
#include "TempDir.h"
#include "settings/Ini.h"

namespace {

// The path is relative, so the file is looked up in the current directory; the cases that start
// without a file rely on that directory not holding one yet.
constexpr const char* kFile = "config.ini";

// One call and its exact outcome. An absent file and an empty one are different starting points,
// hence the optional, and the expected content is compared byte for byte, including spacing and
// line ends.
struct WriteCase {
    const char* name;
    std::optional<std::string> before; // none: no file
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing case is reported by
// its name instead of as a dump of the struct's bytes.
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class WriteValueTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteValueTest, RewritesTheFileWithTheKeySet) {
    const WriteCase& c = GetParam();
    ScopedWorkDir work;
    // This asks whether there is content at all, not whether it is non-empty, so the case with ""
    // still creates a file of zero bytes.
    if (c.before)
        WriteWholeFile(kFile, *c.before);
    EXPECT_EQ(IniWriteValue(kFile, c.section, c.key, c.value), 0);
    EXPECT_EQ(ReadWholeFile(kFile), c.after);
    EXPECT_FALSE(std::filesystem::exists("config.tmp"))
        << "the temporary file took the file's name";
}

INSTANTIATE_TEST_SUITE_P(
    Basics, WriteValueTest,
    ::testing::Values(
        WriteCase{"NoFile", std::nullopt, "S", "k", "5", "[S]\nk = 5\n"},
        WriteCase{"KeyInTheFilesLetterCase", "[S]\nK=1\n", "S", "k", "2", "[S]\nK = 2\n"},
        WriteCase{"LastOccurrenceOnly", "[S]\nk = 1\nk = 3\n", "S", "k", "2",
                  "[S]\nk = 1\nk = 2\n"},
        WriteCase{"NewKeyBeforeNextSection", "[S]\na = 1 ; note\n[T]\n", "S", "k", "v",
                  "[S]\na = 1 ; note\nk = v\n[T]\n"},
        WriteCase{"NewSectionAtTheEnd", "[T]\nx = 1\n", "S", "k", "v", "[T]\nx = 1\n[S]\nk = v\n"},
        WriteCase{"FileEndsInTheSection", "[S]\na = 1\n", "S", "k", "v", "[S]\na = 1\nk = v\n"},
        WriteCase{"SectionTwice", "[S]\n[T]\n[S]\nk = 1\n", "S", "k", "2",
                  "[S]\n[T]\n[S]\nk = 2\n"},
        WriteCase{"EmptySectionNoHeader", "x = 1\n", "", "k", "v", "x = 1\nk = v\n"},
        WriteCase{"EmptySectionNoHeaderNoFile", std::nullopt, "", "k", "v", "k = v\n"},
        WriteCase{"LineWithoutEquals", "[S]\njunk\n", "S", "k", "v", "[S]\njunk\nk = v\n"},
        WriteCase{"EmptyFile", "", "S", "k", "v", "[S]\nk = v\n"}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    More, WriteValueTest,
    ::testing::Values(
        WriteCase{"OtherLinesOfTheSectionStayAsTheyWere",
                  "[T]\n  x=1 ; c\n[S]\n  a=1\n; c\n\n[U]\n y = 2\n", "S", "k", "v",
                  "[T]\n  x=1 ; c\n[S]\n  a=1\n; c\n\nk = v\n[U]\n y = 2\n"},
        WriteCase{"LaterAppearancesStayAsTheyWere", "[S]\nk=1\n[T]\n  y=2 \n[S]\n  z = 3 ; c\n",
                  "S", "k", "9", "[S]\nk = 9\n[T]\n  y=2 \n[S]\n  z = 3 ; c\n"},
        WriteCase{"AnotherProgramsKeyKeepsEverySegment",
                  "[TcpClientSettings]\nnote = a;b;c;d;e\nm_nPort = 1\n", "TcpClientSettings",
                  "m_nPort", "2", "[TcpClientSettings]\nnote = a;b;c;d;e\nm_nPort = 2\n"},
        WriteCase{"WrittenOnceAcrossAppearances", "[S]\nk = 1\n[T]\n[S]\nk = 3\n", "S", "k", "2",
                  "[S]\nk = 1\n[T]\n[S]\nk = 2\n"},
        WriteCase{"CrLfLinesKeepTheirLineEnds", "[S]\r\nk = 1\r\n[T]\r\nx=1\r\n", "S", "k", "2",
                  "[S]\r\nk = 2\r\n[T]\r\nx=1\r\n"},
        WriteCase{"EmptySectionEndsAtTheFirstHeader", "[T]\nx=1\n", "", "k", "v",
                  "k = v\n[T]\nx=1\n"},
        WriteCase{"EmptySectionAheadOfHeaders", "k = 1\n[T]\n", "", "k", "2", "k = 2\n[T]\n"},
        WriteCase{"ValueWrittenUnchanged", "[S]\n", "S", "k", "a;b;c", "[S]\nk = a;b;c\n"},
        WriteCase{"EmptyValue", "[S]\nk = 1\n", "S", "k", "", "[S]\nk = \n"},
        WriteCase{"CallerKeyCaseWhenAdded", "[S]\n", "S", "M_nPort", "80", "[S]\nM_nPort = 80\n"},
        WriteCase{"SectionCaseBlind", "[s]\nk = 1\n", "S", "k", "2", "[s]\nk = 2\n"},
        WriteCase{"HeaderWithCommentIsAnotherSection", "[S] ; old\nk = 1\n", "S", "k", "2",
                  "[S] ; old\nk = 1\n[S]\nk = 2\n"},
        WriteCase{"QuotesAndCommentsOfTheValueKept", "[S]\nq = \"a;b\" ; c\n", "S", "k", "\"x\"",
                  "[S]\nq = \"a;b\" ; c\nk = \"x\"\n"},
        WriteCase{"KeyLineBeforeBlankAndCommentClosingTheSection",
                  "[S]\na = 1\n\n; end of S\n[T]\n", "S", "k", "v",
                  "[S]\na = 1\n\n; end of S\nk = v\n[T]\n"},
        WriteCase{"NulBytesOutsideTheSectionKept", std::string("[T]\nx\0y\n[S]\n", 12), "S", "k",
                  "v", std::string("[T]\nx\0y\n[S]\nk = v\n", 18)}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(WriteValue, AWrittenKeyReadsBack) {
    ScopedWorkDir work;
    ASSERT_EQ(IniWriteValue(kFile, "S", "k", "1"), 0);
    ASSERT_EQ(IniWriteValue(kFile, "S", "k", "3"), 0);
    ASSERT_EQ(IniWriteValue(kFile, "T", "k", "2"), 0);
    std::int32_t n = 0;
    // The result counts the matching keys: the second write replaced the first instead of adding a
    // line, and the k of section T is not counted.
    EXPECT_EQ(IniReadValue(kFile, "S", "k", &n, 4), 1);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(ReadWholeFile(kFile), "[S]\nk = 3\n[T]\nk = 2\n");
}

TEST(WriteValue, TheKeyOfALaterAppearanceIsTheOneWritten) {
    ScopedWorkDir work;
    WriteWholeFile(kFile, "[S]\nk = 0\n[T]\n[S]\nk = 1\n");
    ASSERT_EQ(IniWriteValue(kFile, "S", "k", "2"), 0);
    std::int32_t n = 0;
    EXPECT_EQ(IniReadValue(kFile, "S", "k", &n, 4), 2);
    EXPECT_EQ(n, 2);
}

TEST(WriteValue, AMissingFileIsCreatedAndSaysCantOpenOnce) {
    ScopedWorkDir work;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(IniWriteValue(kFile, "S", "k", "5"), 0);
    // The message comes from the attempt to read the old content; the save then carries on as if
    // the file were empty and still returns 0.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Can't open config.ini\n");
    EXPECT_EQ(ReadWholeFile(kFile), "[S]\nk = 5\n");
}

TEST(WriteValue, TheTemporaryFileOfAPathWithoutDotEndsInDotTmp) {
    ScopedWorkDir work;
    // The probe is one object for the whole program, so it is reset here; otherwise calls would
    // include renames made by earlier tests.
    TheRenameProbe() = RenameProbe{};
    EXPECT_EQ(IniWriteValue("settings", "S", "k", "5"), 0);
    EXPECT_EQ(TheRenameProbe().calls, 1);
    EXPECT_EQ(TheRenameProbe().fromPath, "settings.tmp");
    EXPECT_EQ(ReadWholeFile("settings"), "[S]\nk = 5\n");
}

// Swapping the extension for .tmp would give the settings file's own name here, and opening that
// for writing would empty it before its lines were copied. The suffix is therefore appended to the
// full name.
TEST(WriteValue, ASettingsFileNamedTmpIsNotEmptiedByItsOwnRewrite) {
    ScopedWorkDir work;
    WriteWholeFile("saved.tmp", "[S]\na = 1\n");
    TheRenameProbe() = RenameProbe{};
    EXPECT_EQ(IniWriteValue("saved.tmp", "S", "k", "5"), 0);
    EXPECT_EQ(TheRenameProbe().fromPath, "saved.tmp.tmp");
    EXPECT_EQ(ReadWholeFile("saved.tmp"), "[S]\na = 1\nk = 5\n");
}

TEST(WriteValue, WhatStandsInTheTemporaryFilesPlaceIsLeftAlone) {
    // A directory or a link by the temporary file's name (planted) is never written through or
    // removed: the save goes through a new file. (A regular file: see IniHandEditTest.cpp.)
    ScopedWorkDir work;
    WriteWholeFile("victim.txt", "victim");
    struct Case {
        const char* name;
        void (*plant)();
    };
    const Case cases[] = {
        {"directory", [] { std::filesystem::create_directory("config.tmp"); }},
        {"link", [] { std::filesystem::create_symlink("victim.txt", "config.tmp"); }},
        {"dangling link", [] { std::filesystem::create_symlink("nowhere.txt", "config.tmp"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("config.tmp");
        WriteWholeFile(kFile, "[S]\nk = 1\n");
        c.plant();
        const auto before = std::filesystem::symlink_status("config.tmp").type();
        EXPECT_EQ(IniWriteValue(kFile, "S", "k", "2"), 0);
        EXPECT_EQ(ReadWholeFile(kFile), "[S]\nk = 2\n");
        EXPECT_EQ(std::filesystem::symlink_status("config.tmp").type(), before);
        EXPECT_EQ(ReadWholeFile("victim.txt"), "victim");
        EXPECT_FALSE(std::filesystem::exists("nowhere.txt"));
        int entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("."))
            ++entries;
        EXPECT_EQ(entries, 3) << "a temporary file was left behind";
    }
}

TEST(WriteValue, AFileThatCannotBeCreatedGivesMinusTwo) {
    ScopedWorkDir work;
    ::testing::internal::CaptureStdout();
    // Two opens fail in turn: the one for reading, which alone would only mean a new file, and
    // then the one for the temporary file, which ends the save with -2.
    EXPECT_EQ(IniWriteValue("no-such-dir/config.ini", "S", "k", "2"), -2);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Can't open no-such-dir/config.ini\nCan't open no-such-dir/config.tmp\n");
    EXPECT_FALSE(std::filesystem::exists("no-such-dir"));
}

TEST(WriteValue, KeysAndSectionsThatCannotBeOneLineOfThemselvesAreRefused) {
    // A key is written as the start of a key line; one that would not read back as that key
    // (or that would make a comment, a header or a second line of it) gives -1, and nothing on
    // disk is touched, not even a missing file created.
    ScopedWorkDir work;
    const char* badKeys[] = {"", " k", "k ", "k=1", "a\nb", "a\rb", ";k", "%k", "#k", "[k]"};
    for (const char* key : badKeys) {
        EXPECT_EQ(IniWriteValue(kFile, "S", key, "v"), -1) << '"' << key << '"';
        EXPECT_EQ(IniWriteValue(kFile, "S", nullptr, "v"), -1);
    }
    // A line feed in the section name would split the header into two lines, the second starting
    // with a header of its own.
    EXPECT_EQ(IniWriteValue(kFile, "S\n[T]", "k", "v"), -1);
    EXPECT_EQ(IniWriteValue(kFile, "S\r", "k", "v"), -1);
    EXPECT_FALSE(std::filesystem::exists(kFile));
}

// A null section acts like the empty one, so the key is written without a header, and a null value
// is written as empty text. A null path is reported as an empty name and gives -2.
TEST(WriteValue, AbsentArgumentsAreEmptyOrRefused) {
    ScopedWorkDir work;
    EXPECT_EQ(IniWriteValue(kFile, nullptr, "k", nullptr), 0);
    EXPECT_EQ(ReadWholeFile(kFile), "k = \n");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(IniWriteValue(nullptr, "S", "k", "v"), -2);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Can't open \n");
}

// The count is 1 for the general section plus 2 sections of 11 keys each: the type key, 8 numbers
// and 2 texts.
TEST(WriteValue, TheProgramsFirstShutDownSaveWritesTextsPlainly) {
    // The 23 writes of a first exit, numbers by IniWriteValue and texts by IniWriteText as the
    // pages save them: texts that read back as themselves stand without quotes.
    ScopedWorkDir work;
    ASSERT_EQ(IniWriteValue(kFile, "GeneralSettings", "n_activeIndex", "0"), 0);
    const char* numbers[][2] = {
        {"m_nPort", "2400"},    {"m_bHexView", "1"},        {"m_bAutoClear", "1"},
        {"m_bContinuous", "0"}, {"m_nSendInterval", "100"}, {"m_bAutoAck", "0"},
        {"m_bHexSend", "0"},    {"m_bNoView", "0"},
    };
    // The expected text grows in call order, which works because new keys go to the end of their
    // section and new sections to the end of the file.
    std::string expected = "[GeneralSettings]\nn_activeIndex = 0\n";
    for (const char* section : {"TcpClientSettings", "UdpSettings"}) {
        // The comparison goes through std::string because == on two char pointers would compare
        // addresses.
        const char* typeKey = std::string(section) == "UdpSettings" ? "m_nUdpType" : "m_TcpType";
        ASSERT_EQ(IniWriteValue(kFile, section, typeKey, "0"), 0);
        expected += std::string("[") + section + "]\n" + typeKey + " = 0\n";
        for (const auto& kv : numbers) {
            ASSERT_EQ(IniWriteValue(kFile, section, kv[0], kv[1]), 0);
            expected += std::string(kv[0]) + " = " + kv[1] + "\n";
        }
        ASSERT_EQ(IniWriteText(kFile, section, "m_remoteIp", "127.0.0.1"), 0);
        ASSERT_EQ(IniWriteText(kFile, section, "m_sendData", ""), 0);
        expected += "m_remoteIp = 127.0.0.1\nm_sendData = \n";
    }
    EXPECT_EQ(ReadWholeFile(kFile), expected);
}

} // namespace
