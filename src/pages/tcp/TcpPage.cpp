#include "pages/tcp/TcpPage.h"

#include <chrono>

#include "common/BindChoice.h"
#include "common/LogRecord.h"
#include "common/PageState.h"
#include "common/PageTexts.h"
#include "common/SavedMessage.h"
#include "platform/desktop/MessageBox.h"
#include "platform/net/WinSock.h"
#include "res/resource.h"

namespace {

constexpr int kListenBacklog = 5;

enum class PeerText { Idle, Listening, Connected };

// What RefreshControls shows for one mode and state.
struct ControlLooks {
    int mode; // 0 client, 1 server
    int state;
    bool connectEnabled;
    const char* connectText;
    bool closeConnectEnabled;
    bool remoteHostEnabled;
    bool portEnabled;
    bool modeEnabled;
    bool sendEnabled;
    PeerText peer;
};

constexpr ControlLooks kLooks[] = {
    // mode, state, Connect, its text, Close Connect, host box, port, mode, Send, peer label
    {0, kTcpIdle, true, "Connect", false, true, true, true, false, PeerText::Idle},
    {0, kTcpConnected, false, "Connect", true, false, false, false, true, PeerText::Connected},
    {1, kTcpIdle, true, "Listen", false, false, true, true, false, PeerText::Idle},
    {1, kTcpListening, true, "Stop", false, false, false, false, false, PeerText::Listening},
    {1, kTcpServing, true, "Stop", true, false, false, false, true, PeerText::Connected},
    {1, kTcpServed, false, "Listen", true, false, false, false, true, PeerText::Connected},
};

// State 0 is shown by mode; every other state has one row, so the controls always follow the
// state even for a mode the settings file made up.
const ControlLooks& LooksFor(int tcpType, int state) {
    const int mode = tcpType == 0 ? 0 : 1;
    for (const ControlLooks& looks : kLooks) {
        if (looks.state == state && (state != kTcpIdle || looks.mode == mode))
            return looks;
    }
    return mode == 0 ? kLooks[0] : kLooks[2];
}

} // namespace

BEGIN_MESSAGE_MAP(CTcpPage, CPropertyViewPage)
ON_BN_CLICKED(IDC_CONNECT, &CTcpPage::OnConnect)
ON_BN_CLICKED(IDC_CLOSE_CONNECT, &CTcpPage::OnCloseConnect)
ON_BN_CLICKED(IDC_CLIENT, &CTcpPage::OnModeChange)
ON_BN_CLICKED(IDC_SERVER, &CTcpPage::OnModeChange)
ON_BN_CLICKED(IDC_HEX_VIEW, &CTcpPage::OnOptionClick)
ON_BN_CLICKED(IDC_TO_FILE, &CTcpPage::OnOptionClick)
ON_BN_CLICKED(IDC_AUTOACK, &CTcpPage::OnOptionClick)
ON_BN_CLICKED(IDC_HEX_SEND, &CTcpPage::OnOptionClick)
ON_BN_CLICKED(IDC_NO_VIEW, &CTcpPage::OnOptionClick)
ON_BN_CLICKED(IDC_SEND, &CTcpPage::OnSend)
ON_BN_CLICKED(IDC_AUTO, &CTcpPage::OnAuto)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_CLEAR, &CTcpPage::OnClear)
ON_WM_DESTROY()
ON_WM_SIZE()
END_MESSAGE_MAP()

CTcpPage::CTcpPage(CWnd*)
    : CPropertyViewPage(IDD_TCP_PAGE, 0), m_core(*this, PageKind::Tcp, kTcpAutoSendTimer) {}

CTcpPage::~CTcpPage() = default;

void CTcpPage::DoDataExchange(CDataExchange* pDX) {
    m_core.Exchange(pDX, IDC_CLIENT);
}

// --- Life cycle ---

void CTcpPage::OnInitialUpdate() {
    // A repeated initial update (a new document) keeps what the user has on screen: the
    // controls are read back first, and the file, which holds the values of the last exit, is
    // not read again. The sockets of the first are closed.
    const bool repeat = m_pDataSocket != nullptr || m_pListenSocket != nullptr;
    if (repeat)
        UpdateData(TRUE);
    CPropertyViewPage::OnInitialUpdate();
    if (repeat) {
        m_core.StopAuto();
        m_pListenSocket.reset();
        m_pDataSocket.reset();
        m_nState = kTcpIdle;
    }
    m_pDataSocket = std::make_unique<CTcpDataSocket>();
    m_pDataSocket->SetPage(this);
    m_pListenSocket = std::make_unique<CTcpListenSocket>();
    m_pListenSocket->SetPage(this);
    m_core.Init(repeat);
    UpdateData(FALSE);
    ApplyLogOptions();
    ApplyEcho();
    RefreshControls();
    m_core.ApplyAuto();
}

// The log grows with the page, which the view makes as large as its window.
void CTcpPage::OnSize(UINT, int cx, int cy) {
    m_core.Layout(cx, cy, m_sizePage);
}

BOOL CTcpPage::PreTranslateMessage(MSG* pMsg) {
    if (m_core.SendBoxKey(*pMsg))
        return TRUE;
    return CPropertyViewPage::PreTranslateMessage(pMsg);
}

void CTcpPage::OnDestroy() {
    CPropertyViewPage::OnDestroy();
    m_core.StopAuto();
    m_pListenSocket.reset();
    m_pDataSocket.reset();
    m_core.Destroy();
}

void CTcpPage::ApplyLogOptions() {
    m_core.ApplyLogOptions();
}

// --- Socket control ---

void CTcpPage::OnConnect() {
    UpdateData(TRUE);
    // The connection echoes from its first block as AutoAck stands now.
    ApplyEcho();
    if (m_TcpType == 0)
        ConnectAsClient();
    else
        ListenOrStop();
}

void CTcpPage::ConnectAsClient() {
    m_pDataSocket->SetBothFamilies(m_core.SendChoices().bothFamilies);
    if (!m_pDataSocket->Create(0, SOCK_STREAM, FD_ALL_EVENTS, nullptr)) {
        m_core.Failed(kTextCreateWrong, CAsyncSocket::GetLastError());
        m_pDataSocket->Close();
        return;
    }
    GetDlgItem(IDC_CLOSE_CONNECT)->EnableWindow(FALSE);
    // Waits; meanwhile only painting goes on.
    if (!m_pDataSocket->Connect(m_remoteIp, m_nPort)) {
        m_core.Failed(kTextConnectWrong, CAsyncSocket::GetLastError());
        m_pDataSocket->Close();
        return;
    }
    m_nState = kTcpConnected;
    m_core.ShowEvent(EventConnected(m_remoteIp, m_nPort));
    RefreshControls();
}

void CTcpPage::ListenOrStop() {
    switch (m_nState) {
    case kTcpIdle:
        m_pListenSocket->SetBindOptions(ListenerPart(m_core.bindOptions));
        m_pListenSocket->SetBothFamilies(m_core.SendChoices().bothFamilies);
        if (!m_pListenSocket->Create(m_nPort, SOCK_STREAM, FD_ALL_EVENTS, nullptr)) {
            m_core.Failed(kTextCreateWrong, CAsyncSocket::GetLastError());
            m_pListenSocket->Close();
            return;
        }
        if (listen(m_pListenSocket->m_hSocket, kListenBacklog) == SOCKET_ERROR) {
            m_core.Failed(kTextListenWrong, WSAGetLastError());
            m_pListenSocket->Close();
            return;
        }
        m_nState = kTcpListening;
        m_core.ShowEvent(
            WithPlace(EventListening(m_nPort), ListenerPart(m_core.bindOptions), false));
        break;
    case kTcpListening:
    case kTcpServing:
        // The served client stays connected.
        m_pListenSocket->Close();
        m_nState = m_nState == kTcpListening ? kTcpIdle : kTcpServed;
        m_core.ShowEvent(EventListeningStopped());
        break;
    default:
        break;
    }
    RefreshControls();
}

void CTcpPage::OnCloseConnect() {
    CloseConnection();
}

void CTcpPage::OnSocketClose(CTcpDataSocket*) {
    m_core.ShowEvent(EventPeerClosed());
    CloseConnection();
}

void CTcpPage::CloseConnection() {
    m_pDataSocket->Close();
    if (m_nState == kTcpServing) {
        // Listening goes on; a client that queued while this one was served is taken now,
        // since its one accept notification came while serving and was declined.
        m_nState = kTcpListening;
        AcceptWaitingClient();
    } else {
        m_nState = kTcpIdle;
    }
    RefreshControls();
}

void CTcpPage::OnSocketAccept() {
    // While one client is served the next stays queued on the listening socket.
    if (m_nState != kTcpServing)
        AcceptWaitingClient();
    else
        m_core.ShowEvent(EventQueued());
    RefreshControls();
}

// A failed Accept (none waiting, or the client gone) leaves the state as it was.
void CTcpPage::AcceptWaitingClient() {
    if (!m_pListenSocket->Accept(*m_pDataSocket))
        return;
    m_nState = kTcpServing;
    if (m_record.Options().events) {
        CString address;
        UINT port = 0;
        m_pDataSocket->GetPeerName(address, port);
        m_core.ShowEvent(EventAccepted(address, port));
    }
}

void CTcpPage::OnModeChange() {
    UpdateData(TRUE);
    RefreshControls();
}

void CTcpPage::OnOptionClick() {
    UpdateData(TRUE);
    ApplyEcho();
}

// The engine echoes as it reads, so the connection socket is told of AutoAck at once.
void CTcpPage::ApplyEcho() {
    m_pDataSocket->SetEcho(m_bAutoAck);
}

void CTcpPage::RefreshControls() {
    const ControlLooks& looks = LooksFor(m_TcpType, m_nState);
    CString peer = kTextPeerIdle;
    if (looks.peer == PeerText::Listening) {
        peer = kTextPeerListening;
    } else if (looks.peer == PeerText::Connected) {
        CString address;
        UINT port = 0;
        m_pDataSocket->GetPeerName(address, port);
        peer = PeerConnectedText(address, port);
    }
    auto enable = [this](int id, bool on) { GetDlgItem(id)->EnableWindow(on ? TRUE : FALSE); };
    enable(IDC_CONNECT, looks.connectEnabled);
    SetDlgItemText(IDC_CONNECT, looks.connectText);
    enable(IDC_CLOSE_CONNECT, looks.closeConnectEnabled);
    enable(IDC_REMOTE_HOST, looks.remoteHostEnabled);
    enable(IDC_PORT, looks.portEnabled);
    enable(IDC_CLIENT, looks.modeEnabled);
    enable(IDC_SERVER, looks.modeEnabled);
    enable(IDC_SEND, looks.sendEnabled);
    SetDlgItemText(IDC_PEER, peer);
    m_core.ShowStatus();
}

// --- Sending ---

void CTcpPage::SendData(const CString& text, bool manual) {
    std::string_view bytes;
    if (text.IsEmpty() || !m_core.SendBytes(text, bytes))
        return;
    const unsigned marks = (m_bContinuous ? 0u : unsigned{kSendMarkReportFailure}) |
                           (manual ? unsigned{kSendMarkStartsTimer} : 0u);
    // Refused whole when the connection's queue is full.
    if (m_pDataSocket->SendMarked(bytes.data(), static_cast<int>(bytes.size()), marks) ==
        SOCKET_ERROR)
        m_core.Failed(kTextTcpSendWrong, CAsyncSocket::GetLastError(), !m_bContinuous);
}

void CTcpPage::OnSend() {
    UpdateData(TRUE);
    // The click is the start mark until the send's first byte goes out.
    m_stopwatch.Start();
    SendData(m_sendData, true);
    m_core.RememberSent(m_sendData);
    m_core.ShowCounters();
}

void CTcpPage::SendSaved(const SavedMessage& message) {
    UpdateData(TRUE);
    m_stopwatch.Start();
    m_core.SendAsMessage(message, [&] { SendData(CString(message.text), true); });
    m_core.ShowCounters();
}

void CTcpPage::OnAuto() {
    UpdateData(TRUE);
    m_core.ApplyAuto();
}

void CTcpPage::OnTimer(UINT_PTR nIDEvent) {
    // Sends the fields as last read (the send box as it stands, when the Send menu asks for
    // it); the other controls are not read here. A tick while the last copy is still queued
    // sends nothing, as ticks coalesce on a busy thread.
    if (nIDEvent == kTcpAutoSendTimer && TcpStateConnected(m_nState) && m_bContinuous &&
        m_pDataSocket->GetQueuedSendCount() == 0) {
        SendData(m_core.AutoSendText(), false);
        m_core.ShowCounters();
    }
    CPropertyViewPage::OnTimer(nIDEvent);
}

void CTcpPage::OnClear() {
    m_core.Clear();
}

// --- Receiving ---

void CTcpPage::OnSocketReceive(CTcpDataSocket* pSocket) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point budgetEnd =
        Clock::now() + std::chrono::milliseconds(kTcpReceiveBudgetMs);
    unsigned char* const buffer = m_core.ReceiveBuffer();
    for (;;) {
        const int n = pSocket->Receive(buffer, kTcpReceiveBlock, 0);
        if (n == SOCKET_ERROR)
            break;
        m_core.Received(buffer, n);
        // A full block may have more behind it, unless the budget is spent: then the
        // data still waiting brings the next notification.
        if (n != kTcpReceiveBlock || Clock::now() >= budgetEnd)
            break;
    }
    m_core.ReceiveDone(pSocket->GetLastReceiveTicks());
}
