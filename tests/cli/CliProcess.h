#pragma once
// tarvex-cli (or the window program) as a child process of the test: its standard output and
// standard error gathered, waits bounded by deadlines, ended only by its own id.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class CliProcess {
public:
    // Starts program with args. Name lookups go to a table of the test (never the system's
    // resolver): hosts is "name=1.2.3.4,..." and may be empty. Extra environment entries
    // ("NAME=value") are added; an entry "-NAME" removes NAME. Standard input is /dev/null,
    // or with pipeIn a pipe the test writes with WriteIn and ends with CloseIn.
    CliProcess(const std::string& program, const std::vector<std::string>& args,
               const std::string& hosts = "", const std::vector<std::string>& env = {},
               bool pipeIn = false);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Reads what the child has written so far.
    void Poll();
    bool WaitFor(const std::function<bool()>& cond, int timeoutMs = 5000);
    bool WaitForErr(const std::string& text, int timeoutMs = 5000);
    bool WaitForOut(const std::string& text, int timeoutMs = 5000);
    // The exit status, or -1 when the child did not end in time; -2 when a signal ended it.
    int WaitExit(int timeoutMs = 10000);
    void Signal(int sig);
    // Closes the test's end of the child's standard output: its next write finds no reader.
    void CloseOut();
    // Writes all of bytes to the child's standard input; false when it cannot take them.
    bool WriteIn(const std::string& bytes);
    void CloseIn();

    const std::string& Out() const { return m_out; }
    const std::string& Err() const { return m_err; }
    int TermSignal() const { return m_termSignal; }
    pid_t Pid() const { return m_pid; }
    // The port in the child's "port N" / "正在监听端口：N" event, 0 until it has come.
    unsigned ListeningPort();

private:
    pid_t m_pid = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    int m_inFd = -1;
    std::string m_out;
    std::string m_err;
    bool m_exited = false;
    int m_status = -1;
    int m_termSignal = 0;
};

// The programs under test.
std::string CliPath();
std::string AppPath();

// A port as an argument.
std::string Port(unsigned port);
// Waits for a server command started on port 0 to say the port it got, and returns it.
unsigned StartedPort(CliProcess& p);
