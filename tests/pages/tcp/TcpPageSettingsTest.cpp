// The TCP page's eleven settings (section TcpClientSettings): loaded in the initial
// update, shown, acted on; saved when the page's window is destroyed.
#include <sys/socket.h>

#include <QElapsedTimer>
#include <vector>

#include "TcpPageFixture.h"
#include "res/resource.h"

namespace {

// Checks the round trip between config.ini and the TCP page. A test usually writes the file, opens
// the page, compares fields and controls, and may close the page to compare what was written back.
// ClosePage, m_page.reset() and OpenPage in that order play a restart: the first saves, the second
// drops the old object, the third loads again. The later tests carry stored values on into
// behaviour: auto sending, ports beyond 16 bits, and a second initial update during a live
// connection.
class TcpSettingsTest : public TcpPageTest {
protected:
    std::string ConfigFile() { return ReadWholeFile("config.ini"); }
};

// Compared as one string, so key order, the spaces around each equals sign and the space after the
// empty m_sendData all count.
constexpr const char* kFirstRunFile = "[TcpClientSettings]\n"
                                      "m_TcpType = 0\n"
                                      "m_nPort = 2400\n"
                                      "m_bHexView = 1\n"
                                      "m_bAutoClear = 1\n"
                                      "m_bContinuous = 0\n"
                                      "m_nSendInterval = 100\n"
                                      "m_bAutoAck = 0\n"
                                      "m_bHexSend = 0\n"
                                      "m_bNoView = 0\n"
                                      "m_remoteIp = 127.0.0.1\n"
                                      "m_sendData = \n";

TEST_F(TcpSettingsTest, AFirstRunSavesTheElevenDefaultsInTableOrder) {
    OpenPage();
    ClosePage();
    EXPECT_EQ(ConfigFile(), kFirstRunFile);
}

TEST_F(TcpSettingsTest, TheStoredValuesAreLoadedAndShownAtTheInitialUpdate) {
    // Every value but m_bContinuous differs from its default, so a key that is not loaded shows up
    // as the default. A stored m_bContinuous of 1 is covered by the auto sending test.
    WriteWholeFile("config.ini", "[TcpClientSettings]\n"
                                 "m_TcpType = 1\n"
                                 "m_nPort = 5123\n"
                                 "m_bHexView = 0\n"
                                 "m_bAutoClear = 0\n"
                                 "m_bContinuous = 0\n"
                                 "m_nSendInterval = 250\n"
                                 "m_bAutoAck = 1\n"
                                 "m_bHexSend = 1\n"
                                 "m_bNoView = 1\n"
                                 "m_remoteIp = peer.test\n"
                                 "m_sendData = 41 42\n");
    OpenPage();
    CTcpPage& p = Page();
    EXPECT_EQ(p.m_TcpType, 1);
    EXPECT_EQ(p.m_nPort, 5123u);
    EXPECT_EQ(p.m_bHexView, 0);
    EXPECT_EQ(p.m_bAutoClear, 0);
    EXPECT_EQ(p.m_bContinuous, 0);
    EXPECT_EQ(p.m_nSendInterval, 250);
    EXPECT_EQ(p.m_bAutoAck, 1);
    EXPECT_EQ(p.m_bHexSend, 1);
    EXPECT_EQ(p.m_bNoView, 1);
    EXPECT_EQ(p.m_remoteIp, "peer.test");
    // Still the stored text although m_bHexSend is 1: loading does not turn "41 42" into two
    // bytes.
    EXPECT_EQ(p.m_sendData, "41 42");
    // Shown in the controls, and the controls refreshed for server mode, state 0.
    EXPECT_TRUE(Checked(IDC_SERVER));
    EXPECT_FALSE(Checked(IDC_CLIENT));
    EXPECT_EQ(Text(IDC_PORT), "5123");
    EXPECT_EQ(Text(IDC_INTERVAL), "250");
    EXPECT_EQ(Text(IDC_REMOTE_HOST), "peer.test");
    EXPECT_EQ(Text(IDC_SEND_DATA), "41 42");
    EXPECT_FALSE(Checked(IDC_HEX_VIEW));
    EXPECT_FALSE(Checked(IDC_TO_FILE));
    EXPECT_TRUE(Checked(IDC_AUTOACK));
    EXPECT_TRUE(Checked(IDC_HEX_SEND));
    EXPECT_TRUE(Checked(IDC_NO_VIEW));
    ExpectLooks(0);
    // The caption follows the loaded mode; the template's own text for this button is "Connect".
    // "Listen" therefore shows that the refresh ran after m_TcpType was read.
    EXPECT_EQ(Text(IDC_CONNECT), "Listen");
}

TEST_F(TcpSettingsTest, MissingKeysKeepTheirDefaults) {
    WriteWholeFile("config.ini",
                   "[TcpClientSettings]\nm_nPort = 81\n[UdpSettings]\nm_remoteIp = 10.1.1.1\n");
    OpenPage();
    EXPECT_EQ(Page().m_nPort, 81u);
    EXPECT_EQ(Page().m_remoteIp, "127.0.0.1");
    EXPECT_EQ(Page().m_nSendInterval, 100);
    EXPECT_EQ(Page().m_bHexView, 1);
    EXPECT_EQ(Page().m_sendData, "");
}

TEST_F(TcpSettingsTest, WhatTheControlsHoldAtDestructionIsSaved) {
    OpenPage();
    Click(IDC_SERVER);
    SetText(IDC_PORT, "6001");
    SetText(IDC_REMOTE_HOST, "example.test");
    SetText(IDC_SEND_DATA, "hello world");
    // A negative interval is saved with its sign, neither refused nor raised to a minimum.
    SetText(IDC_INTERVAL, "-5");
    // Each click flips a box from its default: the hex view goes from 1 to 0, the other three from
    // 0 to 1. m_bAutoClear and m_bContinuous are left alone and must be saved as 1 and 0.
    for (int id : {IDC_HEX_VIEW, IDC_AUTOACK, IDC_HEX_SEND, IDC_NO_VIEW})
        Click(id);
    // Typed, not read by any handler: the destruction reads the controls itself.
    ClosePage();
    EXPECT_EQ(ConfigFile(), "[TcpClientSettings]\n"
                            "m_TcpType = 1\n"
                            "m_nPort = 6001\n"
                            "m_bHexView = 0\n"
                            "m_bAutoClear = 1\n"
                            "m_bContinuous = 0\n"
                            "m_nSendInterval = -5\n"
                            "m_bAutoAck = 1\n"
                            "m_bHexSend = 1\n"
                            "m_bNoView = 1\n"
                            "m_remoteIp = example.test\n"
                            "m_sendData = hello world\n");
}

TEST_F(TcpSettingsTest, SavedSettingsComeBackAtTheNextStart) {
    OpenPage();
    SetText(IDC_PORT, "7007");
    SetText(IDC_SEND_DATA, "中文 text");
    Click(IDC_AUTO);
    ClosePage();
    // With the old page object gone, the values checked below can only have come through
    // config.ini.
    m_page.reset();
    OpenPage();
    EXPECT_EQ(Page().m_nPort, 7007u);
    EXPECT_EQ(Page().m_sendData, "中文 text");
    EXPECT_EQ(Page().m_bContinuous, 1);
    EXPECT_EQ(Text(IDC_SEND_DATA), "中文 text");
    EXPECT_TRUE(Checked(IDC_AUTO));
}

// Texts are stored quoted, so that they come back exactly as typed.
TEST_F(TcpSettingsTest, ASendTextComesBackExactlyAsTyped) {
    // Each text holds something a settings file could mangle: a semicolon that might start a
    // comment, outer spaces that might be trimmed, quotes, a percent sign that might be taken as a
    // format, and multi-byte characters.
    for (const std::string text : {"a;b;c", "  padded  ", "\"quoted\"", "100%d", "中文;\"x"}) {
        SCOPED_TRACE(text);
        OpenPage();
        SetText(IDC_SEND_DATA, text);
        ClosePage();
        m_page.reset();
        OpenPage();
        EXPECT_EQ(Page().m_sendData.Str(), text);
        ClosePage();
        // The page is dropped after every text, so the next round starts with a new object and not
        // with fields left over from this one.
        m_page.reset();
    }
}

TEST_F(TcpSettingsTest, StoredAutoSendingRunsFromTheInitialUpdateOn) {
    LoopbackListener listener;
    WriteWholeFile("config.ini", "[TcpClientSettings]\n"
                                 "m_bContinuous = 1\n"
                                 "m_nSendInterval = 30\n"
                                 "m_sendData = beat\n"
                                 "m_nPort = " +
                                     std::to_string(listener.Port()) + "\n");
    OpenPage();
    // Ticking in state 0 sends nothing.
    PumpUntil([] { return false; }, 100);
    // The condition above never holds, so the pump runs for its whole limit of 100, time for about
    // three ticks of a 30 ms interval.
    EXPECT_EQ(Page().m_nTx, 0);
    // Once connected the ticks send, without Auto ever being clicked.
    Click(IDC_CONNECT);
    UniqueFd peer = listener.Accept();
    ASSERT_TRUE(peer.Valid());
    std::string got;
    // TCP keeps no message borders, so the pieces are gathered until two sends of "beat", 4 + 4
    // bytes, are in. More may have arrived by then, hence the comparison of the first eight bytes
    // only.
    EXPECT_TRUE(PumpUntil([&] {
        got += ReadWaiting(peer.Get());
        return got.size() >= 8;
    }));
    EXPECT_EQ(got.substr(0, 8), "beatbeat");
}

// The same bad port is reported differently by mode: "connect wrong" as client (0), "create wrong"
// as server (1).
struct StoredPortCase {
    const char* name;
    int mode;
    const char* message;
};

class TcpStoredPortTest : public TcpSettingsTest,
                          public ::testing::WithParamInterface<StoredPortCase> {};

TEST_P(TcpStoredPortTest, APortAbove65535IsShownAndRefusedNotCut) {
    const StoredPortCase& c = GetParam();
    LoopbackListener live;
    // Cut to 16 bits, the stored port would be the live listener's.
    const unsigned stored = 65536u + live.Port();
    // With the listener on port 40000, for example, the stored value is 105536, and 105536 modulo
    // 65536 is 40000 again.
    WriteWholeFile("config.ini", "[TcpClientSettings]\nm_TcpType = " + std::to_string(c.mode) +
                                     "\nm_nPort = " + std::to_string(stored) + "\n");
    OpenPage();
    EXPECT_EQ(Page().m_nPort, stored);
    EXPECT_EQ(Text(IDC_PORT), std::to_string(stored));
    Click(IDC_CONNECT);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(Page().m_nState, 0);
    // In client mode a port cut to 16 bits would show up here as an accepted connection.
    EXPECT_FALSE(live.Accept(50).Valid());
}

INSTANTIATE_TEST_SUITE_P(Ports, TcpStoredPortTest,
                         ::testing::Values(StoredPortCase{"Client", 0, "connect wrong"},
                                           StoredPortCase{"Server", 1, "create wrong"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TcpSettingsTest, ARepeatedInitialUpdateKeepsWhatIsOnScreenAndClosesTheSockets) {
    LoopbackListener listener;
    WriteWholeFile("config.ini",
                   "[TcpClientSettings]\nm_sendData = from file\nm_nSendInterval = 70\n");
    OpenPage();
    ASSERT_EQ(Text(IDC_SEND_DATA), "from file");
    UniqueFd peer = ConnectToPeer(listener);
    ASSERT_EQ(Page().m_nState, 1);
    // Screen, file and default now all differ, so the source of a value can be told: the interval
    // is 40 on screen, 70 in the file and 100 by default.
    SetText(IDC_SEND_DATA, "typed since start");
    SetText(IDC_INTERVAL, "40");
    Page().OnInitialUpdate(); // what Ctrl+N and Ctrl+O do
    ExpectLooks(0);
    EXPECT_EQ(Text(IDC_SEND_DATA), "typed since start");
    EXPECT_EQ(Page().m_nSendInterval, 40) << "the interval on screen, not the one in the file";
    EXPECT_EQ(Text(IDC_PORT), std::to_string(listener.Port()));
    // The first connection is closed, not left open.
    char byte = 0;
    // A non-blocking recv gives 0 only once the other end has closed in order. While the
    // connection is open and silent it gives -1, and the pump goes on.
    EXPECT_TRUE(PumpUntil([&] { return ::recv(peer.Get(), &byte, 1, MSG_DONTWAIT) == 0; }));
    // And the page works on.
    UniqueFd again = ConnectToPeer(listener);
    ExpectLooks(1, listener.Port());
}

} // namespace
