// The sockets over IPv6 and with both families: literals of either family connect, a name
// resolves to IPv4 alone unless both families are on, a connection to a name with both kinds
// of address tries them as Happy Eyeballs does, dual-stack sockets show IPv4 peers as IPv4,
// and a datagram goes to the first address of its socket's family.
// System socket headers come before the platform's, which declares some of their names too.
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Loopback6Peer.h"
#include "LoopbackPeer.h"
#include "Pump.h"
#include "platform/net/Resolver.h"
#include "platform/net/Socket.h"

namespace {

// Drives CSocket over real loopback connections while names are answered from a fixed table
// instead of DNS. The fixture installs that table as the address resolver and records the families
// of each lookup, then takes it out again after the test together with any changed timeouts, since
// both settings are shared by all sockets. Tests usually open a peer, connect or send to a literal
// or a table name, and compare the peer's address as text. Notifications are counted by small
// CSocket subclasses, and a test pumps events until a count moves before it reads the data or the
// error.
class ReceivingSocket : public CSocket {
public:
    // Counts notifications, not bytes or datagrams, so tests wait for it to leave zero and then
    // read the data themselves.
    int receives = 0;

protected:
    // The data stays in the socket for the test's own Receive or ReceiveFrom. The error code is
    // ignored, so a notification carrying one counts too.
    void OnReceive(int) override { ++receives; }
};

// Names the tests use, each with A and AAAA entries as a DNS server would give them.
AddressList Answers(const std::string& host) {
    // The optional is dereferenced unchecked, so entries added here must be valid numeric
    // literals.
    auto parse = [](const char* text) { return *SocketAddress::Parse(text); };
    // IPv4 is listed first, so a connection that reaches ::1 shows that the socket code ordered
    // the addresses and did not just follow this list.
    if (host == "both.test")
        return {parse("127.0.0.1"), parse("::1")};
    if (host == "six.test")
        return {parse("::1")};
    if (host == "four.test")
        return {parse("127.0.0.1")};
    // An unlisted name gives an empty list, which the fixture's resolver reports as a failed
    // lookup.
    return {};
}

// TearDown runs even when an ASSERT ends a test early, so the resolver, the timeouts and the
// signal handler do not leak into the next test.
class Ipv6SocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda captures the fixture and writes to its members, so it must be removed before
        // the fixture goes away; TearDown does that.
        SetAddressResolverForTest(
            [this](const std::string& host, AddressFamilies families, AddressList& addresses) {
                // The families are recorded but not applied: the table returns both kinds of
                // address whatever was asked, which leaves the filtering to the code under test.
                asked.push_back(families);
                addresses = Answers(host);
                return !addresses.empty();
            });
        // Writing to a connection whose peer has closed raises SIGPIPE, which by default ends the
        // whole test process. Ignored, it becomes an ordinary send error.
        previousSigpipe = std::signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override {
        SetAddressResolverForTest({});
        CSocket::SetTimeoutsForTest({});
        std::signal(SIGPIPE, previousSigpipe);
    }

    // Returns "none" when there is no peer, so a lost connection shows up as a text mismatch in
    // the caller's EXPECT_EQ.
    static std::string PeerOf(CAsyncSocket& socket) {
        CString address;
        UINT port = 0;
        if (!socket.GetPeerName(address, port))
            return "none";
        return EndpointText(address.Str(), port);
    }

    // Holds one entry per lookup, in order; literals must leave it empty.
    std::vector<AddressFamilies> asked;
    void (*previousSigpipe)(int) = nullptr;
};

TEST_F(Ipv6SocketTest, AnIpv6LiteralConnectsWithTheOptionOff) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    Loopback6Listener listener;
    // Both spellings must reach the same peer and be shown the same way, with brackets.
    for (const char* host : {"::1", "[::1]"}) {
        CSocket socket;
        ASSERT_TRUE(socket.Create());
        ASSERT_TRUE(socket.Connect(host, listener.Port())) << host << " " << WSAGetLastError();
        EXPECT_EQ(PeerOf(socket), "[::1]:" + std::to_string(listener.Port()));
        UniqueFd peer = listener.Accept();
        ASSERT_TRUE(peer.Valid());
        ASSERT_EQ(socket.Send("six", 3), 3);
        EXPECT_EQ(ReadCount(peer.Get(), 3), "six");
    }
    EXPECT_TRUE(asked.empty()) << "a literal is never looked up";
}

TEST_F(Ipv6SocketTest, ANameWithOnlyAnIpv6AddressIsNotFoundUntilBothFamiliesAreOn) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    Loopback6Listener listener;
    CSocket off;
    ASSERT_TRUE(off.Create());
    // The table does answer ::1 here, so the error has to come from dropping addresses of the
    // unwanted family, not from an empty answer.
    EXPECT_FALSE(off.Connect("six.test", listener.Port()));
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);

    CSocket on;
    on.SetBothFamilies(TRUE);
    ASSERT_TRUE(on.Create());
    ASSERT_TRUE(on.Connect("six.test", listener.Port())) << WSAGetLastError();
    EXPECT_EQ(PeerOf(on), "[::1]:" + std::to_string(listener.Port()));
    // One lookup per Connect: the first socket asks for IPv4 alone, the second for both families.
    EXPECT_EQ(asked, (std::vector<AddressFamilies>{AddressFamilies::Ipv4, AddressFamilies::Both}));
}

TEST_F(Ipv6SocketTest, WithTheOptionOffANameConnectsToItsIpv4AddressOnly) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    // The IPv6 address listens on the same port, and must not be the one reached.
    LoopbackListener v4;
    // Both listeners need the same port number. If nothing listened on ::1, an attempt there would
    // be refused, and a fallback to IPv4 could hide it.
    Loopback6Listener v6(16, v4.Port());
    ASSERT_GT(v6.Port(), 0);
    CSocket socket;
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect("both.test", v4.Port()));
    EXPECT_EQ(PeerOf(socket), "127.0.0.1:" + std::to_string(v4.Port()));
}

TEST_F(Ipv6SocketTest, BothFamiliesPreferIpv6) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    LoopbackListener v4;
    Loopback6Listener v6(16, v4.Port());
    ASSERT_GT(v6.Port(), 0);
    CSocket socket;
    socket.SetBothFamilies(TRUE);
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect("both.test", v4.Port()));
    EXPECT_EQ(PeerOf(socket), "[::1]:" + std::to_string(v4.Port()));
    // The listener itself must hold the connection, which confirms from the other end what
    // GetPeerName said.
    EXPECT_TRUE(v6.Accept().Valid());
}

// The IPv6 address refuses, or never answers: the connection lands on the IPv4 address, within
// the connect bound, and the socket works.
struct FallbackCase {
    // Becomes the suffix of the test's name, so it must keep to characters GoogleTest accepts
    // there, such as letters and digits.
    const char* name;
    // True pairs the IPv4 listener with an IPv6 address that never answers; false leaves the IPv6
    // port closed, so the attempt fails at once.
    bool silent;
};

class Ipv6FallbackTest : public Ipv6SocketTest,
                         public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(Ipv6FallbackTest, ConnectsToTheIpv4AddressWhenTheIpv6OneFails) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    // Refused: nothing listens on ::1 at the IPv4 listener's port.
    SilentIpv6BesideIpv4 pair;
    if (GetParam().silent)
        pair = MakeSilentIpv6BesideIpv4();
    else
        pair.v4 = std::make_unique<LoopbackListener>();
    const std::uint16_t port = pair.Port();
    ASSERT_NE(port, 0) << "no port free on both families";
    // Refers into pair, which therefore has to live until the end of the test.
    LoopbackListener& v4 = *pair.v4;
    // Long enough that a connect stuck on the silent address would fail the test.
    CSocket::SetTimeoutsForTest({4000, SocketTimeouts::kDefaultSendStallMs});
    ReceivingSocket socket;
    socket.SetBothFamilies(TRUE);
    ASSERT_TRUE(socket.Create());
    ASSERT_TRUE(socket.Connect("both.test", port)) << WSAGetLastError();
    EXPECT_EQ(PeerOf(socket), "127.0.0.1:" + std::to_string(port));
    UniqueFd peer = v4.Accept();
    ASSERT_TRUE(peer.Valid());
    // Data goes both ways, since connecting is not enough: the receive notification must arrive
    // for the connection that won, and the reply must reach the same peer.
    ASSERT_TRUE(SendAll(peer.Get(), "four"));
    ASSERT_TRUE(PumpUntil([&] { return socket.receives > 0; }));
    char buffer[8] = {};
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer), 4);
    ASSERT_EQ(socket.Send("back", 4), 4);
    EXPECT_EQ(ReadCount(peer.Get(), 4), "back");
}

INSTANTIATE_TEST_SUITE_P(Ipv6, Ipv6FallbackTest,
                         ::testing::Values(FallbackCase{"Refused", false},
                                           FallbackCase{"Silent", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ipv6SocketTest, EveryAddressFailingGivesTheLastFailure) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    // Nothing is expected to listen at this port on either loopback address, so both attempts for
    // both.test are refused.
    const std::uint16_t port = FreePort();
    CSocket socket;
    socket.SetBothFamilies(TRUE);
    ASSERT_TRUE(socket.Create());
    EXPECT_FALSE(socket.Connect("both.test", port));
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

TEST_F(Ipv6SocketTest, ASilentAddressAloneTimesOutWithinTheBound) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    // The name six.test has a single address, so there is no other one to fall back to and the 300
    // ms connect bound decides the outcome.
    SilentLoopback6Listener silent;
    CSocket::SetTimeoutsForTest({300, SocketTimeouts::kDefaultSendStallMs});
    CSocket socket;
    socket.SetBothFamilies(TRUE);
    ASSERT_TRUE(socket.Create());
    EXPECT_FALSE(socket.Connect("six.test", silent.listener.Port()));
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
}

TEST_F(Ipv6SocketTest, ADualStackListenerShowsIpv4ClientsAsIpv4) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    CSocket listener;
    listener.SetBothFamilies(TRUE);
    // Port 0 lets the system choose; GetSockName reads the chosen port back for the clients.
    ASSERT_TRUE(listener.Create(0));
    ASSERT_TRUE(listener.Listen());
    CString local;
    UINT port = 0;
    ASSERT_TRUE(listener.GetSockName(local, port));
    EXPECT_EQ(std::string(local.Str()), "::");

    // Pairs a client's descriptor with the start of the text the listener must show for it.
    struct Client {
        UniqueFd fd;
        std::string shown;
    };
    std::vector<Client> clients;
    // The order matters: the loop expects the IPv4 connection to be accepted first and checks it
    // against the first entry.
    clients.push_back({ConnectLoopback(static_cast<std::uint16_t>(port)), "127.0.0.1"});
    clients.push_back({ConnectLoopback6(static_cast<std::uint16_t>(port)), "[::1]"});
    for (Client& client : clients) {
        ASSERT_TRUE(client.fd.Valid());
        CSocket accepted;
        // Accept fails until the connection has been noticed, so it is retried while events are
        // pumped.
        ASSERT_TRUE(PumpUntil([&] { return listener.Accept(accepted) != FALSE; }));
        EXPECT_EQ(PeerOf(accepted).substr(0, client.shown.size()), client.shown);
        ASSERT_EQ(accepted.Send("hi", 2), 2);
        // Reading the bytes at the client's end shows that the accepted socket belongs to this
        // client and not to the other one.
        EXPECT_EQ(ReadCount(client.fd.Get(), 2), "hi");
    }
}

TEST_F(Ipv6SocketTest, WithTheOptionOffAListenerIsIpv4Only) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    CSocket listener;
    ASSERT_TRUE(listener.Create(0));
    ASSERT_TRUE(listener.Listen());
    CString local;
    UINT port = 0;
    ASSERT_TRUE(listener.GetSockName(local, port));
    EXPECT_EQ(std::string(local.Str()), "0.0.0.0");
    UniqueFd six = ConnectLoopback6(static_cast<std::uint16_t>(port));
    EXPECT_FALSE(six.Valid()) << "nothing listens on IPv6";
}

TEST_F(Ipv6SocketTest, DatagramsOverIpv6ShowTheSenderBracketed) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    Udp6Peer peer;
    ReceivingSocket socket;
    // Both families are off here, so the literal bind address alone makes this an IPv6 socket.
    ASSERT_TRUE(socket.Create(0, SOCK_DGRAM, FD_ALL_EVENTS, "::1"));
    ASSERT_GE(socket.SendTo("ping", 4, peer.Port(), "::1"), 0);
    const auto got = peer.Receive();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, "ping");
    // The socket was bound to a port of the system's choice, so the reply goes to the port the
    // datagram came from.
    ASSERT_TRUE(peer.SendTo(got->port, "pong"));
    ASSERT_TRUE(PumpUntil([&] { return socket.receives > 0; }));
    char buffer[8] = {};
    CString from;
    UINT fromPort = 0;
    EXPECT_EQ(socket.ReceiveFrom(buffer, sizeof buffer, from, fromPort), 4);
    EXPECT_EQ(EndpointText(from.Str(), fromPort), "[::1]:" + std::to_string(peer.Port()));
}

TEST_F(Ipv6SocketTest, ADatagramToAFamilyTheSocketCannotReachIsRefused) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    CSocket v4;
    ASSERT_TRUE(v4.Create(0, SOCK_DGRAM));
    // A literal needs no lookup, so the mismatch is reported by SendTo itself. Nothing leaves the
    // socket, and port 9 needs no receiver.
    EXPECT_EQ(v4.SendTo("x", 1, 9, "::1"), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    CSocket v6only;
    ASSERT_TRUE(v6only.Create(0, SOCK_DGRAM, FD_ALL_EVENTS, "::1"));
    EXPECT_EQ(v6only.SendTo("x", 1, 9, "127.0.0.1"), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
}

// Records send failures that arrive as notifications, after SendTo has already returned success.
class SendFailedSocket : public ReceivingSocket {
public:
    int failures = 0;
    int lastError = 0;

protected:
    void OnSendFailed(int nErrorCode, BOOL) override {
        ++failures;
        lastError = nErrorCode;
    }
};

TEST_F(Ipv6SocketTest, ADualStackDatagramSocketReachesBothFamiliesAndShowsIpv4AsIpv4) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    UdpPeer v4;
    Udp6Peer v6;
    ReceivingSocket socket;
    socket.SetBothFamilies(TRUE);
    ASSERT_TRUE(socket.Create(0, SOCK_DGRAM));
    // A name goes to its first address of the socket's family: IPv6 first on a dual-stack one.
    ASSERT_GE(socket.SendTo("by name", 7, v6.Port(), "both.test"), 0);
    const auto named = v6.Receive();
    ASSERT_TRUE(named.has_value());
    EXPECT_EQ(named->bytes, "by name");
    // The same socket now sends to an IPv4 literal, and the reply below must show its sender
    // without a mapped prefix.
    ASSERT_GE(socket.SendTo("to four", 7, v4.Port(), "127.0.0.1"), 0);
    const auto four = v4.Receive();
    ASSERT_TRUE(four.has_value());
    ASSERT_TRUE(v4.SendTo(four->port, "back"));
    ASSERT_TRUE(PumpUntil([&] { return socket.receives > 0; }));
    char buffer[8] = {};
    CString from;
    UINT fromPort = 0;
    EXPECT_EQ(socket.ReceiveFrom(buffer, sizeof buffer, from, fromPort), 4);
    EXPECT_EQ(EndpointText(from.Str(), fromPort), "127.0.0.1:" + std::to_string(v4.Port()));
}

TEST_F(Ipv6SocketTest, ADatagramToANameTakesTheFirstAddressOfItsSocketsFamily) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    UdpPeer v4;
    SendFailedSocket socket;
    socket.SetBothFamilies(TRUE);
    // An IPv4 socket, with both families on: the name's IPv6 address is passed over.
    ASSERT_TRUE(socket.Create(0, SOCK_DGRAM, FD_ALL_EVENTS, "127.0.0.1"));
    ASSERT_GE(socket.SendTo("four", 4, v4.Port(), "both.test"), 0);
    const auto got = v4.Receive();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, "four");
    // A name with no address of the socket's family is not found.
    ASSERT_GE(socket.SendTo("none", 4, v4.Port(), "six.test"), 0);
    ASSERT_TRUE(PumpUntil([&] { return socket.failures > 0; }));
    EXPECT_EQ(socket.lastError, WSAHOST_NOT_FOUND);
}

} // namespace
