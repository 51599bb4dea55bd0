// tarvex-cli's listen address and datagram options as a real child process against peers on
// 127.0.0.1 and ::1: --bind's words and addresses for tcp listen and udp bind, an address the
// machine does not have, --broadcast, --join with --multicast-if, and their usage errors.
// System socket headers come first.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "CliProcess.h"
#include "Loopback6Peer.h"
#include "LoopbackLiterals.h"
#include "LoopbackPeer.h"

namespace {

using Args = std::vector<std::string>;

// Ends a server run the way a user would. 143 is 128 + 15, the number of SIGTERM, and it has to
// come as an exit status: WaitExit gives -2 for a child the signal itself killed, so this also
// proves that the program caught the signal and left on its own.
void End(CliProcess& cli) {
    cli.Signal(SIGTERM);
    EXPECT_EQ(cli.WaitExit(), 143) << cli.Err();
}

// Each case is one command line that has to be refused for one reason. The ttl cases sit just
// outside what one byte of hop count can usefully hold, 0 and 256, so 1 to 255 remain.
TEST(CliBind, UsageErrorsOfTheListenAddressAndTheDatagramOptions) {
    const struct {
        const char* what;
        Args args;
        const char* message;
    } cases[] = {
        {"bind on a client",
         {"tcp", "connect", "127.0.0.1", "9", "--bind", "loopback"},
         "--bind is for tcp listen and udp bind"},
        {"bind on udp send",
         {"udp", "send", "127.0.0.1", "9", "-s", "x", "--bind", "any"},
         "--bind is for tcp listen and udp bind"},
        {"not an address",
         {"tcp", "listen", "0", "--bind", "nowhere"},
         "bad address for --bind: \"nowhere\" is not an IPv4 or IPv6 address"},
        {"join on udp send",
         {"udp", "send", "127.0.0.1", "9", "-s", "x", "--join", "239.1.1.1"},
         "--join is for udp bind"},
        {"join on tcp", {"tcp", "listen", "0", "--join", "239.1.1.1"}, "--join is for UDP"},
        {"broadcast on tcp", {"tcp", "listen", "0", "--broadcast"}, "--broadcast is for UDP"},
        {"not a group", {"udp", "bind", "0", "--join", "10.0.0.1"}, "is not a multicast group"},
        {"ttl 0", {"udp", "bind", "0", "--ttl", "0"}, "bad number for --ttl"},
        {"ttl 256", {"udp", "bind", "0", "--ttl", "256"}, "bad number for --ttl"},
    };
    for (const auto& c : cases) {
        CliProcess cli(CliPath(), c.args);
        // Status 2 is for a wrong command line; a run that starts and then fails ends with 1, as
        // in the tests further down.
        EXPECT_EQ(cli.WaitExit(), 2) << c.what << ": " << cli.Err();
        EXPECT_NE(cli.Err().find(c.message), std::string::npos) << c.what << ": " << cli.Err();
        EXPECT_NE(cli.Err().find("--help"), std::string::npos) << c.what;
    }
}

// Port 0 lets the system pick a free port, which StartedPort reads back. Each row says which
// loopback families must get through and which words must follow the port, so a choice that
// listens too widely fails as surely as one that listens too narrowly.
TEST(CliBind, TcpListenTakesThePeersOfTheChoiceAndSaysWhere) {
    const bool ipv6 = HasIpv6Loopback();
    const struct {
        const char* bind;
        bool needsIpv6;
        bool fromIpv4;
        bool fromIpv6;
        const char* place;
    } cases[] = {
        {"any", false, true, false, ""},
        {"all", true, true, true, " (all interfaces, IPv4 and IPv6)"},
        {"loopback", true, true, true, " (loopback only)"},
        {"127.0.0.1", false, true, false, " (address 127.0.0.1)"},
        {"[::1]", true, false, true, " (address [::1])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bind);
        if (c.needsIpv6 && !ipv6)
            continue;
        CliProcess cli(CliPath(), {"tcp", "listen", "0", "--bind", c.bind});
        const unsigned port = StartedPort(cli);
        // The newline closes the match: for "any" the text looked for is "port N" and the line
        // end, so a place added there by mistake would fail.
        EXPECT_NE(cli.Err().find("port " + Port(port) + c.place + "\n"), std::string::npos)
            << cli.Err();
        EXPECT_EQ(ConnectsTo("127.0.0.1", static_cast<std::uint16_t>(port)), c.fromIpv4);
        // Without ::1 on the machine a connect to it fails whatever the program does, so the
        // result would say nothing about --bind.
        if (ipv6) {
            EXPECT_EQ(ConnectsTo("::1", static_cast<std::uint16_t>(port)), c.fromIpv6);
        }
        End(cli);
    }
}

TEST(CliBind, AnAddressTheMachineDoesNotHaveIsCreateWrongWithTheReason) {
    for (const char* command : {"tcp listen", "udp bind"}) {
        SCOPED_TRACE(command);
        // Both families have three letters, so "udp bind" splits into "udp" and, from position 4,
        // "bind".
        const std::string family = std::string(command).substr(0, 3);
        const std::string verb = std::string(command).substr(4);
        CliProcess cli(CliPath(), {family, verb, "0", "--bind", "192.0.2.1"});
        EXPECT_EQ(cli.WaitExit(), 1) << cli.Err();
        EXPECT_NE(cli.Err().find("create wrong: Cannot assign requested address"),
                  std::string::npos)
            << cli.Err();
    }
}

TEST(CliBind, UdpBindOnIpv6LoopbackHearsOnlyIpv6Peers) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    CliProcess cli(CliPath(), {"udp", "bind", "0", "--bind", "::1", "--view", "text"});
    const unsigned port = StartedPort(cli);
    // The datagram that must not arrive goes first. Once "six" has been shown, "four" would have
    // been shown as well if the socket took it, so no timed wait for silence is needed.
    ASSERT_TRUE(SendDatagramTo("127.0.0.1", static_cast<std::uint16_t>(port), "four"));
    ASSERT_TRUE(SendDatagramTo("::1", static_cast<std::uint16_t>(port), "six"));
    ASSERT_TRUE(cli.WaitForOut("six"));
    End(cli);
    EXPECT_EQ(cli.Out().find("four"), std::string::npos) << cli.Out();
}

TEST(CliBind, ASendToTheLoopbackBroadcastGoesOnlyWithBroadcast) {
    // The receiver takes broadcasts on the IPv4 wildcard; the datagram stays on lo.
    UniqueFd receiver(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_in any{};
    any.sin_family = AF_INET;
    ASSERT_EQ(::bind(receiver.Get(), reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
    const std::string port = Port(LocalPort(receiver.Get()));
    {
        // Linux refuses a send to a broadcast address with EACCES, "Permission denied", unless the
        // socket has SO_BROADCAST set; this run shows that the program does not set it unasked.
        CliProcess cli(CliPath(), {"udp", "send", "127.255.255.255", port, "-s", "no"});
        EXPECT_EQ(cli.WaitExit(), 1) << cli.Err();
        EXPECT_NE(cli.Err().find("SEND error: Permission denied"), std::string::npos) << cli.Err();
    }
    CliProcess cli(CliPath(),
                   {"udp", "send", "127.255.255.255", port, "-s", "to all", "--broadcast"});
    EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
    char buf[64] = {};
    // The receiver does not block, so recv gives -1 until the datagram is there; 6 is the length
    // of "to all". The condition takes the datagram off the socket, which is why buf is filled
    // outside it.
    ASSERT_TRUE(cli.WaitFor([&] { return ::recv(receiver.Get(), buf, sizeof buf, 0) == 6; }));
    EXPECT_EQ(std::string(buf, 6), "to all");
}

TEST(CliBind, UdpBindJoinsItsGroupOnTheLoopbackInterface) {
    CliProcess cli(CliPath(), {"udp", "bind", "0", "--join", "239.255.0.7", "--multicast-if", "lo",
                               "--view", "text"});
    // Waits for either outcome. Waiting for the port alone would turn a machine that refuses the
    // join into a timeout and a failure, where the test should be skipped.
    ASSERT_TRUE(cli.WaitFor([&] {
        return cli.ListeningPort() != 0 || cli.Err().find("create wrong") != std::string::npos;
    })) << cli.Err();
    if (cli.ListeningPort() == 0)
        GTEST_SKIP() << "this machine does not let a socket join 239.255.0.7 on lo: " << cli.Err();
    const unsigned port = cli.ListeningPort();
    EXPECT_NE(cli.Err().find("(group 239.255.0.7; interface lo)"), std::string::npos) << cli.Err();
    ASSERT_TRUE(SendToGroupOnLoopback("239.255.0.7", static_cast<std::uint16_t>(port), "group"));
    EXPECT_TRUE(cli.WaitForOut("group"));
    End(cli);
}

} // namespace
