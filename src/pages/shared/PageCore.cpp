#include "pages/shared/PageCore.h"

#include <algorithm>
#include <cstdint>

#include "common/BlockDisplay.h"
#include "common/ElapsedText.h"
#include "common/HexCodec.h"
#include "common/PageTexts.h"
#include "common/SendRules.h"
#include "common/SendText.h"
#include "platform/desktop/MessageBox.h"
#include "platform/dialogs/DataExchange.h"
#include "platform/net/AsyncSocket.h"
#include "res/resource.h"

namespace {
const SendOptions kDefaultSendOptions;

// One read of a page's socket: a stream's block or a datagram.
constexpr int kReceiveSize = 204800;
} // namespace

CPageCore::CPageCore(CWnd& page, PageKind kind, UINT_PTR autoTimer)
    : display(), m_page(page), m_kind(kind), m_autoTimer(autoTimer), m_receive(kReceiveSize),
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
    if (!repeat)
        LoadPageSettings(kConfigFile, m_kind, settings);
}

void CPageCore::Destroy() {
    StopAuto();
    record.StopCapture();
    m_page.UpdateData(TRUE);
    SavePageSettings(kConfigFile, m_kind, settings);
}

void CPageCore::ApplyLogOptions() {
    SetSendBoxEncoding(m_page.GetDlgItem(IDC_SEND_DATA), record.Options().encoding);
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

// --- Sending ---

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

void CPageCore::SendFailed(bool report, const char* text) {
    if (report)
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
