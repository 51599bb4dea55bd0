/*
 * Runs a program with its output on pipes and collects that output in memory while the test waits.
 * Nothing reads in the background: Poll moves what the pipes hold into m_out and m_err, and
 * WaitFor, on which the other waits are built, repeats it until a condition holds or the time is
 * up. WaitExit reaps the child once and keeps its status in m_exited and m_status. After that the
 * process id may belong to another process, so neither Signal nor the destructor uses it again.
 */
#include "CliProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Stops at end of file and also at the error a non-blocking descriptor gives when it is empty. On
// a blocking descriptor it would hang until the child wrote more.
void Drain(int fd, std::string& into) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            return;
        into.append(buf, static_cast<std::size_t>(n));
    }
}

// Copies the test's own environment, except that an inherited host table is dropped so that only
// the given one counts; 22 is the length of "TARVEX_CLI_TEST_HOSTS=". The extra entries are
// applied in order, so "-NAME" followed by "NAME=value" replaces a variable.
std::vector<std::string> Environment(const std::string& hosts,
                                     const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "TARVEX_CLI_TEST_HOSTS=", 22) != 0)
            env.emplace_back(*e);
    env.push_back("TARVEX_CLI_TEST_HOSTS=" + hosts);
    for (const std::string& x : extra) {
        if (!x.empty() && x[0] == '-') {
            // The "=" ends the name, so "-LANG" removes LANG but leaves LANGUAGE.
            const std::string name = x.substr(1) + "=";
            std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        } else {
            env.push_back(x);
        }
    }
    return env;
}

} // namespace

std::string CliPath() {
    return TARVEX_CLI_PATH;
}

std::string AppPath() {
    return TARVEX_APP_PATH;
}

CliProcess::CliProcess(const std::string& program, const std::vector<std::string>& args,
                       const std::string& hosts, const std::vector<std::string>& env, bool pipeIn) {
    int out[2], err[2], in[2] = {-1, -1};
    // O_CLOEXEC keeps these pipe ends out of other children the test starts, while the copies made
    // by dup2 on 0, 1 and 2 stay open in this one. On failure m_pid stays -1 and WaitExit returns
    // -1.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
        (pipeIn && ::pipe2(in, O_CLOEXEC) != 0))
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipeIn)
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into argStore, so it must be complete before this loop and unchanged until
    // the spawn; the same goes for envStore.
    for (std::string& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = Environment(hosts, env);
    std::vector<char*> envp;
    for (std::string& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    if (::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        m_pid = -1;
    // The child has its own copies now. A write end kept here would hide the end of its output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // With the read end closed here, a write after the child has gone fails instead of filling the
    // pipe.
    if (pipeIn) {
        ::close(in[0]);
        m_inFd = in[1];
    }
    m_outFd = out[0];
    m_errFd = err[0];
    ::fcntl(m_outFd, F_SETFL, O_NONBLOCK);
    ::fcntl(m_errFd, F_SETFL, O_NONBLOCK);
}

CliProcess::~CliProcess() {
    if (m_pid > 0 && !m_exited) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_outFd >= 0)
        ::close(m_outFd);
    if (m_errFd >= 0)
        ::close(m_errFd);
    CloseIn();
}

bool CliProcess::WriteIn(const std::string& bytes) {
    // A child that has gone makes the write fail, not the test end.
    ::signal(SIGPIPE, SIG_IGN);
    // One write may take only part of the bytes, so the loop goes on from what is done. This end
    // blocks: when the pipe is full, the call waits for the child to read.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_inFd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void CliProcess::CloseIn() {
    if (m_inFd >= 0)
        ::close(m_inFd);
    m_inFd = -1;
}

void CliProcess::Poll() {
    if (m_outFd >= 0)
        Drain(m_outFd, m_out);
    if (m_errFd >= 0)
        Drain(m_errFd, m_err);
}

bool CliProcess::WaitFor(const std::function<bool()>& cond, int timeoutMs) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Poll();
        // Tested after a fresh read and before the clock, so even a timeout of 0 checks the
        // condition once.
        if (cond())
            return true;
        if (Clock::now() >= end)
            return false;
        // poll skips a negative descriptor, so this still works after CloseOut.
        pollfd fds[2] = {{m_outFd, POLLIN, 0}, {m_errFd, POLLIN, 0}};
        // Woken by output; the slice bounds the wait for conditions outside the child.
        ::poll(fds, 2, 5);
    }
}

bool CliProcess::WaitForErr(const std::string& text, int timeoutMs) {
    return WaitFor([&] { return m_err.find(text) != std::string::npos; }, timeoutMs);
}

bool CliProcess::WaitForOut(const std::string& text, int timeoutMs) {
    return WaitFor([&] { return m_out.find(text) != std::string::npos; }, timeoutMs);
}

int CliProcess::WaitExit(int timeoutMs) {
    if (m_pid <= 0)
        return -1;
    const bool ended = WaitFor(
        [&] {
            if (m_exited)
                return true;
            int status = 0;
            // WNOHANG keeps the deadline in WaitFor's hands. A child can be reaped only once, so
            // later calls answer from m_exited.
            if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
                return false;
            m_exited = true;
            if (WIFEXITED(status))
                m_status = WEXITSTATUS(status);
            else {
                m_status = -2;
                m_termSignal = WTERMSIG(status);
            }
            return true;
        },
        timeoutMs);
    // The child may have written between the last read and its exit; those bytes are still in the
    // pipe.
    Poll();
    return ended ? m_status : -1;
}

void CliProcess::Signal(int sig) {
    if (m_pid > 0 && !m_exited)
        ::kill(m_pid, sig);
}

void CliProcess::CloseOut() {
    // Keeps what was written before the pipe is closed.
    Poll();
    if (m_outFd >= 0)
        ::close(m_outFd);
    m_outFd = -1;
}

unsigned CliProcess::ListeningPort() {
    Poll();
    for (const char* marker : {"port ", "正在监听端口："}) {
        const std::size_t at = m_err.find(marker);
        // atoi stops at the first character that is not a digit: "port 40123 (loopback only)"
        // gives 40123.
        if (at != std::string::npos)
            return static_cast<unsigned>(std::atoi(m_err.c_str() + at + std::strlen(marker)));
    }
    return 0;
}

std::string Port(unsigned port) {
    return std::to_string(port);
}

unsigned StartedPort(CliProcess& p) {
    // A failed wait is recorded but does not end the test; the caller then gets 0.
    EXPECT_TRUE(p.WaitFor([&] { return p.ListeningPort() != 0; })) << p.Err();
    return p.ListeningPort();
}
