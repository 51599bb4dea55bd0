#include "pages/udp/UdpPage.h"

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

// Every datagram is read here; the bytes of a hex send are converted here.
unsigned char s_udpRecvBuffer[kUdpReceiveSize];
unsigned char s_udpHexSendBuffer[kUdpHexSendBufferSize];

constexpr const char* kPeerIdle = "空闲状态";
constexpr const char* kPeerListening = "正在监听端口：%d";
constexpr const char* kPeerConnected = "已连接：%s:%d";

enum class PeerText { Idle, Listening, Connected };
enum class HostBox { ByMode, Off };

// What RefreshControls shows in one state.
struct ControlLooks {
    int state;
    bool startEnabled;
    bool stopEnabled;
    HostBox remoteHost;
    bool portEnabled;
    bool modeEnabled;
    bool sendEnabled;
    PeerText peer;
};

constexpr ControlLooks kLooks[] = {
    // state, Start, Stop, host box, port, mode, Send, peer label
    {0, true, false, HostBox::ByMode, true, true, false, PeerText::Idle},
    {1, false, true, HostBox::Off, false, false, false, PeerText::Listening},
    {2, false, true, HostBox::Off, false, false, true, PeerText::Connected},
};

const ControlLooks& LooksFor(int state) {
    for (const ControlLooks& looks : kLooks) {
        if (looks.state == state)
            return looks;
    }
    return kLooks[0];
}

} // namespace

BEGIN_MESSAGE_MAP(CUdpPage, CPropertyViewPage)
ON_BN_CLICKED(IDC_CONNECT, &CUdpPage::OnStart)
ON_BN_CLICKED(IDC_CLOSE_CONNECT, &CUdpPage::OnStop)
ON_BN_CLICKED(IDC_BIND, &CUdpPage::OnModeChange)
ON_BN_CLICKED(IDC_SEND_DIRECT, &CUdpPage::OnModeChange)
ON_BN_CLICKED(IDC_HEX_VIEW, &CUdpPage::OnOptionClick)
ON_BN_CLICKED(IDC_TO_FILE, &CUdpPage::OnOptionClick)
ON_BN_CLICKED(IDC_AUTOACK, &CUdpPage::OnOptionClick)
ON_BN_CLICKED(IDC_HEX_SEND, &CUdpPage::OnOptionClick)
ON_BN_CLICKED(IDC_NO_VIEW, &CUdpPage::OnOptionClick)
ON_BN_CLICKED(IDC_SEND, &CUdpPage::OnSend)
ON_BN_CLICKED(IDC_AUTO, &CUdpPage::OnAuto)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_CLEAR, &CUdpPage::OnClear)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CUdpPage::CUdpPage(CWnd*)
    : CPropertyViewPage(IDD_UDP_PAGE, 0), m_nState(0), m_nRx(0), m_nTx(0), m_nPeerPort(0),
      m_nUdpType(0), m_remoteIp("127.0.0.1"), m_nPort(2400), m_bHexView(TRUE), m_bAutoClear(TRUE),
      m_bContinuous(FALSE), m_nSendInterval(100), m_bAutoAck(FALSE), m_bHexSend(FALSE),
      m_bNoView(FALSE), m_nBoundPort(0) {}

CUdpPage::~CUdpPage() = default;

void CUdpPage::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_LOG, m_editLog);
    DDX_Radio(pDX, IDC_BIND, m_nUdpType);
    DDX_Text(pDX, IDC_REMOTE_HOST, m_remoteIp);
    DDX_Text(pDX, IDC_PORT, m_nPort);
    DDX_Check(pDX, IDC_HEX_VIEW, m_bHexView);
    DDX_Check(pDX, IDC_TO_FILE, m_bAutoClear);
    DDX_Text(pDX, IDC_SEND_DATA, m_sendData);
    DDV_MaxSendBytes(pDX, m_sendData, kUdpMaxSendChars, m_record.Options().encoding);
    DDX_Check(pDX, IDC_AUTO, m_bContinuous);
    DDX_Text(pDX, IDC_INTERVAL, m_nSendInterval);
    DDX_Check(pDX, IDC_AUTOACK, m_bAutoAck);
    DDX_Check(pDX, IDC_HEX_SEND, m_bHexSend);
    DDX_Check(pDX, IDC_NO_VIEW, m_bNoView);
}

// --- Life cycle ---

void CUdpPage::OnInitialUpdate() {
    // A repeated initial update (a new document) keeps what the user has on screen: the
    // controls are read back first, and the file, which holds the values of the last exit,
    // is not read again. The socket of the first is closed.
    const bool repeat = m_pSocket != nullptr;
    if (repeat)
        UpdateData(TRUE);
    CPropertyViewPage::OnInitialUpdate();
    if (repeat) {
        KillTimer(kUdpAutoSendTimer);
        m_pSocket.reset();
        m_nState = 0;
    }
    m_pSocket = std::make_unique<CUdpSocket>();
    m_pSocket->SetPage(this);
    m_editLog.SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(60000));
    m_editLog.SetTrimReserve(300);
    if (!repeat)
        LoadSettings();
    UpdateData(FALSE);
    ApplyLogOptions();
    ApplyEcho();
    RefreshControls();
    m_stopwatch.Start();
    if (m_bContinuous)
        SetTimer(kUdpAutoSendTimer, static_cast<UINT>(m_nSendInterval), nullptr);
}

void CUdpPage::OnDestroy() {
    CPropertyViewPage::OnDestroy();
    KillTimer(kUdpAutoSendTimer);
    m_pSocket.reset();
    m_record.StopCapture();
    UpdateData(TRUE);
    SaveSettings();
}

void CUdpPage::ApplyLogOptions() {
    SetSendBoxEncoding(GetDlgItem(IDC_SEND_DATA), m_record.Options().encoding);
}

// The eleven keys, in the order of reading and of writing. The port is an unsigned
// field kept as the 32-bit number the file holds.
void CUdpPage::PersistedTable(PersistedField (&fields)[kUdpPersistedFieldCount]) {
    const PersistedField table[kUdpPersistedFieldCount] = {
        {"m_nUdpType", &m_nUdpType, nullptr},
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

void CUdpPage::LoadSettings() {
    PersistedField fields[kUdpPersistedFieldCount];
    PersistedTable(fields);
    LoadPersistedFields(kConfigFile, kUdpSettingsSection, fields, kUdpPersistedFieldCount);
}

void CUdpPage::SaveSettings() {
    PersistedField fields[kUdpPersistedFieldCount];
    PersistedTable(fields);
    SavePersistedFields(kConfigFile, kUdpSettingsSection, fields, kUdpPersistedFieldCount);
}

// --- Socket control ---

void CUdpPage::OnStart() {
    UpdateData(TRUE);
    // The socket echoes from its first datagram as AutoAck stands now.
    ApplyEcho();
    UINT localPort = m_nPort;
    int nextState = 1;
    if (m_nUdpType != 0) {
        m_peerIp = m_remoteIp;
        m_nPeerPort = m_nPort;
        localPort = 0;
        nextState = 2;
    }
    if (!m_pSocket->Create(localPort, SOCK_DGRAM, FD_ALL_EVENTS, nullptr)) {
        AfxMessageBox("create wrong");
        m_pSocket->Close();
        return;
    }
    m_nState = nextState;
    // The listening label shows the port the socket got: the one asked for, or the one the
    // system chose for port 0.
    m_nBoundPort = localPort;
    if (localPort == 0) {
        CString boundAddress;
        m_pSocket->GetSockName(boundAddress, m_nBoundPort);
    }
    ShowEvent(EventBound(m_nBoundPort));
    ULONG nonBlocking = 1;
    if (ioctlsocket(m_pSocket->m_hSocket, FIONBIO, &nonBlocking) == SOCKET_ERROR)
        AfxMessageBox("IOCtl wrong");
    RefreshControls();
}

void CUdpPage::OnStop() {
    m_nState = 0;
    m_pSocket->Close();
    ShowEvent(EventSocketClosed());
    RefreshControls();
}

void CUdpPage::OnSocketClose() {
    m_pSocket->Close();
}

void CUdpPage::OnModeChange() {
    UpdateData(TRUE);
    RefreshControls();
}

void CUdpPage::OnOptionClick() {
    UpdateData(TRUE);
    ApplyEcho();
}

// The engine echoes as it reads, so the socket is told of AutoAck at once.
void CUdpPage::ApplyEcho() {
    m_pSocket->SetEcho(m_bAutoAck);
}

void CUdpPage::RefreshControls() {
    const ControlLooks& looks = LooksFor(m_nState);
    CString peer = kPeerIdle;
    if (looks.peer == PeerText::Listening) {
        peer.Format(kPeerListening, static_cast<int>(m_nBoundPort));
    } else if (looks.peer == PeerText::Connected) {
        peer.Format(kPeerConnected, static_cast<LPCTSTR>(m_peerIp), static_cast<int>(m_nPeerPort));
    }
    auto enable = [this](int id, bool on) { GetDlgItem(id)->EnableWindow(on ? TRUE : FALSE); };
    enable(IDC_CONNECT, looks.startEnabled);
    enable(IDC_CLOSE_CONNECT, looks.stopEnabled);
    enable(IDC_REMOTE_HOST, looks.remoteHost == HostBox::ByMode && m_nUdpType != 0);
    enable(IDC_PORT, looks.portEnabled);
    enable(IDC_BIND, looks.modeEnabled);
    enable(IDC_SEND_DIRECT, looks.modeEnabled);
    enable(IDC_SEND, looks.sendEnabled);
    SetDlgItemText(IDC_PEER, peer);
    CString status;
    status.Format("Status: %d", m_nState);
    SetDlgItemText(IDC_STATUS, status);
}

// --- Sending ---

// False when the socket refused it (its queue full, or the host not found).
bool CUdpPage::SendDatagram(const void* pBytes, int nCount, unsigned marks) {
    return m_pSocket->SendToMarked(pBytes, nCount, m_nPeerPort, m_peerIp, marks) != SOCKET_ERROR;
}

// Only the first datagram of a text starts the time label.
bool CUdpPage::SendTextDatagrams(const char* bytes, int length, unsigned marks) {
    int remaining = length;
    while (remaining > kUdpMaxTextDatagram) {
        if (!SendDatagram(bytes, kUdpMaxTextDatagram, marks))
            return false;
        marks &= ~unsigned{kSendMarkStartsTimer};
        bytes += kUdpMaxTextDatagram;
        remaining -= kUdpMaxTextDatagram;
    }
    return SendDatagram(bytes, remaining, marks);
}

void CUdpPage::SendData(const CString& text, bool manual) {
    if (text.IsEmpty())
        return;
    const unsigned marks = (m_bContinuous ? 0u : unsigned{kSendMarkReportFailure}) |
                           (manual ? unsigned{kSendMarkStartsTimer} : 0u);
    bool queued = false;
    if (m_bHexSend) {
        if (text.GetLength() > kUdpMaxHexSendChars) {
            AfxMessageBox("SENDdata TOO LONG");
            return;
        }
        const int count =
            HexTextToBytes(text, s_udpHexSendBuffer, static_cast<std::uint32_t>(text.GetLength()));
        queued = SendDatagram(s_udpHexSendBuffer, count, marks);
    } else {
        // A character the encoding has no code for refuses the whole send.
        std::string_view wire;
        CString refusal;
        if (!SendTextBytes(text, m_record.Options().encoding, m_encodedSend, wire, refusal)) {
            if (!m_bContinuous)
                AfxMessageBox(refusal);
            return;
        }
        queued = SendTextDatagrams(wire.data(), static_cast<int>(wire.size()), marks);
    }
    if (!queued && !m_bContinuous)
        AfxMessageBox("SEND error");
}

void CUdpPage::OnSend() {
    UpdateData(TRUE);
    // The click is the start mark until the send's first datagram goes out.
    m_stopwatch.Start();
    SendData(m_sendData, true);
    ShowCounters();
}

// A datagram is counted, and shown (echoes are not: each would repeat the received line
// above it), when the system took it.
void CUdpPage::OnSocketSent(const SentBytes& sent) {
    if (sent.first && (sent.marks & kSendMarkStartsTimer) != 0)
        m_stopwatch.StartAt(sent.timeTicks);
    if (!sent.echo)
        ShowSent(sent.data, sent.count);
    AddToCounter(m_nTx, sent.count);
    ShowCounters();
}

void CUdpPage::OnSocketSendFailed(bool report) {
    if (report)
        AfxMessageBox("SEND error");
}

void CUdpPage::OnAuto() {
    UpdateData(TRUE);
    if (m_bContinuous)
        SetTimer(kUdpAutoSendTimer, static_cast<UINT>(m_nSendInterval), nullptr);
    else
        KillTimer(kUdpAutoSendTimer);
}

void CUdpPage::OnTimer(UINT_PTR nIDEvent) {
    // Sends the fields as last read: the controls are not read here.
    // A tick while the last copy is still queued sends nothing.
    const bool connected = m_nState == 2;
    if (nIDEvent == kUdpAutoSendTimer && connected && m_bContinuous &&
        m_pSocket->GetQueuedSendCount() == 0) {
        SendData(m_sendData, false);
        ShowCounters();
    }
    CPropertyViewPage::OnTimer(nIDEvent);
}

void CUdpPage::OnClear() {
    m_nRx = 0;
    m_nTx = 0;
    ShowCounters();
    m_editLog.SetWindowText("");
}

// --- Receiving ---

void CUdpPage::OnSocketReceive() {
    if (m_nState != 2) {
        m_nState = 2;
        RefreshControls();
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point budgetEnd =
        Clock::now() + std::chrono::milliseconds(kUdpReceiveBudgetMs);
    for (;;) {
        const CString previousIp = m_record.Options().events ? m_peerIp : CString();
        const UINT previousPort = m_nPeerPort;
        const int n =
            m_pSocket->ReceiveFrom(s_udpRecvBuffer, kUdpReceiveSize, m_peerIp, m_nPeerPort, 0);
        if (n == SOCKET_ERROR)
            break;
        if (m_record.Options().events && (previousPort != m_nPeerPort || previousIp != m_peerIp))
            ShowEvent(EventSenderChanged(m_peerIp, m_nPeerPort));
        m_record.Capture(s_udpRecvBuffer, n);
        AddToCounter(m_nRx, n);
        ShowBlock(s_udpRecvBuffer, n);
        // Once the budget is spent, what is still waiting brings the next notification.
        if (Clock::now() >= budgetEnd)
            break;
    }
    m_stopwatch.StopAt(m_pSocket->GetLastReceiveTicks());
    ShowElapsedTime();
    ShowPeer();
    ShowCounters();
    // A capture that a write failure stopped is reported once the datagrams are handled.
    m_record.ReportCaptureFailure();
}

void CUdpPage::ShowBlock(const unsigned char* block, int length) {
    if (!m_bNoView)
        m_record.ShowData(m_editLog, LineKind::Received, block, length, m_bHexView != FALSE,
                          m_szDisplay, kUdpDisplaySize);
}

// Echoes are counted, not shown: each would repeat the received line above it.
void CUdpPage::ShowSent(const unsigned char* bytes, int count) {
    if (!m_bNoView)
        m_record.ShowData(m_editLog, LineKind::Sent, bytes, count, m_bHexView != FALSE, m_szDisplay,
                          kUdpDisplaySize);
}

void CUdpPage::ShowEvent(const CString& text) {
    m_record.ShowEvent(m_editLog, text);
}

// --- Labels ---

void CUdpPage::ShowCounters() {
    SetDlgItemText(IDC_RXTX, CountersText(m_nRx, m_nTx));
}

void CUdpPage::ShowElapsedTime() {
    char elapsed[kElapsedTextSize];
    ElapsedText(m_stopwatch, elapsed);
    SetDlgItemText(IDC_TIME, elapsed);
}

void CUdpPage::ShowPeer() {
    CString peer;
    peer.Format(kPeerConnected, static_cast<LPCTSTR>(m_peerIp), static_cast<int>(m_nPeerPort));
    SetDlgItemText(IDC_PEER, peer);
}
