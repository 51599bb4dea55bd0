// Starting, stopping and the controls that follow the UDP page's state.
#include "UdpPageFixture.h"

#include "platform/net/WinSock.h"
#include "res/resource.h"

using udptest::FreeUdpPort;

TEST_F(UdpPageTest, OpensIdleWithTheDefaults) {
    OpenPage();
    // State 0 is idle, 1 is bound without a send target, and 2 has a target to send to.
    ExpectLooks(0);
    EXPECT_EQ(Text(IDC_PORT), "2400");
    EXPECT_EQ(Text(IDC_REMOTE_HOST), "127.0.0.1");
    EXPECT_EQ(Text(IDC_INTERVAL), "100");
    EXPECT_EQ(Text(IDC_SEND_DATA), "");
    EXPECT_TRUE(Checked(IDC_BIND));
    EXPECT_TRUE(Checked(IDC_HEX_VIEW));
    EXPECT_FALSE(Checked(IDC_AUTO));
    EXPECT_FALSE(Page().GetDlgItem(IDC_TO_FILE)->IsWindowVisible());
    // Placeholders until the first reception, send or Clear.
    EXPECT_EQ(Text(IDC_RXTX), "RXTX");
    EXPECT_EQ(Text(IDC_TIME), "Time:");
    // The socket object exists from the start and only its handle is invalid, so code must test
    // m_hSocket, not the pointer, to learn whether a socket is open.
    EXPECT_EQ(Page().m_pSocket->m_hSocket, INVALID_SOCKET);
    EXPECT_EQ(Page().m_pSocket->m_pPage, &Page());
}

TEST_F(UdpPageTest, BindStartListensOnTheTypedPortWithSendStillOff) {
    OpenPage();
    const std::uint16_t port = StartBind();
    ExpectLooks(1);
    EXPECT_EQ(PagePort(), port);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(UdpPageTest, SendDirectStartWithTheDefaultsTargetsTheRemoteHostAndPort) {
    OpenPage();
    Click(IDC_SEND_DIRECT);
    Click(IDC_CONNECT);
    // SendDirect goes straight to state 2, since the typed host and port are already a target;
    // Bind mode has to wait in state 1 for a datagram.
    ExpectLooks(2);
    EXPECT_EQ(Text(IDC_PEER), "已连接：127.0.0.1:2400");
    EXPECT_STREQ(Page().m_peerIp, "127.0.0.1");
    EXPECT_EQ(Page().m_nPeerPort, 2400u);
    // The socket's own port is the system's choice.
    EXPECT_NE(PagePort(), 0);
}

TEST_F(UdpPageTest, ModeRadiosSwitchTheRemoteHostBoxAtOnce) {
    OpenPage();
    EXPECT_FALSE(Enabled(IDC_REMOTE_HOST));
    Click(IDC_SEND_DIRECT);
    // The field follows the click itself, without a Start: 0 is Bind and 1 is SendDirect.
    EXPECT_EQ(Page().m_nUdpType, 1);
    EXPECT_TRUE(Enabled(IDC_REMOTE_HOST));
    Click(IDC_BIND);
    EXPECT_EQ(Page().m_nUdpType, 0);
    EXPECT_FALSE(Enabled(IDC_REMOTE_HOST));
}

// Start fails: "create wrong", and every control stays as it was.
struct CreateFailure {
    const char* name;
    // When true, port is not read and may be null.
    bool holdPort;    // another socket has the port
    const char* port; // typed port, when the port is not held
};

// TEST_P needs a fixture that carries the parameter type, which UdpPageTest does not.
class UdpCreateFailureTest : public UdpPageTest,
                             public ::testing::WithParamInterface<CreateFailure> {};

TEST_P(UdpCreateFailureTest, ShowsCreateWrongAndStaysIdle) {
    OpenPage();
    // Lives to the end of the test, so its port is still taken when Connect is clicked.
    UdpPeer holder;
    // The conditional reads the port string only when no port is held; making a std::string from
    // the null pointer of the other case would be undefined behaviour.
    std::string port = GetParam().holdPort ? std::to_string(holder.Port()) : GetParam().port;
    SetText(IDC_PORT, port);
    // A marker text: if the failed Start refreshed the status line, even with its usual idle text,
    // the marker would be gone.
    SetText(IDC_STATUS, "untouched");
    Click(IDC_CONNECT);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"create wrong"});
    EXPECT_EQ(Page().m_nState, 0);
    EXPECT_EQ(Page().m_pSocket->m_hSocket, INVALID_SOCKET);
    EXPECT_EQ(Text(IDC_STATUS), "untouched");
    EXPECT_TRUE(Enabled(IDC_CONNECT));
    EXPECT_FALSE(Enabled(IDC_CLOSE_CONNECT));
}

// The last argument names each case in the test's name, so the names may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, UdpCreateFailureTest,
                         ::testing::Values(CreateFailure{"PortHeldByAnotherSocket", true, nullptr},
                                           // Never cut to 16 bits (70000 would be 4464).
                                           CreateFailure{"PortAbove65535", false, "70000"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UdpPageTest, StopGoesIdleClosesTheSocketAndKeepsTheTarget) {
    OpenPage();
    UdpPeer peer;
    StartSendDirect(peer.Port());
    Click(IDC_CLOSE_CONNECT);
    ExpectLooks(0);
    EXPECT_EQ(Page().m_pSocket->m_hSocket, INVALID_SOCKET);
    EXPECT_STREQ(Page().m_peerIp, "127.0.0.1");
    EXPECT_EQ(Page().m_nPeerPort, peer.Port());
    // The port is free again for the next Start.
    Click(IDC_BIND);
    StartBind();
    ExpectLooks(1);
    // A new Start in Bind mode keeps the old target as well, although state 1 does not offer Send;
    // the next test shows a datagram replacing it.
    EXPECT_EQ(Page().m_nPeerPort, peer.Port());
}

TEST_F(UdpPageTest, StartAfterStopInBindModeThenADatagramReplacesTheKeptTarget) {
    OpenPage();
    UdpPeer first;
    StartSendDirect(first.Port());
    Click(IDC_CLOSE_CONNECT);
    StartBind();
    UdpPeer second;
    Deliver(second, "x");
    EXPECT_EQ(Page().m_nPeerPort, second.Port());
    ExpectLooks(2);
}

TEST_F(UdpPageTest, CloseNotificationClosesTheSocketAndChangesNothingElse) {
    OpenPage();
    UdpPeer peer;
    StartSendDirect(peer.Port());
    // Called directly, as a notification would. Afterwards the handle is invalid while the state
    // is still 2, so the state alone does not prove that a socket is open.
    Page().OnSocketClose();
    EXPECT_EQ(Page().m_pSocket->m_hSocket, INVALID_SOCKET);
    ExpectLooks(2);
    EXPECT_EQ(Page().m_nPeerPort, peer.Port());
}

TEST_F(UdpPageTest, RepeatedInitialUpdateClosesTheFirstSocket) {
    OpenPage();
    const std::uint16_t port = StartBind();
    // If the second initial update left the first socket open, it would still hold the port and
    // the Connect below would show "create wrong".
    Page().OnInitialUpdate();
    ExpectLooks(0);
    // The port the first socket held can be bound again.
    SetText(IDC_PORT, std::to_string(port));
    Click(IDC_CONNECT);
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_EQ(Page().m_nState, 1);
}

TEST_F(UdpPageTest, OptionBoxesReadTheControlsIntoTheFields) {
    OpenPage();
    struct Option {
        int id;
        // A plain function pointer that returns a reference to one field of the page; the lambdas
        // below convert to it because they capture nothing.
        BOOL& (*field)(CUdpPage&);
    };
    const Option options[] = {{IDC_HEX_VIEW, [](CUdpPage& p) -> BOOL& { return p.m_bHexView; }},
                              {IDC_AUTOACK, [](CUdpPage& p) -> BOOL& { return p.m_bAutoAck; }},
                              {IDC_NO_VIEW, [](CUdpPage& p) -> BOOL& { return p.m_bNoView; }},
                              {IDC_HEX_SEND, [](CUdpPage& p) -> BOOL& { return p.m_bHexSend; }}};
    for (const Option& option : options) {
        // Read first because the defaults differ: the hex view starts checked, so its click must
        // give FALSE.
        const BOOL before = option.field(Page());
        SetText(IDC_SEND_DATA, "typed");
        Click(option.id);
        EXPECT_EQ(option.field(Page()), before ? FALSE : TRUE) << option.id;
        EXPECT_STREQ(Page().m_sendData, "typed");
        // Emptied so that the next round finds "typed" only if its own click read the controls.
        Page().m_sendData = "";
    }
}
