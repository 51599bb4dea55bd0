#pragma once
// CTcpPage: the TCP page on dialog template 130. A client that connects
// to a remote host and port, or a server that listens on a local port and serves one client
// at a time; it sends the send box's text once or at an interval, as text or as hex digits,
// and shows, echoes and counts what arrives.
//
// What it guarantees at the edges:
//  - One receive handling reads full blocks for at most kTcpReceiveBudgetMs, then stops as if
//    the follow-up read had found nothing; the data still waiting brings the next
//    notification, so a peer that sends faster than the page reads cannot hold the window.
//  - RX and TX wrap past 2^31 - 1 like 32-bit counters, without signed overflow.
//  - A text block is shown up to its first zero byte or its end, never read past its end; a hex
//    send converts no more text than the hex send buffer can take, whatever the send text's
//    length.
//  - A repeated initial update (a new document) keeps what the user has on screen: the
//    controls are read back and the file is not read again. It deletes the sockets of the
//    first (closing any connection; the state goes back to 0) and stops the timer before it
//    starts it again, so nothing made by the first is left open or lost.
//  - The texts are stored in double quotes where they need them (PersistedFields), so a send
//    text with ";", blanks at either end or a leading quote comes back exactly as typed.
//  - When the served connection ends and the page goes back to listening (state 3 to 2), it
//    accepts at once a client that queued in state 3: that client's one accept notification
//    came in state 3 and was declined, so it would otherwise wait, connected and unserved,
//    until some other client arrived.
//  - A failed Accept leaves the page listening (state 2); it never serves in state 3 without a
//    peer.
//  - Sends never wait on the peer: Send and Auto queue their bytes on the connection, and the
//    network engine writes them in order as the peer takes them. TX counts bytes when the
//    system takes them, so it equals what went onto the wire at every moment, also for a send
//    or an echo that fails part-way. An Auto tick while the last copy is still queued sends
//    nothing; every copy goes out whole.
//  - AutoAck echoes each block as the engine reads it, before the page shows it.
//  - A send fails only for a connection reset or closed with data queued, or a peer that took
//    nothing for the send bound while data waited; the box shows once per failure.
//  - The time label runs from when the engine handed a Send's first byte to the system (from
//    the click for a send that puts no byte out) to when it read the last block shown.
#include <memory>
#include <string>

#include "container/PropertyViewPage.h"
#include "pages/shared/PageCore.h"
#include "pages/tcp/TcpDataSocket.h"
#include "pages/tcp/TcpListenSocket.h"

// One read of the connection socket; a read of exactly this size is followed by another.
inline constexpr int kTcpReceiveBlock = kPageReceiveSize;
// Characters of the hex text of one block, terminator included.
inline constexpr int kTcpDisplaySize = kPageDisplaySize;
// The window timer of automatic sending.
inline constexpr UINT_PTR kTcpAutoSendTimer = 123;
// How long one receive handling goes on reading full blocks.
inline constexpr int kTcpReceiveBudgetMs = 20;
// The page's section of the settings file.
inline constexpr const char* kTcpSettingsSection = kTcpPageSection;

struct SavedMessage;

class CTcpPage : public CPropertyViewPage {
public:
    explicit CTcpPage(CWnd* pParent = nullptr);
    ~CTcpPage() override;

    void OnInitialUpdate() override;
    // The send box's keys of the Send menu come first (Enter sends, Up and Down recall).
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Called by the sockets.
    void OnSocketReceive(CTcpDataSocket* pSocket);
    void OnSocketClose(CTcpDataSocket* pSocket);
    void OnSocketAccept();

    // Sets the controls for the current mode and state.
    void RefreshControls();

    // Queues the text's bytes on the connection (manual: a click on Send); TX counts them as
    // they go out.
    void SendData(const CString& text, bool manual);
    // Sends a saved message as a click on Send sends the send box, with the message's own Hex
    // flag, line end and escapes.
    void SendSaved(const SavedMessage& message);
    // Follows a change of the Log menu's options (the send box's limit counts in the encoding).
    void ApplyLogOptions();

    // The work both pages share; the members below are its parts by the page's own names.
    CPageCore m_core;

    // The page's data: the core's parts by the page's names, and the page's own.
    DECLARE_PAGE_DATA();
    int& m_TcpType = m_core.settings.type;
    std::unique_ptr<CTcpDataSocket> m_pDataSocket;
    std::unique_ptr<CTcpListenSocket> m_pListenSocket;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    void OnConnect();
    void OnCloseConnect();
    void OnModeChange();
    void OnOptionClick();
    void OnSend();
    void OnAuto();
    void OnTimer(UINT_PTR nIDEvent);
    void OnClear();
    void OnDestroy();
    void OnSize(UINT nType, int cx, int cy);

private:
    void ConnectAsClient();
    void ListenOrStop();
    void CloseConnection();
    void AcceptWaitingClient();
    void ApplyEcho();

    DECLARE_MESSAGE_MAP()
};
