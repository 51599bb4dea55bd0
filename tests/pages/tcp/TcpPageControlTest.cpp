// The TCP page's connection control: the start-up looks, the mode buttons, every
// transition of the state table with the controls and labels it refreshes, the failures and
// their messages, and the client that waits while another is served.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "TcpPageFixture.h"
#include "platform/net/Socket.h"
#include "platform/net/WinSock.h"
#include "res/resource.h"

namespace {

// Drives the TCP page through its own buttons and fields against loopback sockets, then compares
// the state number, the looks of the controls, the two socket handles and the message boxes with
// what is expected. Transitions and failures are tables: one row is a list of steps with the state
// after each, or one attempt that must fail with a given message. The tests of a second client
// stand alone, since they depend on what is still pending in the event loop. Processor time and
// socket notifications are measured to tell an idle wait from a busy one.
double ProcessCpuMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // Seconds and nanoseconds become milliseconds: 1 s and 250000000 ns give 1000 + 250 = 1250.
    // The clock counts processor time of the whole process, so it stands nearly still while the
    // event loop sleeps.
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Counts the socket notifications the event loop hands out.
class NotificationCounter : public QObject {
public:
    // A filter on the application object sees events before their receivers do, so the count needs
    // no access to the page's notifiers. It covers just the lifetime of this object.
    NotificationCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~NotificationCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int Count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::SockAct)
            ++m_count;
        // False passes the event on. True would swallow the notification, and the page would never
        // react to what is being counted.
        return false;
    }

private:
    int m_count = 0;
};

// Lets the event loop wait, idle, for the time given (PumpUntil keeps the processor busy).
void RunIdle(int ms) {
    QEventLoop loop;
    // The timer can fire only once the loop runs, so the quit cannot come before exec and be lost.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class TcpConnectionTest : public TcpPageTest {};

// --- Start-up and mode ---

TEST_F(TcpConnectionTest, StartsInClientModeStateZeroWithTheDefaults) {
    OpenPage();
    ExpectLooks(0);
    EXPECT_EQ(Text(IDC_REMOTE_HOST), "127.0.0.1");
    EXPECT_EQ(Text(IDC_PORT), "2400");
    EXPECT_EQ(Text(IDC_INTERVAL), "100");
    EXPECT_EQ(Text(IDC_SEND_DATA), "");
    EXPECT_TRUE(Checked(IDC_CLIENT));
    EXPECT_FALSE(Checked(IDC_SERVER));
    EXPECT_TRUE(Checked(IDC_HEX_VIEW));
    for (int id : {IDC_NO_VIEW, IDC_AUTO, IDC_AUTOACK, IDC_HEX_SEND})
        EXPECT_FALSE(Checked(id)) << id;
    // "ToFile" holds m_bAutoClear, hidden and disabled.
    EXPECT_TRUE(Checked(IDC_TO_FILE));
    EXPECT_FALSE(m_page->GetDlgItem(IDC_TO_FILE)->IsWindowVisible());
    EXPECT_FALSE(Enabled(IDC_TO_FILE));
    // The counters and the time keep their template texts until the first update.
    EXPECT_EQ(Text(IDC_RXTX), "RXTX");
    EXPECT_EQ(Text(IDC_TIME), "Time:");
    // Both socket objects exist as soon as the page is open, but without a handle; a handle
    // appears only with a connection or a listen.
    EXPECT_EQ(m_page->m_pDataSocket->m_hSocket, INVALID_SOCKET);
    EXPECT_EQ(m_page->m_pListenSocket->m_hSocket, INVALID_SOCKET);
    EXPECT_EQ(m_page->m_pDataSocket->m_pPage, m_page.get());
    EXPECT_EQ(m_page->m_pListenSocket->m_pPage, m_page.get());
    EXPECT_EQ(m_page->m_editLog.GetLimitText(), 60000u);
    EXPECT_EQ(m_page->m_editLog.GetTrimReserve(), 300);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(TcpConnectionTest, ModeButtonsRenameConnectAndSwitchTheRemoteHost) {
    OpenPage();
    Click(IDC_SERVER);
    // 1 is server mode and 0 client mode, the same numbers that FailureCase::mode uses.
    EXPECT_EQ(m_page->m_TcpType, 1);
    ExpectLooks(0);
    EXPECT_EQ(Text(IDC_CONNECT), "Listen");
    EXPECT_FALSE(Enabled(IDC_REMOTE_HOST));
    Click(IDC_CLIENT);
    EXPECT_EQ(m_page->m_TcpType, 0);
    ExpectLooks(0);
    EXPECT_EQ(Text(IDC_CONNECT), "Connect");
    EXPECT_TRUE(Enabled(IDC_REMOTE_HOST));
}

// --- The state table ---

enum class Step { Connect, Listen, ClientArrives, CloseConnect, PeerCloses, PeerResets, Stop };

struct StepAndState {
    Step step;
    int state; // after the step
};

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. The steps run in order on one page, each starting from the state the last one left.
struct TransitionCase {
    const char* name;
    std::vector<StepAndState> steps;
};

class TcpTransitionTest : public TcpPageTest, public ::testing::WithParamInterface<TransitionCase> {
protected:
    // Carries out one step. Closing or resetting from the peer's side reaches the page through the
    // event loop, so those two steps wait for the expected state; the others are checked by the
    // caller afterwards.
    void Run(const StepAndState& s) {
        switch (s.step) {
        case Step::Connect:
            m_peer = ConnectToPeer(m_listener);
            m_peerPort = m_listener.Port();
            break;
        case Step::Listen:
            // The first Listen takes a new port and remembers it. A later one reuses that port,
            // which is what ServerListensAgainOnItsPort is about, and relies on the page still
            // being in server mode.
            if (m_port == 0) {
                m_port = StartListening();
            } else {
                SetText(IDC_PORT, std::to_string(m_port));
                Click(IDC_CONNECT);
            }
            break;
        case Step::ClientArrives:
            m_peer = ClientArrives(m_port);
            // In server mode the peer's port is the client's own local port, while in client mode
            // it is the port of the listener.
            m_peerPort = LocalPort(m_peer.Get());
            break;
        case Step::CloseConnect:
            Click(IDC_CLOSE_CONNECT);
            break;
        case Step::PeerCloses:
            m_peer.Reset();
            EXPECT_TRUE(PumpUntil([&] { return m_page->m_nState == s.state; }));
            break;
        case Step::PeerResets:
            CloseWithReset(m_peer);
            EXPECT_TRUE(PumpUntil([&] { return m_page->m_nState == s.state; }));
            break;
        case Step::Stop:
            // Connect, Listen and Stop are the same button; the page's mode and state decide what
            // the click does.
            Click(IDC_CONNECT);
            break;
        }
        // A notification that the step brings would be handled here.
        PumpUntil([] { return false; }, 20);
    }

    LoopbackListener m_listener;
    UniqueFd m_peer;
    // 0 means that no Listen step has run yet.
    std::uint16_t m_port = 0;
    // Keeps the last peer's port after a close, and is 0 in a case where no peer ever connects,
    // such as ServerListensAndStops.
    std::uint16_t m_peerPort = 0;
};

TEST_P(TcpTransitionTest, EachStepRefreshesTheControlsForTheNewState) {
    OpenPage();
    int i = 0;
    for (const StepAndState& s : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        Run(s);
        ExpectLooks(s.state, m_peerPort);
        // The sockets as the state table has them.
        const bool listening = s.state == 2 || s.state == 3;
        // State 3 has both sockets and state 4 only the data socket. After Listen, ClientArrives
        // and Stop the state is 4, so listening is false and connected is true.
        const bool connected = s.state == 1 || s.state == 3 || s.state == 4;
        EXPECT_EQ(m_page->m_pListenSocket->m_hSocket != INVALID_SOCKET, listening);
        EXPECT_EQ(m_page->m_pDataSocket->m_hSocket != INVALID_SOCKET, connected);
    }
    // Closing and even a reset by the peer are ordinary transitions: none may raise a message box.
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// The same close leads to different states: from 3 back to 2, because the listening socket is
// still open, but from 4 to 0, because Stop has already closed it.
INSTANTIATE_TEST_SUITE_P(
    StateTable, TcpTransitionTest,
    ::testing::Values(
        TransitionCase{"ClientConnectsAndCloses", {{Step::Connect, 1}, {Step::CloseConnect, 0}}},
        TransitionCase{"ClientPeerCloses", {{Step::Connect, 1}, {Step::PeerCloses, 0}}},
        TransitionCase{"ClientPeerResets", {{Step::Connect, 1}, {Step::PeerResets, 0}}},
        TransitionCase{"ClientConnectsAgain",
                       {{Step::Connect, 1}, {Step::CloseConnect, 0}, {Step::Connect, 1}}},
        TransitionCase{"ServerListensAndStops", {{Step::Listen, 2}, {Step::Stop, 0}}},
        TransitionCase{"ServerServesAndCloses",
                       {{Step::Listen, 2},
                        {Step::ClientArrives, 3},
                        {Step::CloseConnect, 2},
                        {Step::ClientArrives, 3}}},
        TransitionCase{"ServerPeerClosesInState3",
                       {{Step::Listen, 2}, {Step::ClientArrives, 3}, {Step::PeerCloses, 2}}},
        TransitionCase{"ServerPeerResetsInState3",
                       {{Step::Listen, 2}, {Step::ClientArrives, 3}, {Step::PeerResets, 2}}},
        TransitionCase{"ServerStopsWhileServing",
                       {{Step::Listen, 2},
                        {Step::ClientArrives, 3},
                        {Step::Stop, 4},
                        {Step::CloseConnect, 0}}},
        TransitionCase{
            "ServerPeerClosesInState4",
            {{Step::Listen, 2}, {Step::ClientArrives, 3}, {Step::Stop, 4}, {Step::PeerCloses, 0}}},
        TransitionCase{
            "ServerPeerResetsInState4",
            {{Step::Listen, 2}, {Step::ClientArrives, 3}, {Step::Stop, 4}, {Step::PeerResets, 0}}},
        // The port is held only by the closed connection: it can be listened on again.
        TransitionCase{"ServerListensAgainOnItsPort",
                       {{Step::Listen, 2},
                        {Step::ClientArrives, 3},
                        {Step::Stop, 4},
                        {Step::CloseConnect, 0},
                        {Step::Listen, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TcpConnectionTest, StopInStateFourDoesNothingButRefresh) {
    OpenPage();
    const std::uint16_t port = StartListening();
    UniqueFd client = ClientArrives(port);
    Click(IDC_CONNECT); // Stop: state 4
    ASSERT_EQ(m_page->m_nState, 4);
    // The button is disabled in state 4; a call all the same only refreshes.
    m_page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CONNECT, BN_CLICKED), 0);
    ExpectLooks(4, LocalPort(client.Get()));
    // The served client stays connected.
    SetText(IDC_SEND_DATA, "still here");
    Click(IDC_SEND);
    EXPECT_EQ(ReadCount(client.Get(), 10), "still here");
}

// --- Failures ---

enum class Target { ClosedPort, UnresolvedName, PortAbove65535, NeverAnswers, LiveListener };

// The message is the exact text of the one box the failure must show.
struct FailureCase {
    const char* name;
    int mode;
    Target target;
    const char* message;
};

class TcpFailureTest : public TcpPageTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TcpFailureTest, ShowsItsMessageAndLeavesStateZeroUnrefreshed) {
    const FailureCase& c = GetParam();
    // Shortens the connect bound to 300 ms so that NeverAnswers does not wait the default 21 s;
    // the send bound keeps its default.
    CSocket::SetTimeoutsForTest({300, SocketTimeouts::kDefaultSendStallMs});
    LoopbackListener live;
    // A listener whose backlog is full and that never accepts: a connection is never answered.
    SilentLoopbackListener silent;
    OpenPage();
    if (c.mode == 1)
        Click(IDC_SERVER);
    switch (c.target) {
    case Target::ClosedPort:
        SetText(IDC_PORT, std::to_string(FreePort()));
        break;
    case Target::UnresolvedName:
        // The port belongs to a live listener, so only the name can make this connection fail.
        SetText(IDC_REMOTE_HOST, "nowhere.test");
        SetText(IDC_PORT, std::to_string(live.Port()));
        break;
    // With a live port of 40000 the text is 105536, whose low 16 bits are 40000 again: a client
    // that cut the number would connect.
    case Target::PortAbove65535:
        // 65536 + the port of a live listener: never cut to 16 bits and used.
        SetText(IDC_PORT, std::to_string(65536 + live.Port()));
        break;
    case Target::NeverAnswers:
        SetText(IDC_PORT, std::to_string(silent.Port()));
        break;
    case Target::LiveListener:
        // The port is already being listened on, so the page's own listen on it must fail.
        SetText(IDC_PORT, std::to_string(live.Port()));
        break;
    }
    // A refresh would overwrite this.
    m_page->SetDlgItemText(IDC_STATUS, "unrefreshed");
    QElapsedTimer timer;
    timer.start();
    Click(IDC_CONNECT);
    // Far below the default bound of 21 s, so a wait that ignored the shortened one fails here.
    EXPECT_LT(timer.elapsed(), 5000);
    // Comparing the whole list also rejects a second box.
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(m_page->m_nState, 0);
    EXPECT_EQ(Text(IDC_STATUS), "unrefreshed");
    // A failed attempt must leave no handle behind in either socket, or state 0 would disagree
    // with what is open.
    EXPECT_EQ(m_page->m_pDataSocket->m_hSocket, INVALID_SOCKET);
    EXPECT_EQ(m_page->m_pListenSocket->m_hSocket, INVALID_SOCKET);
    EXPECT_FALSE(Enabled(IDC_CLOSE_CONNECT));
    EXPECT_TRUE(Enabled(IDC_CONNECT));
    EXPECT_FALSE(Enabled(IDC_SEND));
    if (c.target == Target::NeverAnswers) {
        // 250 rather than 300 leaves some slack for timer precision.
        EXPECT_GE(timer.elapsed(), 250); // it waited for the bound
    }
    // Nothing reached the live listener.
    if (c.target == Target::PortAbove65535 && c.mode == 0) {
        // Checked for the client only, since a page in server mode does not connect to anyone.
        EXPECT_FALSE(live.Accept(50).Valid());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, TcpFailureTest,
    ::testing::Values(
        FailureCase{"ClientClosedPort", 0, Target::ClosedPort, "connect wrong"},
        FailureCase{"ClientUnresolvedName", 0, Target::UnresolvedName, "connect wrong"},
        FailureCase{"ClientPortAbove65535", 0, Target::PortAbove65535, "connect wrong"},
        FailureCase{"ClientNeverAnswered", 0, Target::NeverAnswers, "connect wrong"},
        FailureCase{"ServerPortInUse", 1, Target::LiveListener, "create wrong"},
        FailureCase{"ServerPortAbove65535", 1, Target::PortAbove65535, "create wrong"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TcpConnectionTest, ConnectsToAHostName) {
    LoopbackListener listener;
    OpenPage();
    SetText(IDC_REMOTE_HOST, "peer.test");
    SetText(IDC_PORT, std::to_string(listener.Port()));
    Click(IDC_CONNECT);
    // Accepting after the click works on one thread because the system completes the connection in
    // the listener's backlog before anyone accepts it.
    UniqueFd peer = listener.Accept();
    EXPECT_TRUE(peer.Valid());
    ExpectLooks(1, listener.Port());
}

// A peer that reads slowly is never failed; one that takes nothing for half a minute is.
TEST_F(TcpConnectionTest, ConnectGivesUpAfterAboutTwentyOneSecondsByDefault) {
    // Reads the values in force, so it holds only while no override from SetTimeoutsForTest is in
    // place.
    EXPECT_EQ(CSocket::Timeouts().connectMs, 21000);
    EXPECT_EQ(CSocket::Timeouts().sendStallMs, 30000);
}

// --- A second client while one is served ---

TEST_F(TcpConnectionTest, ASecondClientInStateThreeIsOneNotificationAndNoBusyLoop) {
    OpenPage();
    const std::uint16_t port = StartListening();
    UniqueFd first = ClientArrives(port);
    // Handles whatever the first client still has pending before the counter exists, so that it is
    // not counted as the second client's.
    PumpUntil([] { return false; }, 50);

    NotificationCounter notifications;
    const double cpuBefore = ProcessCpuMs();
    UniqueFd second = ConnectLoopback(port);
    ASSERT_TRUE(second.Valid());
    RunIdle(400);
    const double cpuMs = ProcessCpuMs() - cpuBefore;

    // The waiting connection keeps the listening socket readable. Were its notifier left active,
    // the loop would report it over and over during the 400 ms.
    EXPECT_EQ(notifications.Count(), 1);
    // A busy loop would use up most of the 400 ms as processor time; an idle one stays well under
    // 100.
    EXPECT_LT(cpuMs, 100.0) << "the page should stay idle while the client waits";
    ExpectLooks(3, LocalPort(first.Get()));
}

TEST_F(TcpConnectionTest, AClientQueuedInStateThreeIsServedWhenTheFirstIsClosed) {
    OpenPage();
    const std::uint16_t port = StartListening();
    UniqueFd first = ClientArrives(port);
    // Connected but not accepted: the client waits in the backlog while the page serves the first.
    UniqueFd second = ConnectLoopback(port);
    PumpUntil([] { return false; }, 50);
    ExpectLooks(3, LocalPort(first.Get()));

    Click(IDC_CLOSE_CONNECT);
    // Closing the first client takes the queued one at once, so the page is in state 3 again with
    // the second client's port, not in state 2.
    ExpectLooks(3, LocalPort(second.Get()));
    SetText(IDC_SEND_DATA, "to second");
    Click(IDC_SEND);
    EXPECT_EQ(ReadCount(second.Get(), 9), "to second");

    // With nobody queued, closing goes back to listening.
    Click(IDC_CLOSE_CONNECT);
    ExpectLooks(2);
}

TEST_F(TcpConnectionTest, StopInStateThreeDropsTheQueuedClientAndKeepsTheServedOne) {
    OpenPage();
    const std::uint16_t port = StartListening();
    UniqueFd first = ClientArrives(port);
    UniqueFd second = ConnectLoopback(port);
    PumpUntil([] { return false; }, 50);

    Click(IDC_CONNECT);
    ExpectLooks(4, LocalPort(first.Get()));
    // The queued connection goes with the listening socket.
    char byte = 0;
    // 0 is an orderly end and -1 an error such as a reset; which one comes does not matter, as
    // long as no byte does.
    EXPECT_LE(::recv(second.Get(), &byte, 1, 0), 0);
    SetText(IDC_SEND_DATA, "first");
    Click(IDC_SEND);
    EXPECT_EQ(ReadCount(first.Get(), 5), "first");
}

TEST_F(TcpConnectionTest, ANotificationForTheListeningSocketAfterStopIsDropped) {
    OpenPage();
    const std::uint16_t port = StartListening();
    // ClientArrives would bring the page to state 3. Here the connection is only made, so that its
    // accept notification is still unhandled when Stop is clicked.
    UniqueFd client = ConnectLoopback(port);
    // Stop before the accept notification is handled: none comes for the closed socket.
    Click(IDC_CONNECT);
    // Gives a stale notification time to arrive; had it been acted on, the page would have left
    // state 0.
    PumpUntil([] { return false; }, 100);
    ExpectLooks(0);
}

} // namespace
