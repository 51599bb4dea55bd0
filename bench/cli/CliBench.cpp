// tarvex-cli end to end beside socat and ncat in the same run, on 127.0.0.1: bulk TCP echo,
// UDP echo with 32 datagrams in flight, 64-byte round trips, one UDP send from exec to exit,
// a paced UDP file, start-up, and a flood turned into hex lines. Prints figures and ratios; judges
// nothing. An argument runs only the sections whose name holds it.
#include <netinet/tcp.h>
#include <poll.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "../endtoend/EndToEnd.h"

namespace {

using e2e::Clock;
using e2e::Fd;
using e2e::Figure;
using e2e::Ratio;

constexpr long long kEchoBytes = 1LL << 30; // per echo server
constexpr int kEchoSeconds = 15;            // bound of one echo run
constexpr int kRoundTrips = 20000;
constexpr int kUdpSeconds = 2;
constexpr int kInFlight = 32;
constexpr int kExecRuns = 40;
constexpr long long kFloodBytes = 2LL << 30;
constexpr int kFloodSeconds = 15;

std::string Cli() {
    return TARVEX_CLI_PATH;
}

bool HaveProgram(const char* name) {
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// A socket of the type bound to a free port of 127.0.0.1.
int BoundSocket(int type) {
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in sin = e2e::Loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    return fd;
}

std::uint16_t FreePort(int type) {
    Fd s(BoundSocket(type));
    return e2e::LocalPort(s.Get());
}

// A TCP connection to the server, tried until it listens (at most 3 s).
int ConnectWhenUp(std::uint16_t port) {
    const auto end = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < end) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sin = e2e::Loopback(port);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0)
            return fd;
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

// A peer program (an echo server, or a client of the flood): its name in the figures, the
// program it needs, its command line.
struct EchoServer {
    const char* name;
    const char* program; // nullptr: tarvex-cli itself
    std::vector<std::string> (*argv)(const std::string& port);
};

const EchoServer kTcpEchoServers[] = {
    {"tarvex_cli", nullptr,
     [](const std::string& p) {
         return std::vector<std::string>{Cli(),    "tcp",    "listen", p,
                                         "--echo", "--view", "none",   "--quiet"};
     }},
    {"socat", "socat",
     [](const std::string& p) {
         return std::vector<std::string>{"socat", "TCP-LISTEN:" + p + ",reuseaddr", "PIPE"};
     }},
    {"ncat", "ncat",
     [](const std::string& p) {
         return std::vector<std::string>{"ncat", "-l", "127.0.0.1", p, "--exec", "/bin/cat"};
     }},
};

const EchoServer kUdpEchoServers[] = {
    {"tarvex_cli", nullptr,
     [](const std::string& p) {
         return std::vector<std::string>{Cli(),    "udp",    "bind", p,
                                         "--echo", "--view", "none", "--quiet"};
     }},
    {"socat", "socat",
     [](const std::string& p) {
         return std::vector<std::string>{"socat", "UDP4-LISTEN:" + p + ",reuseaddr", "PIPE"};
     }},
    {"ncat", "ncat",
     [](const std::string& p) {
         return std::vector<std::string>{"ncat", "-u", "-l", "127.0.0.1", p, "--exec", "/bin/cat"};
     }},
};

bool Available(const EchoServer& s) {
    return s.program == nullptr || HaveProgram(s.program);
}

// MB/s of a bulk echo: one thread sends, another reads the echo back.
double BulkEcho(std::uint16_t port, const char*) {
    Fd conn(ConnectWhenUp(port));
    if (!conn.Valid())
        return 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(kEchoSeconds);
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        std::vector<char> buf(256 * 1024, 'e');
        long long sent = 0;
        while (sent < kEchoBytes && !stop && Clock::now() < end) {
            const ssize_t n = ::send(conn.Get(), buf.data(),
                                     static_cast<std::size_t>(std::min<long long>(
                                         static_cast<long long>(buf.size()), kEchoBytes - sent)),
                                     MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
    });
    std::vector<char> buf(256 * 1024);
    long long got = 0;
    while (got < kEchoBytes && Clock::now() < end) {
        pollfd pfd{conn.Get(), POLLIN, 0};
        if (::poll(&pfd, 1, 1000) <= 0)
            break;
        const ssize_t n = ::recv(conn.Get(), buf.data(), buf.size(), 0);
        if (n <= 0)
            break;
        got += n;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    ::shutdown(conn.Get(), SHUT_RDWR);
    sender.join();
    return static_cast<double>(got) / seconds / 1e6;
}

// Runs measure against each echo server on a fresh port and prints each figure with its ratio
// to tarvex-cli's (tarvex-cli / other: above 1 is faster, for times below 1 is faster).
template <std::size_t N, class Measure>
void AgainstEachServer(const EchoServer (&servers)[N], int type, const std::string& figure,
                       const char* unit, Measure measure) {
    double cli = 0;
    for (const EchoServer& s : servers) {
        if (!Available(s))
            continue;
        const std::uint16_t port = FreePort(type);
        e2e::PeerProcess server(s.argv(std::to_string(port)));
        const double value = measure(port, s.name);
        Figure(figure + "_" + s.name, value, unit);
        if (s.program == nullptr)
            cli = value;
        else
            Ratio(figure + "_tarvex_cli_vs_" + s.name, cli, value);
    }
}

void SectionTcpEcho() {
    AgainstEachServer(kTcpEchoServers, SOCK_STREAM, "cli_tcp_echo", "MB/s", BulkEcho);
}

// ---- 64-byte round trips -------------------------------------------------------------------

double RoundTripMedianUs(std::uint16_t port, const char* name) {
    Fd conn(ConnectWhenUp(port));
    if (!conn.Valid())
        return 0;
    const int one = 1;
    ::setsockopt(conn.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char out[64] = {}, in[64];
    std::vector<double> us;
    const auto end = Clock::now() + std::chrono::seconds(10);
    for (int i = 0; i < kRoundTrips && Clock::now() < end; ++i) {
        const auto t0 = Clock::now();
        if (::send(conn.Get(), out, sizeof out, MSG_NOSIGNAL) != sizeof out)
            break;
        std::size_t got = 0;
        while (got < sizeof in) {
            pollfd pfd{conn.Get(), POLLIN, 0};
            if (::poll(&pfd, 1, 1000) <= 0)
                break;
            const ssize_t n = ::recv(conn.Get(), in + got, sizeof in - got, 0);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        if (got != sizeof in)
            break;
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    Figure(std::string("cli_tcp_rtt64_p99_") + name, e2e::Percentile(us, 0.99), "us");
    return e2e::Percentile(us, 0.5);
}

void SectionRoundTrip() {
    AgainstEachServer(kTcpEchoServers, SOCK_STREAM, "cli_tcp_rtt64_median", "us",
                      RoundTripMedianUs);
}

// ---- UDP echo, 32 in flight ------------------------------------------------------------

// Datagrams/s echoed with kInFlight outstanding; a window that goes quiet for 100 ms counts
// its outstanding datagrams as lost and is sent anew.
double UdpEchoRate(std::uint16_t port, const char* name, std::size_t size) {
    Fd s(::socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in sin = e2e::Loopback(port);
    ::connect(s.Get(), reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    std::vector<char> out(size, 'u'), in(65536);
    const auto waitReply = [&](int ms) {
        pollfd pfd{s.Get(), POLLIN, 0};
        return ::poll(&pfd, 1, ms) > 0 && ::recv(s.Get(), in.data(), in.size(), 0) >= 0;
    };
    // The server is up once it has echoed a probe; a probe sent before it was bound comes
    // back as a refusal, which ends that wait at once, so the bound is a time.
    bool up = false;
    const auto upBy = Clock::now() + std::chrono::seconds(3);
    while (!up && Clock::now() < upBy) {
        ::send(s.Get(), out.data(), out.size(), 0);
        up = waitReply(50);
        if (!up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!up)
        return 0;
    while (waitReply(20)) {
    }
    long long sent = 0, received = 0, lost = 0, outstanding = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(kUdpSeconds);
    const auto fill = [&] {
        for (; outstanding < kInFlight; ++outstanding, ++sent)
            ::send(s.Get(), out.data(), out.size(), 0);
    };
    fill();
    while (Clock::now() < end) {
        if (!waitReply(100)) {
            lost += outstanding;
            outstanding = 0;
            fill();
            continue;
        }
        ++received;
        --outstanding;
        fill();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    while (outstanding > 0 && waitReply(100))
        --outstanding;
    lost += outstanding;
    Figure("cli_udp_echo" + std::to_string(size) + "_loss_" + name,
           sent > 0 ? 100.0 * static_cast<double>(lost) / static_cast<double>(sent) : 0, "%");
    return static_cast<double>(received) / seconds;
}

void SectionUdpEcho() {
    for (std::size_t size : {64u, 1400u}) {
        AgainstEachServer(
            kUdpEchoServers, SOCK_DGRAM, "cli_udp_echo" + std::to_string(size), "datagrams/s",
            [size](std::uint16_t port, const char* name) { return UdpEchoRate(port, name, size); });
    }
}

// ---- one send from exec to exit ------------------------------------------------------------

// Runs argv to its end with stdinText on its standard input; the seconds it took, or 0.
double RunToExit(const std::vector<std::string>& argv, const std::string& stdinText) {
    int in[2];
    if (::pipe(in) != 0)
        return 0;
    [[maybe_unused]] const ssize_t w = ::write(in[1], stdinText.data(), stdinText.size());
    ::close(in[1]);
    const auto t0 = Clock::now();
    const pid_t pid = e2e::Spawn(argv, in[0]);
    ::close(in[0]);
    if (pid < 0)
        return 0;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void SectionExecToExit() {
    Fd receiver(BoundSocket(SOCK_DGRAM));
    const std::string p = std::to_string(e2e::LocalPort(receiver.Get()));
    const struct {
        const char* name;
        const char* program;
        std::vector<std::string> argv;
    } senders[] = {
        {"tarvex_cli", nullptr, {Cli(), "udp", "send", "127.0.0.1", p, "--send", "x", "--quiet"}},
        {"socat", "socat", {"socat", "-u", "-", "UDP:127.0.0.1:" + p}},
        {"ncat", "ncat", {"ncat", "-u", "--send-only", "127.0.0.1", p}},
    };
    double cli = 0;
    for (const auto& s : senders) {
        if (s.program != nullptr && !HaveProgram(s.program))
            continue;
        std::vector<double> ms;
        long long arrived = 0;
        char buf[16];
        for (int i = 0; i < kExecRuns; ++i) {
            ms.push_back(RunToExit(s.argv, "x") * 1000);
            pollfd pfd{receiver.Get(), POLLIN, 0};
            while (::poll(&pfd, 1, 0) > 0 && ::recv(receiver.Get(), buf, sizeof buf, 0) >= 0)
                ++arrived;
        }
        const double median = e2e::Percentile(ms, 0.5);
        Figure(std::string("cli_udp_send_exec_to_exit_median_") + s.name, median, "ms");
        Figure(std::string("cli_udp_send_exec_to_exit_arrived_") + s.name,
               static_cast<double>(arrived), "datagrams");
        if (s.program == nullptr)
            cli = median;
        else
            Ratio(std::string("cli_udp_send_exec_to_exit_tarvex_cli_vs_") + s.name, cli, median);
    }
}

// ---- start-up: a run that ends at once -----------------------------------------------------

// Runs of each command after warm-ups that are not counted, the commands taking turns so that
// the machine's load falls on all alike, as hyperfine's repeated runs do.
constexpr int kStartUpWarmUps = 5;
constexpr int kStartUpRuns = 100;

struct StartUpCase {
    const char* job;
    const char* name;
    const char* program; // nullptr: tarvex-cli, always there
    std::vector<std::string> argv;
};

void SectionStartUp() {
    const std::string closed = std::to_string(FreePort(SOCK_STREAM));
    const std::vector<StartUpCase> cases = {
        {"help", "tarvex_cli", nullptr, {Cli(), "--help"}},
        {"help", "socat", "socat", {"socat", "-h"}},
        {"closed_port",
         "tarvex_cli",
         nullptr,
         {Cli(), "tcp", "connect", "127.0.0.1", closed, "-q"}},
        {"closed_port", "socat", "socat", {"socat", "-u", "/dev/null", "TCP:127.0.0.1:" + closed}},
    };
    std::vector<std::vector<double>> ms(cases.size());
    for (int i = 0; i < kStartUpWarmUps + kStartUpRuns; ++i) {
        for (std::size_t c = 0; c < cases.size(); ++c) {
            if (cases[c].program != nullptr && !HaveProgram(cases[c].program))
                continue;
            const double t = RunToExit(cases[c].argv, "") * 1000;
            if (i >= kStartUpWarmUps)
                ms[c].push_back(t);
        }
    }
    double cli = 0;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        if (ms[c].empty())
            continue;
        const std::string name = std::string("cli_start_up_") + cases[c].job + "_";
        const double median = e2e::Percentile(ms[c], 0.5);
        Figure(name + "median_" + cases[c].name, median, "ms");
        Figure(name + "min_" + cases[c].name, e2e::Percentile(ms[c], 0), "ms");
        Figure(name + "p90_" + cases[c].name, e2e::Percentile(ms[c], 0.9), "ms");
        if (cases[c].program == nullptr)
            cli = median;
        else
            Ratio(name + "tarvex_cli_vs_" + cases[c].name, cli, median);
    }
}

// ---- a paced UDP file ----------------------------------------------------------------------

// A file of kRateSeconds * kRate datagrams sent with --rate kRate: the datagrams that arrive in
// each whole second after the first, and the largest departure from the rate among them.
constexpr int kRate = 500;
constexpr int kRateSeconds = 3;

void SectionUdpRate() {
    Fd receiver(BoundSocket(SOCK_DGRAM));
    const int big = 8 << 20;
    ::setsockopt(receiver.Get(), SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("bench_cli_rate_" + std::to_string(::getpid()) + ".bin"))
                                 .string();
    {
        // Datagrams of 60000 bytes are the file's pieces: the file holds that many of them.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr)
            return;
        const std::vector<char> piece(60000, 'r');
        for (int i = 0; i < kRate * kRateSeconds; ++i)
            std::fwrite(piece.data(), 1, piece.size(), f);
        std::fclose(f);
    }
    const std::string p = std::to_string(e2e::LocalPort(receiver.Get()));
    const pid_t pid = e2e::Spawn({Cli(), "udp", "send", "127.0.0.1", p, "--send-file", path,
                                  "--rate", std::to_string(kRate), "-q"});
    std::vector<char> buf(65536);
    std::vector<Clock::time_point> arrivals;
    const auto end = Clock::now() + std::chrono::seconds(kRateSeconds + 3);
    while (arrivals.size() < static_cast<std::size_t>(kRate * kRateSeconds) && Clock::now() < end) {
        pollfd pfd{receiver.Get(), POLLIN, 0};
        if (::poll(&pfd, 1, 200) > 0 && ::recv(receiver.Get(), buf.data(), buf.size(), 0) > 0)
            arrivals.push_back(Clock::now());
    }
    ::waitpid(pid, nullptr, 0);
    std::remove(path.c_str());
    double worst = 0;
    for (int second = 0; second + 1 < kRateSeconds && !arrivals.empty(); ++second) {
        const auto from = arrivals.front() + std::chrono::seconds(second);
        const auto to = from + std::chrono::seconds(1);
        const auto n = std::count_if(arrivals.begin(), arrivals.end(),
                                     [&](Clock::time_point t) { return t >= from && t < to; });
        worst = std::max(worst, std::abs(static_cast<double>(n) - kRate) * 100.0 / kRate);
    }
    Figure("cli_udp_rate_arrived", static_cast<double>(arrivals.size()), "datagrams");
    Figure("cli_udp_rate_worst_second_off", worst, "%");
}

// ---- a flood turned into lines -------------------------------------------------------------

// MB/s of input that the client turned into output on /dev/null: the test floods the client
// for at most kFloodBytes or kFloodSeconds and closes; the time runs until the client exits.
double Flood(const std::vector<std::string>& argvWithPort, Fd& listener) {
    const pid_t pid = e2e::Spawn(argvWithPort);
    if (pid < 0)
        return 0;
    pollfd pfd{listener.Get(), POLLIN, 0};
    if (::poll(&pfd, 1, 3000) <= 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return 0;
    }
    Fd conn(::accept(listener.Get(), nullptr, nullptr));
    std::vector<char> buf(256 * 1024);
    for (std::size_t i = 0; i < buf.size(); ++i)
        buf[i] = static_cast<char>(i * 7);
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(kFloodSeconds);
    long long sent = 0;
    while (sent < kFloodBytes && Clock::now() < end) {
        const ssize_t n = ::send(conn.Get(), buf.data(), buf.size(), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    ::shutdown(conn.Get(), SHUT_WR);
    // The client exits once it has read everything and seen the close; bounded by a kill.
    int status = 0;
    const auto killAt = Clock::now() + std::chrono::seconds(kFloodSeconds);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > killAt) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return static_cast<double>(sent) / seconds / 1e6;
}

void SectionIngest() {
    const EchoServer clients[] = {
        {"tarvex_cli_hex", nullptr,
         [](const std::string& p) {
             return std::vector<std::string>{Cli(), "tcp",    "connect", "127.0.0.1",
                                             p,     "--view", "hex",     "--quiet"};
         }},
        {"tarvex_cli_text", nullptr,
         [](const std::string& p) {
             return std::vector<std::string>{Cli(), "tcp",    "connect", "127.0.0.1",
                                             p,     "--view", "text",    "--quiet"};
         }},
        {"tarvex_cli_none", nullptr,
         [](const std::string& p) {
             return std::vector<std::string>{Cli(), "tcp",    "connect", "127.0.0.1",
                                             p,     "--view", "none",    "--quiet"};
         }},
        {"socat_raw", "socat",
         [](const std::string& p) {
             return std::vector<std::string>{"socat", "-u", "TCP:127.0.0.1:" + p, "STDOUT"};
         }},
        {"ncat_raw", "ncat",
         [](const std::string& p) {
             return std::vector<std::string>{"ncat", "--recv-only", "127.0.0.1", p};
         }},
    };
    for (const EchoServer& c : clients) {
        if (!Available(c))
            continue;
        Fd listener(BoundSocket(SOCK_STREAM));
        ::listen(listener.Get(), 4);
        const std::uint16_t port = e2e::LocalPort(listener.Get());
        Figure(std::string("cli_tcp_ingest_") + c.name,
               Flood(c.argv(std::to_string(port)), listener), "MB/s");
    }
}

} // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    e2e::RunSections(argc, argv,
                     {
                         {"tcp_echo", SectionTcpEcho},
                         {"rtt", SectionRoundTrip},
                         {"udp_echo", SectionUdpEcho},
                         {"exec", SectionExecToExit},
                         {"start_up", SectionStartUp},
                         {"udp_rate", SectionUdpRate},
                         {"ingest", SectionIngest},
                     });
    return 0;
}
