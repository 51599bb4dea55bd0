// The Log menu's options on the TCP page, against peers on 127.0.0.1: timestamps, sent data,
// connection events, the text encodings of sends and of the text view, and the capture of
// received bytes to a file.
#include <regex>
#include <string>
#include <vector>

#include "TcpPageFixture.h"
#include "res/resource.h"

namespace {

// The time a line starts with, in a pattern.
constexpr const char* kTime = R"(\d\d:\d\d:\d\d\.\d{3} )";

// Replaces every "T" marker of a pattern's template with the time pattern, "P" with a port.
std::string Pattern(std::string shape, std::uint16_t port) {
    // Each capital T or P is a marker, so a template cannot hold either as a literal letter. With
    // port 5000, "to P" becomes "to 5000".
    std::string out;
    for (char c : shape) {
        if (c == 'T')
            out += kTime;
        else if (c == 'P')
            out += std::to_string(port);
        else
            out += c;
    }
    return out;
}

// Every byte value, zero bytes included, in a run of the given length.
std::string AllByteValues(std::size_t size) {
    // Since 7 is odd, each full run of 256 bytes holds every value once, and i / 256 shifts the
    // next run by one: index 0 gives 0, index 256 gives 1. A size below 256 leaves some values
    // out.
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return s;
}

// Opens the page with log options that the test owns. The page's record gets a pointer to
// m_options, so a test can change a flag directly, while a new encoding also has to be applied
// through SetEncoding.
class TcpLogRecordTest : public TcpPageTest {
protected:
    void SetUp() override {
        TcpPageTest::SetUp();
        OpenPage();
        // The page must exist before its record can be given the options, and they must be
        // attached before ApplyLogOptions puts them into effect.
        m_page->m_record.SetOptions(&m_options);
        m_page->ApplyLogOptions();
    }
    void SetEncoding(TextEncoding encoding) {
        m_options.encoding = encoding;
        m_page->ApplyLogOptions();
    }

    LogOptions m_options;
    LoopbackListener m_listener;
};

// --- Timestamps, sent data and events, as a client ---

struct ClientSessionCase {
    const char* name;
    bool timestamps, sentData, events, hexView;
    // The whole log after: connect, Send "hi", the peer sends "ABC", the peer closes. "T" stands
    // for the time, "P" for the listener's port; the rest is a regular expression.
    const char* log;
};

class TcpClientSessionTest : public TcpLogRecordTest,
                             public ::testing::WithParamInterface<ClientSessionCase> {};

// Runs one fixed session under each set of options. The flags are set before connecting, so that
// the connection event already follows them.
TEST_P(TcpClientSessionTest, TheLogShowsWhatTheOptionsAskFor) {
    const ClientSessionCase& c = GetParam();
    m_options.timestamps = c.timestamps;
    m_options.sentData = c.sentData;
    m_options.events = c.events;
    SetCheck(IDC_HEX_VIEW, c.hexView);
    UniqueFd peer = ConnectToPeer(m_listener);
    ASSERT_TRUE(peer.Valid());
    SetText(IDC_SEND_DATA, "hi");
    Click(IDC_SEND);
    // Reading the two bytes first proves the send is over before the peer answers, which fixes the
    // order of the "> " and "< " lines.
    EXPECT_EQ(ReadCount(peer.Get(), 2), "hi");
    Deliver(peer.Get(), "ABC");
    peer.Reset();
    ASSERT_TRUE(PumpUntil([this] { return m_page->m_nState == 0; }));
    // The match covers the whole log, so an extra or missing line fails as surely as a wrong one.
    EXPECT_TRUE(std::regex_match(LogText(), std::regex(Pattern(c.log, m_listener.Port()))))
        << LogText();
    EXPECT_EQ(Text(IDC_RXTX), "RX:3, TX:2") << "the options change no counter";
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// Received data gets the "< " mark once sent data or events are shown too; alone, or with just
// timestamps, it stays unmarked. In the raw strings \r\n is a regex escape, in the others the two
// characters themselves, and both match the same line end.
INSTANTIATE_TEST_SUITE_P(
    Options, TcpClientSessionTest,
    ::testing::Values(
        ClientSessionCase{"AllOffHex", false, false, false, true, "41 42 43 \r\n"},
        ClientSessionCase{"AllOffText", false, false, false, false, "ABC\r\n"},
        ClientSessionCase{"Timestamps", true, false, false, true, "T41 42 43 \r\n"},
        ClientSessionCase{"SentDataHex", false, true, false, true, "> 68 69 \r\n< 41 42 43 \r\n"},
        ClientSessionCase{"SentDataText", false, true, false, false, "> hi\r\n< ABC\r\n"},
        ClientSessionCase{"Events", false, false, true, false,
                          R"(\* connected to 127\.0\.0\.1:P\r\n< ABC\r\n)"
                          R"(\* the peer closed the connection\r\n)"},
        ClientSessionCase{"Everything", true, true, true, false,
                          R"(T\* connected to 127\.0\.0\.1:P\r\nT> hi\r\nT< ABC\r\n)"
                          R"(T\* the peer closed the connection\r\n)"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Blocks of several lines ---

struct MultiLineCase {
    const char* name;
    bool timestamps, sentData;
    // The whole log after: connect, a hex send of "one" CR LF "two", the peer sends "line1"
    // CR LF "line2" CR LF, in text view; "T" stands for the time.
    const char* log;
};

class TcpMultiLineTest : public TcpLogRecordTest,
                         public ::testing::WithParamInterface<MultiLineCase> {};

// Every line a block adds to the log starts with the time and the marker, the empty line
// after the block's own last line end too, so that no line of a saved log goes without them.
TEST_P(TcpMultiLineTest, EachLineOfABlockCarriesTheTimeAndTheMarker) {
    const MultiLineCase& c = GetParam();
    m_options.timestamps = c.timestamps;
    m_options.sentData = c.sentData;
    SetCheck(IDC_HEX_VIEW, false);
    UniqueFd peer = ConnectToPeer(m_listener);
    ASSERT_TRUE(peer.Valid());
    SetCheck(IDC_HEX_SEND, true);
    SetText(IDC_SEND_DATA, "6F 6E 65 0D 0A 74 77 6F");
    Click(IDC_SEND);
    EXPECT_EQ(ReadCount(peer.Get(), 8), "one\r\ntwo");
    Deliver(peer.Get(), "line1\r\nline2\r\n");
    EXPECT_TRUE(std::regex_match(LogText(), std::regex(Pattern(c.log, 0)))) << LogText();
}

INSTANTIATE_TEST_SUITE_P(
    Options, TcpMultiLineTest,
    ::testing::Values(
        MultiLineCase{"Timestamps", true, false, "Tline1\r\nTline2\r\nT\r\n"},
        MultiLineCase{"SentData", false, true, "> one\r\n> two\r\n< line1\r\n< line2\r\n< \r\n"},
        MultiLineCase{"Both", true, true, "T> one\r\nT> two\r\nT< line1\r\nT< line2\r\nT< \r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TcpLogRecordTest, EchoesAreCountedButNotShownAndNoViewHidesSentDataToo) {
    m_options.sentData = true;
    UniqueFd peer = ConnectToPeer(m_listener);
    SetCheck(IDC_AUTOACK, true);
    Deliver(peer.Get(), "ABC");
    EXPECT_EQ(ReadCount(peer.Get(), 3), "ABC");
    // The echo raises TX to 3 but adds no "> " line, although sent data is shown.
    EXPECT_EQ(LogText(), "< 41 42 43 \r\n");
    EXPECT_EQ(Text(IDC_RXTX), "RX:3, TX:3");

    SetCheck(IDC_NO_VIEW, true);
    SetText(IDC_SEND_DATA, "hi");
    Click(IDC_SEND);
    Deliver(peer.Get(), "DE");
    EXPECT_EQ(LogText(), "< 41 42 43 \r\n");
    // Hidden traffic still counts: RX is 3 + 2, and TX is the first echo of 3, "hi" with 2 and the
    // echo of "DE" with 2.
    EXPECT_EQ(Text(IDC_RXTX), "RX:5, TX:7");
}

TEST_F(TcpLogRecordTest, AsAServerTheEventsNameListeningClientsAndTheQueue) {
    m_options.events = true;
    const std::uint16_t port = StartListening();
    UniqueFd first = ClientArrives(port);
    // The client's local port is the one the page sees as remote. It has to be read now, because
    // the socket is closed before the expected text is built.
    const std::uint16_t firstPort = LocalPort(first.Get());
    UniqueFd second = ConnectLoopback(port);
    // The first client may leave only after the second is known to be queued; otherwise the line
    // about waiting might never be logged.
    ASSERT_TRUE(PumpUntil([this] { return LogText().find("waiting") != std::string::npos; }));
    first.Reset();
    ASSERT_TRUE(PumpUntil([this] { return LogText().find("closed") != std::string::npos; }));
    EXPECT_EQ(m_page->m_nState, 3) << "the queued client is served";
    // While a client is served in state 3 this button reads "Stop", so the same control that
    // started listening ends it.
    Click(IDC_CONNECT); // Stop listening; the served client stays
    const std::string expected = "* listening on port " + std::to_string(port) +
                                 "\r\n* client 127.0.0.1:" + std::to_string(firstPort) +
                                 " accepted\r\n* a client is waiting: one is served at a time\r\n"
                                 "* the peer closed the connection\r\n* client 127.0.0.1:" +
                                 std::to_string(LocalPort(second.Get())) +
                                 " accepted\r\n* listening stopped\r\n";
    EXPECT_EQ(LogText(), expected);
}

// --- Text encodings ---

struct EncodingCase {
    const char* name;
    TextEncoding encoding;
    std::string text;  // typed in the send box
    std::string wire;  // the bytes it goes out as
    std::string shown; // the text view of those bytes coming back
};

class TcpEncodingTest : public TcpLogRecordTest,
                        public ::testing::WithParamInterface<EncodingCase> {};

// Sends a text, then has the peer return the same bytes, so one case checks both encoding and
// decoding.
TEST_P(TcpEncodingTest, ATextGoesOutInTheEncodingAndComesBackAsTyped) {
    const EncodingCase& c = GetParam();
    SetEncoding(c.encoding);
    UniqueFd peer = ConnectToPeer(m_listener);
    SetCheck(IDC_HEX_VIEW, false);
    SetText(IDC_SEND_DATA, c.text);
    Click(IDC_SEND);
    EXPECT_EQ(ReadCount(peer.Get(), c.wire.size()), c.wire);
    // TX counts encoded bytes, not characters: the four characters of the Utf8 case make 3 + 3 + 1
    // + 2 = 9.
    EXPECT_EQ(m_page->m_nTx, static_cast<int>(c.wire.size()));
    Deliver(peer.Get(), c.wire);
    EXPECT_EQ(LogText(), c.shown + "\r\n");
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// The euro case splits its literal because a hex escape takes in every hex digit that follows:
// "\xE35" would be read as one escape, not as E3 and the digit 5.
INSTANTIATE_TEST_SUITE_P(Encodings, TcpEncodingTest,
                         ::testing::Values(EncodingCase{"Utf8", TextEncoding::Utf8, "中文 é",
                                                        "\xE4\xB8\xAD\xE6\x96\x87 \xC3\xA9",
                                                        "中文 é"},
                                           EncodingCase{"Gbk", TextEncoding::Gbk, "中文 ok",
                                                        "\xD6\xD0\xCE\xC4 ok", "中文 ok"},
                                           EncodingCase{"GbkEuro", TextEncoding::Gbk, "€5",
                                                        "\xA2\xE3"
                                                        "5",
                                                        "€5"},
                                           EncodingCase{"Latin1", TextEncoding::Latin1, "café ÿ",
                                                        "caf\xE9 \xFF", "café ÿ"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each text starts with characters that can be encoded, so a send that stopped only at the bad one
// would let "ok " or "a" out.
TEST_F(TcpLogRecordTest, ACharacterWithoutACodeRefusesTheWholeSend) {
    UniqueFd peer = ConnectToPeer(m_listener);
    const struct {
        TextEncoding encoding;
        std::string text;
        const char* message;
    } cases[] = {
        {TextEncoding::Gbk, "ok \xF0\x9F\x98\x80",
         "Not sent: GBK has no code for the character \"\xF0\x9F\x98\x80\"."},
        {TextEncoding::Latin1, "a中", "Not sent: Latin-1 has no code for the character \"中\"."},
    };
    for (const auto& c : cases) {
        SetEncoding(c.encoding);
        // Cleared in each round, so the count of one box belongs to the current case.
        m_boxes.Clear();
        SetText(IDC_SEND_DATA, c.text);
        Click(IDC_SEND);
        ASSERT_EQ(m_boxes.Texts().size(), 1u);
        EXPECT_EQ(m_boxes.Texts()[0], c.message);
        EXPECT_EQ(m_page->m_nTx, 0);
    }
    EXPECT_EQ(ReadCount(peer.Get(), 1, 100), "") << "nothing, not even a part, went out";
}

TEST_F(TcpLogRecordTest, BytesThatAreNoCodeShowAsReplacementsAndStayBytesEverywhereElse) {
    SetEncoding(TextEncoding::Gbk);
    const std::string capture = m_work.File("capture.bin");
    ASSERT_TRUE(m_page->m_record.StartCapture(capture.c_str()));
    UniqueFd peer = ConnectToPeer(m_listener);
    SetCheck(IDC_HEX_VIEW, false);
    SetCheck(IDC_AUTOACK, true);
    // The literal is split after \x20 because b is a hex digit too. In GBK, 81 opens a pair that
    // 20 cannot complete, so 81 becomes one replacement and the space stays; FF starts no pair,
    // and D6 D0 is a whole character.
    const std::string bytes = "a\x81\x20"
                              "b\xFF\xD6\xD0";
    Deliver(peer.Get(), bytes);
    EXPECT_EQ(LogText(), "a\xEF\xBF\xBD b\xEF\xBF\xBD中\r\n");
    // The echo returns the raw bytes, not the replacements shown in the text view.
    EXPECT_EQ(ReadCount(peer.Get(), bytes.size()), bytes) << "the echo";
    SetCheck(IDC_HEX_VIEW, true);
    Deliver(peer.Get(), bytes);
    EXPECT_EQ(ReadCount(peer.Get(), bytes.size()), bytes);
    EXPECT_EQ(LogText(), "a\xEF\xBF\xBD b\xEF\xBF\xBD中\r\n61 81 20 62 FF D6 D0 \r\n");
    EXPECT_EQ(Text(IDC_RXTX), "RX:14, TX:14");
    // The file is compared after the capture has stopped, so the result does not depend on when
    // writes reach it. It holds both deliveries of 7 bytes, whichever view was on.
    ASSERT_TRUE(m_page->m_record.StopCapture());
    EXPECT_EQ(ReadWholeFile(capture), bytes + bytes);
}

TEST_F(TcpLogRecordTest, TheSendBoxLimitCountsBytesOfTheEncoding) {
    UniqueFd peer = ConnectToPeer(m_listener);
    std::string chinese;
    for (int i = 0; i < 30000; ++i)
        chinese += "中"; // 60000 bytes in GBK, 90000 in UTF-8
    SetText(IDC_SEND_DATA, chinese);
    Click(IDC_SEND);
    ASSERT_EQ(m_boxes.Texts().size(), 1u) << "UTF-8 counts 90000 bytes";
    EXPECT_EQ(m_boxes.Texts()[0], "Please enter no more than 60000 characters.");
    // As with any rejected entry, the handler goes on with the field as read.
    EXPECT_EQ(ReadCount(peer.Get(), 90000).size(), 90000u);

    // The box still holds the same text; only the encoding changes. It now counts exactly 60000
    // bytes, which the limit allows.
    SetEncoding(TextEncoding::Gbk);
    m_boxes.Clear();
    Click(IDC_SEND);
    EXPECT_TRUE(m_boxes.Texts().empty());
    // TX runs on from the first send: 90000 bytes in UTF-8 plus 60000 in GBK.
    EXPECT_EQ(m_page->m_nTx, 90000 + 60000);
    EXPECT_EQ(ReadCount(peer.Get(), 60000).size(), 60000u);
    SetText(IDC_SEND_DATA, chinese + "中");
    Click(IDC_SEND);
    EXPECT_EQ(m_boxes.Texts().size(), 1u) << "60002 bytes in GBK";

    // What the user puts in keeps only the whole characters that fit, counted in GBK.
    CWnd* box = m_page->GetDlgItem(IDC_SEND_DATA);
    // Emptied first so that the whole limit is free. The inserted text is 60002 bytes in GBK, so
    // its last character is dropped whole, leaving 30000.
    SetText(IDC_SEND_DATA, "");
    box->SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>((chinese + "中").c_str()));
    EXPECT_EQ(Text(IDC_SEND_DATA), chinese);
}

// --- Capture ---

TEST_F(TcpLogRecordTest, ACaptureHoldsEveryByteThePeerSentInNoView) {
    const std::string capture = m_work.File("capture.bin");
    UniqueFd peer = ConnectToPeer(m_listener);
    SetCheck(IDC_NO_VIEW, true);
    ASSERT_TRUE(m_page->m_record.StartCapture(capture.c_str()));
    EXPECT_TRUE(m_page->m_record.IsCapturing());
    // This is more than three blocks of 204800 bytes, so the file has to be pieced together from
    // several reads without a gap.
    const std::string sent = AllByteValues(700000);
    ASSERT_TRUE(SendAll(peer.Get(), sent));
    ASSERT_TRUE(PumpUntil([&] { return m_page->m_nRx == static_cast<int>(sent.size()); }));
    ASSERT_TRUE(m_page->m_record.StopCapture());
    EXPECT_FALSE(m_page->m_record.IsCapturing());
    // Compared as a plain truth value so that a failure does not print 700000 bytes of binary
    // data.
    EXPECT_TRUE(ReadWholeFile(capture) == sent) << "the file differs from what was sent";
    EXPECT_EQ(LogText(), "");
    // After the capture stops, nothing more is added.
    Deliver(peer.Get(), "more");
    // Deliver returns once the page has read the bytes, so a capture still running would have had
    // its chance to write them.
    EXPECT_EQ(ReadWholeFile(capture).size(), sent.size());
}

// A failed start must leave no capture behind, and data received afterwards must be logged as
// usual.
TEST_F(TcpLogRecordTest, AFileThatCannotBeOpenedChangesNothing) {
    for (const std::string& path : {m_work.File("no-such-dir/capture.bin"), m_work.File("")}) {
        EXPECT_FALSE(m_page->m_record.StartCapture(path.c_str())) << path;
        EXPECT_FALSE(m_page->m_record.IsCapturing());
    }
    UniqueFd peer = ConnectToPeer(m_listener);
    Deliver(peer.Get(), "AB");
    EXPECT_EQ(LogText(), "41 42 \r\n");
}

TEST_F(TcpLogRecordTest, AFullDiskStopsTheCaptureWithAMessageAndReceptionGoesOnExactly) {
    UniqueFd peer = ConnectToPeer(m_listener);
    SetCheck(IDC_NO_VIEW, true);
    SetCheck(IDC_AUTOACK, true);
    bool stopped = false;
    m_page->m_record.SetCaptureStoppedHandler([&] { stopped = true; });
    // Writes to /dev/full fail with ENOSPC, as on a file system with no room left.
    ASSERT_TRUE(m_page->m_record.StartCapture("/dev/full"));
    const std::string sent = AllByteValues(3 << 20);
    std::string echoed;
    std::size_t at = 0;
    // The peer sends and reads back in turns, so neither side's buffers fill.
    while (at < sent.size()) {
        const std::string piece = sent.substr(at, 200000);
        ASSERT_TRUE(SendAll(peer.Get(), piece));
        echoed += ReadCount(peer.Get(), piece.size());
        at += piece.size();
    }
    EXPECT_TRUE(echoed == sent) << "the echo is every byte, in order";
    // The engine echoes each block before the page has read it.
    EXPECT_TRUE(PumpUntil([&] {
        return m_page->m_nRx == static_cast<int>(sent.size()) &&
               m_page->m_nTx == static_cast<int>(sent.size());
    }));
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(m_page->m_record.IsCapturing());
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], "Capture stopped: cannot write to /dev/full.");
}

// --- Failure reasons ---

// With events on, a failure's line names the system's reason as well (failure reasons are on by
// default); the box keeps the page's text alone. Without events, or with the reasons off,
// the log has no line of it.
TEST_F(TcpLogRecordTest, AFailuresLineNamesTheSystemsReasonWithEventsOn) {
    const struct {
        const char* what;
        bool events, reasons;
        const char* line;
    } cases[] = {
        {"events and reasons", true, true, "* connect wrong: Connection refused\r\n"},
        {"reasons off", true, false, nullptr},
        {"events off", false, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_options.events = c.events;
        m_options.failureReasons = c.reasons;
        Click(IDC_CLEAR);
        m_boxes.Clear();
        SetText(IDC_REMOTE_HOST, "127.0.0.1");
        SetText(IDC_PORT, std::to_string(FreePort()));
        Click(IDC_CONNECT);
        EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"connect wrong"});
        EXPECT_EQ(LogText(), c.line != nullptr ? c.line : "");
        EXPECT_EQ(m_page->m_nState, 0);
    }
}

TEST_F(TcpLogRecordTest, AListenOnAPortInUseLogsWhyItCouldNotBeMade) {
    m_options.events = true;
    LoopbackListener taken;
    Click(IDC_SERVER);
    SetText(IDC_PORT, std::to_string(taken.Port()));
    Click(IDC_CONNECT);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"create wrong"});
    EXPECT_EQ(LogText(), "* create wrong: Address already in use\r\n");
}

// --- Hex lines with text beside them ---

TEST_F(TcpLogRecordTest, TheHexViewShowsDumpLinesWithTheTextBesideThemWhenAsked) {
    m_options.hexDump = true;
    m_options.sentData = true;
    UniqueFd peer = ConnectToPeer(m_listener);
    SetText(IDC_SEND_DATA, "hi");
    Click(IDC_SEND);
    EXPECT_EQ(ReadCount(peer.Get(), 2), "hi");
    Deliver(peer.Get(), "Hello\r\n0123456789");
    const std::string pad(3 * 16 - 2 * 3, ' ');
    EXPECT_EQ(LogText(),
              "> 0000  68 69 " + pad +
                  " hi\r\n"
                  "< 0000  48 65 6C 6C 6F 0D 0A 30 31 32 33 34 35 36 37 38  Hello..012345678\r\n"
                  "< 0010  39" +
                  std::string(3 * 15 + 1, ' ') + " 9\r\n");
    EXPECT_EQ(Text(IDC_RXTX), "RX:17, TX:2");
    // The text view is not changed by it.
    SetCheck(IDC_HEX_VIEW, false);
    Click(IDC_CLEAR);
    Deliver(peer.Get(), "AB");
    EXPECT_EQ(LogText(), "< AB\r\n");
}

} // namespace
