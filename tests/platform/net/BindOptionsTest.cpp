// Where CAsyncSocket binds as BindOptions say (all IPv4 interfaces, both families, loopback
// only, one address), and a datagram socket's broadcast, multicast and echo of its own sends:
// on real sockets, reached from 127.0.0.1 and ::1 only.
// System socket headers come before the platform's, which declares some of their names too.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Loopback6Peer.h"
#include "LoopbackLiterals.h"
#include "LoopbackPeer.h"
#include "Pump.h"
#include "platform/net/AsyncSocket.h"

namespace {

// A datagram socket that keeps every datagram it is given, and what its sends did.
class DatagramSocket : public CAsyncSocket {
public:
    std::vector<std::string> received;
    std::vector<int> failures;
    int taken = 0;

protected:
    // Reads until ReceiveFrom returns SOCKET_ERROR, so one notification can add several datagrams,
    // in the order they were read. A return of 0 does not end the loop: it is kept as an empty
    // string.
    void OnReceive(int) override {
        char buf[256];
        CString address;
        UINT port = 0;
        int n = 0;
        while ((n = ReceiveFrom(buf, sizeof buf, address, port)) != SOCKET_ERROR)
            received.emplace_back(buf, static_cast<std::size_t>(n));
    }
    // Echoes are left out of the count, so the tests can compare taken with the number of their
    // own SendTo calls.
    void OnSent(const SentBytes& sent) override { taken += sent.echo ? 0 : 1; }
    // A refusal by the system shows up here while the test pumps, not in what SendTo returned, so
    // the codes are kept in order for the test to look at later.
    void OnSendFailed(int e, BOOL) override { failures.push_back(e); }
};

// The family and the address text getsockname reports.
struct Bound {
    // AF_UNSPEC stays when getsockname fails. No test expects that family, so a failed query
    // cannot pass for a bound socket.
    int family = AF_UNSPEC;
    std::string address;
    std::uint16_t port = 0;
};

Bound BoundOf(const CAsyncSocket& socket) {
    // sockaddr_storage is large enough for either family; ss_family then decides which of the two
    // layouts the bytes are read as.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    Bound bound;
    if (::getsockname(static_cast<int>(socket.m_hSocket), reinterpret_cast<sockaddr*>(&address),
                      &length) != 0)
        return bound;
    char text[INET6_ADDRSTRLEN] = {};
    bound.family = address.ss_family;
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        // The port is turned to host order here, because the tests hand it straight to the peers
        // and to SendTo.
        bound.port = ntohs(v6.sin6_port);
    } else {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        bound.port = ntohs(v4.sin_port);
    }
    bound.address = text;
    return bound;
}

// Gives the interface the socket is tied to, or an empty string when it is tied to none. A failed
// query gives "?", which no row of kScopes expects.
std::string BoundDevice(const CAsyncSocket& socket) {
    // Zero-filled and one byte longer than the longest name, so the text is terminated even when
    // the system writes nothing for a socket without a device.
    char name[IF_NAMESIZE + 1] = {};
    socklen_t length = sizeof name;
    if (::getsockopt(static_cast<int>(socket.m_hSocket), SOL_SOCKET, SO_BINDTODEVICE, name,
                     &length) != 0)
        return "?";
    return name;
}

// The address counts for BindScope::Address; the rows of other scopes leave it empty.
BindOptions Scope(BindScope scope, const char* address = "") {
    BindOptions options;
    options.scope = scope;
    options.address = address;
    return options;
}

struct ScopeCase {
    const char* name;
    BindOptions options;
    // The row is skipped on a machine without ::1, since its socket is an IPv6 one even where IPv4
    // peers also reach it.
    bool needsIpv6;
    int family;
    const char* boundAddress;
    const char* device; // what SO_BINDTODEVICE reports
    bool fromIpv4;      // 127.0.0.1 reaches it
    bool fromIpv6;      // ::1 reaches it
};

const ScopeCase kScopes[] = {
    {"all IPv4", Scope(BindScope::AllIpv4), false, AF_INET, "0.0.0.0", "", true, false},
    {"both families", Scope(BindScope::AllInterfaces), true, AF_INET6, "::", "", true, true},
    {"loopback", Scope(BindScope::Loopback), true, AF_INET6, "::", "lo", true, true},
    {"127.0.0.1", Scope(BindScope::Address, "127.0.0.1"), false, AF_INET, "127.0.0.1", "", true,
     false},
    {"::1", Scope(BindScope::Address, "::1"), true, AF_INET6, "::1", "", false, true},
    {"[::1]", Scope(BindScope::Address, "[::1]"), true, AF_INET6, "::1", "", false, true},
};

TEST(BindScope, AStreamListenerTakesThePeersOfItsScopeAndNoOthers) {
    const bool ipv6 = HasIpv6Loopback();
    for (const ScopeCase& c : kScopes) {
        SCOPED_TRACE(c.name);
        if (c.needsIpv6 && !ipv6) {
            std::printf("skipped %s: this machine has no IPv6 loopback (::1)\n", c.name);
            continue;
        }
        CAsyncSocket server;
        // The options have to be set before Create, which is where the socket is bound.
        server.SetBindOptions(c.options);
        // Port 0 lets the system choose a free port; BoundOf reads back which one, and the peers
        // are sent there.
        ASSERT_TRUE(server.Create(0, SOCK_STREAM)) << WSAGetLastError();
        ASSERT_TRUE(server.Listen(5));
        const Bound bound = BoundOf(server);
        EXPECT_EQ(bound.family, c.family);
        EXPECT_EQ(bound.address, c.boundAddress);
        EXPECT_EQ(BoundDevice(server), c.device);
        // Nothing is accepted in this test: the system completes a connection from the listen
        // queue, whose length of 5 is more than the two attempts made here.
        EXPECT_EQ(ConnectsTo("127.0.0.1", bound.port), c.fromIpv4);
        // Without an IPv6 loopback a connection to ::1 would fail whatever the scope, so it would
        // tell nothing about the socket.
        if (ipv6) {
            EXPECT_EQ(ConnectsTo("::1", bound.port), c.fromIpv6);
        }
    }
}

TEST(BindScope, ADatagramSocketTakesThePeersOfItsScope) {
    const bool ipv6 = HasIpv6Loopback();
    for (const ScopeCase& c : kScopes) {
        SCOPED_TRACE(c.name);
        if (c.needsIpv6 && !ipv6)
            continue;
        DatagramSocket socket;
        socket.SetBindOptions(c.options);
        ASSERT_TRUE(socket.Create(0, SOCK_DGRAM)) << WSAGetLastError();
        const Bound bound = BoundOf(socket);
        EXPECT_EQ(bound.family, c.family);
        EXPECT_EQ(bound.address, c.boundAddress);
        // What it is not reached from is sent first: it must not be what arrives first.
        const struct {
            const char* literal;
            // On a machine without ::1 the second peer counts as not reaching, so nothing is
            // expected from it.
            bool reaches;
        } peers[] = {{"127.0.0.1", c.fromIpv4}, {"::1", ipv6 && c.fromIpv6}};
        for (const auto& p : peers)
            if (!p.reaches && (ipv6 || p.literal[0] != ':')) {
                SendDatagramTo(p.literal, bound.port, std::string("not ") + p.literal);
            }
        std::vector<std::string> expected;
        for (const auto& p : peers) {
            if (p.reaches) {
                ASSERT_TRUE(SendDatagramTo(p.literal, bound.port, p.literal));
                expected.emplace_back(p.literal);
            }
        }
        // Waiting for at least the expected number lets a stray datagram end the wait too; the
        // comparison below then fails on its text.
        ASSERT_TRUE(PumpUntil([&] { return socket.received.size() >= expected.size(); }));
        EXPECT_EQ(socket.received, expected);
    }
}

TEST(BindScope, AnAddressTheMachineDoesNotHaveOrCannotReadIsRefused) {
    // The first address is well formed but belongs to no interface, so it is the bind that fails.
    // The others fail as text: empty, three parts instead of four, a host name, which is not
    // looked up, and a zone naming no interface.
    const struct {
        const char* address;
        int error;
    } cases[] = {
        {"192.0.2.1", WSAEADDRNOTAVAIL},
        {"", WSAEINVAL},
        {"127.0.0", WSAEINVAL},
        {"localhost", WSAEINVAL},
        {"::1%no-such-interface", WSAEINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
            CAsyncSocket socket;
            socket.SetBindOptions(Scope(BindScope::Address, c.address));
            EXPECT_FALSE(socket.Create(0, type));
            EXPECT_EQ(WSAGetLastError(), c.error);
            // A refused Create must leave no handle behind.
            EXPECT_EQ(socket.m_hSocket, INVALID_SOCKET);
        }
    }
}

TEST(BindScope, TheChoiceStaysForTheNextCreateAndAnAddressGivenToCreateComesFirst) {
    CAsyncSocket socket;
    socket.SetBindOptions(Scope(BindScope::Address, "127.0.0.1"));
    ASSERT_TRUE(socket.Create(0, SOCK_DGRAM));
    socket.Close();
    // No options are set again after Close, so the address seen below can only come from the first
    // SetBindOptions.
    ASSERT_TRUE(socket.Create(0, SOCK_DGRAM));
    EXPECT_EQ(BoundOf(socket).address, "127.0.0.1");
    socket.Close();
    // This address alone would make Create fail, as the test above shows, so the success below
    // proves that the one passed to Create is used instead.
    socket.SetBindOptions(Scope(BindScope::Address, "192.0.2.1"));
    ASSERT_TRUE(socket.Create(0, SOCK_DGRAM, FD_ALL_EVENTS, "127.0.0.1"));
    EXPECT_EQ(BoundOf(socket).address, "127.0.0.1");
}

TEST(BindScope, WithBothFamiliesTheDefaultScopeTakesIpv6PeersWhateverTheDatagramOptions) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    // The scope keeps its default and only broadcast changes: setting a datagram option must not
    // turn the socket back into an IPv4 one.
    BindOptions options;
    options.broadcast = true;
    DatagramSocket socket;
    socket.SetBothFamilies(TRUE);
    socket.SetBindOptions(options);
    ASSERT_TRUE(socket.Create(0, SOCK_DGRAM)) << WSAGetLastError();
    const Bound bound = BoundOf(socket);
    EXPECT_EQ(bound.family, AF_INET6);
    EXPECT_EQ(bound.address, "::");
    ASSERT_TRUE(SendDatagramTo("127.0.0.1", bound.port, "four"));
    ASSERT_TRUE(SendDatagramTo("::1", bound.port, "six"));
    ASSERT_TRUE(PumpUntil([&] { return socket.received.size() == 2; }));
    EXPECT_EQ(socket.received, (std::vector<std::string>{"four", "six"}));
}

// --- Broadcast ---

TEST(DatagramBroadcast, ASendToTheLoopbackBroadcastGoesOnlyWithTheOption) {
    // The receiver takes broadcasts: bound to the IPv4 wildcard (the datagram stays on lo).
    DatagramSocket receiver;
    ASSERT_TRUE(receiver.Create(0, SOCK_DGRAM));
    const std::uint16_t port = BoundOf(receiver).port;

    DatagramSocket plain;
    ASSERT_TRUE(plain.Create(0, SOCK_DGRAM, FD_ALL_EVENTS, "127.0.0.1"));
    // SendTo reports all 7 bytes as taken although the datagram is refused; the refusal,
    // WSAEACCES, reaches OnSendFailed during the pump.
    ASSERT_EQ(plain.SendTo("refused", 7, port, "127.255.255.255"), 7);
    ASSERT_TRUE(PumpUntil([&] { return !plain.failures.empty(); }));
    EXPECT_EQ(plain.failures, std::vector<int>{WSAEACCES});

    DatagramSocket allowed;
    BindOptions options = Scope(BindScope::Address, "127.0.0.1");
    options.broadcast = true;
    allowed.SetBindOptions(options);
    ASSERT_TRUE(allowed.Create(0, SOCK_DGRAM));
    ASSERT_EQ(allowed.SendTo("broadcast", 9, port, "127.255.255.255"), 9);
    ASSERT_TRUE(PumpUntil([&] { return !receiver.received.empty(); }));
    // Comparing the whole list also shows that "refused", sent earlier to the same port, never
    // arrived.
    EXPECT_EQ(receiver.received, std::vector<std::string>{"broadcast"});
    EXPECT_TRUE(allowed.failures.empty());
    EXPECT_EQ(allowed.taken, 1);
}

// --- Multicast ---

class DatagramMulticast : public ::testing::Test {
protected:
    // A member of the group on the loopback interface; skips where the machine forbids it.
    void Join(DatagramSocket& member, const char* group, BindScope scope = BindScope::AllIpv4) {
        BindOptions options = Scope(scope);
        options.group = group;
        // Names the interface on which the group is joined, so the test does not depend on the
        // machine's default multicast route.
        options.interface = "lo";
        member.SetBindOptions(options);
        if (!member.Create(0, SOCK_DGRAM))
            GTEST_SKIP() << "this machine does not let a socket join " << group
                         << " on the loopback interface (error " << WSAGetLastError() << ")";
    }
    // A sender whose multicast goes out on the loopback interface.
    void Sender(DatagramSocket& sender, bool loop, bool ipv6 = false) {
        BindOptions options = Scope(ipv6 ? BindScope::AllInterfaces : BindScope::AllIpv4);
        options.interface = "lo";
        options.multicastLoop = loop;
        // One hop keeps the datagram from being forwarded by a router.
        options.hops = 1;
        sender.SetBindOptions(options);
        ASSERT_TRUE(sender.Create(0, SOCK_DGRAM)) << WSAGetLastError();
    }
};

int MulticastLoop(const CAsyncSocket& socket, int level, int name) {
    // Stays -1 when getsockopt fails, which matches neither the 0 nor the 1 the tests expect.
    int on = -1;
    socklen_t length = sizeof on;
    ::getsockopt(static_cast<int>(socket.m_hSocket), level, name, &on, &length);
    return on;
}

TEST_F(DatagramMulticast, AnIpv4GroupOnLoopbackIsHeardAndLoopbackIsOffUnlessAsked) {
    DatagramSocket member;
    Join(member, "239.255.0.1");
    // GTEST_SKIP inside Join returns from Join alone, so the test has to leave by itself.
    if (IsSkipped())
        return;
    const std::uint16_t port = BoundOf(member).port;
    // The loopback interface hands every multicast back whatever the option says: the option
    // is read from the socket.
    DatagramSocket plain;
    // No options are set here. The system starts a socket with multicast loopback on, so reading 0
    // shows that Create turns it off.
    ASSERT_TRUE(plain.Create(0, SOCK_DGRAM));
    EXPECT_EQ(MulticastLoop(plain, IPPROTO_IP, IP_MULTICAST_LOOP), 0);
    EXPECT_EQ(MulticastLoop(member, IPPROTO_IP, IP_MULTICAST_LOOP), 0);

    DatagramSocket sender;
    Sender(sender, true);
    EXPECT_EQ(MulticastLoop(sender, IPPROTO_IP, IP_MULTICAST_LOOP), 1);
    ASSERT_EQ(sender.SendTo("heard", 5, port, "239.255.0.1"), 5);
    // A failed send also ends the wait, so the test reports the error code instead of only running
    // out of time.
    ASSERT_TRUE(PumpUntil([&] { return !member.received.empty() || !sender.failures.empty(); }));
    EXPECT_TRUE(sender.failures.empty());
    EXPECT_EQ(member.received, std::vector<std::string>{"heard"});
}

TEST_F(DatagramMulticast, ASocketOfBothFamiliesHasLoopbackOffAtBothLevels) {
    if (!HasIpv6Loopback())
        GTEST_SKIP() << "this machine has no IPv6 loopback (::1)";
    DatagramSocket socket;
    socket.SetBindOptions(Scope(BindScope::AllInterfaces));
    ASSERT_TRUE(socket.Create(0, SOCK_DGRAM));
    // A socket of both families keeps a separate setting for each level: the IPv4 one governs what
    // it sends to IPv4 groups, so turning off the IPv6 one alone would not be enough.
    EXPECT_EQ(MulticastLoop(socket, IPPROTO_IP, IP_MULTICAST_LOOP), 0);
    EXPECT_EQ(MulticastLoop(socket, IPPROTO_IPV6, IPV6_MULTICAST_LOOP), 0);
}

TEST_F(DatagramMulticast, AnIpv6GroupOnLoopbackIsHeard) {
    if (!HasIpv6Loopback())
        GTEST_SKIP() << "this machine has no IPv6 loopback (::1)";
    DatagramSocket member;
    Join(member, "ff12::7a:1", BindScope::AllInterfaces);
    if (IsSkipped())
        return;
    DatagramSocket sender;
    Sender(sender, true, true);
    // An ff12 group is link-local and means nothing without an interface, so its index is added as
    // the zone: with index 1 the text is "ff12::7a:1%1".
    const std::string to = "ff12::7a:1%" + std::to_string(::if_nametoindex("lo"));
    ASSERT_EQ(sender.SendTo("six", 3, BoundOf(member).port, to.c_str()), 3);
    // The send's outcome is awaited first, because only a failure reported here tells a machine
    // that cannot send this multicast from a member that did not hear it.
    ASSERT_TRUE(PumpUntil([&] { return sender.taken == 1 || !sender.failures.empty(); }));
    if (!sender.failures.empty())
        GTEST_SKIP() << "this machine sends no IPv6 multicast on the loopback interface (error "
                     << sender.failures[0] << ")";
    ASSERT_TRUE(PumpUntil([&] { return !member.received.empty(); }));
    EXPECT_EQ(member.received, std::vector<std::string>{"six"});
}

TEST_F(DatagramMulticast, WithOneAddressTheSocketIsBoundToTheGroupOnThatAddressesInterface) {
    BindOptions options = Scope(BindScope::Address, "127.0.0.1");
    options.group = "239.255.0.8";
    DatagramSocket member;
    member.SetBindOptions(options);
    if (!member.Create(0, SOCK_DGRAM))
        GTEST_SKIP() << "this machine does not let a socket join 239.255.0.8 on the loopback "
                        "interface (error "
                     << WSAGetLastError() << ")";
    const Bound bound = BoundOf(member);
    EXPECT_EQ(bound.address, "239.255.0.8");
    // Unicast to the port does not reach it; the group does.
    ASSERT_TRUE(SendDatagramTo("127.0.0.1", bound.port, "unicast"));
    DatagramSocket sender;
    Sender(sender, true);
    ASSERT_EQ(sender.SendTo("group", 5, bound.port, "239.255.0.8"), 5);
    ASSERT_TRUE(PumpUntil([&] { return !member.received.empty(); }));
    // The unicast datagram was sent first, so if it were delivered it would stand before "group"
    // in this list.
    EXPECT_EQ(member.received, std::vector<std::string>{"group"});
}

TEST_F(DatagramMulticast, BadGroupsInterfacesAndHopsAreRefused) {
    // Each row has one fault. 256 is just past 255, the largest hop count the one-byte header
    // field can hold. In the last row both addresses are readable but their families differ, hence
    // another error code.
    const struct {
        const char* name;
        const char* group;
        const char* interface;
        int hops;
        BindScope scope;
        const char* address;
        int error;
    } cases[] = {
        {"unicast group", "127.0.0.1", "", 0, BindScope::AllIpv4, "", WSAEINVAL},
        {"unreadable group", "239.255.0", "", 0, BindScope::AllIpv4, "", WSAEINVAL},
        {"no such interface", "239.255.0.1", "no-such-if", 0, BindScope::AllIpv4, "", WSAEINVAL},
        {"hops above 255", "", "", 256, BindScope::AllIpv4, "", WSAEINVAL},
        {"IPv6 group on an IPv4 address", "ff12::1", "", 0, BindScope::Address, "127.0.0.1",
         WSAEAFNOSUPPORT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BindOptions options = Scope(c.scope, c.address);
        options.group = c.group;
        options.interface = c.interface;
        options.hops = c.hops;
        CAsyncSocket socket;
        socket.SetBindOptions(options);
        EXPECT_FALSE(socket.Create(0, SOCK_DGRAM));
        EXPECT_EQ(WSAGetLastError(), c.error);
    }
}

// --- The echo of a socket's own sends ---

TEST(DatagramEcho, ASocketThatEchoesNeverEchoesItsOwnDatagrams) {
    DatagramSocket socket;
    socket.SetEcho(TRUE);
    ASSERT_TRUE(socket.Create(0, SOCK_DGRAM));
    const std::uint16_t port = BoundOf(socket).port;
    // To itself: an echo would come back to it, and be echoed again, without end.
    ASSERT_EQ(socket.SendTo("self", 4, port, "127.0.0.1"), 4);
    // "self" has to be in before the peer sends, so that the order checked at the end is fixed.
    ASSERT_TRUE(PumpUntil([&] { return !socket.received.empty(); }));
    // Another sender's datagram is echoed as always, and comes in after the one it sent.
    UdpPeer peer;
    ASSERT_TRUE(peer.SendTo(port, "other"));
    const auto echoed = peer.Receive();
    ASSERT_TRUE(echoed.has_value());
    EXPECT_EQ(echoed->bytes, "other");
    ASSERT_TRUE(PumpUntil([&] { return socket.received.size() >= 2; }));
    // An echo of "self" would have been queued before "other" and would show here as a second
    // "self".
    EXPECT_EQ(socket.received, (std::vector<std::string>{"self", "other"}));
}

TEST_F(DatagramMulticast, AMemberThatEchoesDoesNotEchoItsOwnSendsToTheGroup) {
    DatagramSocket member;
    member.SetEcho(TRUE);
    BindOptions options;
    options.group = "239.255.0.2";
    options.interface = "lo";
    // Lets the member hear its own send to the group, the datagram it must not echo.
    options.multicastLoop = true;
    member.SetBindOptions(options);
    if (!member.Create(0, SOCK_DGRAM))
        GTEST_SKIP() << "this machine does not let a socket join 239.255.0.2 on the loopback "
                        "interface (error "
                     << WSAGetLastError() << ")";
    const std::uint16_t port = BoundOf(member).port;
    ASSERT_EQ(member.SendTo("group", 5, port, "239.255.0.2"), 5);
    ASSERT_TRUE(PumpUntil([&] { return !member.received.empty(); }));
    UdpPeer peer;
    ASSERT_TRUE(peer.SendTo(port, "marker"));
    // The peer getting an answer shows that echoing is on, so the missing echo of "group" is not
    // just echo being disabled.
    ASSERT_TRUE(peer.Receive().has_value());
    ASSERT_TRUE(PumpUntil([&] { return member.received.size() >= 2; }));
    // "marker" closes the sequence: an echo sent back to the group would appear as a second
    // "group" ahead of it.
    EXPECT_EQ(member.received, (std::vector<std::string>{"group", "marker"}));
}

} // namespace
