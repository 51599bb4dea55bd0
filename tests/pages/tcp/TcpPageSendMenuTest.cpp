// The Send menu's options on the TCP page, against peers on 127.0.0.1: the line end and the
// escapes of every text send (Send and Auto; never hex sends or echoes), and the refusal of a
// malformed escape.
#include <QApplication>
#include <QInputMethodEvent>
#include <QWidget>
#include <string>

#include "TcpPageFixture.h"
#include "WindowSystemInput.h"
#include "common/LogOptions.h"
#include "common/SendOptions.h"
#include "res/resource.h"

namespace {

int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class TcpSendMenuTest : public TcpPageTest {
protected:
    void SetUp() override {
        TcpPageTest::SetUp();
        OpenPage();
        m_page->m_record.SetOptions(&m_log);
        m_page->m_core.SetSendOptions(&m_send);
    }
    // An Auto tick, as the page's timer gives it.
    void Tick() { m_page->SendMessage(WM_TIMER, kTcpAutoSendTimer); }

    LogOptions m_log;
    SendOptions m_send;
    LoopbackListener m_listener;
};

TEST_F(TcpSendMenuTest, EveryTextSendCarriesTheLineEndAndItsEscapesButHexSendsAndEchoesDoNot) {
    const struct {
        LineEnd end;
        bool escapes;
        const char* text;
        std::string wire;
    } cases[] = {
        {LineEnd::None, false, R"(AT\r)", R"(AT\r)"},
        {LineEnd::Cr, false, "AT", "AT\r"},
        {LineEnd::Lf, false, "AT", "AT\n"},
        {LineEnd::CrLf, false, "AT", "AT\r\n"},
        {LineEnd::None, true, R"(AT\r\n\x00\\)", std::string("AT\r\n\0\\", 6)},
        {LineEnd::CrLf, true, R"(a\tb)", "a\tb\r\n"},
    };
    UniqueFd peer = ConnectToPeer(m_listener);
    int tx = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        m_send.lineEnd = c.end;
        m_send.escapes = c.escapes;
        SetText(IDC_SEND_DATA, c.text);
        Click(IDC_SEND);
        EXPECT_EQ(ReadCount(peer.Get(), c.wire.size()), c.wire);
        tx += static_cast<int>(c.wire.size());
        EXPECT_EQ(m_page->m_nTx, tx) << "TX counts the line end and what the escapes made";
    }
    // A hex send goes as its digits say.
    SetCheck(IDC_HEX_SEND, true);
    SetText(IDC_SEND_DATA, "41 42");
    Click(IDC_SEND);
    EXPECT_EQ(ReadCount(peer.Get(), 2), "AB");
    // An echo is the block as it came.
    SetCheck(IDC_AUTOACK, true);
    ASSERT_TRUE(SendAll(peer.Get(), "E"));
    EXPECT_EQ(ReadCount(peer.Get(), 1), "E");
    EXPECT_EQ(ReadCount(peer.Get(), 1, 100), "") << "nothing after the echo";
    // Auto's sends carry the line end too.
    SetCheck(IDC_AUTOACK, false);
    SetCheck(IDC_HEX_SEND, false);
    SetText(IDC_SEND_DATA, "p");
    SetCheck(IDC_AUTO, true);
    EXPECT_EQ(ReadCount(peer.Get(), 6), "p\r\np\r\n");
    SetCheck(IDC_AUTO, false);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(TcpSendMenuTest, AMalformedEscapeRefusesTheSendWithItsColumnAndAutoStaysSilent) {
    m_send.escapes = true;
    m_send.lineEnd = LineEnd::CrLf;
    m_log.events = true;
    UniqueFd peer = ConnectToPeer(m_listener);
    const std::string message =
        R"(Not sent: the escape "\x4" at column 4 is not one of \r \n \t \0 \\ \xHH.)";
    SetText(IDC_SEND_DATA, R"(中文 \x4 ok)");
    Click(IDC_SEND);
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], message);
    EXPECT_EQ(m_page->m_nTx, 0);
    EXPECT_NE(LogText().find("* " + message + "\r\n"), std::string::npos) << LogText();

    // With Auto on the refusal shows no box, and the log says it once, not at every tick.
    m_boxes.Clear();
    SetCheck(IDC_AUTO, true);
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_EQ(Occurrences(LogText(), message), 2) << "one line for the click, one for Auto";
    SetCheck(IDC_AUTO, false);
    EXPECT_EQ(ReadCount(peer.Get(), 1, 100), "") << "nothing, not even a part, went out";
    EXPECT_EQ(m_page->m_nTx, 0);
}

// Auto on with a long interval, so that only the test's ticks send; the box then changes
// without any click. Off, each tick sends the text of the last click; on, the box as it stands.
TEST_F(TcpSendMenuTest, AutoSendsTheBoxAsItStandsOnlyWhenAsked) {
    UniqueFd peer = ConnectToPeer(m_listener);
    SetText(IDC_INTERVAL, "100000");
    SetText(IDC_SEND_DATA, "old");
    SetCheck(IDC_AUTO, true);
    SetText(IDC_SEND_DATA, "new");
    Tick();
    EXPECT_EQ(ReadCount(peer.Get(), 3), "old") << "off: the text of the last click";
    ASSERT_TRUE(WaitSent());
    m_send.autoSendsBox = true;
    m_send.lineEnd = LineEnd::Lf;
    Tick();
    EXPECT_EQ(ReadCount(peer.Get(), 4), "new\n");
    ASSERT_TRUE(WaitSent());
    SetText(IDC_SEND_DATA, "");
    Tick();
    EXPECT_EQ(ReadCount(peer.Get(), 1, 100), "") << "an emptied box sends nothing";
    SetText(IDC_SEND_DATA, "again");
    Tick();
    EXPECT_EQ(ReadCount(peer.Get(), 6), "again\n");
    SetCheck(IDC_AUTO, false);
    EXPECT_EQ(m_page->m_sendData, "again") << "the field follows the box";
}

// --- Enter sends, Up and Down recall ---

TEST_F(TcpSendMenuTest, EnterInTheSendBoxSendsOnlyWhenAskedAndNotWhileComposing) {
    UniqueFd peer = ConnectToPeer(m_listener);
    FocusSendBox();
    Type("off");
    Key(Qt::Key_Return);
    EXPECT_EQ(ReadCount(peer.Get(), 1, 100), "") << "off: Enter does not send";

    m_send.enterSends = true;
    SetText(IDC_SEND_DATA, "");
    Type("hello");
    Key(Qt::Key_Return);
    EXPECT_EQ(ReadCount(peer.Get(), 5), "hello") << "Enter is a click on Send";
    Key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(ReadCount(peer.Get(), 5), "hello") << "the keypad's Enter too";
    Key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(ReadCount(peer.Get(), 1, 100), "") << "Shift+Enter is not Enter";

    // While an input method composes, Enter is its own; the committed text goes at the next.
    SetText(IDC_SEND_DATA, "");
    Compose("zhong");
    Key(Qt::Key_Return);
    EXPECT_EQ(ReadCount(peer.Get(), 1, 100), "") << "nothing while composing";
    Commit("中");
    EXPECT_EQ(Text(IDC_SEND_DATA), "中");
    Key(Qt::Key_Return);
    EXPECT_EQ(ReadCount(peer.Get(), 3), "中");
    // TX follows the engine's report, which may come after the peer has the bytes.
    EXPECT_TRUE(PumpUntil([this] { return m_page->m_nTx == 13; })) << m_page->m_nTx;
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(TcpSendMenuTest, EnterWithoutAPeerSendsNothing) {
    m_send.enterSends = true;
    FocusSendBox();
    Type("x");
    Key(Qt::Key_Return);
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_EQ(m_page->m_nTx, 0);
    EXPECT_EQ(Text(IDC_SEND_DATA), "x");
}

TEST_F(TcpSendMenuTest, UpAndDownRecallTheTextsSendSentAndTheOneTyped) {
    UniqueFd peer = ConnectToPeer(m_listener);
    FocusSendBox();
    SetText(IDC_SEND_DATA, "before");
    Key(Qt::Key_Up);
    EXPECT_EQ(Text(IDC_SEND_DATA), "before") << "off: Up recalls nothing";

    m_send.enterSends = true;
    for (const char* text : {"one", "two", "one"}) {
        SetText(IDC_SEND_DATA, text);
        Click(IDC_SEND);
    }
    EXPECT_EQ(ReadCount(peer.Get(), 9), "onetwoone");
    FocusSendBox();
    SetText(IDC_SEND_DATA, "");
    Type("dr");
    const struct {
        int key;
        const char* shown;
    } steps[] = {{Qt::Key_Up, "one"},   {Qt::Key_Up, "two"},  {Qt::Key_Up, "two"},
                 {Qt::Key_Down, "one"}, {Qt::Key_Down, "dr"}, {Qt::Key_Down, "dr"},
                 {Qt::Key_Up, "one"}};
    for (const auto& step : steps) {
        Key(step.key);
        EXPECT_EQ(Text(IDC_SEND_DATA), step.shown);
    }
    // The caret is after the recalled text: typing goes on at its end, and Enter sends it.
    Type("!");
    Key(Qt::Key_Return);
    EXPECT_EQ(ReadCount(peer.Get(), 4), "one!");
    EXPECT_EQ(m_page->m_core.History().Texts(), (std::vector<std::string>{"two", "one", "one!"}));
}

} // namespace
