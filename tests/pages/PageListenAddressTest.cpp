// The listen address of both pages (the Send menu's Listen address..., here set on the page's
// core as the view sets it): where the TCP server and the UDP bind take peers, an address the
// machine does not have, and the UDP page's broadcast, multicast and echo of its own datagrams.
// Peers on 127.0.0.1 and ::1 only.
// System socket headers come before the platform's, which declares some of their names too.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Loopback6Peer.h"
#include "LoopbackLiterals.h"
#include "res/resource.h"
#include "tcp/TcpPageFixture.h"
#include "udp/UdpPageFixture.h"

namespace {

BindOptions Scope(BindScope scope, const char* address = "") {
    BindOptions options;
    options.scope = scope;
    options.address = address;
    return options;
}

struct ScopeCase {
    const char* name;
    BindOptions options;
    bool needsIpv6;
    bool fromIpv4;
    bool fromIpv6;
    const char* place; // what the event line adds
};

const ScopeCase kScopes[] = {
    {"all IPv4 (default)", Scope(BindScope::AllIpv4), false, true, false, ""},
    {"both families", Scope(BindScope::AllInterfaces), true, true, true,
     " (all interfaces, IPv4 and IPv6)"},
    {"loopback", Scope(BindScope::Loopback), true, true, true, " (loopback only)"},
    {"127.0.0.1", Scope(BindScope::Address, "127.0.0.1"), false, true, false,
     " (address 127.0.0.1)"},
    {"::1", Scope(BindScope::Address, "::1"), true, false, true, " (address ::1)"},
};

class TcpListenAddressTest : public TcpPageTest {
protected:
    void SetUp() override {
        TcpPageTest::SetUp();
        OpenPage();
        m_options.events = true;
        m_page->m_record.SetOptions(&m_options);
        m_page->ApplyLogOptions();
    }
    LogOptions m_options;
};

TEST_F(TcpListenAddressTest, TheServerListensWhereTheChoiceSaysAndTheEventLineSaysWhere) {
    const bool ipv6 = HasIpv6Loopback();
    for (const ScopeCase& c : kScopes) {
        SCOPED_TRACE(c.name);
        if (c.needsIpv6 && !ipv6) {
            std::printf("skipped %s: this machine has no IPv6 loopback (::1)\n", c.name);
            continue;
        }
        m_page->m_core.bindOptions = c.options;
        Click(IDC_CLEAR);
        const std::uint16_t port = StartListening();
        EXPECT_EQ(LogText(), "* listening on port " + std::to_string(port) + c.place + "\r\n");
        EXPECT_EQ(ConnectsTo("127.0.0.1", port), c.fromIpv4);
        if (ipv6) {
            EXPECT_EQ(ConnectsTo("::1", port), c.fromIpv6);
        }
        Click(IDC_CONNECT); // Stop; a client still served is closed after it
        if (m_page->m_nState == 4)
            Click(IDC_CLOSE_CONNECT);
        ASSERT_TRUE(PumpUntil([&] { return m_page->m_nState == 0; }));
    }
}

TEST_F(TcpListenAddressTest, AnAddressTheMachineDoesNotHaveIsCreateWrongWithTheReason) {
    m_page->m_core.bindOptions = Scope(BindScope::Address, "192.0.2.1");
    Click(IDC_SERVER);
    SetText(IDC_PORT, std::to_string(FreePort()));
    Click(IDC_CONNECT);
    EXPECT_EQ(m_page->m_nState, 0);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"create wrong"});
    EXPECT_EQ(LogText(), "* create wrong: Cannot assign requested address\r\n");
}

TEST_F(TcpListenAddressTest, TheClientsLocalAddressIsNotTheListenAddress) {
    m_page->m_core.bindOptions = Scope(BindScope::Address, "192.0.2.1");
    LoopbackListener listener;
    const UniqueFd peer = ConnectToPeer(listener);
    EXPECT_TRUE(peer.Valid());
    EXPECT_EQ(m_page->m_nState, 1);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

class UdpListenAddressTest : public UdpPageTest {
protected:
    void SetUp() override {
        UdpPageTest::SetUp();
        OpenPage();
        m_options.events = true;
        m_page->m_record.SetOptions(&m_options);
        m_page->ApplyLogOptions();
    }
    // Bind mode on a free port with the options: state 1, or false where the machine refuses
    // them (the box and the log say why).
    bool BindWith(const BindOptions& options, std::uint16_t& port) {
        m_page->m_core.bindOptions = options;
        port = udptest::FreeUdpPort();
        Click(IDC_BIND);
        SetText(IDC_PORT, std::to_string(port));
        Click(IDC_CONNECT);
        return m_page->m_nState == 1;
    }
    LogOptions m_options;
};

TEST_F(UdpListenAddressTest, TheBindTakesThePeersOfTheChoice) {
    const bool ipv6 = HasIpv6Loopback();
    for (const ScopeCase& c : kScopes) {
        SCOPED_TRACE(c.name);
        if (c.needsIpv6 && !ipv6)
            continue;
        Click(IDC_CLEAR);
        std::uint16_t port = 0;
        ASSERT_TRUE(BindWith(c.options, port));
        EXPECT_EQ(LogText(), "* bound to port " + std::to_string(port) + c.place + "\r\n");
        // What may not reach it goes first; RX counts what does.
        const struct {
            const char* literal;
            bool reaches;
        } peers[] = {{"127.0.0.1", c.fromIpv4}, {"::1", ipv6 && c.fromIpv6}};
        int expected = 0;
        for (const auto& p : peers) {
            if (!p.reaches && (ipv6 || p.literal[0] != ':')) {
                SendDatagramTo(p.literal, port, "unheard");
            }
        }
        for (const auto& p : peers) {
            if (p.reaches) {
                ASSERT_TRUE(SendDatagramTo(p.literal, port, p.literal));
                expected += static_cast<int>(std::string(p.literal).size());
            }
        }
        EXPECT_TRUE(PumpUntil([&] { return m_page->m_nRx == expected; }));
        EXPECT_EQ(m_page->m_nRx, expected);
        Click(IDC_CLOSE_CONNECT);
    }
}

TEST_F(UdpListenAddressTest, AnAddressTheMachineDoesNotHaveIsCreateWrongWithTheReason) {
    std::uint16_t port = 0;
    EXPECT_FALSE(BindWith(Scope(BindScope::Address, "192.0.2.1"), port));
    EXPECT_EQ(m_page->m_nState, 0);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"create wrong"});
    EXPECT_EQ(LogText(), "* create wrong: Cannot assign requested address\r\n");
}

TEST_F(UdpListenAddressTest, ASendToABroadcastAddressGoesOnlyWithTheOption) {
    // The receiver takes broadcasts on the IPv4 wildcard; the datagram stays on lo.
    UniqueFd receiver(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_in any{};
    any.sin_family = AF_INET;
    ASSERT_EQ(::bind(receiver.Get(), reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
    const std::uint16_t port = LocalPort(receiver.Get());
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "allowed" : "not allowed");
        m_boxes.Clear();
        BindOptions options;
        options.broadcast = allowed;
        m_page->m_core.bindOptions = options;
        Click(IDC_SEND_DIRECT);
        SetText(IDC_REMOTE_HOST, "127.255.255.255");
        SetText(IDC_PORT, std::to_string(port));
        Click(IDC_CONNECT);
        ASSERT_EQ(m_page->m_nState, 2);
        SendText("to all");
        if (allowed) {
            EXPECT_TRUE(PumpUntil([&] { return udptest::Readable(receiver.Get()); }));
            EXPECT_EQ(ReadWaiting(receiver.Get()), "to all");
            EXPECT_EQ(m_page->m_nTx, 6);
        } else {
            EXPECT_TRUE(PumpUntil([&] { return !m_boxes.Texts().empty(); }));
            EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"SEND error"});
            EXPECT_EQ(m_page->m_nTx, 0);
        }
        Click(IDC_CLOSE_CONNECT);
        Click(IDC_CLEAR);
    }
}

TEST_F(UdpListenAddressTest, ASendDirectToAnIpv6PeerWithDatagramOptionsGoesOnIpv6) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    Udp6Peer peer;
    BindOptions options;
    options.broadcast = true;
    options.hops = 3;
    m_page->m_core.bindOptions = options;
    Click(IDC_SEND_DIRECT);
    SetText(IDC_REMOTE_HOST, "::1");
    SetText(IDC_PORT, std::to_string(peer.Port()));
    Click(IDC_CONNECT);
    ASSERT_EQ(m_page->m_nState, 2);
    SendText("six");
    const auto got = peer.Receive();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, "six");
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(UdpListenAddressTest, ABindJoinsItsGroupAndHearsItOnLoopback) {
    BindOptions options;
    options.group = "239.255.0.4";
    options.interface = "lo";
    std::uint16_t port = 0;
    if (!BindWith(options, port))
        GTEST_SKIP() << "this machine does not let a socket join 239.255.0.4 on the loopback "
                        "interface: "
                     << LogText();
    EXPECT_EQ(LogText(),
              "* bound to port " + std::to_string(port) + " (group 239.255.0.4; interface lo)\r\n");
    ASSERT_TRUE(SendToGroupOnLoopback("239.255.0.4", port, "grp"));
    EXPECT_TRUE(PumpUntil([&] { return m_page->m_nRx == 3; }));
    EXPECT_EQ(m_page->m_nState, 2);
}

// A page whose latest sender is itself (its own address, or its own group with multicast
// loopback on) hears what it sends and does not echo it: AutoAck would answer itself without
// end. Another sender is still echoed.
TEST_F(UdpListenAddressTest, AutoAckNeverEchoesThePagesOwnDatagrams) {
    const struct {
        const char* name;
        const char* group;
        const char* target; // "" the page's own address
    } cases[] = {
        {"its own address", "", "127.0.0.1"},
        {"its own group", "239.255.0.5", "239.255.0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BindOptions options;
        options.group = c.group;
        options.interface = *c.group != '\0' ? "lo" : "";
        options.multicastLoop = *c.group != '\0';
        std::uint16_t port = 0;
        SetCheck(IDC_AUTOACK, true);
        if (!BindWith(options, port)) {
            std::printf("skipped %s: this machine refuses the group on lo\n", c.name);
            Click(IDC_CLEAR);
            continue;
        }
        UdpPeer peer;
        Deliver(peer, "hi");
        ASSERT_TRUE(peer.Receive().has_value()) << "the peer is echoed";
        m_page->m_peerIp = c.target;
        m_page->m_nPeerPort = port;
        SendText("self");
        ASSERT_TRUE(PumpUntil([&] { return m_page->m_nRx == 2 + 4; }));
        // The peer's next datagram is echoed, and comes after the page's own one alone.
        Deliver(peer, "again", [&] { return m_page->m_nRx == 2 + 4 + 5; });
        const auto echoed = peer.Receive();
        ASSERT_TRUE(echoed.has_value());
        EXPECT_EQ(echoed->bytes, "again");
        EXPECT_EQ(m_page->m_nRx, 2 + 4 + 5);
        EXPECT_EQ(m_page->m_nTx, 2 + 4 + 5) << "the echoes and the send, no echo of its own";
        Click(IDC_CLOSE_CONNECT);
        Click(IDC_CLEAR);
    }
}

} // namespace
