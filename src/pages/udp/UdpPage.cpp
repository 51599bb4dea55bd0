#include "pages/udp/UdpPage.h"

#include <chrono>

#include "common/BindChoice.h"
#include "common/LogRecord.h"
#include "common/PageState.h"
#include "common/PageTexts.h"
#include "common/SavedMessage.h"
#include "common/SendRules.h"
#include "platform/desktop/MessageBox.h"
#include "platform/net/Resolver.h"
#include "platform/net/WinSock.h"
#include "res/resource.h"

namespace {

enum class PeerText { Idle, Listening, Connected };
// ByMode leaves the host box to m_nUdpType: it is enabled when the typed host is the send target
// and disabled in Bind mode, which takes its peer from the incoming datagrams.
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
    {kUdpIdle, true, false, HostBox::ByMode, true, true, false, PeerText::Idle},
    {kUdpBound, false, true, HostBox::Off, false, false, false, PeerText::Listening},
    {kUdpTalking, false, true, HostBox::Off, false, false, true, PeerText::Connected},
};

// The reference points into the constant table, so it stays valid after the return. A state
// without a row gets the idle looks, which leave Start usable.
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
ON_WM_SIZE()
END_MESSAGE_MAP()

CUdpPage::CUdpPage(CWnd*)
    : CPropertyViewPage(IDD_UDP_PAGE, 0), m_core(*this, PageKind::Udp, kUdpAutoSendTimer) {}

CUdpPage::~CUdpPage() = default;

void CUdpPage::DoDataExchange(CDataExchange* pDX) {
    m_core.Exchange(pDX, IDC_BIND);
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
        m_core.StopAuto();
        m_pSocket.reset();
        m_nState = kUdpIdle;
    }
    m_pSocket = std::make_unique<CUdpSocket>();
    m_pSocket->SetPage(this);
    m_core.Init(repeat);
    UpdateData(FALSE);
    ApplyLogOptions();
    ApplyEcho();
    RefreshControls();
    m_stopwatch.Start();
    m_core.ApplyAuto();
}

// The log grows with the page, which the view makes as large as its window.
void CUdpPage::OnSize(UINT, int cx, int cy) {
    m_core.Layout(cx, cy, m_sizePage);
}

BOOL CUdpPage::PreTranslateMessage(MSG* pMsg) {
    if (m_core.SendBoxKey(*pMsg))
        return TRUE;
    return CPropertyViewPage::PreTranslateMessage(pMsg);
}

void CUdpPage::OnDestroy() {
    CPropertyViewPage::OnDestroy();
    m_core.StopAuto();
    m_pSocket.reset();
    m_core.Destroy();
}

void CUdpPage::ApplyLogOptions() {
    m_core.ApplyLogOptions();
}

// --- Socket control ---

void CUdpPage::OnStart() {
    UpdateData(TRUE);
    // The socket echoes from its first datagram as AutoAck stands now.
    ApplyEcho();
    UINT localPort = m_nPort;
    int nextState = kUdpBound;
    LPCTSTR localAddress = nullptr;
    if (m_nUdpType != 0) {
        m_peerIp = m_remoteIp;
        m_nPeerPort = m_nPort;
        localPort = 0;
        nextState = kUdpTalking;
        localAddress = WildcardToReach(m_remoteIp.Str());
    }
    // Options other than the defaults place the socket themselves, of the peer's family.
    const BindOptions bindOptions = m_nUdpType != 0
                                        ? SenderPart(m_core.bindOptions, localAddress != nullptr)
                                        : m_core.bindOptions;
    m_pSocket->SetBindOptions(bindOptions);
    m_pSocket->SetBothFamilies(m_core.SendChoices().bothFamilies);
    if (!m_pSocket->Create(localPort, SOCK_DGRAM, FD_ALL_EVENTS,
                           bindOptions.IsDefault() ? localAddress : nullptr)) {
        m_core.Failed(kTextCreateWrong, CAsyncSocket::GetLastError());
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
    m_core.ShowEvent(WithPlace(EventBound(m_nBoundPort), bindOptions, true));
    ULONG nonBlocking = 1;
    if (ioctlsocket(m_pSocket->m_hSocket, FIONBIO, &nonBlocking) == SOCKET_ERROR)
        m_core.Failed(kTextIoctlWrong, WSAGetLastError());
    RefreshControls();
}

void CUdpPage::OnStop() {
    m_nState = kUdpIdle;
    m_pSocket->Close();
    m_core.ShowEvent(EventSocketClosed());
    RefreshControls();
}

void CUdpPage::OnSocketClose() {
    m_pSocket->Close();
}

void CUdpPage::OnModeChange() {
    // The mode has to be read first, because RefreshControls takes it from m_nUdpType and not from
    // the radio buttons.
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
    CString peer = kTextPeerIdle;
    if (looks.peer == PeerText::Listening)
        peer = PeerListeningPortText(m_nBoundPort);
    else if (looks.peer == PeerText::Connected)
        peer = PeerConnectedText(m_peerIp, m_nPeerPort);
    auto enable = [this](int id, bool on) { GetDlgItem(id)->EnableWindow(on ? TRUE : FALSE); };
    enable(IDC_CONNECT, looks.startEnabled);
    enable(IDC_CLOSE_CONNECT, looks.stopEnabled);
    enable(IDC_REMOTE_HOST, looks.remoteHost == HostBox::ByMode && m_nUdpType != 0);
    enable(IDC_PORT, looks.portEnabled);
    enable(IDC_BIND, looks.modeEnabled);
    enable(IDC_SEND_DIRECT, looks.modeEnabled);
    enable(IDC_SEND, looks.sendEnabled);
    SetDlgItemText(IDC_PEER, peer);
    m_core.ShowStatus();
}

// --- Sending ---

// False when the socket refused it (its queue full, or the host not found).
bool CUdpPage::SendDatagram(const void* pBytes, int nCount, unsigned marks) {
    return m_pSocket->SendToMarked(pBytes, nCount, m_nPeerPort, m_peerIp, marks) != SOCKET_ERROR;
}

// Only the first datagram of a text starts the time label. The line end (tail bytes) rides with
// the last piece, so a text of one datagram stays one, line end included.
bool CUdpPage::SendTextDatagrams(const char* bytes, int length, int tail, unsigned marks) {
    int remaining = length;
    while (remaining - tail > kUdpMaxTextDatagram) {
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
    if (m_bHexSend && text.GetLength() > kUdpMaxHexSendChars) {
        AfxMessageBox(kTextSendTooLong);
        return;
    }
    std::string_view bytes;
    if (!m_core.SendBytes(text, bytes))
        return;
    const unsigned marks = (m_bContinuous ? 0u : unsigned{kSendMarkReportFailure}) |
                           (manual ? unsigned{kSendMarkStartsTimer} : 0u);
    // A hex send is one datagram; a text send one per kUdpMaxTextDatagram bytes.
    const bool queued =
        m_bHexSend
            ? SendDatagram(bytes.data(), static_cast<int>(bytes.size()), marks)
            : SendTextDatagrams(bytes.data(), static_cast<int>(bytes.size()),
                                static_cast<int>(LineEndBytes(m_core.SendChoices().lineEnd).size()),
                                marks);
    if (!queued)
        m_core.Failed(kTextUdpSendError, CAsyncSocket::GetLastError(), !m_bContinuous);
}

void CUdpPage::OnSend() {
    UpdateData(TRUE);
    // The click is the start mark until the send's first datagram goes out.
    m_stopwatch.Start();
    SendData(m_sendData, true);
    m_core.RememberSent(m_sendData);
    m_core.ShowCounters();
}

void CUdpPage::SendSaved(const SavedMessage& message) {
    UpdateData(TRUE);
    m_stopwatch.Start();
    m_core.SendAsMessage(message, [&] { SendData(CString(message.text), true); });
    m_core.ShowCounters();
}

void CUdpPage::OnAuto() {
    UpdateData(TRUE);
    m_core.ApplyAuto();
}

void CUdpPage::OnTimer(UINT_PTR nIDEvent) {
    // Sends the fields as last read (the send box as it stands, when the Send menu asks for
    // it); the other controls are not read here. A tick while the last copy is still queued
    // sends nothing, as ticks coalesce on a busy thread.
    if (nIDEvent == kUdpAutoSendTimer && m_nState == kUdpTalking && m_bContinuous &&
        m_pSocket->GetQueuedSendCount() == 0) {
        SendData(m_core.AutoSendText(), false);
        m_core.ShowCounters();
    }
    CPropertyViewPage::OnTimer(nIDEvent);
}

void CUdpPage::OnClear() {
    m_core.Clear();
}

// --- Receiving ---

void CUdpPage::OnSocketReceive() {
    if (m_nState != kUdpTalking) {
        m_nState = kUdpTalking;
        RefreshControls();
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point budgetEnd =
        Clock::now() + std::chrono::milliseconds(kUdpReceiveBudgetMs);
    unsigned char* const buffer = m_core.ReceiveBuffer();
    for (;;) {
        const CString previousIp = m_record.Options().events ? m_peerIp : CString();
        const UINT previousPort = m_nPeerPort;
        const int n = m_pSocket->ReceiveFrom(buffer, kUdpReceiveSize, m_peerIp, m_nPeerPort, 0);
        if (n == SOCKET_ERROR)
            break;
        if (m_record.Options().events && (previousPort != m_nPeerPort || previousIp != m_peerIp))
            m_core.ShowEvent(EventSenderChanged(m_peerIp, m_nPeerPort));
        m_core.Received(buffer, n);
        // Once the budget is spent, what is still waiting brings the next notification.
        if (Clock::now() >= budgetEnd)
            break;
    }
    ShowPeer();
    m_core.ReceiveDone(m_pSocket->GetLastReceiveTicks());
}

// --- Labels ---

void CUdpPage::ShowPeer() {
    SetDlgItemText(IDC_PEER, PeerConnectedText(m_peerIp, m_nPeerPort));
}
