#pragma once
// CTcpPage: the TCP page on dialog template 130. A client that connects
// to a remote host and port, or a server that listens on a local port and serves one client
// at a time; it sends the send box's text once or at an interval, as text or as hex digits,
// and shows, echoes and counts what arrives.
//
// Where the page differs from the Parts, it is to mend a fault:
//  1. The receive loop stops reading full blocks after a time budget (kReceiveBudgetMs), as if
//     the follow-up read had found nothing; the data still waiting brings the next
//     notification. A peer that sends faster than the page reads cannot hold the window.
//  2. When the served connection ends and the page goes back to listening (state 3 to 2), it
//     accepts a client that queued in state 3 at once. That client's one accept notification
//     came in state 3 and was declined, so it would otherwise wait, connected and unserved,
//     until some other client arrived.
//  3. A failed Accept leaves the page in the state it was in (2) instead of entering state 3
//     with no peer.
//  4. RX and TX wrap around past 2^31 - 1 as the 32-bit counters of the original do, without
//     the undefined behaviour of a signed overflow.
//  5. A hex send converts no more text than the hex send buffer can take, whatever the send
//     text's length; a text block is shown up to its end without reading past it.
//  6. A repeated initial update (a new document) keeps what the user has on screen: the
//     controls are read back and the file is not read again. It deletes the sockets of the
//     first (closing any connection; the state goes back to 0) and stops the timer before it
//     starts it again, so nothing made by the first is left open or lost.
//  7. The texts are stored in double quotes where they need them (PersistedFields, as the UDP
//     page does), so a send text with ";", blanks at either end or a leading quote comes back
//     exactly as typed.
//  8. TX counts what went onto the wire: a send or an echo that fails after part of it went
//     out adds that part (the failure is still reported as before), so TX always equals what
//     the peer can receive.
#include <memory>
#include <string>

#include "common/LogEdit.h"
#include "common/LogRecord.h"
#include "common/PersistedFields.h"
#include "common/Stopwatch.h"
#include "container/PropertyViewPage.h"
#include "pages/tcp/TcpDataSocket.h"
#include "pages/tcp/TcpListenSocket.h"

// One read of the connection socket; a read of exactly this size is followed by another.
inline constexpr int kTcpReceiveBlock = 204800;
// Characters of the hex text of one block, terminator included.
inline constexpr int kTcpDisplaySize = 204800;
// Bytes of one hex send after conversion.
inline constexpr int kTcpHexSendBufferSize = 204800;
// Most characters of the send text.
inline constexpr int kTcpMaxSendChars = 60000;
// The window timer of automatic sending.
inline constexpr UINT_PTR kTcpAutoSendTimer = 123;
// How long one receive handling goes on reading full blocks (mend 1).
inline constexpr int kReceiveBudgetMs = 20;
// The page's section of the settings file, and its keys.
inline constexpr const char* kTcpSettingsSection = "TcpClientSettings";
inline constexpr int kTcpPersistedFieldCount = 11;

class CTcpPage : public CPropertyViewPage {
public:
    explicit CTcpPage(CWnd* pParent = nullptr);
    ~CTcpPage() override;

    void OnInitialUpdate() override;

    // Called by the sockets.
    void OnSocketReceive(CTcpDataSocket* pSocket);
    void OnSocketClose(CTcpDataSocket* pSocket);
    void OnSocketAccept();

    // Sets the controls for the current mode and state.
    void RefreshControls();
    // The bytes sent: all of them, the part that went out before a failure (mend 8), or 0.
    int SendData(CString& text);
    void ShowBlock(const char* block, int length);
    // Follows a change of the Log menu's options (the send box's limit counts in the encoding).
    void ApplyLogOptions();

    // The page's data, in the Part's order.
    CStopwatch m_stopwatch;
    char m_szDisplay[kTcpDisplaySize];
    std::unique_ptr<CTcpDataSocket> m_pDataSocket;
    std::unique_ptr<CTcpListenSocket> m_pListenSocket;
    int m_nState;
    int m_nRx;
    int m_nTx;
    CLogEdit m_editLog;
    int m_TcpType;
    CString m_remoteIp;
    UINT m_nPort;
    BOOL m_bHexView;
    BOOL m_bAutoClear;
    CString m_sendData;
    BOOL m_bContinuous;
    int m_nSendInterval;
    BOOL m_bAutoAck;
    BOOL m_bHexSend;
    BOOL m_bNoView;
    // What the log records beyond received blocks, and the capture of received bytes.
    CLogRecord m_record;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    void OnConnect();
    void OnCloseConnect();
    void OnOptionClick();
    void OnSend();
    void OnAuto();
    void OnTimer(UINT_PTR nIDEvent);
    void OnClear();
    void OnDestroy();
    void OnModeChange();

private:
    void ConnectAsClient();
    void ListenOrStop();
    void CloseConnection();
    void AcceptWaitingClient();
    void ShowCounters();
    void ShowElapsedTime();
    void ShowSent(const unsigned char* bytes, int count);
    void ShowEvent(const CString& text);
    void PersistedTable(PersistedField (&fields)[kTcpPersistedFieldCount]);
    // The file's bytes of the two texts when they were not UTF-8 (PersistedFields).
    PersistedTextSource m_remoteIpSource;
    PersistedTextSource m_sendDataSource;
    void LoadSettings();
    void SaveSettings();

    // The bytes of a text send in an encoding other than UTF-8; it keeps its room.
    std::string m_encodedSend;

    DECLARE_MESSAGE_MAP()
};
