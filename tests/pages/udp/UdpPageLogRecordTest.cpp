// The Log menu's options on the UDP page, against peers on 127.0.0.1: timestamps, sent data,
// events (binding, each change of the answered sender, closing), the text encodings of sends and
// of the text view, and the capture of received datagrams to a file.
#include <regex>
#include <string>
#include <vector>

#include "UdpPageFixture.h"
#include "res/resource.h"

namespace {

// Matches a time such as "12:34:56.789 ", with the space that parts it from the text.
constexpr const char* kTime = R"(\d\d:\d\d:\d\d\.\d{3} )";

// "%T" stands for the time, "%P" for the page's port, "%A" and "%B" for the two senders' ports.
std::string Pattern(const std::string& shape, std::uint16_t page, std::uint16_t a,
                    std::uint16_t b) {
    // The result is a regular expression. Tokens are replaced from left to right, so "%TABC"
    // becomes the time followed by a literal ABC; ports are digits and need no escaping.
    std::string out;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char c = shape[i];
        // A '%' at the very end has no letter after it and is copied as it is.
        if (c != '%' || i + 1 == shape.size()) {
            out += c;
            continue;
        }
        // The increment steps onto the token's letter, so the loop does not copy it again. An
        // unknown letter loses its '%', which makes "%%" a single '%'.
        switch (shape[++i]) {
        case 'T':
            out += kTime;
            break;
        case 'P':
            out += std::to_string(page);
            break;
        case 'A':
            out += std::to_string(a);
            break;
        case 'B':
            out += std::to_string(b);
            break;
        default:
            out += shape[i];
        }
    }
    return out;
}

class UdpLogRecordTest : public UdpPageTest {
protected:
    void SetUp() override {
        UdpPageTest::SetUp();
        OpenPage();
        // The page's record works from this object's address: tests set fields of m_options later
        // without passing them again, and the log follows them.
        m_page->m_record.SetOptions(&m_options);
        m_page->ApplyLogOptions();
    }
    void SetEncoding(TextEncoding encoding) {
        // The field is set first, because ApplyLogOptions is what brings the new encoding to the
        // page.
        m_options.encoding = encoding;
        m_page->ApplyLogOptions();
    }
    LogOptions m_options;
};

struct BindSessionCase {
    const char* name;
    bool timestamps, sentData, events, hexView;
    // The whole log after: Start in Bind mode, sender A sends "ABC", Send "hi" (to A), sender B
    // sends "D", Stop; a regular expression with the tokens of Pattern.
    const char* log;
};

class UdpBindSessionTest : public UdpLogRecordTest,
                           public ::testing::WithParamInterface<BindSessionCase> {};

TEST_P(UdpBindSessionTest, TheLogShowsWhatTheOptionsAskFor) {
    const BindSessionCase& c = GetParam();
    // The options are set before Start because the bind is itself an event that the log must show.
    m_options.timestamps = c.timestamps;
    m_options.sentData = c.sentData;
    m_options.events = c.events;
    SetCheck(IDC_HEX_VIEW, c.hexView);
    const std::uint16_t port = StartBind();
    UdpPeer a, b;
    // This datagram makes A the send target, which is why "hi" goes to A; the later one from B
    // moves the target and logs a second "answering" line.
    Deliver(a, "ABC");
    SendText("hi");
    auto answer = a.Receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->bytes, "hi");
    Deliver(b, "D");
    Click(IDC_CLOSE_CONNECT);
    // regex_match must cover the whole log, so an unexpected extra line fails the case too.
    EXPECT_TRUE(std::regex_match(LogText(), std::regex(Pattern(c.log, port, a.Port(), b.Port()))))
        << LogText();
    // RX is 3 bytes from A and 1 from B, TX the 2 bytes of "hi", whatever the log options are.
    EXPECT_EQ(Text(IDC_RXTX), "RX:4, TX:2");
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// Received data is marked "< " as soon as either sent data or events are shown, since the log then
// mixes kinds of lines; with both off it has no marker.
INSTANTIATE_TEST_SUITE_P(
    Options, UdpBindSessionTest,
    ::testing::Values(
        BindSessionCase{"AllOffHex", false, false, false, true, "41 42 43 \r\n44 \r\n"},
        BindSessionCase{"AllOffText", false, false, false, false, "ABC\r\nD\r\n"},
        BindSessionCase{"Timestamps", true, false, false, false, "%TABC\r\n%TD\r\n"},
        BindSessionCase{"SentDataHex", false, true, false, true,
                        "< 41 42 43 \r\n> 68 69 \r\n< 44 \r\n"},
        BindSessionCase{"Events", false, false, true, false,
                        R"(\* bound to port %P\r\n\* answering 127\.0\.0\.1:%A\r\n< ABC\r\n)"
                        R"(\* answering 127\.0\.0\.1:%B\r\n< D\r\n\* socket closed\r\n)"},
        BindSessionCase{
            "Everything", true, true, true, false,
            R"(%T\* bound to port %P\r\n%T\* answering 127\.0\.0\.1:%A\r\n%T< ABC\r\n)"
            R"(%T> hi\r\n%T\* answering 127\.0\.0\.1:%B\r\n%T< D\r\n%T\* socket closed\r\n)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every line a datagram adds to the log starts with the time and the marker.
TEST_F(UdpLogRecordTest, EachLineOfADatagramCarriesTheTimeAndTheMarker) {
    m_options.timestamps = true;
    m_options.sentData = true;
    SetCheck(IDC_HEX_VIEW, false);
    StartBind();
    UdpPeer peer;
    // The doubled line end gives an empty line that still gets its prefix, and "end", which has no
    // line end, is closed with one.
    Deliver(peer, "line1\r\nline2\r\n\r\nend");
    EXPECT_TRUE(std::regex_match(LogText(), std::regex(Pattern("%T< line1\r\n%T< line2\r\n"
                                                               "%T< \r\n%T< end\r\n",
                                                               0, 0, 0))))
        << LogText();
}

TEST_F(UdpLogRecordTest, TheSameSenderAgainIsNoChangeAndEchoesAreNotShown) {
    m_options.events = true;
    m_options.sentData = true;
    UdpPeer typed;
    StartSendDirect(typed.Port());
    SetCheck(IDC_AUTOACK, true);
    Deliver(typed, "x");
    Deliver(typed, "y");
    // Waiting for both echoes makes sure they were sent before the log is checked for their
    // absence.
    ASSERT_TRUE(typed.Receive());
    ASSERT_TRUE(typed.Receive());
    // The first line names a port the system chose, so it is taken from the log itself; the 2
    // keeps its line end.
    const std::string bound = LogText().substr(0, LogText().find("\r\n") + 2);
    EXPECT_EQ(LogText(), bound + "< 78 \r\n< 79 \r\n") << "the typed target answered: no change";
    // The echoes are missing from the log but still count in TX.
    EXPECT_EQ(Text(IDC_RXTX), "RX:2, TX:2");
}

TEST_F(UdpLogRecordTest, GbkGoesOutAsGbkAndIsShownDecoded) {
    SetEncoding(TextEncoding::Gbk);
    UdpPeer peer;
    StartSendDirect(peer.Port());
    SetCheck(IDC_HEX_VIEW, false);
    SendText("你好");
    auto sent = peer.Receive();
    ASSERT_TRUE(sent);
    // Two characters of two bytes each, which is the TX of 4 checked at the end.
    EXPECT_EQ(sent->bytes, "\xC4\xE3\xBA\xC3");
    Deliver(peer, sent->bytes);
    // Half of a two-byte character. It is shown at once as U+FFFD, the bytes EF BF BD, and not
    // held back for the next datagram.
    Deliver(peer, "\xC4");
    EXPECT_EQ(LogText(), "你好\r\n\xEF\xBF\xBD\r\n");

    m_boxes.Clear();
    // A character outside GBK: the whole send is refused with a box, nothing reaches the peer and
    // TX stays as it was.
    SendText("\xF0\x9F\x98\x80");
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0],
              "Not sent: GBK has no code for the character \"\xF0\x9F\x98\x80\".");
    EXPECT_FALSE(peer.Receive(100));
    EXPECT_EQ(m_page->m_nTx, 4);
}

TEST_F(UdpLogRecordTest, ACaptureHoldsEveryDatagramBackToBackInNoView) {
    const std::string capture = m_work.File("capture.bin");
    StartBind();
    SetCheck(IDC_NO_VIEW, true);
    ASSERT_TRUE(m_page->m_record.StartCapture(capture.c_str()));
    UdpPeer peer;
    std::string all;
    // The lengths are given because a string made from the literal alone would stop at its first
    // zero byte. The second datagram is empty and must add nothing to the file.
    for (const std::string& datagram : {std::string("\0\x01\x02", 3), std::string(),
                                        udptest::Pattern(60000), std::string("\xFF\0", 2)}) {
        // The capture computes the RX total to wait for before the datagram is sent, from the
        // count at that moment.
        Deliver(peer, datagram, [&, rx = m_page->m_nRx + static_cast<int>(datagram.size())] {
            return m_page->m_nRx == rx;
        });
        all += datagram;
    }
    // Stopped before the file is read, because captured bytes are buffered and may not be on disk
    // until then.
    ASSERT_TRUE(m_page->m_record.StopCapture());
    // Compared inside EXPECT_TRUE so that a mismatch does not print some 60000 bytes of binary
    // data.
    EXPECT_TRUE(ReadWholeFile(capture) == all);
    EXPECT_EQ(LogText(), "");
}

TEST_F(UdpLogRecordTest, AFullDiskStopsTheCaptureAndTheEchoesGoOn) {
    StartBind();
    SetCheck(IDC_NO_VIEW, true);
    SetCheck(IDC_AUTOACK, true);
    // On Linux this device opens normally but every write to it fails as if the disk were full.
    // The start therefore succeeds, and the error comes only when the buffer is written out.
    ASSERT_TRUE(m_page->m_record.StartCapture("/dev/full"));
    UdpPeer peer;
    const std::string datagram = udptest::Pattern(60000);
    // 20 datagrams of 60000 bytes pass the capture's buffer of 1 MiB.
    for (int i = 0; i < 20; ++i) {
        // The buffer holds 1048576 bytes: 17 datagrams make 1020000 and still fit, and the 18th
        // makes 1080000. The last rounds thus run after the failure and show that echoes go on.
        Deliver(peer, datagram);
        auto echo = peer.Receive();
        ASSERT_TRUE(echo);
        EXPECT_TRUE(echo->bytes == datagram);
    }
    EXPECT_FALSE(m_page->m_record.IsCapturing());
    EXPECT_EQ(m_page->m_nRx, 20 * 60000);
    EXPECT_EQ(m_page->m_nTx, 20 * 60000);
    // One box for the whole failure, although more datagrams arrive after it.
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], "Capture stopped: cannot write to /dev/full.");
}

// --- Failure reasons ---

// A send to a name the resolver does not know fails once it is looked up; with events on its
// line names the reason, with Auto on too (where no box shows).
TEST_F(UdpLogRecordTest, AFailedSendsLineNamesTheSystemsReasonWithEventsOn) {
    m_options.events = true;
    for (bool autoOn : {false, true}) {
        SCOPED_TRACE(autoOn ? "Auto on" : "Auto off");
        Click(IDC_SEND_DIRECT);
        // The .test domain is reserved and has no public hosts, so the lookup fails.
        SetText(IDC_REMOTE_HOST, "no-such-host.test");
        SetText(IDC_PORT, "9");
        Click(IDC_CONNECT);
        // Start succeeds although the name is unknown, as it is looked up only for a send.
        ASSERT_EQ(m_page->m_nState, 2);
        // Removes the lines that Start logged, so the log can be compared whole below.
        Click(IDC_CLEAR);
        m_boxes.Clear();
        SetText(IDC_SEND_DATA, "x");
        // Long enough that the timer does not fire by itself during the test; only the tick sent
        // below sends.
        SetText(IDC_INTERVAL, "100000");
        if (autoOn) {
            SetCheck(IDC_AUTO, true);
            m_page->SendMessage(WM_TIMER, kUdpAutoSendTimer);
        } else {
            Click(IDC_SEND);
        }
        // The lookup ends after the click has returned, so the test runs the event loop until the
        // line appears.
        ASSERT_TRUE(
            PumpUntil([this] { return LogText().find("SEND error:") != std::string::npos; }));
        EXPECT_EQ(LogText(), "* SEND error: host not found\r\n");
        EXPECT_EQ(m_boxes.Texts().size(), autoOn ? 0u : 1u);
        // Auto must be off again before the next pass, or the test would leave its timer running.
        SetCheck(IDC_AUTO, false);
        Click(IDC_CLOSE_CONNECT);
    }
}

TEST_F(UdpLogRecordTest, ABindToAPortInUseLogsWhyItCouldNotBeMade) {
    m_options.events = true;
    // Holds its port for the whole test, so the page's bind to it must fail.
    UdpPeer taken;
    Click(IDC_BIND);
    SetText(IDC_PORT, std::to_string(taken.Port()));
    Click(IDC_CONNECT);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"create wrong"});
    EXPECT_EQ(LogText(), "* create wrong: Address already in use\r\n");
}

// --- Hex lines with text beside them ---

TEST_F(UdpLogRecordTest, ADatagramShowsAsDumpLinesWhenAsked) {
    m_options.hexDump = true;
    StartBind();
    UdpPeer peer;
    // The literal is split because a \x escape takes every hex digit after it, and A, B and C are
    // hex digits.
    Deliver(peer, std::string("\x01"
                              "ABC",
                              4));
    // A dump line has room for 16 bytes at 3 columns each. Four are present, so the 12 missing
    // ones leave 36 spaces, plus one, before the text column; byte 01 is not printable and shows
    // as a dot.
    EXPECT_EQ(LogText(), "0000  01 41 42 43" + std::string(3 * 12 + 1, ' ') + " .ABC\r\n");
}

} // namespace
