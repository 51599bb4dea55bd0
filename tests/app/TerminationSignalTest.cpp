// The program itself, run as a child process on the offscreen platform in a directory of its own,
// ended by SIGTERM, SIGINT or SIGHUP: it closes as its close box closes it, so the settings and
// the window placement are written and it exits with status 0.
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Pump.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// The program as a child process, killed and reaped when the object goes if it is still there.
class Program {
public:
    explicit Program(const std::string& dir) {
        m_pid = ::fork();
        if (m_pid == 0) {
            if (::chdir(dir.c_str()) != 0)
                ::_exit(126);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("HOME", dir.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (dir + "/profile").c_str(), 1);
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, STDOUT_FILENO);
            ::execl(TARVEX_PROGRAM, TARVEX_PROGRAM, static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Program() {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return m_pid; }

    // True once the program has its handler for the signal in place (its message loop runs).
    bool Catches(int signal) const {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigCgt:", 0) == 0)
                return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
        return false;
    }

    // True once the program has ended; its wait status in status.
    bool Ended() {
        if (!m_reaped && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_reaped = true;
        return m_reaped;
    }
    int Status() const { return m_status; }

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = 0;
};

// The text of every file under dir, one after the other.
std::string AllFilesUnder(const fs::path& dir) {
    std::string all;
    if (fs::exists(dir))
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file())
                all += ReadWholeFile(e.path().string());
    return all;
}

class TerminationSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(TerminationSignalTest, EndsTheProgramAsItsCloseBoxDoes) {
    const int signal = GetParam();
    TempDir dir;
    Program program(dir.Path());
    ASSERT_GT(program.Pid(), 0);
    // The signal goes once the program has its handler in place, or after the deadline anyway,
    // so a program without one shows what the signal does to it.
    PumpUntil([&] { return program.Catches(signal) || program.Ended(); }, 20000);
    ASSERT_FALSE(program.Ended()) << "the program ended by itself";
    ASSERT_EQ(::kill(program.Pid(), signal), 0);
    ASSERT_TRUE(PumpUntil([&] { return program.Ended(); }, 20000)) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(program.Status())) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(program.Status()), 0);

    // The file of a first run, exactly: texts without quotes, "m_sendData = " with nothing after.
    std::string firstRun = "[GeneralSettings]\nn_activeIndex = 0\n";
    for (const char* page : {"[TcpClientSettings]\nm_TcpType", "[UdpSettings]\nm_nUdpType"})
        firstRun += std::string(page) +
                    " = 0\nm_nPort = 2400\nm_bHexView = 1\nm_bAutoClear = 1\n"
                    "m_bContinuous = 0\nm_nSendInterval = 100\nm_bAutoAck = 0\nm_bHexSend = 0\n"
                    "m_bNoView = 0\nm_remoteIp = 127.0.0.1\nm_sendData = \n";
    EXPECT_EQ(ReadWholeFile(dir.File("config.ini")), firstRun);
    const std::string profile = AllFilesUnder(dir.File("profile"));
    EXPECT_NE(profile.find("Left="), std::string::npos) << "no window placement in\n" << profile;
}

// A FIFO where the profile's files are (the program's own, and the one Qt reads for every
// program of the profile's key) is no profile: the program starts and ends as on a first run and
// leaves the FIFO as it is. Opened, it would block the start for good, before any window.
TEST(ProfileFile, AFifoInItsPlaceDoesNotHoldUpTheStart) {
    for (const char* name : {"Local AppWizard-Generated Applications/tarvex.conf",
                             "Local AppWizard-Generated Applications.conf"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const fs::path fifo = fs::path(dir.File("profile")) / name;
        fs::create_directories(fifo.parent_path());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        Program program(dir.Path());
        ASSERT_GT(program.Pid(), 0);
        EXPECT_TRUE(PumpUntil([&] { return program.Catches(SIGTERM) || program.Ended(); }, 20000))
            << "the start is held up";
        ASSERT_FALSE(program.Ended()) << "the program ended by itself";
        ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
        ASSERT_TRUE(PumpUntil([&] { return program.Ended(); }, 20000)) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(program.Status())) << "ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(program.Status()), 0);
        EXPECT_EQ(ReadWholeFile(dir.File("config.ini")).rfind("[GeneralSettings]\n", 0), 0u);
        EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM  ? "SIGTERM"
                                                : info.param == SIGINT ? "SIGINT"
                                                                       : "SIGHUP");
                         });

} // namespace
