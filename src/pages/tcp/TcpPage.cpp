#include "pages/tcp/TcpPage.h"

#include "common/BlockDisplay.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "common/ElapsedText.h"
#include "common/HexCodec.h"
#include "common/SendText.h"
#include "platform/desktop/MessageBox.h"
#include "platform/dialogs/DataExchange.h"
#include "platform/net/WinSock.h"
#include "res/resource.h"

namespace {

// Every read of the connection socket goes here; the bytes of a hex send are converted here.
unsigned char s_tcpRecvBuffer[kTcpReceiveBlock];
unsigned char s_tcpHexSendBuffer[kTcpHexSendBufferSize];

constexpr int kListenBacklog = 5;

constexpr const char* kPeerIdle = "空闲状态";
constexpr const char* kPeerListening = "正在监听...";
constexpr const char* kPeerConnected = "已连接：%s:%d";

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
    {0, 0, true, "Connect", false, true, true, true, false, PeerText::Idle},
    {0, 1, false, "Connect", true, false, false, false, true, PeerText::Connected},
    {1, 0, true, "Listen", false, false, true, true, false, PeerText::Idle},
    {1, 2, true, "Stop", false, false, false, false, false, PeerText::Listening},
    {1, 3, true, "Stop", true, false, false, false, true, PeerText::Connected},
    {1, 4, false, "Listen", true, false, false, false, true, PeerText::Connected},
};

// State 0 is shown by mode; every other state has one row, so the controls always follow the
// state even for a mode the settings file made up.
const ControlLooks& LooksFor(int tcpType, int state) {
    const int mode = tcpType == 0 ? 0 : 1;
    for (const ControlLooks& looks : kLooks) {
        if (looks.state == state && (state != 0 || looks.mode == mode))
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
END_MESSAGE_MAP()

CTcpPage::CTcpPage(CWnd*)
    : CPropertyViewPage(IDD_TCP_PAGE, 0), m_nState(0), m_nRx(0), m_nTx(0), m_TcpType(0),
      m_remoteIp("127.0.0.1"), m_nPort(2400), m_bHexView(TRUE), m_bAutoClear(TRUE),
      m_bContinuous(FALSE), m_nSendInterval(100), m_bAutoAck(FALSE), m_bHexSend(FALSE),
      m_bNoView(FALSE) {}

CTcpPage::~CTcpPage() = default;

void CTcpPage::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_LOG, m_editLog);
    DDX_Radio(pDX, IDC_CLIENT, m_TcpType);
    DDX_Text(pDX, IDC_REMOTE_HOST, m_remoteIp);
    DDX_Text(pDX, IDC_PORT, m_nPort);
    DDX_Check(pDX, IDC_HEX_VIEW, m_bHexView);
    DDX_Check(pDX, IDC_TO_FILE, m_bAutoClear);
    DDX_Text(pDX, IDC_SEND_DATA, m_sendData);
    DDV_MaxSendBytes(pDX, m_sendData, kTcpMaxSendChars, m_record.Options().encoding);
    DDX_Check(pDX, IDC_AUTO, m_bContinuous);
    DDX_Text(pDX, IDC_INTERVAL, m_nSendInterval);
    DDX_Check(pDX, IDC_AUTOACK, m_bAutoAck);
    DDX_Check(pDX, IDC_HEX_SEND, m_bHexSend);
    DDX_Check(pDX, IDC_NO_VIEW, m_bNoView);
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
        KillTimer(kTcpAutoSendTimer);
        m_pListenSocket.reset();
        m_pDataSocket.reset();
        m_nState = 0;
    }
    m_pDataSocket = std::make_unique<CTcpDataSocket>();
    m_pDataSocket->SetPage(this);
    m_pListenSocket = std::make_unique<CTcpListenSocket>();
    m_pListenSocket->SetPage(this);
    m_editLog.SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(60000));
    m_editLog.SetTrimReserve(300);
    if (!repeat)
        LoadSettings();
    UpdateData(FALSE);
    ApplyLogOptions();
    ApplyEcho();
    RefreshControls();
    if (m_bContinuous)
        SetTimer(kTcpAutoSendTimer, static_cast<UINT>(m_nSendInterval), nullptr);
}

void CTcpPage::OnDestroy() {
    CPropertyViewPage::OnDestroy();
    KillTimer(kTcpAutoSendTimer);
    m_pListenSocket.reset();
    m_pDataSocket.reset();
    m_record.StopCapture();
    UpdateData(TRUE);
    SaveSettings();
}

void CTcpPage::ApplyLogOptions() {
    SetSendBoxEncoding(GetDlgItem(IDC_SEND_DATA), m_record.Options().encoding);
}

// The eleven keys, in the order of reading and of writing. The port is an unsigned
// field kept as the 32-bit number the file holds.
void CTcpPage::PersistedTable(PersistedField (&fields)[kTcpPersistedFieldCount]) {
    const PersistedField table[kTcpPersistedFieldCount] = {
        {"m_TcpType", &m_TcpType, nullptr},
        {"m_nPort", reinterpret_cast<int*>(&m_nPort), nullptr},
        {"m_bHexView", &m_bHexView, nullptr},
        {"m_bAutoClear", &m_bAutoClear, nullptr},
        {"m_bContinuous", &m_bContinuous, nullptr},
        {"m_nSendInterval", &m_nSendInterval, nullptr},
        {"m_bAutoAck", &m_bAutoAck, nullptr},
        {"m_bHexSend", &m_bHexSend, nullptr},
        {"m_bNoView", &m_bNoView, nullptr},
        {"m_remoteIp", nullptr, &m_remoteIp, &m_remoteIpSource},
        {"m_sendData", nullptr, &m_sendData, &m_sendDataSource},
    };
    std::copy(std::begin(table), std::end(table), std::begin(fields));
}

void CTcpPage::LoadSettings() {
    PersistedField fields[kTcpPersistedFieldCount];
    PersistedTable(fields);
    LoadPersistedFields(kConfigFile, kTcpSettingsSection, fields, kTcpPersistedFieldCount);
}

void CTcpPage::SaveSettings() {
    PersistedField fields[kTcpPersistedFieldCount];
    PersistedTable(fields);
    SavePersistedFields(kConfigFile, kTcpSettingsSection, fields, kTcpPersistedFieldCount);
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
    if (!m_pDataSocket->Create(0, SOCK_STREAM, FD_ALL_EVENTS, nullptr)) {
        AfxMessageBox("create wrong");
        m_pDataSocket->Close();
        return;
    }
    GetDlgItem(IDC_CLOSE_CONNECT)->EnableWindow(FALSE);
    // Waits; meanwhile only painting goes on.
    if (!m_pDataSocket->Connect(m_remoteIp, m_nPort)) {
        AfxMessageBox("connect wrong");
        m_pDataSocket->Close();
        return;
    }
    m_nState = 1;
    ShowEvent(EventConnected(m_remoteIp, m_nPort));
    RefreshControls();
}

void CTcpPage::ListenOrStop() {
    switch (m_nState) {
    case 0:
        if (!m_pListenSocket->Create(m_nPort, SOCK_STREAM, FD_ALL_EVENTS, nullptr)) {
            AfxMessageBox("create wrong");
            m_pListenSocket->Close();
            return;
        }
        if (listen(m_pListenSocket->m_hSocket, kListenBacklog) == SOCKET_ERROR) {
            AfxMessageBox("Listen wrong");
            m_pListenSocket->Close();
            return;
        }
        m_nState = 2;
        ShowEvent(EventListening(m_nPort));
        break;
    case 2:
    case 3:
        // The served client of state 3 stays connected.
        m_pListenSocket->Close();
        m_nState = m_nState == 2 ? 0 : 4;
        ShowEvent(EventListeningStopped());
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
    ShowEvent(EventPeerClosed());
    CloseConnection();
}

void CTcpPage::CloseConnection() {
    m_pDataSocket->Close();
    if (m_nState == 3) {
        // Listening goes on; a client that queued while this one was served is taken now,
        // since its one accept notification came in state 3 and was declined.
        m_nState = 2;
        AcceptWaitingClient();
    } else {
        m_nState = 0;
    }
    RefreshControls();
}

void CTcpPage::OnSocketAccept() {
    // In state 3 the waiting client stays queued on the listening socket.
    if (m_nState != 3)
        AcceptWaitingClient();
    else
        ShowEvent(EventQueued());
    RefreshControls();
}

// A failed Accept (none waiting, or the client gone) leaves the state as it was.
void CTcpPage::AcceptWaitingClient() {
    if (!m_pListenSocket->Accept(*m_pDataSocket))
        return;
    m_nState = 3;
    if (m_record.Options().events) {
        CString address;
        UINT port = 0;
        m_pDataSocket->GetPeerName(address, port);
        ShowEvent(EventAccepted(address, port));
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
    CString peer = kPeerIdle;
    if (looks.peer == PeerText::Listening) {
        peer = kPeerListening;
    } else if (looks.peer == PeerText::Connected) {
        CString address;
        UINT port = 0;
        m_pDataSocket->GetPeerName(address, port);
        peer.Format(kPeerConnected, static_cast<LPCTSTR>(address), static_cast<int>(port));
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
    CString status;
    status.Format("Status: %d", m_nState);
    SetDlgItemText(IDC_STATUS, status);
}

// --- Sending ---

void CTcpPage::SendData(const CString& text, bool manual) {
    if (text.IsEmpty())
        return;
    const unsigned char* bytes = nullptr;
    int count = 0;
    if (m_bHexSend) {
        // Two digits make one byte: no more text than the buffer can take.
        const auto length = std::min<std::uint32_t>(static_cast<std::uint32_t>(text.GetLength()),
                                                    2u * kTcpHexSendBufferSize);
        count = HexTextToBytes(text, s_tcpHexSendBuffer, length);
        bytes = s_tcpHexSendBuffer;
    } else {
        // A character the encoding has no code for refuses the whole send.
        std::string_view wire;
        CString refusal;
        if (!SendTextBytes(text, m_record.Options().encoding, m_encodedSend, wire, refusal)) {
            if (!m_bContinuous)
                AfxMessageBox(refusal);
            return;
        }
        bytes = reinterpret_cast<const unsigned char*>(wire.data());
        count = static_cast<int>(wire.size());
    }
    const unsigned marks = (m_bContinuous ? 0u : unsigned{kSendMarkReportFailure}) |
                           (manual ? unsigned{kSendMarkStartsTimer} : 0u);
    // Refused whole when the connection's queue is full.
    if (m_pDataSocket->SendMarked(bytes, count, marks) == SOCKET_ERROR && !m_bContinuous)
        AfxMessageBox("SEND WRONG");
}

void CTcpPage::OnSend() {
    UpdateData(TRUE);
    // The click is the start mark until the send's first byte goes out.
    m_stopwatch.Start();
    SendData(m_sendData, true);
    ShowCounters();
}

// What went out is counted, and shown (echoes are not: each would repeat the received line
// above it), when the system took it.
void CTcpPage::OnSocketSent(const SentBytes& sent) {
    if (sent.first && (sent.marks & kSendMarkStartsTimer) != 0)
        m_stopwatch.StartAt(sent.timeTicks);
    if (!sent.echo)
        ShowSent(sent.data, sent.count);
    AddToCounter(m_nTx, sent.count);
    ShowCounters();
}

void CTcpPage::OnSocketSendFailed(bool report) {
    if (report)
        AfxMessageBox("SEND WRONG");
}

void CTcpPage::OnAuto() {
    UpdateData(TRUE);
    if (m_bContinuous)
        SetTimer(kTcpAutoSendTimer, static_cast<UINT>(m_nSendInterval), nullptr);
    else
        KillTimer(kTcpAutoSendTimer);
}

void CTcpPage::OnTimer(UINT_PTR nIDEvent) {
    // Sends the fields as last read: the controls are not read here. A tick while the last
    // copy is still queued sends nothing, as ticks coalesce on a busy thread.
    const bool connected = m_nState == 1 || m_nState == 3 || m_nState == 4;
    if (nIDEvent == kTcpAutoSendTimer && connected && m_bContinuous &&
        m_pDataSocket->GetQueuedSendCount() == 0) {
        SendData(m_sendData, false);
        ShowCounters();
    }
    CPropertyViewPage::OnTimer(nIDEvent);
}

void CTcpPage::OnClear() {
    m_editLog.SetWindowText("");
    m_nRx = 0;
    m_nTx = 0;
    ShowCounters();
}

// --- Receiving ---

void CTcpPage::OnSocketReceive(CTcpDataSocket* pSocket) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point budgetEnd =
        Clock::now() + std::chrono::milliseconds(kTcpReceiveBudgetMs);
    for (;;) {
        const int n = pSocket->Receive(s_tcpRecvBuffer, kTcpReceiveBlock, 0);
        if (n == SOCKET_ERROR)
            break;
        m_record.Capture(s_tcpRecvBuffer, n);
        AddToCounter(m_nRx, n);
        ShowBlock(s_tcpRecvBuffer, n);
        // A full block may have more behind it, unless the budget is spent: then the
        // data still waiting brings the next notification.
        if (n != kTcpReceiveBlock || Clock::now() >= budgetEnd)
            break;
    }
    m_stopwatch.StopAt(pSocket->GetLastReceiveTicks());
    ShowElapsedTime();
    ShowCounters();
    // A capture that a write failure stopped is reported once the block is handled.
    m_record.ReportCaptureFailure();
}

void CTcpPage::ShowBlock(const unsigned char* block, int length) {
    if (!m_bNoView)
        m_record.ShowData(m_editLog, LineKind::Received, block, length, m_bHexView != FALSE,
                          m_szDisplay, kTcpDisplaySize);
}

// Echoes are counted, not shown: each would repeat the received line above it.
void CTcpPage::ShowSent(const unsigned char* bytes, int count) {
    if (!m_bNoView)
        m_record.ShowData(m_editLog, LineKind::Sent, bytes, count, m_bHexView != FALSE, m_szDisplay,
                          kTcpDisplaySize);
}

void CTcpPage::ShowEvent(const CString& text) {
    m_record.ShowEvent(m_editLog, text);
}

// --- Labels ---

void CTcpPage::ShowCounters() {
    SetDlgItemText(IDC_RXTX, CountersText(m_nRx, m_nTx));
}

void CTcpPage::ShowElapsedTime() {
    char elapsed[kElapsedTextSize];
    ElapsedText(m_stopwatch, elapsed);
    SetDlgItemText(IDC_TIME, elapsed);
}
