// Both pages over IPv6, against peers on ::1 (and 127.0.0.1): the Remote Host box takes IPv6
// literals with Both families off, peers are shown "[addr]:port" in the label and the events,
// Both families makes the pages' sockets dual-stack (IPv4 peers shown as IPv4) and lets a name's
// IPv6 address be tried first, falling back to its IPv4 one, and a label too narrow for a peer
// shows it whole in its tooltip.
#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <optional>
#include <string>

#include "Loopback6Peer.h"
#include "WindowSystemInput.h"
#include "common/LogOptions.h"
#include "common/PageState.h"
#include "common/SendOptions.h"
#include "platform/net/Resolver.h"
#include "platform/net/Socket.h"
#include "res/resource.h"
#include "tcp/TcpPageFixture.h"
#include "udp/UdpPageFixture.h"

namespace {

// A name with an AAAA and an A entry, as a DNS server would answer it; the test's table only.
void InstallDualResolver() {
    SetAddressResolverForTest([](const std::string& host, AddressFamilies, AddressList& out) {
        if (host == "dual.test")
            out = {*SocketAddress::Parse("127.0.0.1"), *SocketAddress::Parse("::1")};
        else if (host == "six.test")
            out = {*SocketAddress::Parse("::1")};
        return !out.empty();
    });
}

std::string Port(unsigned port) {
    return std::to_string(port);
}

class TcpIpv6Test : public TcpPageTest {
protected:
    void SetUp() override {
        TcpPageTest::SetUp();
        InstallDualResolver();
        OpenPage();
        m_log.events = true;
        m_page->m_record.SetOptions(&m_log);
        m_page->m_core.SetSendOptions(&m_send);
    }
    // Client mode: connects to host:port and returns whether the page is connected.
    bool ConnectTo(const std::string& host, std::uint16_t port) {
        SetText(IDC_REMOTE_HOST, host);
        SetText(IDC_PORT, Port(port));
        m_boxes.Clear();
        Click(IDC_CONNECT);
        return m_page->m_nState == kTcpConnected;
    }

    LogOptions m_log;
    SendOptions m_send;
};

TEST_F(TcpIpv6Test, TheRemoteHostBoxTakesIpv6LiteralsWithTheOptionOff) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    Loopback6Listener listener;
    for (const char* host : {"::1", "[::1]"}) {
        SCOPED_TRACE(host);
        ASSERT_TRUE(ConnectTo(host, listener.Port())) << m_boxes.Texts().size();
        const std::string peer = "[::1]:" + Port(listener.Port());
        EXPECT_EQ(Text(IDC_PEER), "已连接：" + peer);
        EXPECT_NE(LogText().find("* connected to " + peer), std::string::npos) << LogText();
        UniqueFd accepted = listener.Accept();
        ASSERT_TRUE(accepted.Valid());
        SetText(IDC_SEND_DATA, "over six");
        Click(IDC_SEND);
        EXPECT_EQ(ReadCount(accepted.Get(), 8), "over six");
        Click(IDC_CLOSE_CONNECT);
        EXPECT_EQ(m_page->m_nState, kTcpIdle);
    }
}

TEST_F(TcpIpv6Test, ANameWithOnlyAnIpv6AddressNeedsBothFamilies) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    Loopback6Listener listener;
    EXPECT_FALSE(ConnectTo("six.test", listener.Port()));
    EXPECT_EQ(m_page->m_nState, kTcpIdle);
    EXPECT_FALSE(m_boxes.Texts().empty()) << "the connect failure is said";
    m_send.bothFamilies = true;
    ASSERT_TRUE(ConnectTo("six.test", listener.Port()));
    EXPECT_EQ(Text(IDC_PEER), "已连接：[::1]:" + Port(listener.Port()));
}

// With both families the name's IPv6 address is tried first; when it never answers, the IPv4
// one is tried 250 ms later and taken, well within the connect bound.
TEST_F(TcpIpv6Test, BothFamiliesFallBackToIpv4WhenTheIpv6AddressIsSilent) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    const SilentIpv6BesideIpv4 pair = MakeSilentIpv6BesideIpv4();
    ASSERT_NE(pair.Port(), 0) << "no port free on both families";
    LoopbackListener& v4 = *pair.v4;
    CSocket::SetTimeoutsForTest({5000, SocketTimeouts::kDefaultSendStallMs});
    m_send.bothFamilies = true;
    ASSERT_TRUE(ConnectTo("dual.test", v4.Port()));
    EXPECT_EQ(Text(IDC_PEER), "已连接：127.0.0.1:" + Port(v4.Port()));
    EXPECT_TRUE(v4.Accept().Valid());
}

// The attempts are one wait: a click that comes while the IPv6 attempt hangs is handled once
// Connect has returned, connected over IPv4.
TEST_F(TcpIpv6Test, AClickDuringTheAttemptsIsHandledAfterConnectReturns) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    const SilentIpv6BesideIpv4 pair = MakeSilentIpv6BesideIpv4();
    ASSERT_NE(pair.Port(), 0) << "no port free on both families";
    LoopbackListener& v4 = *pair.v4;
    CSocket::SetTimeoutsForTest({5000, SocketTimeouts::kDefaultSendStallMs});
    m_send.bothFamilies = true;
    QWidget* box = m_page->GetDlgItem(IDC_HEX_VIEW)->m_hWnd;
    int stateAtClick = -1;
    QObject::connect(static_cast<QAbstractButton*>(box), &QAbstractButton::clicked,
                     [&] { stateAtClick = m_page->m_nState; });
    QTimer::singleShot(30, box, [box] { QueueClick(box); });
    ASSERT_TRUE(ConnectTo("dual.test", v4.Port()));
    EXPECT_EQ(stateAtClick, -1) << "the click was handled during the attempts";
    EXPECT_TRUE(RunLoopUntil([&] { return stateAtClick == kTcpConnected; }, 5000));
    EXPECT_EQ(Text(IDC_PEER), "已连接：127.0.0.1:" + Port(v4.Port()));
}

TEST_F(TcpIpv6Test, ABothFamiliesServerShowsEachClientInItsFamily) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    m_send.bothFamilies = true;
    const std::uint16_t port = StartListening();
    UniqueFd four = ClientArrives(port);
    const std::string fourPeer = "127.0.0.1:" + Port(LocalPort(four.Get()));
    EXPECT_EQ(Text(IDC_PEER), "已连接：" + fourPeer);
    four.Reset();
    ASSERT_TRUE(PumpUntil([this] { return m_page->m_nState == 2; }));
    UniqueFd six = ConnectLoopback6(port);
    ASSERT_TRUE(six.Valid());
    ASSERT_TRUE(PumpUntil([this] { return m_page->m_nState == 3; }));
    const std::string sixPeer = "[::1]:" + Port(LocalPort(six.Get()));
    EXPECT_EQ(Text(IDC_PEER), "已连接：" + sixPeer);
    EXPECT_NE(LogText().find("* client " + fourPeer + " accepted"), std::string::npos);
    EXPECT_NE(LogText().find("* client " + sixPeer + " accepted"), std::string::npos);
}

TEST_F(TcpIpv6Test, WithTheOptionOffTheServerListensOnIpv4Only) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    const std::uint16_t port = StartListening();
    EXPECT_FALSE(ConnectLoopback6(port).Valid());
    UniqueFd four = ClientArrives(port);
    EXPECT_EQ(Text(IDC_PEER), "已连接：127.0.0.1:" + Port(LocalPort(four.Get())));
}

// The peer label is too narrow for the longest IPv6 peers: their tooltip shows them whole; a
// peer that fits has none.
TEST_F(TcpIpv6Test, APeerTooLongForTheLabelIsWholeInItsTooltip) {
    auto* label = qobject_cast<QLabel*>(m_page->GetDlgItem(IDC_PEER)->m_hWnd);
    ASSERT_NE(label, nullptr);
    // The longest zone an interface name gives (15 characters).
    const std::string longPeer =
        "已连接：" + EndpointText("ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe%wlx00c0cab0f10e", 65535);
    m_page->SetDlgItemText(IDC_PEER, longPeer.c_str());
    ASSERT_TRUE(PumpUntil([&] { return label->text().toStdString() == longPeer; }));
    ASSERT_GT(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
        << "the label is wide enough for the longest peer here";
    EXPECT_EQ(label->toolTip().toStdString(), longPeer);
    m_page->SetDlgItemText(IDC_PEER, "已连接：127.0.0.1:2400");
    ASSERT_TRUE(PumpUntil([&] { return label->text().startsWith("已连接：127"); }));
    EXPECT_TRUE(label->toolTip().isEmpty()) << label->toolTip().toStdString();
}

// The peer label is one line high: a peer too long for it still shows its start there, cut at
// the label's edge, where a wrapped text would leave the line with the state's word alone.
TEST_F(TcpIpv6Test, APeerTooLongForTheLabelShowsItsStartOnTheLabelsLine) {
    auto* label = qobject_cast<QLabel*>(m_page->GetDlgItem(IDC_PEER)->m_hWnd);
    ASSERT_NE(label, nullptr);
    const std::string longPeer =
        "已连接：" + EndpointText("fe80:1234:5678:9abc:def0:1234:5678:9abc%lo", 65535);
    m_page->SetDlgItemText(IDC_PEER, longPeer.c_str());
    ASSERT_TRUE(PumpUntil([&] { return label->text().toStdString() == longPeer; }));
    PumpPending();
    const QImage shown = label->grab().toImage();
    // Text pixels in the right half of the label's line.
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = shown.width() / 2; x < shown.width(); ++x)
            dark += qGray(shown.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 20) << "the right half of the label is empty";
    EXPECT_EQ(label->toolTip().toStdString(), longPeer);
}

class UdpIpv6Test : public UdpPageTest {
protected:
    void SetUp() override {
        UdpPageTest::SetUp();
        InstallDualResolver();
        OpenPage();
        m_log.events = true;
        m_page->m_record.SetOptions(&m_log);
        m_page->m_core.SetSendOptions(&m_send);
    }
    void StartSendDirectTo(const std::string& host, std::uint16_t port) {
        Click(IDC_SEND_DIRECT);
        SetText(IDC_REMOTE_HOST, host);
        SetText(IDC_PORT, Port(port));
        Click(IDC_CONNECT);
        EXPECT_EQ(m_page->m_nState, 2);
    }

    LogOptions m_log;
    SendOptions m_send;
};

TEST_F(UdpIpv6Test, SendDirectToAnIpv6LiteralWithTheOptionOffAndShowTheReply) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    Udp6Peer peer;
    StartSendDirectTo("::1", peer.Port());
    const std::string shown = "已连接：[::1]:" + Port(peer.Port());
    EXPECT_EQ(Text(IDC_PEER), shown);
    SendText("six");
    const auto got = peer.Receive();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, "six");
    ASSERT_TRUE(peer.SendTo(got->port, "back"));
    ASSERT_TRUE(PumpUntil([this] { return m_page->m_nRx == 4; }));
    EXPECT_EQ(Text(IDC_PEER), shown);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(UdpIpv6Test, ABindWithBothFamiliesAnswersEachSenderInItsFamily) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    m_send.bothFamilies = true;
    SetCheck(IDC_AUTOACK, true);
    const std::uint16_t port = StartBind();
    UdpPeer four;
    Udp6Peer six;
    ASSERT_TRUE(four.SendTo(port, "four"));
    const auto echo4 = four.Receive();
    ASSERT_TRUE(echo4.has_value());
    EXPECT_EQ(echo4->bytes, "four");
    ASSERT_TRUE(PumpUntil([this] { return m_page->m_nRx == 4; }));
    EXPECT_EQ(Text(IDC_PEER), "已连接：127.0.0.1:" + Port(four.Port()));
    ASSERT_TRUE(six.SendTo(port, "six"));
    const auto echo6 = six.Receive();
    ASSERT_TRUE(echo6.has_value());
    EXPECT_EQ(echo6->bytes, "six");
    ASSERT_TRUE(PumpUntil([this] { return m_page->m_nRx == 7; }));
    EXPECT_EQ(Text(IDC_PEER), "已连接：[::1]:" + Port(six.Port()));
    EXPECT_NE(LogText().find("* answering 127.0.0.1:" + Port(four.Port())), std::string::npos)
        << LogText();
    EXPECT_NE(LogText().find("* answering [::1]:" + Port(six.Port())), std::string::npos);
    // A send goes to the latest sender, in its family.
    SendText("to six");
    const auto latest = six.Receive();
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(latest->bytes, "to six");
}

TEST_F(UdpIpv6Test, WithBothFamiliesANameSendsToItsIpv6AddressFirst) {
    TARVEX_REQUIRE_IPV6_LOOPBACK();
    m_send.bothFamilies = true;
    Udp6Peer six;
    StartSendDirectTo("dual.test", six.Port());
    SendText("named");
    const auto got = six.Receive();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bytes, "named");
}

} // namespace
