#include "pages/shared/PageCore.h"

#include <algorithm>
#include <cstdint>

#include "common/BlockDisplay.h"
#include "common/ElapsedText.h"
#include "common/HexCodec.h"
#include "common/PageTexts.h"
#include "common/SavedMessage.h"
#include "common/SendRules.h"
#include "common/SendText.h"
#include "common/SocketReason.h"
#include "platform/controls/Edit.h"
#include "platform/desktop/MessageBox.h"
#include "platform/dialogs/DataExchange.h"
#include "platform/docview/WinApp.h"
#include "platform/net/AsyncSocket.h"
#include "res/PageTemplate.h"
#include "res/resource.h"

namespace {
const SendOptions kDefaultSendOptions;

// Where the per-user profile keeps each page's texts sent (the Send menu's section).
constexpr const char* kHistorySection = "Send";
const char* HistoryEntry(PageKind kind) {
    return kind == PageKind::Tcp ? "TcpHistory" : "UdpHistory";
}
} // namespace

CPageCore::CPageCore(CWnd& page, PageKind kind, UINT_PTR autoTimer)
    : display(), m_page(page), m_kind(kind), m_autoTimer(autoTimer), m_receive(kPageReceiveSize),
      m_hexSend(kPageHexSendBufferSize), m_sendOptions(&kDefaultSendOptions) {}

void CPageCore::Exchange(CDataExchange* pDX, int firstModeId) {
    DDX_Control(pDX, IDC_LOG, log);
    DDX_Radio(pDX, firstModeId, settings.type);
    DDX_Text(pDX, IDC_REMOTE_HOST, settings.remoteIp);
    DDX_Text(pDX, IDC_PORT, settings.port);
    DDX_Check(pDX, IDC_HEX_VIEW, settings.hexView);
    DDX_Check(pDX, IDC_TO_FILE, settings.autoClear);
    DDX_Text(pDX, IDC_SEND_DATA, settings.sendData);
    DDV_MaxSendBytes(pDX, settings.sendData, kPageMaxSendChars, record.Options().encoding);
    DDX_Check(pDX, IDC_AUTO, settings.continuous);
    DDX_Text(pDX, IDC_INTERVAL, settings.sendInterval);
    DDX_Check(pDX, IDC_AUTOACK, settings.autoAck);
    DDX_Check(pDX, IDC_HEX_SEND, settings.hexSend);
    DDX_Check(pDX, IDC_NO_VIEW, settings.noView);
}

void CPageCore::Init(bool repeat) {
    log.SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(kPageLogLimit));
    log.SetTrimReserve(kPageLogTrimReserve);
    if (!repeat) {
        LoadPageSettings(kConfigFile, m_kind, settings);
        LoadHistory();
    }
}

void CPageCore::Destroy() {
    StopAuto();
    record.StopCapture();
    m_page.UpdateData(TRUE);
    SavePageSettings(kConfigFile, m_kind, settings);
}

void CPageCore::ApplyLogOptions() {
    SetSendBoxEncoding(m_page.GetDlgItem(IDC_SEND_DATA), record.Options().encoding);
    if (!m_firstRects.empty())
        Layout(m_laidOut.cx, m_laidOut.cy, m_templateSize);
}

// --- The layout ---

namespace {
CRect Anchored(CRect r, PageAnchor anchor, int dx, int dy) {
    switch (anchor) {
    case PageAnchor::Grow:
        r.right += dx;
        r.bottom += dy;
        break;
    case PageAnchor::Down:
        r.OffsetRect(0, dy);
        break;
    case PageAnchor::DownWiden:
        r.OffsetRect(0, dy);
        r.right += dx;
        break;
    case PageAnchor::DownRight:
        r.OffsetRect(dx, dy);
        break;
    }
    return r;
}
} // namespace

void CPageCore::Layout(int cx, int cy, CSize templateSize) {
    const std::vector<CWnd*> controls = m_page.GetChildWindows();
    if (controls.size() != kPageAnchors.size())
        return;
    if (m_firstRects.empty()) {
        for (CWnd* c : controls) {
            CRect r;
            c->GetWindowRect(r);
            m_page.ScreenToClient(r);
            m_firstRects.push_back(r);
        }
    }
    m_laidOut = CSize(cx, cy);
    m_templateSize = templateSize;
    // What lies around the page in its window (menu bar, tabs, margins) stays as it is, so the
    // page's first size is the first window's less that.
    CSize first = templateSize;
    if (m_firstWindow.cx > 0 && m_firstWindow.cy > 0) {
        CRect window;
        m_page.GetTopLevelParent()->GetClientRect(window);
        first.cx = std::max<int>(first.cx, m_firstWindow.cx - (window.Width() - cx));
        first.cy = std::max<int>(first.cy, m_firstWindow.cy - (window.Height() - cy));
    }
    const bool grow = record.Options().growWithWindow;
    const int dx = grow ? std::max(0, cx - first.cx) : 0;
    const int dy = grow ? std::max(0, cy - first.cy) : 0;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const CRect r = Anchored(m_firstRects[i], kPageAnchors[i], dx, dy);
        CRect now;
        controls[i]->GetWindowRect(now);
        m_page.ScreenToClient(now);
        if (!(now == r))
            controls[i]->MoveWindow(r, TRUE);
    }
}

void CPageCore::SetSendOptions(const SendOptions* options) {
    m_sendOptions = options != nullptr ? options : &kDefaultSendOptions;
}

void CPageCore::ApplyAuto() {
    if (settings.continuous)
        m_page.SetTimer(m_autoTimer, static_cast<UINT>(settings.sendInterval), nullptr);
    else
        StopAuto();
}

void CPageCore::StopAuto() {
    m_page.KillTimer(m_autoTimer);
}

const CString& CPageCore::AutoSendText() {
    if (m_sendOptions->autoSendsBox)
        m_page.GetDlgItemText(IDC_SEND_DATA, settings.sendData);
    return settings.sendData;
}

// --- The send box's keys and the texts sent ---

void CPageCore::LoadHistory() {
    if (CWinApp* app = AfxGetApp())
        m_history.Restore(app->GetProfileString(kHistorySection, HistoryEntry(m_kind)).Str());
}

void CPageCore::RememberSent(const CString& text) {
    if (!m_sendOptions->enterSends || !m_history.Add(text.Str()))
        return;
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(kHistorySection, HistoryEntry(m_kind), m_history.Stored().c_str());
}

bool CPageCore::SendBoxKey(const MSG& msg) {
    CWnd* box = m_page.GetDlgItem(IDC_SEND_DATA);
    if (!m_sendOptions->enterSends || msg.message != WM_KEYDOWN || box == nullptr ||
        msg.hwnd != box->m_hWnd)
        return false;
    // Enter with a modifier, and every other key, go on as without the option.
    if (GetAsyncKeyState(VK_CONTROL) < 0 || GetAsyncKeyState(VK_SHIFT) < 0 ||
        GetAsyncKeyState(VK_MENU) < 0)
        return false;
    switch (msg.wParam) {
    case VK_RETURN: {
        // While an input method composes, Enter is its own (it ends the composition).
        if (box->SendMessage(EM_ISCOMPOSING) != FALSE)
            return false;
        CWnd* send = m_page.GetDlgItem(IDC_SEND);
        if (send != nullptr && send->IsWindowEnabled())
            send->SendMessage(BM_CLICK);
        return true;
    }
    case VK_UP:
    case VK_DOWN:
        Recall(msg.wParam == VK_UP);
        return true;
    default:
        return false;
    }
}

void CPageCore::Recall(bool older) {
    CWnd* box = m_page.GetDlgItem(IDC_SEND_DATA);
    CString current;
    box->GetWindowText(current);
    std::string text;
    if (older ? !m_history.Older(current.Str(), text) : !m_history.Newer(text))
        return;
    box->SetWindowText(text.c_str());
    // The caret after the recalled text, as a terminal leaves it (a start past the end is the
    // end).
    box->SendMessage(EM_SETSEL, static_cast<WPARAM>(0x7FFFFFFF), -1);
}

// --- Sending ---

void CPageCore::SendAsMessage(const SavedMessage& message, const std::function<void()>& send) {
    const BOOL hex = settings.hexSend;
    const SendOptions* options = m_sendOptions;
    SendOptions own = *options;
    own.lineEnd = message.lineEnd;
    own.escapes = message.escapes;
    settings.hexSend = message.hex ? TRUE : FALSE;
    m_sendOptions = &own;
    send();
    settings.hexSend = hex;
    m_sendOptions = options;
}

bool CPageCore::FillSendBox(const SavedMessage& message) {
    const std::string text = SendBoxTextOf(message.text);
    // The box counts bytes of the chosen encoding, which never takes more than UTF-8 does.
    if (text.size() > static_cast<std::size_t>(kPageMaxSendChars)) {
        const std::string why = "The message \"" + message.name + "\" does not fit the send box.";
        AfxMessageBox(why.c_str());
        return false;
    }
    m_page.UpdateData(TRUE);
    settings.sendData = text;
    settings.hexSend = message.hex ? TRUE : FALSE;
    m_page.UpdateData(FALSE);
    return true;
}

bool CPageCore::SendBytes(const CString& text, std::string_view& bytes) {
    if (settings.hexSend) {
        // Two digits make one byte: no more text than the buffer can take.
        const auto length = std::min<std::uint32_t>(static_cast<std::uint32_t>(text.GetLength()),
                                                    2u * kPageHexSendBufferSize);
        const int count = HexTextToBytes(text, m_hexSend.data(), length);
        bytes = std::string_view(reinterpret_cast<const char*>(m_hexSend.data()),
                                 static_cast<std::size_t>(count));
        return true;
    }
    // A character the encoding has no code for, or a malformed escape, refuses the whole send.
    std::string reason;
    if (MakeTextSend(std::string_view(text, static_cast<std::size_t>(text.GetLength())),
                     record.Options().encoding, *m_sendOptions, m_encodedSend, bytes, reason)) {
        m_autoRefusal.clear();
        return true;
    }
    RefuseSend(reason);
    return false;
}

void CPageCore::RefuseSend(const std::string& reason) {
    const std::string message = RefusalMessage(reason);
    if (!settings.continuous) {
        m_autoRefusal.clear();
        AfxMessageBox(message.c_str());
        ShowEvent(message.c_str());
        return;
    }
    if (message == m_autoRefusal)
        return;
    m_autoRefusal = message;
    ShowEvent(message.c_str());
}

// What went out is counted, and shown (echoes are not: each would repeat the received line
// above it), when the system took it.
void CPageCore::Sent(const SentBytes& sent) {
    if (sent.first && (sent.marks & kSendMarkStartsTimer) != 0)
        stopwatch.StartAt(sent.timeTicks);
    if (!sent.echo)
        ShowData(LineKind::Sent, sent.data, sent.count);
    AddToCounter(tx, sent.count);
    ShowCounters();
}

void CPageCore::SendFailed(bool report, const char* text, int code) {
    Failed(text, code, report);
}

// The log line comes first: the box waits for the user.
void CPageCore::Failed(const char* text, int code, bool showBox) {
    if (record.Options().failureReasons) {
        const std::string line = std::string(text) + ": " + SocketReason(code);
        ShowEvent(line.c_str());
    }
    if (showBox)
        AfxMessageBox(text);
}

// --- Receiving ---

void CPageCore::Received(const unsigned char* bytes, int count) {
    record.Capture(bytes, count);
    AddToCounter(rx, count);
    ShowData(LineKind::Received, bytes, count);
}

void CPageCore::ReceiveDone(long long lastReceiveTicks) {
    stopwatch.StopAt(lastReceiveTicks);
    ShowElapsedTime();
    ShowCounters();
    // A capture that a write failure stopped is reported once the blocks are handled.
    record.ReportCaptureFailure();
}

void CPageCore::ShowData(LineKind kind, const unsigned char* bytes, int count) {
    if (!settings.noView)
        record.ShowData(log, kind, bytes, count, settings.hexView != FALSE, display,
                        kPageDisplaySize);
}

// --- Labels and the log ---

void CPageCore::ShowEvent(const CString& text) {
    record.ShowEvent(log, text);
}

void CPageCore::ShowCounters() {
    m_page.SetDlgItemText(IDC_RXTX, CountersText(rx, tx));
}

void CPageCore::ShowElapsedTime() {
    char elapsed[kElapsedTextSize];
    ElapsedText(stopwatch, elapsed);
    m_page.SetDlgItemText(IDC_TIME, elapsed);
}

void CPageCore::ShowStatus() {
    m_page.SetDlgItemText(IDC_STATUS, StatusText(state));
}

void CPageCore::Clear() {
    log.SetWindowText("");
    rx = 0;
    tx = 0;
    ShowCounters();
}
