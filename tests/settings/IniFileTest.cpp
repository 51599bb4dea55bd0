// The settings file in the file system: what a save keeps of the file it replaces (its mode, its
// links), what it never writes to, and what makes it durable.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "IniTestUtil.h"
#include "TempDir.h"
#include "settings/Ini.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFile = "config.ini";

mode_t ModeOf(const char* path) {
    struct stat st {};
    ::stat(path, &st);
    return st.st_mode & 07777;
}

// Files whose names hold "tmp", in the working directory and below.
int TemporaryFilesLeft() {
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator("."))
        n += e.path().filename().string().find("tmp") != std::string::npos;
    return n;
}

TEST(SettingsFile, KeepsItsPermissionBits) {
    for (const mode_t mode : {0600, 0640, 0604, 0666}) {
        ScopedWorkDir work;
        WriteWholeFile(kFile, "[S]\nk = 1\n");
        ASSERT_EQ(::chmod(kFile, mode), 0);
        ASSERT_EQ(IniWriteValue(kFile, "S", "k", "2"), 0);
        EXPECT_EQ(ModeOf(kFile), mode) << std::oct << mode;
        EXPECT_EQ(ReadWholeFile(kFile), "[S]\nk = 2\n");
    }
}

TEST(SettingsFile, ANewFileFollowsTheUmask) {
    ScopedWorkDir work;
    const mode_t old = ::umask(027);
    const int result = IniWriteValue(kFile, "S", "k", "2");
    ::umask(old);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ModeOf(kFile), 0640);
}

TEST(SettingsFile, ASymbolicLinkStaysALinkAndItsTargetGetsTheSave) {
    struct Case {
        const char* name;
        const char* target; // as the link says it
        const char* targetFile;
    };
    const Case cases[] = {
        {"beside", "real.ini", "real.ini"},
        {"in a subdirectory", "sub/real.ini", "sub/real.ini"},
        {"through a second link", "second.ini", "sub/real.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedWorkDir work;
        fs::create_directory("sub");
        WriteWholeFile(c.targetFile, "[S]\nk = 1\n");
        ::chmod(c.targetFile, 0600);
        if (std::string(c.target) == "second.ini")
            fs::create_symlink("sub/real.ini", "second.ini");
        fs::create_symlink(c.target, kFile);
        ASSERT_EQ(IniWriteValue(kFile, "S", "k", "2"), 0);
        EXPECT_TRUE(fs::is_symlink(kFile));
        EXPECT_EQ(fs::read_symlink(kFile), c.target);
        EXPECT_EQ(ReadWholeFile(c.targetFile), "[S]\nk = 2\n");
        EXPECT_EQ(ModeOf(c.targetFile), 0600u);
        EXPECT_EQ(TemporaryFilesLeft(), 0);
    }
}

TEST(SettingsFile, ADanglingLinkGetsItsTargetMade) {
    ScopedWorkDir work;
    fs::create_directory("sub");
    fs::create_symlink("sub/real.ini", kFile);
    ASSERT_EQ(IniWriteValue(kFile, "S", "k", "2"), 0);
    EXPECT_TRUE(fs::is_symlink(kFile));
    EXPECT_EQ(ReadWholeFile("sub/real.ini"), "[S]\nk = 2\n");
}

TEST(SettingsFile, AnotherNameOfAHardLinkedFileKeepsTheWholeOldContent) {
    // The save replaces the file by a new one under its name, which is what makes it atomic; a
    // second hard link goes on naming the old file, complete and unchanged.
    ScopedWorkDir work;
    WriteWholeFile(kFile, "[S]\nk = 1\n");
    ASSERT_EQ(::link(kFile, "other.ini"), 0);
    ASSERT_EQ(IniWriteValue(kFile, "S", "k", "2"), 0);
    EXPECT_EQ(ReadWholeFile(kFile), "[S]\nk = 2\n");
    EXPECT_EQ(ReadWholeFile("other.ini"), "[S]\nk = 1\n");
}

// Things in the settings file's place that are not regular files: they read as a file that cannot
// be opened, at once, and a save leaves them as they are.
struct Oddity {
    const char* name;
    void (*make)();
    fs::file_type type; // of the path itself, not followed
};

const Oddity kOddities[] = {
    {"FIFO", [] { ASSERT_EQ(::mkfifo(kFile, 0600), 0); }, fs::file_type::fifo},
    {"link to /dev/zero", [] { fs::create_symlink("/dev/zero", kFile); }, fs::file_type::symlink},
    {"link to /dev/null", [] { fs::create_symlink("/dev/null", kFile); }, fs::file_type::symlink},
    {"link to a FIFO",
     [] {
         ASSERT_EQ(::mkfifo("pipe", 0600), 0);
         fs::create_symlink("pipe", kFile);
     },
     fs::file_type::symlink},
    {"directory", [] { fs::create_directory(kFile); }, fs::file_type::directory},
};

TEST(SettingsFile, WhatIsNotARegularFileCannotBeOpenedAndIsNotWritten) {
    for (const Oddity& odd : kOddities) {
        SCOPED_TRACE(odd.name);
        ScopedWorkDir work;
        odd.make();
        std::int32_t port = 2400;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(IniReadValue(kFile, "S", "m_nPort", &port, 4), -2);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Can't open config.ini\n");
        EXPECT_EQ(port, 2400);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(IniWriteValue(kFile, "S", "m_nPort", "80"), -2);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Can't open config.ini\n");
        EXPECT_EQ(fs::symlink_status(kFile).type(), odd.type);
        EXPECT_FALSE(fs::exists("config.tmp"));
    }
}

TEST(SettingsFile, TheNewContentReachesTheDiskBeforeTheRenameAndTheDirectoryAfter) {
    ScopedWorkDir work;
    WriteWholeFile(kFile, "[S]\nk = 1\n");
    TheRenameProbe() = RenameProbe{};
    ASSERT_EQ(IniWriteValue(kFile, "S", "k", "2"), 0);
    const std::vector<std::string> expected = {"fsync file", "rename", "fsync directory"};
    EXPECT_EQ(TheRenameProbe().events, expected);
    TheRenameProbe() = RenameProbe{};
}

} // namespace
