#include "app/TarvexView.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "app/ListenAddressDlg.h"
#include "app/ListenProfile.h"
#include "app/MainFrame.h"
#include "app/ManageMessagesDlg.h"
#include "app/MessageNameDlg.h"
#include "common/PersistedFields.h"
#include "common/SendRules.h"
#include "pages/tcp/TcpPage.h"
#include "pages/udp/UdpPage.h"
#include "platform/desktop/FileDialog.h"
#include "platform/desktop/MessageBox.h"
#include "platform/docview/CommandIds.h"
#include "platform/docview/FrameWnd.h"
#include "platform/docview/WinApp.h"
#include "res/resource.h"
#include "settings/Ini.h"

IMPLEMENT_DYNCREATE(CTarvexView, CPropertyView)

BEGIN_MESSAGE_MAP(CTarvexView, CPropertyView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_COMMAND(ID_FILE_PRINT, &CTarvexView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, &CTarvexView::OnFilePrintDirect)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, &CTarvexView::OnFilePrintPreview)
ON_COMMAND(ID_LOG_TIMESTAMPS, &CTarvexView::OnLogTimestamps)
ON_COMMAND(ID_LOG_SENT_DATA, &CTarvexView::OnLogSentData)
ON_COMMAND(ID_LOG_EVENTS, &CTarvexView::OnLogEvents)
ON_COMMAND(ID_LOG_FAILURE_REASONS, &CTarvexView::OnLogFailureReasons)
ON_COMMAND(ID_LOG_HEX_DUMP, &CTarvexView::OnLogHexDump)
ON_COMMAND(ID_LOG_GROW_WITH_WINDOW, &CTarvexView::OnLogGrowWithWindow)
ON_COMMAND(ID_LOG_ENCODING_UTF8, &CTarvexView::OnLogEncodingUtf8)
ON_COMMAND(ID_LOG_ENCODING_GBK, &CTarvexView::OnLogEncodingGbk)
ON_COMMAND(ID_LOG_ENCODING_LATIN1, &CTarvexView::OnLogEncodingLatin1)
ON_COMMAND(ID_LOG_SAVE_AS, &CTarvexView::OnLogSaveAs)
ON_COMMAND(ID_LOG_CAPTURE, &CTarvexView::OnLogCapture)
ON_COMMAND(ID_SEND_LINE_END_NONE, &CTarvexView::OnSendLineEndNone)
ON_COMMAND(ID_SEND_LINE_END_CR, &CTarvexView::OnSendLineEndCr)
ON_COMMAND(ID_SEND_LINE_END_LF, &CTarvexView::OnSendLineEndLf)
ON_COMMAND(ID_SEND_LINE_END_CRLF, &CTarvexView::OnSendLineEndCrLf)
ON_COMMAND(ID_SEND_ESCAPES, &CTarvexView::OnSendEscapes)
ON_COMMAND(ID_SEND_AUTO_SENDS_BOX, &CTarvexView::OnSendAutoSendsBox)
ON_COMMAND(ID_SEND_ENTER_SENDS, &CTarvexView::OnSendEnterSends)
ON_COMMAND(ID_SEND_BOTH_FAMILIES, &CTarvexView::OnSendBothFamilies)
ON_COMMAND(ID_SEND_LISTEN_ADDRESS, &CTarvexView::OnSendListenAddress)
ON_COMMAND(ID_MESSAGES_SAVE_AS, &CTarvexView::OnMessagesSaveAs)
ON_COMMAND(ID_MESSAGES_MANAGE, &CTarvexView::OnMessagesManage)
ON_COMMAND(ID_MESSAGES_MORE, &CTarvexView::OnMessagesManage)
ON_COMMAND_RANGE(ID_MESSAGE_FIRST, ID_MESSAGE_LAST, &CTarvexView::OnMessage)
END_MESSAGE_MAP()

namespace {
// The tabs' image indexes; no image list is set, so they show nothing.
constexpr int kTcpImage = 0;
constexpr int kUdpImage = 1;

// The profile's entries of the Log menu's options.
constexpr const char* kTimestampsEntry = "Timestamps";
constexpr const char* kSentDataEntry = "SentData";
constexpr const char* kEventsEntry = "Events";
constexpr const char* kFailureReasonsEntry = "FailureReasons";
constexpr const char* kHexDumpEntry = "HexDump";
constexpr const char* kGrowWithWindowEntry = "GrowWithWindow";
constexpr const char* kEncodingEntry = "Encoding";

// The profile's entries of the Send menu's options.
constexpr const char* kLineEndEntry = "LineEnd";
constexpr const char* kEscapesEntry = "Escapes";
constexpr const char* kAutoSendsBoxEntry = "AutoSendsBox";
constexpr const char* kEnterSendsEntry = "EnterSends";
constexpr const char* kBothFamiliesEntry = "BothFamilies";

constexpr const char* kSuggestedLogName = "tarvex-log.txt";
constexpr const char* kSuggestedCaptureName = "tarvex-capture.bin";

// Lets unique_ptr close the file on an early exit, such as an exception while the text is copied.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The log's text as shown, as UTF-8 with one line end per line.
bool WriteLogText(const CString& path, const CString& text) {
    // Binary mode keeps the stream from translating the line ends made below.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "wb"));
    if (!file)
        return false;
    // Each CR LF loses its CR, in one pass over the text.
    const std::string_view shown(text, static_cast<std::size_t>(text.GetLength()));
    std::string lines;
    lines.reserve(shown.size());
    // A CR is dropped only directly before an LF: "a\r\nb" becomes "a\nb", while a lone CR or one
    // at the very end stays.
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i] != '\r' || i + 1 == shown.size() || shown[i + 1] != '\n')
            lines += shown[i];
    const bool written = std::fwrite(lines.data(), 1, lines.size(), file.get()) == lines.size();
    // Buffered bytes may reach the file only at the close, so its result counts too. release()
    // gives up ownership first, or the deleter would close the file a second time. The close
    // stands before written so that it also runs after a short write.
    return std::fclose(file.release()) == 0 && written;
}
} // namespace

// Constructor and destructor are defined here, where both page classes are complete: unique_ptr
// cannot delete the types that the header only declares.
CTarvexView::CTarvexView() = default;
CTarvexView::~CTarvexView() = default;

BOOL CTarvexView::PreCreateWindow(CREATESTRUCT& cs) {
    return CPropertyView::PreCreateWindow(cs);
}

int CTarvexView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CPropertyView::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_pTcpPage = std::make_unique<CTcpPage>();
    m_pUdpPage = std::make_unique<CUdpPage>();
    // The log grows with the window from the frame's first size on.
    for (CPageCore* core : {&m_pTcpPage->m_core, &m_pUdpPage->m_core})
        core->SetFirstWindowSize(CSize(kDefaultFrameWidth, kDefaultFrameHeight));
    AddPage(m_pTcpPage.get(), nullptr, kTcpImage);
    AddPage(m_pUdpPage.get(), nullptr, kUdpImage);
    LoadLogOptions();
    for (CLogRecord* record : {&m_pTcpPage->m_record, &m_pUdpPage->m_record}) {
        record->SetOptions(&m_logOptions);
        record->SetCaptureStoppedHandler([this] { ShowLogMenuState(); });
    }
    ShowLogMenuState();
    LoadSendOptions();
    m_pTcpPage->m_core.SetSendOptions(&m_sendOptions);
    m_pUdpPage->m_core.SetSendOptions(&m_sendOptions);
    ShowSendMenuState();
    if (CWinApp* app = AfxGetApp()) {
        m_pTcpPage->m_core.bindOptions = LoadListenOptions(*app, kTcpListenSection);
        m_pUdpPage->m_core.bindOptions = LoadListenOptions(*app, kUdpListenSection);
    }
    LoadMessages();
    std::int32_t active = 0;
    IniReadValue(kConfigFile, kGeneralSettingsSection, kActiveIndexKey, &active, kIniLong);
    if (active >= 0)
        SetActivePage(active);
    return 0;
}

void CTarvexView::OnDestroy() {
    CPropertyView::OnDestroy();
    CString index;
    // The index is read after the base class has handled the message, so it has to survive that
    // handler.
    index.Format("%d", GetActiveIndex());
    IniWriteValue(kConfigFile, kGeneralSettingsSection, kActiveIndexKey, index);
}

void CTarvexView::OnInitialUpdate() {
    CPropertyView::OnInitialUpdate();
}

void CTarvexView::OnDraw(CDC*) {}

BOOL CTarvexView::OnPreparePrinting(CPrintInfo* pInfo) {
    return DoPreparePrinting(pInfo);
}

void CTarvexView::OnBeginPrinting(CDC*, CPrintInfo*) {}

void CTarvexView::OnEndPrinting(CDC*, CPrintInfo*) {}

// --- The Log menu ---

void CTarvexView::LoadLogOptions() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    auto read = [&](LPCTSTR entry, int fallback = 0) {
        return static_cast<int>(app->GetProfileInt(kLogOptionsSection, entry, fallback));
    };
    m_logOptions.timestamps = read(kTimestampsEntry) != 0;
    m_logOptions.sentData = read(kSentDataEntry) != 0;
    m_logOptions.events = read(kEventsEntry) != 0;
    m_logOptions.failureReasons = read(kFailureReasonsEntry, 1) != 0;
    m_logOptions.hexDump = read(kHexDumpEntry) != 0;
    m_logOptions.growWithWindow = read(kGrowWithWindowEntry, 1) != 0;
    m_logOptions.encoding = TextEncodingFromNumber(read(kEncodingEntry));
}

// Callers change m_logOptions first: the marks are refreshed from there, not from value, and even
// when there is no application object to store it.
void CTarvexView::StoreLogOption(LPCTSTR entry, int value) {
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(kLogOptionsSection, entry, value);
    ShowLogMenuState();
}

void CTarvexView::ShowLogMenuState() {
    CFrameWnd* frame = GetParentFrame();
    if (frame == nullptr)
        return;
    auto check = [frame](UINT id, bool on) {
        frame->CheckMenuItem(id, on ? MF_CHECKED : MF_UNCHECKED);
    };
    check(ID_LOG_TIMESTAMPS, m_logOptions.timestamps);
    check(ID_LOG_SENT_DATA, m_logOptions.sentData);
    check(ID_LOG_EVENTS, m_logOptions.events);
    check(ID_LOG_FAILURE_REASONS, m_logOptions.failureReasons);
    check(ID_LOG_HEX_DUMP, m_logOptions.hexDump);
    check(ID_LOG_GROW_WITH_WINDOW, m_logOptions.growWithWindow);
    check(ID_LOG_ENCODING_UTF8, m_logOptions.encoding == TextEncoding::Utf8);
    check(ID_LOG_ENCODING_GBK, m_logOptions.encoding == TextEncoding::Gbk);
    check(ID_LOG_ENCODING_LATIN1, m_logOptions.encoding == TextEncoding::Latin1);
    check(ID_LOG_CAPTURE, CapturingRecord() != nullptr);
}

void CTarvexView::OnLogTimestamps() {
    m_logOptions.timestamps = !m_logOptions.timestamps;
    StoreLogOption(kTimestampsEntry, m_logOptions.timestamps ? 1 : 0);
}

void CTarvexView::OnLogSentData() {
    m_logOptions.sentData = !m_logOptions.sentData;
    StoreLogOption(kSentDataEntry, m_logOptions.sentData ? 1 : 0);
}

void CTarvexView::OnLogEvents() {
    m_logOptions.events = !m_logOptions.events;
    StoreLogOption(kEventsEntry, m_logOptions.events ? 1 : 0);
}

void CTarvexView::OnLogFailureReasons() {
    m_logOptions.failureReasons = !m_logOptions.failureReasons;
    StoreLogOption(kFailureReasonsEntry, m_logOptions.failureReasons ? 1 : 0);
}

void CTarvexView::OnLogHexDump() {
    m_logOptions.hexDump = !m_logOptions.hexDump;
    StoreLogOption(kHexDumpEntry, m_logOptions.hexDump ? 1 : 0);
}

void CTarvexView::OnLogGrowWithWindow() {
    m_logOptions.growWithWindow = !m_logOptions.growWithWindow;
    m_pTcpPage->ApplyLogOptions();
    m_pUdpPage->ApplyLogOptions();
    StoreLogOption(kGrowWithWindowEntry, m_logOptions.growWithWindow ? 1 : 0);
}

// The pages are told after the shared value has changed, so that they apply the new encoding. The
// enumerator's number is what LoadLogOptions() turns back into an encoding, so renumbering would
// change the meaning of stored profiles.
void CTarvexView::SetEncoding(TextEncoding encoding) {
    m_logOptions.encoding = encoding;
    m_pTcpPage->ApplyLogOptions();
    m_pUdpPage->ApplyLogOptions();
    StoreLogOption(kEncodingEntry, static_cast<int>(encoding));
}

void CTarvexView::OnLogEncodingUtf8() {
    SetEncoding(TextEncoding::Utf8);
}

void CTarvexView::OnLogEncodingGbk() {
    SetEncoding(TextEncoding::Gbk);
}

void CTarvexView::OnLogEncodingLatin1() {
    SetEncoding(TextEncoding::Latin1);
}

// Any index other than 1 falls back to the TCP page, so there is a log to return even when no page
// is active.
CLogEdit& CTarvexView::ShownLog() {
    if (GetActiveIndex() == 1)
        return m_pUdpPage->m_editLog;
    return m_pTcpPage->m_editLog;
}

CLogRecord& CTarvexView::ShownRecord() {
    if (GetActiveIndex() == 1)
        return m_pUdpPage->m_record;
    return m_pTcpPage->m_record;
}

CLogRecord* CTarvexView::CapturingRecord() {
    for (CLogRecord* record : {&m_pTcpPage->m_record, &m_pUdpPage->m_record})
        if (record->IsCapturing())
            return record;
    return nullptr;
}

void CTarvexView::OnLogSaveAs() {
    CString path = kSuggestedLogName;
    if (!AfxPromptFileName(path, FALSE))
        return;
    CString text;
    ShownLog().GetWindowText(text);
    if (!WriteLogText(path, text)) {
        CString message;
        message.Format("Cannot write the log to %s.", static_cast<LPCTSTR>(path));
        AfxMessageBox(message);
    }
}

// One capture at a time: choosing the command while one runs stops it, whichever page it is on.
void CTarvexView::OnLogCapture() {
    if (CLogRecord* capturing = CapturingRecord()) {
        const bool complete = capturing->StopCapture();
        // The mark is updated before the message box, so the menu is already right while the box
        // is open.
        ShowLogMenuState();
        if (!complete)
            AfxMessageBox("Capture stopped: the end of the capture could not be written.");
        return;
    }
    // Nothing captures at this point, so the mark is clear while the file name is asked for and
    // stays clear if the user cancels.
    ShowLogMenuState();
    CString path = kSuggestedCaptureName;
    if (!AfxPromptFileName(path, FALSE))
        return;
    if (!ShownRecord().StartCapture(path)) {
        CString message;
        message.Format("Cannot open %s for the capture.", static_cast<LPCTSTR>(path));
        AfxMessageBox(message);
    }
    ShowLogMenuState();
}

// --- The Send menu ---

void CTarvexView::LoadSendOptions() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    auto read = [&](LPCTSTR entry) {
        return static_cast<int>(app->GetProfileInt(kSendOptionsSection, entry, 0));
    };
    m_sendOptions.lineEnd = LineEndFromNumber(read(kLineEndEntry));
    m_sendOptions.escapes = read(kEscapesEntry) != 0;
    m_sendOptions.autoSendsBox = read(kAutoSendsBoxEntry) != 0;
    m_sendOptions.enterSends = read(kEnterSendsEntry) != 0;
    m_sendOptions.bothFamilies = read(kBothFamiliesEntry) != 0;
}

void CTarvexView::StoreSendOption(LPCTSTR entry, int value) {
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(kSendOptionsSection, entry, value);
    ShowSendMenuState();
}

void CTarvexView::ShowSendMenuState() {
    CFrameWnd* frame = GetParentFrame();
    if (frame == nullptr)
        return;
    auto check = [frame](UINT id, bool on) {
        frame->CheckMenuItem(id, on ? MF_CHECKED : MF_UNCHECKED);
    };
    const LineEnd end = m_sendOptions.lineEnd;
    check(ID_SEND_LINE_END_NONE, end == LineEnd::None);
    check(ID_SEND_LINE_END_CR, end == LineEnd::Cr);
    check(ID_SEND_LINE_END_LF, end == LineEnd::Lf);
    check(ID_SEND_LINE_END_CRLF, end == LineEnd::CrLf);
    check(ID_SEND_ESCAPES, m_sendOptions.escapes);
    check(ID_SEND_AUTO_SENDS_BOX, m_sendOptions.autoSendsBox);
    check(ID_SEND_ENTER_SENDS, m_sendOptions.enterSends);
    check(ID_SEND_BOTH_FAMILIES, m_sendOptions.bothFamilies);
}

void CTarvexView::SetLineEnd(LineEnd end) {
    m_sendOptions.lineEnd = end;
    StoreSendOption(kLineEndEntry, static_cast<int>(end));
}

void CTarvexView::OnSendLineEndNone() {
    SetLineEnd(LineEnd::None);
}

void CTarvexView::OnSendLineEndCr() {
    SetLineEnd(LineEnd::Cr);
}

void CTarvexView::OnSendLineEndLf() {
    SetLineEnd(LineEnd::Lf);
}

void CTarvexView::OnSendLineEndCrLf() {
    SetLineEnd(LineEnd::CrLf);
}

void CTarvexView::OnSendEscapes() {
    m_sendOptions.escapes = !m_sendOptions.escapes;
    StoreSendOption(kEscapesEntry, m_sendOptions.escapes ? 1 : 0);
}

void CTarvexView::OnSendAutoSendsBox() {
    m_sendOptions.autoSendsBox = !m_sendOptions.autoSendsBox;
    StoreSendOption(kAutoSendsBoxEntry, m_sendOptions.autoSendsBox ? 1 : 0);
}

void CTarvexView::OnSendEnterSends() {
    m_sendOptions.enterSends = !m_sendOptions.enterSends;
    StoreSendOption(kEnterSendsEntry, m_sendOptions.enterSends ? 1 : 0);
}

// Taken by the sockets a page makes from now on; a connection or socket already open keeps
// its families.
void CTarvexView::OnSendBothFamilies() {
    m_sendOptions.bothFamilies = !m_sendOptions.bothFamilies;
    StoreSendOption(kBothFamiliesEntry, m_sendOptions.bothFamilies ? 1 : 0);
}

void CTarvexView::OnSendListenAddress() {
    const bool udp = GetActiveIndex() == 1;
    CPageCore& core = udp ? m_pUdpPage->m_core : m_pTcpPage->m_core;
    CListenAddressDlg dialog(core.bindOptions, udp, this);
    if (dialog.DoModal() != IDOK)
        return;
    core.bindOptions = dialog.Options();
    if (CWinApp* app = AfxGetApp())
        StoreListenOptions(*app, udp ? kUdpListenSection : kTcpListenSection, core.bindOptions);
}

// --- The Messages menu ---

namespace {
// A name as a menu item shows it: an "&" is a character, not a mnemonic; Ctrl+1 to Ctrl+9 after
// a tab for the first nine.
std::string MessageItemText(const std::string& name, unsigned index) {
    std::string text;
    for (char c : name) {
        text += c;
        if (c == '&')
            text += '&';
    }
    if (index < 9)
        text += "\tCtrl+" + std::to_string(index + 1);
    return text;
}
} // namespace

void CTarvexView::LoadMessages() {
    m_messagesPath = DefaultMessagesPath();
    std::string error;
    if (!m_messages.Load(m_messagesPath, error))
        std::fprintf(stderr, "%s: cannot read the saved messages: %s\n", m_messagesPath.c_str(),
                     error.c_str());
    ShowMessagesMenu();
}

bool CTarvexView::SaveMessages() {
    std::string error;
    if (m_messages.Save(m_messagesPath, error))
        return true;
    const std::string message = "The messages are not saved: " + error + ".";
    AfxMessageBox(message.c_str());
    return false;
}

void CTarvexView::ShowMessagesMenu() {
    CFrameWnd* frame = GetParentFrame();
    if (frame == nullptr)
        return;
    for (UINT id : {ID_MESSAGES_NONE, ID_MESSAGES_MORE, ID_MESSAGES_ITEMS_END})
        frame->DeleteMenu(id, MF_BYCOMMAND);
    for (UINT id = ID_MESSAGE_FIRST; id <= ID_MESSAGE_LAST; ++id)
        frame->DeleteMenu(id, MF_BYCOMMAND);
    // The items go before Manage messages..., with a separator between.
    const auto item = [frame](UINT flags, UINT id, const std::string& text) {
        frame->InsertMenu(ID_MESSAGES_MANAGE, flags, id, text.c_str());
    };
    const auto& messages = m_messages.Messages();
    const unsigned shown =
        std::min<unsigned>(static_cast<unsigned>(messages.size()), kMessagesInMenu);
    for (unsigned i = 0; i < shown; ++i)
        item(MF_STRING, ID_MESSAGE_FIRST + i, MessageItemText(messages[i].name, i));
    if (shown == 0) {
        item(MF_STRING, ID_MESSAGES_NONE, "(no saved messages)");
        frame->EnableMenuItem(ID_MESSAGES_NONE, MF_GRAYED);
    }
    if (messages.size() > kMessagesInMenu)
        item(MF_STRING, ID_MESSAGES_MORE, "M&ore...");
    item(MF_SEPARATOR, ID_MESSAGES_ITEMS_END, "");
    EnableMessagesMenu();
}

void CTarvexView::EnableMessagesMenu() {
    CFrameWnd* frame = GetParentFrame();
    if (frame == nullptr)
        return;
    const UINT state = ShownPageSends() ? MF_ENABLED : MF_GRAYED;
    for (UINT id = ID_MESSAGE_FIRST; id <= ID_MESSAGE_LAST; ++id)
        frame->EnableMenuItem(id, state);
}

bool CTarvexView::ShownPageSends() {
    CPropertyViewPage* page = GetActiveIndex() == 1
                                  ? static_cast<CPropertyViewPage*>(m_pUdpPage.get())
                                  : static_cast<CPropertyViewPage*>(m_pTcpPage.get());
    CWnd* send = page != nullptr ? page->GetDlgItem(IDC_SEND) : nullptr;
    return send != nullptr && send->IsWindowEnabled();
}

void CTarvexView::OnMessagesSaveAs() {
    SavedMessage message;
    CPageCore& core = GetActiveIndex() == 1 ? m_pUdpPage->m_core : m_pTcpPage->m_core;
    CWnd& page =
        GetActiveIndex() == 1 ? static_cast<CWnd&>(*m_pUdpPage) : static_cast<CWnd&>(*m_pTcpPage);
    page.UpdateData(TRUE);
    message.text = core.settings.sendData.Str();
    message.hex = core.settings.hexSend != FALSE;
    message.lineEnd = m_sendOptions.lineEnd;
    message.escapes = m_sendOptions.escapes;
    if (message.text.empty()) {
        AfxMessageBox("The send box is empty: there is no text to save.");
        return;
    }
    // Read again, as the manage dialog does, so that the save keeps what was written to the
    // file since and the name is checked against the names it holds now.
    LoadMessages();
    CMessageNameDlg dialog(
        [&](const std::string& name) {
            SavedMessage named = message;
            named.name = name;
            return m_messages.Refusal(named);
        },
        this);
    if (dialog.DoModal() != IDOK)
        return;
    message.name = dialog.m_name.Str();
    const std::string why = m_messages.Add(message);
    if (!why.empty()) {
        AfxMessageBox(why.c_str());
        return;
    }
    if (!SaveMessages())
        m_messages.Remove(m_messages.Count() - 1);
    ShowMessagesMenu();
}

// The file is read again first, so that what was written to it since (by hand, or by another
// instance) is shown and kept by the changes made here.
void CTarvexView::OnMessagesManage() {
    LoadMessages();
    CManageMessagesDlg dialog(
        m_messages, m_messagesPath, [this] { ShowMessagesMenu(); }, this);
    dialog.DoModal();
    ShowMessagesMenu();
}

void CTarvexView::OnMessage(UINT nID) {
    const std::size_t index = nID - ID_MESSAGE_FIRST;
    if (index >= m_messages.Count() || !ShownPageSends())
        return;
    // A copy: the send may run a modal box, during which the list could change.
    const SavedMessage message = m_messages.Messages()[index];
    const bool fill = GetAsyncKeyState(VK_SHIFT) < 0;
    if (GetActiveIndex() == 1) {
        if (fill)
            m_pUdpPage->m_core.FillSendBox(message);
        else
            m_pUdpPage->SendSaved(message);
    } else {
        if (fill)
            m_pTcpPage->m_core.FillSendBox(message);
        else
            m_pTcpPage->SendSaved(message);
    }
}
