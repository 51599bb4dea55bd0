#pragma once
// What the end-to-end benchmarks share: plain loopback sockets, peer programs ended by their
// id, the figure and ratio lines, the page's event loop beside a client thread, and a main
// that runs the sections an argument names in a private working directory.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/window/PlatformApp.h"
#include "res/RegisterResources.h"

extern char** environ;

namespace e2e {

using Clock = std::chrono::steady_clock;

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

inline sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sin.sin_port = htons(port);
    return sin;
}

// The port the socket is bound to.
inline std::uint16_t LocalPort(int fd) {
    sockaddr_in sin{};
    socklen_t len = sizeof sin;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len);
    return ntohs(sin.sin_port);
}

// A TCP connection to the address, tried until the peer listens (at most 3 s), with Nagle off.
inline std::optional<int> ConnectTcp(const sockaddr_storage& to, socklen_t length) {
    const auto end = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < end) {
        const int fd = ::socket(to.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), length) == 0) {
            int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            return fd;
        }
        ::close(fd);
        ::poll(nullptr, 0, 10);
    }
    return std::nullopt;
}

// Whether a socket has bytes, its end or an error within timeoutMs.
inline bool ReadableWithin(int fd, int timeoutMs) {
    pollfd pfd{fd, POLLIN, 0};
    return ::poll(&pfd, 1, timeoutMs) > 0 && (pfd.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// The bytes the stream benchmarks send and check: a pattern whose period is not a multiple of
// any block size, so a lost, doubled or reordered piece shows; held twice over and a chunk
// more, so that any offset starts a whole chunk.
constexpr std::size_t kStreamChunk = 256 * 1024;
constexpr std::size_t kPatternPeriod = 256 * 1024 + 13;
inline const std::vector<char>& Pattern() {
    static const std::vector<char> pattern = [] {
        std::vector<char> p(2 * kPatternPeriod + kStreamChunk);
        for (std::size_t i = 0; i < p.size(); ++i) {
            const std::size_t k = i % kPatternPeriod;
            p[i] = static_cast<char>((k * 131 + k / 251) & 0xFF);
        }
        return p;
    }();
    return pattern;
}

inline double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

inline void Figure(const std::string& name, double value, const char* unit) {
    std::printf("figure: %s %.1f %s\n", name.c_str(), value, unit);
    std::fflush(stdout);
}

// Printed only when both sides were measured.
inline void Ratio(const std::string& name, double a, double b) {
    if (a > 0 && b > 0) {
        std::printf("ratio: %s %.2f\n", name.c_str(), a / b);
        std::fflush(stdout);
    }
}

// Starts a program, its output thrown away, its standard input read from stdinFd unless that
// is -1: its id, or -1 when it could not be started.
inline pid_t Spawn(const std::vector<std::string>& argv, int stdinFd = -1) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// A peer program, its output thrown away, ended by its id.
class PeerProcess {
public:
    explicit PeerProcess(const std::vector<std::string>& argv) : m_pid(Spawn(argv)) {}
    ~PeerProcess() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    bool Running() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid;
};

// Runs work on a thread of its own while the event loop runs the page here.
template <class Work> void WithEventLoop(Work work) {
    QEventLoop loop;
    std::thread worker([&] {
        ::pthread_setname_np(::pthread_self(), "client");
        work();
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

// The page saves its settings into the working directory: a private one for the run.
class PrivateWorkDir {
public:
    explicit PrivateWorkDir(const char* name) : m_old(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
        if (char* dir = ::mkdtemp(pattern.data())) {
            m_dir = dir;
            std::filesystem::current_path(m_dir);
        }
    }
    ~PrivateWorkDir() {
        std::filesystem::current_path(m_old);
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }
    PrivateWorkDir(const PrivateWorkDir&) = delete;
    PrivateWorkDir& operator=(const PrivateWorkDir&) = delete;

private:
    std::filesystem::path m_old;
    std::filesystem::path m_dir;
};

// Whether a peer is measured: every one, or only those whose name TARVEX_BENCH_PEER names
// exactly, so that a profiler sees one peer at a time.
inline bool PeerWanted(const std::string& name) {
    const char* only = std::getenv("TARVEX_BENCH_PEER");
    return only == nullptr || *only == '\0' || name == only;
}

using Section = std::pair<const char*, void (*)()>;

// Runs the sections whose name holds the program's argument, every one without an argument.
inline void RunSections(int argc, char** argv, std::initializer_list<Section> sections) {
    const std::string only = argc > 1 ? argv[1] : "";
    for (const auto& [section, run] : sections) {
        if (only.empty() || std::string(section).find(only) != std::string::npos)
            run();
    }
}

// The pages on the offscreen platform in a private working directory; an argument runs only
// the sections whose name holds it.
inline int Main(int argc, char** argv, const char* name, std::initializer_list<Section> sections) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::signal(SIGPIPE, SIG_IGN);
    PrivateWorkDir work(name);
    CPlatformApp app(argc, argv);
    RegisterTarvexResources();
    RunSections(argc, argv, sections);
    return 0;
}

} // namespace e2e
