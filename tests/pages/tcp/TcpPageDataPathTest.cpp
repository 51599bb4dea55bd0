// The TCP page's data path on a real connection to 127.0.0.1: sending text and hex
// with the exact bytes on the wire, echo, the display of received blocks, the full-block
// follow-up read, the counters, the time label, Clear, automatic sending and send failures.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <poll.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QString>
#include <vector>

#include "SystemInput.h"
#include "TcpPageFixture.h"
#include "platform/net/Socket.h"
#include "res/resource.h"

namespace {

// A page in state 1, connected to a peer of the test.
class TcpDataPathTest : public TcpPageTest {
protected:
    // A fatal failure here keeps the test body from running, so tests of this fixture can use
    // m_peer without checking it again. The page has to be open before it can connect, and the
    // base set-up comes before both.
    void SetUp() override {
        TcpPageTest::SetUp();
        OpenPage();
        m_peer = ConnectToPeer(m_listener);
        ASSERT_TRUE(m_peer.Valid());
    }

    // Reads the label rather than m_nRx and m_nTx, so a test that checks both notices a counter
    // that changed without being shown.
    std::string Counters() { return Text(IDC_RXTX); }

    // Declared before m_peer, so it is destroyed after it: the accepted end goes first, then the
    // listener.
    LoopbackListener m_listener;
    UniqueFd m_peer;
};

// --- Sending ---

struct SendCase {
    const char* name;
    bool hex;
    // In hex mode this is the typed digits, not the bytes they stand for.
    std::string text;
    std::string wire; // the bytes the peer receives
};

// WithParamInterface adds just the parameter; the test base already comes through TcpDataPathTest,
// and a second one from TestWithParam would clash with it.
class TcpSendTest : public TcpDataPathTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(TcpSendTest, SendPutsTheExactBytesOnTheWireAndCountsThem) {
    const SendCase& c = GetParam();
    SetCheck(IDC_HEX_SEND, c.hex);
    SetText(IDC_SEND_DATA, c.text);
    Click(IDC_SEND);
    EXPECT_EQ(m_page->m_nTx, static_cast<int>(c.wire.size()));
    EXPECT_EQ(Counters(), "RX:0, TX:" + std::to_string(c.wire.size()));
    // Asks for one byte more than expected, so a surplus byte shows up as a mismatch. With an
    // empty wire it asks for 1 byte and must get none. The price is that a correct send waits out
    // the 200 limit.
    EXPECT_EQ(ReadCount(m_peer.Get(), c.wire.size() + 1, 200), c.wire);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// The text cases go out byte for byte, so "%d" is not taken as a format. In hex, spaces are
// optional, both letter cases count, and text without digits sends nothing. A lone digit becomes
// the high half of its byte: "4" gives 0x40, not 0x04. The wire with a zero byte needs its length
// given, as a plain literal would end at that byte.
INSTANTIATE_TEST_SUITE_P(
    Sends, TcpSendTest,
    ::testing::Values(
        SendCase{"Text", false, "hello", "hello"},
        SendCase{"TextKeepsItsBytes", false, "a b\tc;%d", "a b\tc;%d"},
        SendCase{"TextInTheCodePage", false, "中文", "\xE4\xB8\xAD\xE6\x96\x87"},
        SendCase{"EmptyText", false, "", ""}, SendCase{"HexPairs", true, "41 42 43", "ABC"},
        SendCase{"HexWithoutSpaces", true, "00ff7F", std::string("\x00\xFF\x7F", 3)},
        SendCase{"HexOnlySpaces", true, "   ", ""}, SendCase{"HexNoDigits", true, "zz", ""},
        SendCase{"HexLoneDigit", true, "4", "\x40"}, SendCase{"HexEmpty", true, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// SendData itself: the box's limit of 60000 bytes is the data exchange's.
TEST_F(TcpDataPathTest, TheLongestSendTextGoesWhole) {
    CString text(PatternBytes(60000));
    m_page->SendData(text, true);
    EXPECT_TRUE(PumpUntil([&] { return m_page->m_nTx == 60000; }));
    // Compared with == inside EXPECT_TRUE, so a mismatch does not print two strings of 60000
    // bytes. The other large comparisons do the same.
    EXPECT_TRUE(ReadCount(m_peer.Get(), 60000) == text.Str());
    // As hex digits the longest text converts to 30000 bytes.
    SetCheck(IDC_HEX_SEND, true);
    // 30000 times "5A" is 60000 digits, the same text length as before, and each pair is one 'Z'
    // on the wire.
    std::string hex;
    for (int i = 0; i < 30000; ++i)
        hex += "5A";
    CString hexText(hex);
    m_page->SendData(hexText, true);
    // The counter runs on from the first send: 60000 + 30000 = 90000.
    EXPECT_TRUE(PumpUntil([&] { return m_page->m_nTx == 90000; }));
    EXPECT_TRUE(ReadCount(m_peer.Get(), 30000) == std::string(30000, 'Z'));
}

// The box holds at most 60000 bytes of the text as it is sent: a pasted text of wide
// characters is kept in whole characters as far as they fit, and goes out as the box holds it.
TEST_F(TcpDataPathTest, ThePastedSendTextIsKeptToTheBytesTheBoxHolds) {
    // The pasted text is 10000 pieces of 3 + 3 + 1 bytes, 70000 in all, so 10000 bytes have to be
    // dropped.
    std::string pasted, kept;
    for (int i = 0; i < 10000; ++i)
        pasted += "测试a"; // 7 bytes a piece: 8571 pieces and one more character fill 60000
    for (int i = 0; i < 8571; ++i)
        kept += "测试a";
    // 8571 pieces take 59997 bytes. The 3 left hold exactly one more wide character, so the kept
    // text ends in the middle of a piece but not in the middle of a character.
    kept += "测";
    CWnd* box = m_page->GetDlgItem(IDC_SEND_DATA);
    // SystemPaste is given the text but no target, so the focus decides which control receives it.
    box->SetFocus();
    SystemPaste(QString::fromStdString(pasted));
    ASSERT_TRUE(Text(IDC_SEND_DATA) == kept) << Text(IDC_SEND_DATA).size() << " bytes";
    Click(IDC_SEND);
    // Asks for 60001 bytes, so anything sent beyond what the box holds would make the comparison
    // fail.
    EXPECT_TRUE(ReadCount(m_peer.Get(), 60001, 500) == kept);
    EXPECT_EQ(Counters(), "RX:0, TX:60000");
}

TEST_F(TcpDataPathTest, AHexTextLongerThanTheBufferTakesIsConvertedOnlyAsFarAsItFits) {
    // Not reachable through the box (60000 characters); SendData is given it directly.
    SetCheck(IDC_HEX_SEND, true);
    // 409610 digits would make 204805 bytes, 5 more than the 204800 expected below. The surplus
    // digits are dropped without failing the send. All digits are 7, so each pair gives 0x77.
    CString text(std::string(2 * 204800 + 10, '7'));
    m_page->SendData(text, true);
    EXPECT_TRUE(PumpUntil([&] { return m_page->m_nTx == 204800; }));
    EXPECT_TRUE(ReadCount(m_peer.Get(), 204800) == std::string(204800, '\x77'));
}

// --- Receiving and showing ---

struct ShowCase {
    const char* name;
    bool hexView;
    bool noView;
    std::vector<std::string> blocks; // each arrives whole and is read alone
    // The whole log after the last block, line ends included. In hex each byte is two digits and a
    // space, so a line has a space before its "\r\n".
    std::string log;
};

class TcpShowTest : public TcpDataPathTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(TcpShowTest, EachBlockIsOneLineOfTheLogAndCountsInRx) {
    const ShowCase& c = GetParam();
    SetCheck(IDC_HEX_VIEW, c.hexView);
    SetCheck(IDC_NO_VIEW, c.noView);
    std::size_t total = 0;
    // TCP keeps no borders between writes: "ABC" and "D" sent together could be read as one block
    // and shown as one line. Delivering them one at a time is what makes two lines certain.
    for (const std::string& block : c.blocks) {
        Deliver(m_peer.Get(), block);
        total += block.size();
    }
    EXPECT_EQ(LogText(), c.log);
    // RX counts the bytes received, not those shown: "AB\0CD" logs just "AB" but counts 5, and
    // with the view off the blocks still count.
    EXPECT_EQ(m_page->m_nRx, static_cast<int>(total));
    EXPECT_EQ(Counters(), "RX:" + std::to_string(total) + ", TX:0");
}

// The text view ends at the first zero byte, and a block that starts with one still adds an empty
// line. With the view off no line is added at all, in hex or in text. Blocks with a zero byte are
// built with an explicit length, or the literal would be cut there.
INSTANTIATE_TEST_SUITE_P(
    Blocks, TcpShowTest,
    ::testing::Values(
        ShowCase{"Hex", true, false, {"ABC"}, "41 42 43 \r\n"},
        ShowCase{"HexOfAllByteKinds",
                 true,
                 false,
                 {std::string("\x00\x7F\x80\xFF", 4)},
                 "00 7F 80 FF \r\n"},
        ShowCase{"Text", false, false, {"ABC", "D"}, "ABC\r\nD\r\n"},
        ShowCase{"TextUpToItsZeroByte", false, false, {std::string("AB\0CD", 5)}, "AB\r\n"},
        ShowCase{"TextStartingWithZero", false, false, {std::string("\0CD", 3)}, "\r\n"},
        ShowCase{"TextInTheCodePage", false, false, {"中文"}, "中文\r\n"},
        ShowCase{"NoViewHex", true, true, {"ABC"}, ""},
        ShowCase{"NoViewText", false, true, {"ABC", "D"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Sizes on both sides of the limit. At three characters a byte, 68266 bytes make 204798
// characters, while 68267 would make 204801 and pass 204800.
struct HexLimitCase {
    const char* name;
    int size;
    bool shownInHex;
};

class TcpHexLimitTest : public TcpDataPathTest,
                        public ::testing::WithParamInterface<HexLimitCase> {};

TEST_P(TcpHexLimitTest, ABlockIsShownInHexOnlyIfItsTextFitsTheDisplayBuffer) {
    const HexLimitCase& c = GetParam();
    Deliver(m_peer.Get(), std::string(static_cast<std::size_t>(c.size), 'A'));
    const std::string display = m_page->m_szDisplay;
    if (c.shownInHex) {
        EXPECT_EQ(display.size(), static_cast<std::size_t>(3 * c.size));
        EXPECT_EQ(display.substr(0, 9), "41 41 41 ");
        EXPECT_EQ(LogText().substr(0, 9), "41 41 41 ");
    } else {
        // The message takes the place of the block's text; no shortened hex is shown.
        EXPECT_EQ(display, "Show Error:Too long to convert to HEX");
        EXPECT_EQ(LogText(), "Show Error:Too long to convert to HEX\r\n");
    }
    // The block counts in full even when it could not be shown.
    EXPECT_EQ(m_page->m_nRx, c.size);
}

INSTANTIATE_TEST_SUITE_P(HexLimit, TcpHexLimitTest,
                         ::testing::Values(HexLimitCase{"Fits68266", 68266, true},
                                           HexLimitCase{"TooLong68267", 68267, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TcpDataPathTest, AFullBlockIsFollowedByAReadThatDoesNotWait) {
    // Exactly one full block, so the follow-up read finds nothing. That must neither hold up the
    // page, nor add a line to the log, nor be taken for the end of the connection, which is why
    // the time, the log and the state are all checked.
    PutWaiting(m_peer.Get(), PatternBytes(204800));
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(PumpUntil([&] { return m_page->m_nRx == 204800; }));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(LogText(), "Show Error:Too long to convert to HEX\r\n");
    EXPECT_EQ(m_page->m_nState, 1);
}

TEST_F(TcpDataPathTest, AFullBlockAndMoreAreReadInOneHandling) {
    PutWaiting(m_peer.Get(), PatternBytes(204800 + 3));
    EXPECT_TRUE(PumpUntil([&] { return m_page->m_nRx == 204803; }));
    // Cut from the whole pattern rather than made by PatternBytes(3), so it is right even if the
    // bytes depend on their position.
    const std::string tail = PatternBytes(204803).substr(204800);
    std::string hexTail;
    for (char ch : tail) {
        // Two digits, a space and the terminating zero.
        char pair[4];
        // Without the cast, a byte from 0x80 up would be negative where char is signed and print
        // as eight digits, which the buffer would cut to "FFF".
        std::snprintf(pair, sizeof pair, "%02X ", static_cast<unsigned char>(ch));
        hexTail += pair;
    }
    EXPECT_EQ(LogText(), "Show Error:Too long to convert to HEX\r\n" + hexTail + "\r\n");
}

TEST_F(TcpDataPathTest, AFullBlockThenAnOrderlyCloseShowsAnEmptyLineAndEndsTheConnection) {
    PutWaiting(m_peer.Get(), PatternBytes(204800));
    ::shutdown(m_peer.Get(), SHUT_WR);
    // The end waits behind the block, as it would in the system's buffer.
    QDeadlineTimer deadline(5000);
    // Sleeps a millisecond at a time and does not pump events. If the page handled the block
    // before the end had arrived, its follow-up read could find nothing yet instead of the end,
    // and the empty line would be missing.
    while (!m_page->m_pDataSocket->HasPeerEnded() && !deadline.hasExpired())
        ::poll(nullptr, 0, 1);
    EXPECT_TRUE(PumpUntil([&] { return m_page->m_nState == 0; }));
    EXPECT_EQ(m_page->m_nRx, 204800);
    // The follow-up read gave 0 bytes: an empty block, shown as an empty line.
    EXPECT_EQ(LogText(), "Show Error:Too long to convert to HEX\r\n\r\n");
    ExpectLooks(0);
}

TEST_F(TcpDataPathTest, AutoAckEchoesEveryBlockAndCountsItInBothCounters) {
    SetCheck(IDC_AUTOACK, true);
    Deliver(m_peer.Get(), "ping");
    EXPECT_EQ(ReadCount(m_peer.Get(), 4), "ping");
    Deliver(m_peer.Get(), std::string("\x01\x00\x02", 3));
    EXPECT_EQ(ReadCount(m_peer.Get(), 3), std::string("\x01\x00\x02", 3));
    EXPECT_EQ(m_page->m_nRx, 7);
    EXPECT_EQ(m_page->m_nTx, 7);
    EXPECT_EQ(Counters(), "RX:7, TX:7");
    // The test does not set the hex view, so these lines rely on the page opening with it on, as
    // do the full-block tests above.
    EXPECT_EQ(LogText(), "70 69 6E 67 \r\n01 00 02 \r\n");
}

TEST_F(TcpDataPathTest, AnEchoOfAFullBlockGoesBackWhole) {
    SetCheck(IDC_AUTOACK, true);
    SetCheck(IDC_NO_VIEW, true);
    // Three full blocks and 17 bytes, 614417 in all, so both the full-block path and a short
    // remainder are echoed.
    const std::string data = PatternBytes(3 * 204800 + 17);
    std::string echoed;
    // The peer reads while it sends, as the page's echo may fill its buffers.
    std::size_t sent = 0;
    EXPECT_TRUE(PumpUntil(
        [&] {
            if (sent < data.size()) {
                // This runs on the thread that pumps the page, so a blocking send could stop the
                // page from reading and lock up both ends. With MSG_DONTWAIT a full buffer gives
                // -1, sent stays as it is and the next pass tries again. MSG_NOSIGNAL turns a
                // broken connection into an error instead of a signal that ends the test program.
                const ssize_t n = ::send(m_peer.Get(), data.data() + sent,
                                         std::min<std::size_t>(65536, data.size() - sent),
                                         MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n > 0)
                    sent += static_cast<std::size_t>(n);
            }
            echoed += ReadWaiting(m_peer.Get());
            return echoed.size() >= data.size();
        },
        10000));
    EXPECT_EQ(echoed.size(), data.size());
    EXPECT_TRUE(echoed == data);
    // The engine echoes each block before the page has read it.
    EXPECT_TRUE(PumpUntil([&] {
        return m_page->m_nRx == static_cast<int>(data.size()) &&
               m_page->m_nTx == static_cast<int>(data.size());
    }));
    EXPECT_EQ(LogText(), "");
}

// --- Time label, Clear ---

TEST_F(TcpDataPathTest, TheTimeLabelShowsMillisecondsFromTheLastManualSend) {
    SetCheck(IDC_AUTOACK, false);
    SetText(IDC_SEND_DATA, "q");
    Click(IDC_SEND);
    EXPECT_EQ(ReadCount(m_peer.Get(), 1), "q");
    Deliver(m_peer.Get(), "a");
    const QString label = QString::fromStdString(Text(IDC_TIME));
    EXPECT_TRUE(QRegularExpression("^[0-9]+\\.[0-9]{6}ms$").match(label).hasMatch())
        << label.toStdString();
    // chopped(2) takes off the "ms", leaving the bare number.
    EXPECT_GE(label.chopped(2).toDouble(), 0.0);
    EXPECT_LT(label.chopped(2).toDouble(), 10000.0);
}

TEST_F(TcpDataPathTest, ClearEmptiesTheLogAndTheCountersAndKeepsTheTime) {
    SetCheck(IDC_AUTOACK, true);
    Deliver(m_peer.Get(), "abc");
    const std::string time = Text(IDC_TIME);
    ASSERT_EQ(Counters(), "RX:3, TX:3");
    Click(IDC_CLEAR);
    EXPECT_EQ(LogText(), "");
    EXPECT_EQ(Counters(), "RX:0, TX:0");
    EXPECT_EQ(m_page->m_nRx, 0);
    EXPECT_EQ(m_page->m_nTx, 0);
    EXPECT_EQ(Text(IDC_TIME), time);
}

TEST_F(TcpDataPathTest, CountersAreKeptAcrossConnections) {
    SetText(IDC_SEND_DATA, "xy");
    Click(IDC_SEND);
    Deliver(m_peer.Get(), "abc");
    Click(IDC_CLOSE_CONNECT);
    m_peer = ConnectToPeer(m_listener);
    // The box still holds "xy", so this second send brings TX to 2 + 2 = 4, while RX keeps the 3
    // bytes of the first connection.
    Click(IDC_SEND);
    EXPECT_EQ(Counters(), "RX:3, TX:4");
}

TEST_F(TcpDataPathTest, CountersWrapAroundPastTheirLargestValue) {
    // One below the largest int. Three more bytes give 2147483649, which less 2^32 is -2147483647.
    m_page->m_nRx = 2147483647 - 1;
    Deliver(m_peer.Get(), "abc");
    EXPECT_EQ(m_page->m_nRx, -2147483647);
    EXPECT_EQ(Counters(), "RX:-2147483647, TX:0");
}

// --- Automatic sending ---

TEST_F(TcpDataPathTest, AutoSendsTheTextAsLastReadAtTheInterval) {
    // Text and interval must be set before the click on IDC_AUTO, whose handler reads them.
    SetText(IDC_SEND_DATA, "tick");
    SetText(IDC_INTERVAL, "30");
    Click(IDC_AUTO); // reads the controls, starts timer 123
    ASSERT_TRUE(m_page->m_bContinuous);
    std::string got;
    EXPECT_TRUE(PumpUntil([&] {
        got += ReadWaiting(m_peer.Get());
        return got.size() >= 3 * 4;
    }));
    EXPECT_EQ(got.substr(0, 12), std::string("ticktickticktick").substr(0, 12));
    // Checks which characters occur, not their order, so it holds wherever the last read happened
    // to end.
    EXPECT_EQ(got.find_first_not_of("tick"), std::string::npos);

    // Typing alone does not change what is sent: the fields are read only by a handler.
    SetText(IDC_SEND_DATA, "TOCK");
    got.clear();
    EXPECT_TRUE(PumpUntil([&] {
        got += ReadWaiting(m_peer.Get());
        return got.size() >= 2 * 4;
    }));
    // "TOCK" is in capitals and shares no character with "tick", so even one byte of the new text
    // would be found here.
    EXPECT_EQ(got.find_first_not_of("tick"), std::string::npos) << got;
    Click(IDC_HEX_VIEW); // any option click reads the controls
    got.clear();
    // Searches for the new text instead of comparing, as sends of the old text may still come in
    // ahead of it.
    EXPECT_TRUE(PumpUntil([&] {
        got += ReadWaiting(m_peer.Get());
        return got.find("TOCK") != std::string::npos;
    }));
    // The stopwatch is not started by automatic sends; TX counts them.
    EXPECT_GT(m_page->m_nTx, 16);
    // Both texts are 4 bytes long, so whole sends keep TX a multiple of 4 whatever the mix. The
    // peer has read at least 12 + 8 + 4 = 24 bytes by now.
    EXPECT_EQ(m_page->m_nTx % 4, 0);

    Click(IDC_AUTO); // off: the timer stops
    // The condition is never true, so this simply pumps for the given time. It lets what is still
    // on its way arrive and be thrown away before the counter is noted; the next 150 would have
    // room for five ticks of 30.
    PumpUntil([] { return false; }, 60);
    ReadWaiting(m_peer.Get());
    const int tx = m_page->m_nTx;
    PumpUntil([] { return false; }, 150);
    EXPECT_EQ(m_page->m_nTx, tx);
    EXPECT_EQ(ReadWaiting(m_peer.Get()), "");
}

// Automatic sending only in states 1, 3 and 4: the timer ticks in 0 and 2 without sending.
struct AutoStateCase {
    const char* name;
    int state;
};

// Built on TcpPageTest, not TcpDataPathTest, because the latter already connects and each case
// here needs its own starting state.
class TcpAutoStateTest : public TcpPageTest, public ::testing::WithParamInterface<AutoStateCase> {};

TEST_P(TcpAutoStateTest, SendsOnlyWhenConnected) {
    const int state = GetParam().state;
    OpenPage();
    LoopbackListener listener;
    UniqueFd peer;
    if (state == 1)
        peer = ConnectToPeer(listener);
    // The states build on one another: listening gives 2, an arriving client turns it into 3, and
    // a click on IDC_CONNECT while serving gives 4. State 0 is the page as opened.
    if (state >= 2) {
        const std::uint16_t port = StartListening();
        if (state >= 3)
            peer = ClientArrives(port);
        if (state == 4)
            Click(IDC_CONNECT);
    }
    ASSERT_EQ(m_page->m_nState, state);
    SetText(IDC_SEND_DATA, "auto");
    SetText(IDC_INTERVAL, "20");
    Click(IDC_AUTO);
    const bool sends = state == 1 || state == 3 || state == 4;
    if (sends) {
        std::string got;
        EXPECT_TRUE(PumpUntil([&] {
            got += ReadWaiting(peer.Get());
            // Waits for the counter as well as the bytes, since the peer may have the data before
            // TX is checked.
            return got.size() >= 3 * 4 && m_page->m_nTx >= 12;
        }));
        EXPECT_EQ(got.find_first_not_of("auto"), std::string::npos);
        EXPECT_GE(m_page->m_nTx, 12);
    } else {
        // Time for about ten ticks of 20, so a send in the wrong state would have had its chance.
        PumpUntil([] { return false; }, 200);
        EXPECT_EQ(m_page->m_nTx, 0);
        EXPECT_EQ(Text(IDC_RXTX), "RXTX"); // nothing was counted or shown
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(States, TcpAutoStateTest,
                         ::testing::Values(AutoStateCase{"Idle", 0}, AutoStateCase{"Client", 1},
                                           AutoStateCase{"Listening", 2},
                                           AutoStateCase{"Serving", 3},
                                           AutoStateCase{"ServingAfterStop", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Send failures ---

enum class Breakage { PeerReset, PeerNeverReads };

struct FailedSendCase {
    const char* name;
    Breakage breakage;
    bool autoOn;
    // The message boxes expected, in order; empty means that the failure is not reported in a box.
    std::vector<std::string> boxes;
};

class TcpFailedSendTest : public TcpPageTest, public ::testing::WithParamInterface<FailedSendCase> {
protected:
    // Well above the 4096 asked for the buffers, so that sends soon stall, yet below the 60000
    // bytes the send box holds.
    static constexpr int kSendSize = 30000;
};

// A failed send counts the part of it that went out, so TX is what the peer can read.
TEST_P(TcpFailedSendTest, FailsWithSendWrongUnlessAutoIsOnAndCountsWhatWentOut) {
    const FailedSendCase& c = GetParam();
    // Keeps the default connect limit and shortens the other one to 200, so that a stalled send
    // gives up well within the 3000 checked below.
    CSocket::SetTimeoutsForTest({SocketTimeouts::kDefaultConnectMs, 200});
    OpenPage();
    LoopbackListener listener;
    // Set on the listener before the page connects, because an accepted socket takes over its
    // buffer sizes.
    SetBufferSizes(listener.Fd(), 4096, 4096);
    UniqueFd peer = ConnectToPeer(listener);
    ASSERT_TRUE(peer.Valid());
    if (c.autoOn) {
        SetText(IDC_INTERVAL, "100000"); // on, but no tick during the test
        Click(IDC_AUTO);
    }
    const std::string text = PatternBytes(kSendSize);
    SetText(IDC_SEND_DATA, text);
    int expectedTx = 0;
    QElapsedTimer timer;
    if (c.breakage == Breakage::PeerReset) {
        CloseWithReset(peer);
        timer.start();
        Click(IDC_SEND);
    } else {
        SetPageSendBuffer(4096);
        // Sends until one stalls: every send before it went whole.
        for (int i = 0; i < 50; ++i) {
            // Restarted for each send, so the time checked after the loop is that of the failing
            // send alone.
            timer.start();
            Click(IDC_SEND);
            if (m_page->m_nTx != expectedTx + kSendSize)
                break;
            expectedTx += kSendSize;
        }
        // Fails if all 50 sends went whole, 1500000 bytes, in which case no failure was provoked
        // and the checks below would mean nothing.
        ASSERT_LT(expectedTx, 50 * kSendSize) << "the peer took everything";
    }
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(m_boxes.Texts(), c.boxes);
    if (c.breakage == Breakage::PeerReset) {
        EXPECT_EQ(m_page->m_nTx, expectedTx);
    } else {
        // If two sends went whole and the third stalled, TX must lie from 60000 to 89999: the part
        // that went out may be empty but not the whole text.
        EXPECT_GE(m_page->m_nTx, expectedTx);
        EXPECT_LT(m_page->m_nTx, expectedTx + kSendSize) << "the failed send counted whole";
        const std::string got = ReadCount(peer.Get(), static_cast<std::size_t>(m_page->m_nTx));
        EXPECT_EQ(got.size(), static_cast<std::size_t>(m_page->m_nTx));
        // Reading has made room at the peer, so a rest of the failed send still queued somewhere
        // could arrive now; none may.
        EXPECT_EQ(ReadWaiting(peer.Get()), "") << "more reached the peer than TX counts";
    }
    EXPECT_EQ(Text(IDC_RXTX), "RX:0, TX:" + std::to_string(m_page->m_nTx));
    // The state is left to the close notification: a reset one ends the connection.
    EXPECT_EQ(m_page->m_nState, c.breakage == Breakage::PeerReset ? 0 : 1);
}

// Each breakage runs with automatic sending off and on. The failure is the same, but with it on no
// box appears, even though the send comes from a click.
INSTANTIATE_TEST_SUITE_P(
    Failures, TcpFailedSendTest,
    ::testing::Values(FailedSendCase{"ResetAutoOff", Breakage::PeerReset, false, {"SEND WRONG"}},
                      FailedSendCase{"ResetAutoOn", Breakage::PeerReset, true, {}},
                      FailedSendCase{
                          "StalledAutoOff", Breakage::PeerNeverReads, false, {"SEND WRONG"}},
                      FailedSendCase{"StalledAutoOn", Breakage::PeerNeverReads, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TcpDataPathTest, AFailedEchoCountsWhatWentOutAndTheBlockIsStillCountedAndShown) {
    CSocket::SetTimeoutsForTest({SocketTimeouts::kDefaultConnectMs, 200});
    SetCheck(IDC_AUTOACK, true);
    // The peer never reads, and small buffers fill at once: each echo stalls and fails.
    SetBufferSizes(m_peer.Get(), 4096, 4096);
    SetPageSendBuffer(4096);
    // 300000 bytes: a full block and one of 95200. Both are over the hex limit of 68266, hence two
    // error lines in the log.
    PutWaiting(m_peer.Get(), PatternBytes(204800 + 95200));
    EXPECT_TRUE(PumpUntil([&] { return m_page->m_nRx == 300000; }));
    EXPECT_LT(m_page->m_nTx, 300000) << "a failed echo counted whole";
    EXPECT_EQ(LogText(),
              "Show Error:Too long to convert to HEX\r\nShow Error:Too long to convert to HEX\r\n");
    EXPECT_EQ(Counters(), "RX:300000, TX:" + std::to_string(m_page->m_nTx));
    // TX is what went out: exactly what the peer can read.
    const std::string got = ReadCount(m_peer.Get(), static_cast<std::size_t>(m_page->m_nTx));
    EXPECT_EQ(got.size(), static_cast<std::size_t>(m_page->m_nTx));
    EXPECT_EQ(ReadWaiting(m_peer.Get()), "");
    // Unlike a failed manual send with automatic sending off, a failed echo brings up no box.
    EXPECT_TRUE(m_boxes.Texts().empty());
}

} // namespace
