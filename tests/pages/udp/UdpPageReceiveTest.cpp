// What the UDP page does with the datagrams that reach it: whose they are, how they are shown,
// echoed and counted, and how long one notification may keep the window.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "UdpPageFixture.h"

#include <QTimer>
#include <atomic>
#include <chrono>
#include <regex>
#include <thread>

#include "platform/core/PerformanceCounter.h"
#include "res/resource.h"

namespace {

using udptest::Readable;

// The text the page's peer label must show when this peer is the send target.
std::string PeerLabel(const UdpPeer& peer) {
    return "已连接：127.0.0.1:" + std::to_string(peer.Port());
}

} // namespace

// In Bind mode the page has no target until someone writes to it. The test follows one datagram
// through state, labels, log and counters, and then proves the target by a real answer.
TEST_F(UdpPageTest, FirstDatagramMovesBindToStateTwoAndMakesItsSenderTheTarget) {
    OpenPage();
    StartBind();
    UdpPeer sender;
    Deliver(sender, "ABC");
    ExpectLooks(2);
    EXPECT_EQ(Text(IDC_PEER), PeerLabel(sender));
    // Hex view writes two digits and a blank for each byte, so a blank stands before the line
    // break too.
    EXPECT_EQ(LogText(), "41 42 43 \r\n");
    EXPECT_EQ(Text(IDC_RXTX), "RX:3, TX:0");
    // The time comes from the real clock here, so only its form is checked: six decimals and the
    // unit.
    EXPECT_TRUE(std::regex_match(Text(IDC_TIME), std::regex(R"(\d+\.\d{6}ms)"))) << Text(IDC_TIME);
    SendText("back");
    auto answer = sender.Receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->bytes, "back");
}

TEST_F(UdpPageTest, EachSenderInTurnBecomesTheTarget) {
    OpenPage();
    StartBind();
    UdpPeer a, b;
    // A comes back in the third turn, so a page that took only new senders as targets would fail.
    UdpPeer* const turns[] = {&a, &b, &a};
    int turn = 0;
    for (UdpPeer* sender : turns) {
        SCOPED_TRACE("turn " + std::to_string(turn));
        const std::string word = "turn" + std::to_string(turn++);
        Deliver(*sender, word);
        EXPECT_EQ(Text(IDC_PEER), PeerLabel(*sender));
        SendText(word);
        auto answer = sender->Receive();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->bytes, word);
        // Each answer was taken from its own socket, so anything waiting at the other peer went to
        // the wrong one.
        EXPECT_FALSE(Readable(sender == &a ? b.Fd() : a.Fd()));
    }
}

// The typed address is only the first target. A datagram from another sender replaces it, just as
// in Bind mode.
TEST_F(UdpPageTest, SendDirectTargetIsReplacedByAThirdSender) {
    OpenPage();
    UdpPeer typed, third;
    StartSendDirect(typed.Port());
    Deliver(third, "hello");
    EXPECT_EQ(Text(IDC_PEER), PeerLabel(third));
    SendText("to you");
    auto answer = third.Receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->bytes, "to you");
    EXPECT_FALSE(Readable(typed.Fd()));
}

TEST_F(UdpPageTest, AllWaitingDatagramsAreReadInOneNotificationAndTheLabelsNameTheLast) {
    OpenPage();
    StartBind();
    UdpPeer a, b;
    // Both wait before the page runs.
    ASSERT_TRUE(a.SendTo(PagePort(), "first"));
    // Both are sent directly, since Deliver would let the page handle the first before the second
    // is there.
    ASSERT_TRUE(b.SendTo(PagePort(), "second"));
    // 11 is the 5 bytes of "first" and the 6 of "second".
    ASSERT_TRUE(PumpUntil([&] { return Page().m_nRx == 11 && !PageHasWaiting(); }));
    EXPECT_EQ(Text(IDC_PEER), PeerLabel(b));
    EXPECT_EQ(Text(IDC_RXTX), "RX:11, TX:0");
    EXPECT_EQ(Page().m_editLog.GetLineCount(), 3); // two lines and the empty one after them
}

// The echoes stay queued at the peers until all three datagrams are handled. A then reads its two
// in the order they were sent.
TEST_F(UdpPageTest, AutoAckEchoesEveryDatagramToItsOwnSender) {
    OpenPage();
    SetCheck(IDC_AUTOACK, true);
    StartBind();
    UdpPeer a, b;
    Deliver(a, "one");
    Deliver(b, "second");
    Deliver(a, udptest::Pattern(60000));
    for (auto [peer, expected] :
         {std::pair{&a, std::string("one")}, std::pair{&b, std::string("second")},
          std::pair{&a, udptest::Pattern(60000)}}) {
        auto echo = peer->Receive();
        ASSERT_TRUE(echo);
        EXPECT_EQ(echo->bytes, expected);
    }
    // 3 bytes of "one", 6 of "second" and 60000 of the pattern. TX equals RX because each byte is
    // echoed once.
    EXPECT_EQ(Page().m_nRx, 60009);
    EXPECT_EQ(Page().m_nTx, Page().m_nRx);
    EXPECT_EQ(Text(IDC_RXTX), "RX:60009, TX:60009");
}

// How one datagram is shown: hex view, text view (up to a zero byte), no view.
struct ShownCase {
    const char* name;
    bool hexView;
    bool noView;
    std::string bytes;
    std::string log;
};

class UdpShowTest : public UdpPageTest, public ::testing::WithParamInterface<ShownCase> {};

// The byte count is that of the whole datagram, even where the text view stops early: "ab", a zero
// byte and "cd" show as "ab" but count as 5.
TEST_P(UdpShowTest, ShowsTheDatagramAsOneLineAndCountsItsBytes) {
    const ShownCase& c = GetParam();
    OpenPage();
    SetCheck(IDC_HEX_VIEW, c.hexView);
    SetCheck(IDC_NO_VIEW, c.noView);
    StartBind();
    UdpPeer sender;
    // Taken before the datagram is sent, so that the wait below can tell when its line has been
    // added.
    const int lines = Page().m_editLog.GetLineCount();
    // An empty datagram leaves RX at 0, so the count alone would hold before it arrived; the new
    // line shows that it was handled. With no view on there is no line, and the count must do.
    Deliver(sender, c.bytes, [&] {
        return Page().m_nRx == static_cast<int>(c.bytes.size()) &&
               (c.noView || Page().m_editLog.GetLineCount() > lines);
    });
    EXPECT_EQ(LogText(), c.log);
    EXPECT_EQ(Text(IDC_RXTX), "RX:" + std::to_string(c.bytes.size()) + ", TX:0");
    // Even an empty datagram makes its sender the target and moves the page to state 2.
    EXPECT_EQ(Page().m_nState, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UdpShowTest,
    ::testing::Values(
        ShownCase{"HexBytes", true, false, std::string("\x00\xFF\x0A", 3), "00 FF 0A \r\n"},
        ShownCase{"HexEmptyDatagram", true, false, "", "\r\n"},
        ShownCase{"Text", false, false, "hello", "hello\r\n"},
        ShownCase{"TextUpToAZeroByte", false, false, std::string("ab\0cd", 5), "ab\r\n"},
        ShownCase{"TextStartingWithAZeroByte", false, false, std::string("\0cd", 3), "\r\n"},
        ShownCase{"TextEmptyDatagram", false, false, "", "\r\n"},
        ShownCase{"TextCjk", false, false, "中文", "中文\r\n"},
        ShownCase{"NoViewHidesIt", true, true, "hidden", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The longer text comes first on purpose: if bytes of it were left in a reused buffer, the second
// line could read "ab345".
TEST_F(UdpPageTest, TwoTextDatagramsShowTwoLinesOfExactlyTheirLengths) {
    OpenPage();
    SetCheck(IDC_HEX_VIEW, false);
    StartBind();
    UdpPeer sender;
    Deliver(sender, "12345");
    Deliver(sender, "ab");
    EXPECT_EQ(LogText(), "12345\r\nab\r\n");
}

// Datagrams of 689 bytes in hex view are lines of 2067 characters and their CR LF: the 29th
// one ends one character before the limit, so the trim falls inside its line break. However
// often the log fills, every line stays one datagram with a whole line break.
TEST_F(UdpPageTest, AFillingLogKeepsEveryDatagramOnItsOwnLine) {
    OpenPage();
    StartBind();
    UdpPeer sender;
    const std::string datagram = udptest::Pattern(689);
    // 90 lines of 2069 characters are 186210 in all, about three times the 60000 at which the log
    // is trimmed.
    for (int i = 0; i < 90; ++i)
        Deliver(sender, datagram);
    const std::string log = LogText();
    std::size_t lines = 0;
    for (std::size_t at = 0; at < log.size(); ++lines) {
        const std::size_t end = log.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "the log ends inside a line";
        // A line cut by the trim is shorter than 2067 characters and two run together are longer,
        // so the exact length finds both.
        ASSERT_EQ(end - at, 3u * datagram.size()) << "line " << lines;
        // The first CR of the line must be the one of its CR LF, which rules out half a line break
        // left inside it.
        ASSERT_EQ(log.find('\r', at), end) << "a lone CR in line " << lines;
        at = end + 2;
    }
    EXPECT_GT(lines, 0u);
}

TEST_F(UdpPageTest, EmptyDatagramIsEchoedAsAnEmptyDatagram) {
    OpenPage();
    SetCheck(IDC_AUTOACK, true);
    StartBind();
    UdpPeer sender;
    // RX stays 0 for an empty datagram, so the wait is for the log's second line: an empty log
    // counts as one.
    Deliver(sender, "", [&] { return Page().m_editLog.GetLineCount() == 2; });
    auto echo = sender.Receive();
    // A datagram without bytes still counts as received, so this tells an empty echo from no echo
    // at all.
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->bytes, "");
    EXPECT_EQ(Text(IDC_RXTX), "RX:0, TX:0");
}

TEST_F(UdpPageTest, TimeLabelShowsMillisecondsSinceTheLatestSendOrTheInitialUpdate) {
    // The engine's thread reads the counter as well, until the fixture puts the clock back.
    static std::atomic<LONGLONG> ticks;
    ticks = 1'000'000'000;
    SetPerformanceCounterSourceForTest(&ticks, 1'000'000'000);
    OpenPage(); // start mark
    StartBind();
    UdpPeer sender;
    ticks += 2'500'000;
    Deliver(sender, "a");
    EXPECT_EQ(Text(IDC_TIME), "2.500000ms");
    SendText("ping"); // start mark
    ticks += 250'000;
    Deliver(sender, "b");
    EXPECT_EQ(Text(IDC_TIME), "0.250000ms");
}

TEST_F(UdpPageTest, ClearZeroesTheCountersAndEmptiesTheLogButKeepsTheOtherLabels) {
    OpenPage();
    StartBind();
    UdpPeer sender;
    Deliver(sender, "abc");
    // The time depends on the real clock, so it is noted before the click to compare with
    // afterwards.
    const std::string time = Text(IDC_TIME);
    Click(IDC_CLEAR);
    EXPECT_EQ(Text(IDC_RXTX), "RX:0, TX:0");
    EXPECT_EQ(LogText(), "");
    EXPECT_EQ(Text(IDC_TIME), time);
    EXPECT_EQ(Text(IDC_PEER), PeerLabel(sender));
    EXPECT_EQ(Page().m_nPeerPort, sender.Port());
}

// A sender faster than the page: the page must come back to the event loop while the flood
// goes on, with its labels set, and read the rest from later notifications.
TEST_F(UdpPageTest, AFloodDoesNotHoldTheWindow) {
    OpenPage();
    StartBind(); // hex view on: the slow path
    const std::uint16_t port = PagePort();
    // Both flags are shared between the threads, hence atomic: the test sets stop, the sending
    // thread clears flooding when it is done.
    std::atomic<bool> stop{false};
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        UdpPeer sender;
        const std::string bytes = udptest::Pattern(64);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The count and the 5 seconds end the thread even when the page never comes back to set
        // stop, so the join below cannot hang.
        for (int i = 0; i < 5'000'000 && !stop && std::chrono::steady_clock::now() < end; ++i)
            sender.SendTo(port, bytes);
        flooding = false;
    });
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    // The timer fires only when the event loop runs, so its ticks show that the window is alive.
    // It fires on the test's own thread, so a plain int will do.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    bool duringFlood = false;
    const bool seen = PumpUntil([&] {
        // Read anew at each check, so after the wait it tells whether the flood was still going on
        // when the conditions were met.
        duringFlood = flooding;
        return ticks >= 3 && Text(IDC_RXTX) != "RXTX";
    });
    // stop comes before join, or the test would wait for the flood's own end. No ASSERT may stand
    // before the join, since leaving the test with a running std::thread ends the program.
    stop = true;
    flood.join();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(duringFlood) << "the window came back only after the flood";
    EXPECT_GT(Page().m_nRx, 0);
    EXPECT_TRUE(PumpUntil([&] { return !PageHasWaiting(); }));
    // UDP may drop datagrams in a flood, so the label is compared with the page's own counter and
    // not with the number sent.
    EXPECT_EQ(Text(IDC_RXTX), "RX:" + std::to_string(Page().m_nRx) + ", TX:0");
}
