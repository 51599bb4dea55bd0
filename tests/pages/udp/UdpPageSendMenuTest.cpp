// The Send menu's options on the UDP page, against a peer on 127.0.0.1: a text send stays one
// datagram with its line end, the escapes make their bytes, hex sends take neither, and a
// malformed escape sends nothing.
#include <string>
#include <vector>

#include "UdpPageFixture.h"
#include "common/SendOptions.h"
#include "res/resource.h"

using udptest::Pattern;
using udptest::Readable;

namespace {

class UdpSendMenuTest : public UdpPageTest {
protected:
    void SetUp() override {
        UdpPageTest::SetUp();
        OpenPage();
        m_page->m_core.SetSendOptions(&m_send);
        StartSendDirect(m_peer.Port());
    }

    SendOptions m_send;
    UdpPeer m_peer;
};

TEST_F(UdpSendMenuTest, ATextSendIsOneDatagramWithItsLineEndAndAHexSendHasNone) {
    const std::string full = Pattern(60000);
    const struct {
        LineEnd end;
        bool escapes;
        bool hex;
        std::string text;
        std::string datagram;
    } cases[] = {
        {LineEnd::CrLf, false, false, "hi", "hi\r\n"},
        {LineEnd::Lf, true, false, R"(\x01\x02)", "\x01\x02\n"},
        // The longest text the box takes, with its line end, is still one datagram.
        {LineEnd::CrLf, false, false, full, full + "\r\n"},
        {LineEnd::CrLf, true, true, R"(41 42)", "AB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.datagram.substr(0, 8));
        m_send.lineEnd = c.end;
        m_send.escapes = c.escapes;
        SetCheck(IDC_HEX_SEND, c.hex);
        const int tx = m_page->m_nTx;
        SendText(c.text);
        auto d = m_peer.Receive();
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->bytes.size(), c.datagram.size());
        EXPECT_EQ(d->bytes, c.datagram);
        EXPECT_FALSE(Readable(m_peer.Fd())) << "one datagram";
        EXPECT_EQ(m_page->m_nTx - tx, static_cast<int>(c.datagram.size()));
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(UdpSendMenuTest, AMalformedEscapeSendsNoDatagram) {
    m_send.escapes = true;
    SendText(R"(\q)");
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0],
              R"(Not sent: the escape "\q" at column 1 is not one of \r \n \t \0 \\ \xHH.)");
    EXPECT_FALSE(m_peer.Receive(100).has_value());
    EXPECT_EQ(m_page->m_nTx, 0);
}

// Auto on with a long interval, so that only the test's ticks send, the box changed without
// any click: off, a tick sends the text of the last click; on, the box as it stands.
TEST_F(UdpSendMenuTest, AutoSendsTheBoxAsItStandsOnlyWhenAsked) {
    SetText(IDC_INTERVAL, "100000");
    SetText(IDC_SEND_DATA, "old");
    SetCheck(IDC_AUTO, true);
    SetText(IDC_SEND_DATA, "new");
    const char* expected[] = {"old", "new"};
    for (bool on : {false, true}) {
        m_send.autoSendsBox = on;
        m_page->SendMessage(WM_TIMER, kUdpAutoSendTimer);
        auto d = m_peer.Receive();
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->bytes, expected[on ? 1 : 0]);
        ASSERT_TRUE(WaitSent());
    }
    SetCheck(IDC_AUTO, false);
}

// Enter sends a datagram; Up and Down recall the UDP page's own texts.
TEST_F(UdpSendMenuTest, EnterSendsADatagramAndUpRecallsTheTextsOfThisPage) {
    m_send.enterSends = true;
    m_send.lineEnd = LineEnd::CrLf;
    FocusSendBox();
    for (const char* text : {"ping", "pong"}) {
        SetText(IDC_SEND_DATA, "");
        Type(text);
        Key(Qt::Key_Return);
        auto d = m_peer.Receive();
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->bytes, std::string(text) + "\r\n");
    }
    // Composing, Enter sends nothing.
    Compose("pi");
    Key(Qt::Key_Return);
    EXPECT_FALSE(m_peer.Receive(100).has_value());
    Commit("");
    Key(Qt::Key_Up);
    EXPECT_EQ(Text(IDC_SEND_DATA), "pong");
    Key(Qt::Key_Up);
    EXPECT_EQ(Text(IDC_SEND_DATA), "ping");
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(Text(IDC_SEND_DATA), "pong") << "back to the text typed before";
    EXPECT_EQ(m_page->m_core.History().Texts(), (std::vector<std::string>{"ping", "pong"}));
}

} // namespace
