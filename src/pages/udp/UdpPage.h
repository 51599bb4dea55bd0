#pragma once
// CUdpPage: the UDP page on dialog template 131. In Bind mode it binds a local port and answers
// whoever sent to it last; in SendDirect mode it sends from a port the system chooses to the
// typed host and port, and still answers whoever sends to it. It sends the send box's text
// once or at an interval, as text or as hex digits, and shows, echoes and counts what arrives.
//
// What it guarantees at the edges:
//  - One receive handling reads datagrams for at most kUdpReceiveBudgetMs; the labels are then
//    set as after the last datagram, and the datagrams still waiting bring the next
//    notification, so a peer that sends faster than the page reads cannot hold the window.
//  - RX and TX wrap past 2^31 - 1 like 32-bit counters, without signed overflow.
//  - A text block is shown up to its first zero byte or its end, never read past its end.
//  - A repeated initial update (a new document) keeps what the user has on screen: the
//    controls are read back and the file is not read again. It closes the socket of the first
//    (the state goes back to 0) and stops the timer before it starts it again, so nothing made
//    by the first is left open.
//  - Sends never wait: each datagram is queued on the socket, and the network engine sends it
//    once the socket can take it, so no datagram is lost or reported because the send buffer
//    was full for a moment. TX counts a datagram when the system took it; a failed one adds
//    nothing. AutoAck echoes each datagram as the engine reads it, before the page shows it.
//  - The time label runs from when the engine handed a Send's first datagram to the system
//    (from the click for a send that puts nothing out) to when it read the last datagram shown.
//  - In Bind mode the listening label shows the port the socket was bound to, so a port of 0
//    shows the port the system chose.
#include <memory>
#include <string>

#include "container/PropertyViewPage.h"
#include "pages/shared/PageCore.h"
#include "pages/udp/UdpSocket.h"

// Largest read of one datagram.
inline constexpr int kUdpReceiveSize = kPageReceiveSize;
// Characters of the hex text of one block, terminator included.
inline constexpr int kUdpDisplaySize = kPageDisplaySize;
// Longest hex send text: its bytes always fit the hex send buffer.
inline constexpr int kUdpMaxHexSendChars = 2 * kPageHexSendBufferSize;
// Largest datagram of a text send.
inline constexpr int kUdpMaxTextDatagram = 60000;
// The window timer of automatic sending.
inline constexpr UINT_PTR kUdpAutoSendTimer = 12241;
// How long one receive handling goes on reading datagrams.
inline constexpr int kUdpReceiveBudgetMs = 20;
// The page's section of the settings file.
inline constexpr const char* kUdpSettingsSection = kUdpPageSection;

struct SavedMessage;

class CUdpPage : public CPropertyViewPage {
public:
    explicit CUdpPage(CWnd* pParent = nullptr);
    ~CUdpPage() override;

    void OnInitialUpdate() override;
    // The send box's keys of the Send menu come first (Enter sends, Up and Down recall).
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Called by the socket.
    void OnSocketReceive();
    void OnSocketClose();

    // Sets the controls for the current mode and state.
    void RefreshControls();

    // Queues the text's datagrams (manual: a click on Send); TX counts them as they go out.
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
    int& m_nUdpType = m_core.settings.type;
    std::unique_ptr<CUdpSocket> m_pSocket;
    CString m_peerIp;
    UINT m_nPeerPort = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    void OnStart();
    void OnStop();
    void OnModeChange();
    void OnOptionClick();
    void OnSend();
    void OnAuto();
    void OnTimer(UINT_PTR nIDEvent);
    void OnClear();
    void OnDestroy();
    void OnSize(UINT nType, int cx, int cy);

private:
    // One datagram to the send target; false when the socket refused it.
    bool SendDatagram(const void* pBytes, int nCount, unsigned marks);
    // A text send's bytes in datagrams; its last tail bytes (the line end) go with the last.
    bool SendTextDatagrams(const char* bytes, int length, int tail, unsigned marks);
    void ApplyEcho();
    void ShowPeer();

    // The local port of the socket since the last Start, for the listening label.
    UINT m_nBoundPort = 0;

    DECLARE_MESSAGE_MAP()
};
