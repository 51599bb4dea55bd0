// tarvex-cli over IPv6, as a real child process: IPv6 literals connect and send with no option
// (against socat on ::1), a name with only an AAAA entry needs -6, a name whose IPv6 address
// refuses or never answers falls back to its IPv4 one, and with -6 servers and binds are
// dual-stack, each peer shown in its family. Names resolve from the test's own table only.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "Loopback6Peer.h"
#include "LoopbackPeer.h"
#include "Pump.h"

namespace {

using Args = std::vector<std::string>;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A TCP port on ::1 that nothing listens on now.
std::uint16_t FreePort6() {
    // The port is free only at this moment: once the probe is gone another process may take it, so
    // a caller has to be ready to try again with a new one.
    Loopback6Listener probe(1);
    return probe.Port();
}

// socat as an echo server on [::1]:port, once it takes connections.
class SocatEcho6 {
public:
    // Leaves Ready() false when socat cannot be run or never answers, and the test then skips
    // itself instead of failing.
    SocatEcho6() {
        if (::access(TARVEX_SOCAT_PATH, X_OK) != 0)
            return;
        // A new port for each try, since the last one may have been taken before socat bound it.
        // With 5 seconds for each of the 5 tries, the constructor can take about 25 seconds at
        // worst.
        for (int attempt = 0; attempt < 5 && !m_ready; ++attempt) {
            m_port = FreePort6();
            // emplace destroys the socat of the try before, and that kills and reaps it. "fork"
            // makes socat serve each connection in a child and go on listening; without it the
            // trial connection below would use up the server.
            m_socat.emplace(
                TARVEX_SOCAT_PATH,
                Args{"TCP6-LISTEN:" + Port(m_port) + ",bind=[::1],reuseaddr,fork", "PIPE"});
            m_ready = PumpUntil([this] { return ConnectLoopback6(m_port).Valid(); }, 5000);
        }
    }
    bool Ready() const { return m_ready; }
    std::uint16_t ListenPort() const { return m_port; }

private:
    std::optional<CliProcess> m_socat;
    std::uint16_t m_port = 0;
    bool m_ready = false;
};

TEST(CliIpv6, Ipv6LiteralsConnectToSocatWithNoOption) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    SocatEcho6 socat;
    if (!socat.Ready())
        GTEST_SKIP() << "skipped: socat is not installed here (scripts/deps.sh test installs it)";
    // Both spellings of the address are taken, and the status line shows the bracketed one for
    // either.
    for (const char* host : {"::1", "[::1]"}) {
        CliProcess cli(CliPath(), {"tcp", "connect", host, Port(socat.ListenPort()), "--send",
                                   "over six", "--expect", "over six", "--view", "text"});
        EXPECT_EQ(cli.WaitExit(), 0) << host << ": " << cli.Err();
        EXPECT_TRUE(Has(cli.Err(), "Status: 1 已连接：[::1]:" + Port(socat.ListenPort())))
            << cli.Err();
        // The newline comes from the text view, not from the echoed bytes.
        EXPECT_EQ(cli.Out(), "over six\n");
    }
}

TEST(CliIpv6, ANameWithOnlyAnIpv6AddressNeedsBothFamilies) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    Loopback6Listener listener;
    // The table does hold an address for "six", so "host not found" here means that an IPv6
    // address is left out without the option, not that the name is unknown.
    CliProcess off(CliPath(), {"tcp", "connect", "six", Port(listener.Port()), "--send", "x"},
                   "six=::1");
    EXPECT_EQ(off.WaitExit(), 1) << off.Err();
    EXPECT_TRUE(Has(off.Err(), "connect wrong: host not found")) << off.Err();
    for (const char* option : {"-6", "--both-families"}) {
        CliProcess on(CliPath(),
                      {"tcp", "connect", "six", Port(listener.Port()), "--send", "x", option},
                      "six=::1");
        // Accepting first proves that the run reached the IPv6 listener, before its status and
        // messages are looked at.
        UniqueFd peer = listener.Accept();
        ASSERT_TRUE(peer.Valid()) << option;
        EXPECT_EQ(ReadCount(peer.Get(), 1), "x");
        EXPECT_EQ(on.WaitExit(), 0) << option << ": " << on.Err();
        EXPECT_TRUE(Has(on.Err(), "已连接：[::1]:" + Port(listener.Port()))) << on.Err();
    }
}

// The name's IPv6 address is tried first: when it refuses, or never answers, the run connects
// to its IPv4 one and says so.
TEST(CliIpv6, BothFamiliesFallBackToIpv4WhenTheIpv6AddressFails) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "refused");
        // Refused: nothing listens on ::1 at the IPv4 listener's port.
        SilentIpv6BesideIpv4 pair;
        if (silent)
            pair = MakeSilentIpv6BesideIpv4();
        else
            pair.v4 = std::make_unique<LoopbackListener>();
        // Port 0 would mean that the listeners could not be set up, and the run below would test
        // nothing.
        ASSERT_GT(pair.Port(), 0);
        LoopbackListener* v4 = pair.v4.get();
        // Listing the name twice gives it two addresses. Both are tried at the same port, so the
        // IPv6 side has to be silent or closed at exactly the port of the IPv4 listener.
        CliProcess cli(CliPath(),
                       {"tcp", "connect", "dual", Port(v4->Port()), "-6", "--send", "four"},
                       "dual=::1,dual=127.0.0.1");
        UniqueFd peer = v4->Accept();
        ASSERT_TRUE(peer.Valid()) << cli.Err();
        EXPECT_EQ(ReadCount(peer.Get(), 4), "four");
        EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
        EXPECT_TRUE(Has(cli.Err(), "已连接：127.0.0.1:" + Port(v4->Port()))) << cli.Err();
    }
}

TEST(CliIpv6, AListenerWithBothFamiliesServesIpv4AndIpv6ClientsShownInTheirFamily) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    CliProcess cli(CliPath(), {"tcp", "listen", "0", "-6", "--echo", "--view", "none"});
    const unsigned port = StartedPort(cli);
    UniqueFd four = ConnectLoopback(static_cast<std::uint16_t>(port));
    ASSERT_TRUE(SendAll(four.Get(), "4"));
    EXPECT_EQ(ReadCount(four.Get(), 1), "4");
    // The client's own port is the peer port the server prints. It has to be read before Reset
    // closes the socket.
    const std::string fourShown = "已连接：127.0.0.1:" + Port(LocalPort(four.Get()));
    four.Reset();
    UniqueFd six = ConnectLoopback6(static_cast<std::uint16_t>(port));
    ASSERT_TRUE(SendAll(six.Get(), "6"));
    EXPECT_EQ(ReadCount(six.Get(), 1), "6");
    const std::string sixShown = "已连接：[::1]:" + Port(LocalPort(six.Get()));
    cli.Signal(SIGINT);
    // 130 is 128 + 2, the number of SIGINT: the program handled the signal and exited by itself.
    EXPECT_EQ(cli.WaitExit(), 130);
    EXPECT_TRUE(Has(cli.Err(), fourShown)) << cli.Err();
    EXPECT_TRUE(Has(cli.Err(), sixShown)) << cli.Err();
}

TEST(CliIpv6, WithoutTheOptionAListenerIsIpv4Only) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    CliProcess cli(CliPath(), {"tcp", "listen", "0", "--view", "none"});
    const unsigned port = StartedPort(cli);
    // StartedPort has already seen the server listening, so a failed connect means that IPv6 is
    // not served, not that the server is late.
    EXPECT_FALSE(ConnectLoopback6(static_cast<std::uint16_t>(port)).Valid());
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.WaitExit(), 130);
}

// The three rows separate the rules: a literal needs no option, a name with only an IPv6 address
// fails without it, and a name with both goes to ::1, its first entry, when -6 is given.
TEST(CliIpv6, UdpSendsToAnIpv6LiteralAndToANamesFirstAddressWithBothFamilies) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    Udp6Peer peer;
    const struct {
        Args args;
        int status;
    } cases[] = {
        {{"udp", "send", "::1", Port(peer.Port()), "--send", "literal"}, 0},
        {{"udp", "send", "six", Port(peer.Port()), "--send", "x"}, 1},
        {{"udp", "send", "dual", Port(peer.Port()), "--send", "named", "-6"}, 0},
    };
    for (const auto& c : cases) {
        CliProcess cli(CliPath(), c.args, "six=::1,dual=::1,dual=127.0.0.1");
        EXPECT_EQ(cli.WaitExit(), c.status) << cli.Err();
        // A failed lookup sends nothing, so waiting on the peer here would only run into its
        // timeout.
        if (c.status != 0) {
            EXPECT_TRUE(Has(cli.Err(), "SEND error: host not found")) << cli.Err();
            continue;
        }
        const auto got = peer.Receive();
        ASSERT_TRUE(got.has_value());
        // The last argument tells the two successful rows apart, so a row that sends "named" has
        // to keep -6 at its end.
        EXPECT_EQ(got->bytes, c.args.back() == "-6" ? "named" : "literal");
        EXPECT_TRUE(Has(cli.Err(), "已连接：[::1]:" + Port(peer.Port()))) << cli.Err();
    }
}

// A dual-stack IPv6 socket reports an IPv4 sender as ::ffff:127.0.0.1. The echo has to find its
// way back to that sender all the same, and the message has to show plain 127.0.0.1.
TEST(CliIpv6, ABindWithBothFamiliesEchoesEachSenderInItsFamily) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    CliProcess cli(CliPath(), {"udp", "bind", "0", "--echo", "--view", "none", "-6"});
    const auto port = static_cast<std::uint16_t>(StartedPort(cli));
    UdpPeer four;
    Udp6Peer six;
    ASSERT_TRUE(four.SendTo(port, "four"));
    const auto e4 = four.Receive();
    ASSERT_TRUE(e4.has_value());
    EXPECT_EQ(e4->bytes, "four");
    ASSERT_TRUE(six.SendTo(port, "six"));
    const auto e6 = six.Receive();
    ASSERT_TRUE(e6.has_value());
    EXPECT_EQ(e6->bytes, "six");
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.WaitExit(), 130);
    EXPECT_TRUE(Has(cli.Err(), "已连接：127.0.0.1:" + Port(four.Port()))) << cli.Err();
    EXPECT_TRUE(Has(cli.Err(), "已连接：[::1]:" + Port(six.Port()))) << cli.Err();
}

TEST(CliIpv6, TheHelpAndTheManualPageDescribeBothFamilies) {
    CliProcess help(CliPath(), {"--help"});
    EXPECT_EQ(help.WaitExit(), 0);
    EXPECT_TRUE(Has(help.Out(), "-6, --both-families")) << help.Out();
    std::ifstream man(TARVEX_CLI_MAN_PAGE);
    std::stringstream text;
    text << man.rdbuf();
    // This searches the page's source, not its rendered form: there \fB and \fR switch bold on and
    // off and \- is a literal minus, with each backslash doubled for C++. A page that cannot be
    // opened leaves the text empty and fails both checks.
    EXPECT_TRUE(Has(text.str(), "\\fB\\-6\\fR, \\fB\\-\\-both\\-families\\fR"));
    EXPECT_TRUE(Has(text.str(), "IPv6"));
}

} // namespace
