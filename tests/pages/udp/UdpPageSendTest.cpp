// What the UDP page puts on the wire: text and hex sends, long texts in several datagrams,
// the failures it reports, and automatic sending by timer.
#include "SystemInput.h"
#include "UdpPageFixture.h"

#include <QTimer>
#include <chrono>
#include <future>
#include <vector>

#include "pages/tcp/TcpPage.h"
#include "platform/net/Resolver.h"
#include "res/resource.h"

namespace {

using udptest::Readable;

// Room at the peer for several of the largest text datagrams at once.
constexpr int kPeerBuffer = 1 << 20;

} // namespace

// Send with the send box: one datagram with exactly the bytes the text or hex digits give.
struct WireCase {
    const char* name;
    bool hex;
    std::string typed;
    std::string wire;
};

class UdpWireTest : public UdpPageTest, public ::testing::WithParamInterface<WireCase> {};

TEST_P(UdpWireTest, SendPutsExactlyTheseBytesInOneDatagram) {
    const WireCase& c = GetParam();
    OpenPage();
    SetCheck(IDC_HEX_SEND, c.hex);
    UdpPeer peer;
    StartSendDirect(peer.Port());
    SendText(c.typed);
    auto datagram = peer.Receive();
    ASSERT_TRUE(datagram);
    EXPECT_EQ(datagram->bytes, c.wire);
    EXPECT_EQ(datagram->port, PagePort());
    EXPECT_EQ(Text(IDC_RXTX), "RX:0, TX:" + std::to_string(c.wire.size()));
    EXPECT_TRUE(m_boxes.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UdpWireTest,
    ::testing::Values(WireCase{"Text", false, "hello", "hello"},
                      WireCase{"TextCjkAsItsBytes", false, "中文 ok", "中文 ok"},
                      WireCase{"TextWithHexLookingDigits", false, "41 42", "41 42"},
                      WireCase{"Hex", true, "41 42 43", "ABC"},
                      WireCase{"HexZeroAndHighBytes", true, "00ff7F",
                               std::string("\x00\xFF\x7F", 3)},
                      WireCase{"HexWithoutDigitsIsAnEmptyDatagram", true, "zz", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UdpPageTest, AnEmptySendBoxSendsNothingAndReportsNothing) {
    OpenPage();
    UdpPeer peer;
    StartSendDirect(peer.Port());
    SendText("");
    EXPECT_EQ(Text(IDC_RXTX), "RX:0, TX:0");
    SendText("marker");
    auto first = peer.Receive();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bytes, "marker");
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(UdpPageTest, ANameTargetIsResolvedWithoutTheSystemsDns) {
    OpenPage();
    UdpPeer peer;
    Click(IDC_SEND_DIRECT);
    SetText(IDC_REMOTE_HOST, "peer.test");
    SetText(IDC_PORT, std::to_string(peer.Port()));
    Click(IDC_CONNECT);
    SendText("by name");
    auto datagram = peer.Receive();
    ASSERT_TRUE(datagram);
    EXPECT_EQ(datagram->bytes, "by name");
}

// A longer text than one datagram may carry goes out in pieces of at most 60000 bytes.
struct SplitCase {
    std::size_t length;
    std::vector<std::size_t> datagrams;
};

class UdpSplitTest : public UdpPageTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(UdpSplitTest, TextIsSentInDatagramsOfAtMost60000Bytes) {
    const SplitCase& c = GetParam();
    OpenPage();
    UdpPeer peer;
    SetBufferSizes(peer.Fd(), kPeerBuffer, kPeerBuffer);
    StartSendDirect(peer.Port());
    const std::string text = udptest::Pattern(c.length);
    Page().SendData(CString(text), true);
    EXPECT_TRUE(PumpUntil([&] { return Page().m_nTx == static_cast<int>(c.length); }));
    std::string received;
    for (std::size_t size : c.datagrams) {
        auto datagram = peer.Receive();
        ASSERT_TRUE(datagram);
        EXPECT_EQ(datagram->bytes.size(), size);
        received += datagram->bytes;
    }
    EXPECT_EQ(received, text);
    EXPECT_FALSE(Readable(peer.Fd()));
}

INSTANTIATE_TEST_SUITE_P(Cases, UdpSplitTest,
                         ::testing::Values(SplitCase{59999, {59999}}, SplitCase{60000, {60000}},
                                           SplitCase{60001, {60000, 1}},
                                           SplitCase{120001, {60000, 60000, 1}}),
                         [](const auto& info) { return std::to_string(info.param.length); });

// The send box holds at most 60000 bytes of the text as it goes out, however many bytes its
// characters take and whatever the settings put in it first: what is pasted is kept in whole
// characters as far as they fit, and a box text always goes out whole in one datagram.
struct BoxLimitCase {
    const char* name;
    std::string stored; // the send text in the settings file
    std::string pasted;
    std::string box; // what the box then holds
};

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

void PrintTo(const BoxLimitCase& c, std::ostream* os) {
    *os << c.name;
}

class UdpBoxLimitTest : public UdpPageTest, public ::testing::WithParamInterface<BoxLimitCase> {};

TEST_P(UdpBoxLimitTest, ABoxTextGoesOutWholeInOneDatagram) {
    const BoxLimitCase& c = GetParam();
    if (!c.stored.empty())
        WriteWholeFile("config.ini", "[UdpSettings]\nm_sendData = " + c.stored + "\n");
    OpenPage();
    ASSERT_EQ(Text(IDC_SEND_DATA), c.stored);
    UdpPeer peer;
    SetBufferSizes(peer.Fd(), kPeerBuffer, kPeerBuffer);
    StartSendDirect(peer.Port());
    CWnd* box = Page().GetDlgItem(IDC_SEND_DATA);
    box->SetFocus();
    const int end = box->GetWindowTextLength();
    box->SendMessage(EM_SETSEL, static_cast<WPARAM>(end), end);
    SystemPaste(QString::fromStdString(c.pasted));
    ASSERT_TRUE(Text(IDC_SEND_DATA) == c.box) << Text(IDC_SEND_DATA).size() << " bytes";
    Click(IDC_SEND);
    auto datagram = peer.Receive();
    ASSERT_TRUE(datagram);
    EXPECT_TRUE(datagram->bytes == c.box) << datagram->bytes.size() << " bytes";
    EXPECT_FALSE(Readable(peer.Fd())) << "a second datagram";
    EXPECT_TRUE(m_boxes.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UdpBoxLimitTest,
    ::testing::Values(
        // 10000 times 7 bytes: 8571 whole pieces and one more character fill 60000 bytes.
        BoxLimitCase{"MixedWideCharacters", "", Repeat("测试a", 10000),
                     Repeat("测试a", 8571) + "测"},
        BoxLimitCase{"FourByteCharacters", "", Repeat("😀", 15001), Repeat("😀", 15000)},
        BoxLimitCase{"AfterAStoredText", Repeat("测", 3000), Repeat("测", 20000),
                     Repeat("测", 20000)},
        BoxLimitCase{"LettersUpToTheLimit", "", std::string(60000, 'x'), std::string(60000, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

// The hex text bound counts characters, not the bytes they give.
struct HexLengthCase {
    const char* name;
    std::size_t length; // "41" and then blanks
    int sent;
    std::vector<std::string> boxes;
};

class UdpHexLengthTest : public UdpPageTest, public ::testing::WithParamInterface<HexLengthCase> {};

TEST_P(UdpHexLengthTest, HexTextsOver409600CharactersAreRefused) {
    const HexLengthCase& c = GetParam();
    OpenPage();
    SetCheck(IDC_HEX_SEND, true);
    UdpPeer peer;
    StartSendDirect(peer.Port());
    std::string text(c.length, ' ');
    text.replace(0, 2, "41");
    Page().SendData(CString(text), true);
    EXPECT_TRUE(PumpUntil([&] { return Page().m_nTx == c.sent; }));
    EXPECT_EQ(m_boxes.Texts(), c.boxes);
    EXPECT_EQ(Readable(peer.Fd()), c.sent > 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, UdpHexLengthTest,
                         ::testing::Values(HexLengthCase{"AtTheBound", 409600, 1, {}},
                                           HexLengthCase{
                                               "OverTheBound", 409601, 0, {"SENDdata TOO LONG"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A send that fails: reported only while automatic sending is off; TX never grows.
struct FailureCase {
    const char* name;
    const char* host;
    const char* port;
    bool autoOn;
    std::vector<std::string> boxes;
};

class UdpSendFailureTest : public UdpPageTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UdpSendFailureTest, FailedSendAddsNothing) {
    const FailureCase& c = GetParam();
    OpenPage();
    Click(IDC_SEND_DIRECT);
    SetText(IDC_REMOTE_HOST, c.host);
    SetText(IDC_PORT, c.port);
    // A long interval: the one send that matters is the click's.
    SetText(IDC_INTERVAL, "600000");
    SetCheck(IDC_AUTO, c.autoOn);
    Click(IDC_CONNECT);
    ASSERT_EQ(Page().m_nState, 2);
    SendText("lost");
    EXPECT_EQ(m_boxes.Texts(), c.boxes);
    EXPECT_EQ(Text(IDC_RXTX), "RX:0, TX:0");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UdpSendFailureTest,
    ::testing::Values(
        FailureCase{"UnresolvableName", "no-such-host.test", "9", false, {"SEND error"}},
        FailureCase{"UnresolvableNameAutoOn", "no-such-host.test", "9", true, {}},
        FailureCase{"EmptyHost", "", "9", false, {"SEND error"}},
        // Never cut to 16 bits and sent to port 4464.
        FailureCase{"PortAbove65535", "127.0.0.1", "70000", false, {"SEND error"}},
        FailureCase{"PortAbove65535AutoOn", "127.0.0.1", "70000", true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UdpPageTest, AResolverThatNeverAnswersFailsTheSendWithinItsBound) {
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    SetResolverForTest(
        [released](const std::string&, std::uint32_t&) {
            released.wait_for(std::chrono::seconds(10));
            return false;
        },
        200);
    OpenPage();
    Click(IDC_SEND_DIRECT);
    SetText(IDC_REMOTE_HOST, "silent.test");
    Click(IDC_CONNECT);
    const auto start = std::chrono::steady_clock::now();
    SendText("lost");
    const auto waited = std::chrono::steady_clock::now() - start;
    release->set_value();
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"SEND error"});
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_EQ(Page().m_nTx, 0);
}

// One timer tick: a send only for the page's timer, in state 2, with automatic sending on; it
// sends the field as last read, not the box.
struct TickCase {
    const char* name;
    int state;
    bool continuous;
    UINT_PTR timer;
    bool sends;
};

class UdpTickTest : public UdpPageTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(UdpTickTest, SendsOnlyInStateTwoWithAutoOn) {
    const TickCase& c = GetParam();
    OpenPage();
    UdpPeer peer;
    if (c.state == 1) {
        StartBind();
        Page().m_peerIp = "127.0.0.1";
        Page().m_nPeerPort = peer.Port();
    } else {
        StartSendDirect(peer.Port());
        if (c.state == 0)
            Click(IDC_CLOSE_CONNECT);
    }
    ASSERT_EQ(Page().m_nState, c.state);
    Page().m_bContinuous = c.continuous ? TRUE : FALSE;
    Page().m_sendData = "tick";
    SetText(IDC_SEND_DATA, "not read");
    Page().SendMessage(WM_TIMER, c.timer);
    WaitSent();
    EXPECT_EQ(Readable(peer.Fd()), c.sends);
    if (c.sends) {
        EXPECT_TRUE(PumpUntil([&] { return Text(IDC_RXTX) == "RX:0, TX:4"; }));
        auto datagram = peer.Receive();
        ASSERT_TRUE(datagram);
        EXPECT_EQ(datagram->bytes, "tick");
        EXPECT_EQ(Text(IDC_RXTX), "RX:0, TX:4");
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UdpTickTest,
    ::testing::Values(TickCase{"StateTwo", 2, true, kUdpAutoSendTimer, true},
                      TickCase{"StateTwoAutoOff", 2, false, kUdpAutoSendTimer, false},
                      TickCase{"StateTwoOtherTimer", 2, true, kTcpAutoSendTimer, false},
                      TickCase{"StateOne", 1, true, kUdpAutoSendTimer, false},
                      TickCase{"StateZero", 0, true, kUdpAutoSendTimer, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UdpPageTest, AutoBoxStartsAndStopsSendingAtTheInterval) {
    OpenPage();
    UdpPeer peer;
    StartSendDirect(peer.Port());
    SetText(IDC_SEND_DATA, "auto");
    SetText(IDC_INTERVAL, "5");
    Click(IDC_AUTO);
    for (int i = 0; i < 3; ++i) {
        auto datagram = peer.Receive();
        ASSERT_TRUE(datagram);
        EXPECT_EQ(datagram->bytes, "auto");
    }
    Click(IDC_AUTO);
    // A datagram handed to the engine before the click may still go: once the engine has
    // reported every send taken, each is at the peer and counted in TX.
    EXPECT_TRUE(PumpUntil([&] { return Page().m_pSocket->GetQueuedSendCount() == 0; }));
    int received = 3;
    while (Readable(peer.Fd())) {
        peer.Receive(0);
        ++received;
    }
    EXPECT_TRUE(PumpUntil([&] { return Page().m_nTx == 4 * received; }));
    const int tx = Page().m_nTx;
    // Several intervals of a timer of the test pass with no more sends.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 5; }));
    EXPECT_FALSE(Readable(peer.Fd()));
    EXPECT_EQ(Page().m_nTx, tx);
    EXPECT_EQ(tx % 4, 0);
    EXPECT_GE(tx, 12);
}
