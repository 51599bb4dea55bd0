#pragma once
// CTarvexView: the main view, a tabbed container that creates the TCP page and the UDP page
// and remembers in the settings file which of them was active.
#include <memory>
#include <string>

#include "common/LogOptions.h"
#include "common/MessageList.h"
#include "common/SendOptions.h"
#include "container/PropertyView.h"
#include "platform/gdi/ImageList.h"

class CLogEdit;
class CLogRecord;
class CTcpPage;
class CUdpPage;

// Where the view keeps the index of the active page.
inline constexpr const char* kGeneralSettingsSection = "GeneralSettings";
inline constexpr const char* kActiveIndexKey = "n_activeIndex";
// Where the per-user profile keeps the Log menu's options.
inline constexpr const char* kLogOptionsSection = "Log";
// Where the per-user profile keeps the Send menu's options.
inline constexpr const char* kSendOptionsSection = "Send";

class CTarvexView : public CPropertyView {
    DECLARE_DYNCREATE(CTarvexView)
public:
    CTarvexView();
    ~CTarvexView() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;

    std::unique_ptr<CTcpPage> m_pTcpPage;
    std::unique_ptr<CUdpPage> m_pUdpPage;
    CImageList m_imageList;
    // The Log menu's options, which both pages follow.
    LogOptions m_logOptions;
    // The Send menu's options, which both pages' text sends follow.
    SendOptions m_sendOptions;
    // The saved messages of the Messages menu, and their file.
    CMessageList m_messages;
    std::string m_messagesPath;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();

    void OnLogTimestamps();
    void OnLogSentData();
    void OnLogEvents();
    void OnLogFailureReasons();
    void OnLogHexDump();
    void OnLogGrowWithWindow();
    void OnLogEncodingUtf8();
    void OnLogEncodingGbk();
    void OnLogEncodingLatin1();
    void OnLogSaveAs();
    void OnLogCapture();

    void OnSendLineEndNone();
    void OnSendLineEndCr();
    void OnSendLineEndLf();
    void OnSendLineEndCrLf();
    void OnSendEscapes();
    void OnSendAutoSendsBox();
    void OnSendEnterSends();
    void OnSendBothFamilies();
    // Listen address...: the box of the page shown; its choices are kept in the profile.
    void OnSendListenAddress();

    void OnMessagesSaveAs();
    // Manage messages... and More...: the manage dialog over the messages file.
    void OnMessagesManage();
    // A saved message chosen (its menu item or Ctrl+1 to Ctrl+9): sent on the page shown, or
    // with Shift put in its send box.
    void OnMessage(UINT nID);

public:
    // Loads the messages file (a damaged line is said on standard error) and shows its messages.
    void LoadMessages();
    // Sets the Messages menu's items from the messages, and greys them while the shown page's
    // Send button is.
    void ShowMessagesMenu();
    void EnableMessagesMenu();

private:
    void LoadLogOptions();
    void StoreLogOption(LPCTSTR entry, int value);
    void SetEncoding(TextEncoding encoding);
    // Sets the Log menu's check marks from the options and the capture.
    void ShowLogMenuState();
    void LoadSendOptions();
    void StoreSendOption(LPCTSTR entry, int value);
    void SetLineEnd(LineEnd end);
    // Sets the Send menu's check marks from the options.
    void ShowSendMenuState();
    // Whether the page shown can send now: its Send button is enabled.
    bool ShownPageSends();
    bool SaveMessages();
    // The log and record of the page shown.
    CLogEdit& ShownLog();
    CLogRecord& ShownRecord();
    // The record that captures now, or null.
    CLogRecord* CapturingRecord();

    DECLARE_MESSAGE_MAP()
};
