#pragma once
// CPageCore: the work both pages share, held by each page by value: the settings and their
// controls, the counters, the stopwatch and its label, the receive log and its record, what a
// send, an echo and a reception do to them, and Auto's timer. What differs between the pages,
// their sockets and states, stays in each page.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/LogEdit.h"
#include "common/LogRecord.h"
#include "common/PageSettings.h"
#include "common/SendHistory.h"
#include "common/SendOptions.h"
#include "common/Stopwatch.h"
#include "platform/core/Rect.h"
#include "platform/core/Size.h"
#include "platform/core/String.h"
#include "platform/net/BindOptions.h"

class CDataExchange;
struct SavedMessage;
class CWnd;
struct SentBytes;

// One read of a page's socket: a stream's block or a datagram.
inline constexpr int kPageReceiveSize = 204800;
// Characters of the hex text of one block, terminator included.
inline constexpr int kPageDisplaySize = 204800;
// Bytes of one hex send after conversion.
inline constexpr int kPageHexSendBufferSize = 204800;
// Most characters of the send text.
inline constexpr int kPageMaxSendChars = 60000;
// Characters the receive log holds, and how many more a trim takes beyond what it must.
inline constexpr int kPageLogLimit = 60000;
inline constexpr int kPageLogTrimReserve = 300;

class CPageCore {
public:
    // page: the page whose controls this works on; autoTimer: its timer of automatic sending.
    CPageCore(CWnd& page, PageKind kind, UINT_PTR autoTimer);

    // The exchange of every control but the mode buttons (firstModeId: the first of them).
    void Exchange(CDataExchange* pDX, int firstModeId);
    // Sets up the log; reads the settings file unless this is a repeated initial update.
    void Init(bool repeat);
    // Stops the capture, reads the controls back and saves the settings.
    void Destroy();
    // Follows a change of the Log menu's options (the send box's limit counts in the encoding).
    void ApplyLogOptions();
    // Places the controls for a page of cx by cy pixels made from a template of templateSize:
    // with the log growing with the window, by the anchors of the template (PageAnchor), from
    // the page's first size on; otherwise, and at or below the first size, where the template
    // put them. The first size is the page's in a top-level window of its first size (see
    // SetFirstWindowSize), or the template's.
    void Layout(int cx, int cy, CSize templateSize);
    // The client size of the page's top-level window when it first opens (the main frame's
    // default size): the page's first size is what the page gets there.
    void SetFirstWindowSize(CSize size) { m_firstWindow = size; }
    // The Send menu's options every text send follows; null puts back the defaults (all off).
    void SetSendOptions(const SendOptions* options);
    const SendOptions& SendChoices() const { return *m_sendOptions; }
    // Starts or stops Auto's timer as the Auto check box stands.
    void ApplyAuto();
    void StopAuto();
    // A key for the send box, with Enter sends on: Enter clicks Send (unless an input method is
    // composing), Up and Down recall the texts Send sent. True when it took the key.
    bool SendBoxKey(const MSG& msg);
    // Send sent the text: with Enter sends on it is kept for Up and Down, in the profile too.
    void RememberSent(const CString& text);
    const CSendHistory& History() const { return m_history; }
    // The text an Auto tick sends: the send box's as it stands when the Send menu asks for it
    // (the field follows the box), else the field as the last click read it.
    const CString& AutoSendText();

    // Runs send (a page's send of the message's text, as a click on Send sends) with the
    // message's Hex flag, line end and escapes in place of the page's and the Send menu's.
    void SendAsMessage(const SavedMessage& message, const std::function<void()>& send);
    // Puts the message's text in the send box and its Hex flag in Transmit Hex, a text with line
    // breaks with them written as escapes. False, with a box saying so, when it does not fit.
    bool FillSendBox(const SavedMessage& message);

    // The bytes of a send of the text: a hex text converted (no more than the buffer takes),
    // a text made by the send rules (encoding, escapes, line end). False when they refuse it:
    // the box shows unless Auto is on, and with events on the log says why (Auto's ticks say
    // it again only when the reason changes).
    bool SendBytes(const CString& text, std::string_view& bytes);
    // The system took bytes of a send or an echo: the start mark, TX, the Sent-data line.
    void Sent(const SentBytes& sent);
    // A socket call failed with the code: the box with the page's text when showBox, and with
    // events and failure reasons on a log line with the text and the system's reason.
    void Failed(const char* text, int code, bool showBox = true);
    // A queued send failed: as Failed, the box only when it was made with Auto off.
    void SendFailed(bool report, const char* text, int code);

    // One received block: captured, counted, shown.
    void Received(const unsigned char* bytes, int count);
    // The end of one receive handling: the stop mark, the labels, a capture failure's report.
    void ReceiveDone(long long lastReceiveTicks);
    unsigned char* ReceiveBuffer() { return m_receive.data(); }

    void ShowEvent(const CString& text);
    void ShowCounters();
    void ShowElapsedTime();
    void ShowStatus();
    // Clear: the log and both counters.
    void Clear();

    PageSettings settings;
    // Where the page listens or binds, and its datagram options: the Send menu's Listen
    // address..., kept per user in the profile, taken at the next Listen or Start.
    BindOptions bindOptions;
    CStopwatch stopwatch;
    int state = 0;
    int rx = 0;
    int tx = 0;
    CLogEdit log;
    CLogRecord record;
    char display[kPageDisplaySize];

private:
    void ShowData(LineKind kind, const unsigned char* bytes, int count);
    void RefuseSend(const std::string& reason);
    void LoadHistory();
    void Recall(bool older);

    CWnd& m_page;
    const PageKind m_kind;
    const UINT_PTR m_autoTimer;
    std::vector<unsigned char> m_receive;
    std::vector<unsigned char> m_hexSend;
    // The bytes of a text send in an encoding other than UTF-8; it keeps its room.
    std::string m_encodedSend;
    const SendOptions* m_sendOptions;
    // The refusal an Auto tick logged last, so that the next ticks do not repeat it.
    std::string m_autoRefusal;
    CSendHistory m_history;
    // Where the controls stood before the first layout (the template's places), in template
    // order; the size of the last layout and the first size.
    std::vector<CRect> m_firstRects;
    CSize m_laidOut;
    CSize m_templateSize;
    CSize m_firstWindow;
};

// The members by which a page names the parts of its core (a CPageCore member m_core declared
// before them), the same on both pages; the mode's field is named by each page itself.
#define DECLARE_PAGE_DATA()                                                                        \
    CStopwatch& m_stopwatch = m_core.stopwatch;                                                    \
    char(&m_szDisplay)[kPageDisplaySize] = m_core.display;                                         \
    int& m_nState = m_core.state;                                                                  \
    int& m_nRx = m_core.rx;                                                                        \
    int& m_nTx = m_core.tx;                                                                        \
    CLogEdit& m_editLog = m_core.log;                                                              \
    CString& m_remoteIp = m_core.settings.remoteIp;                                                \
    UINT& m_nPort = m_core.settings.port;                                                          \
    BOOL& m_bHexView = m_core.settings.hexView;                                                    \
    BOOL& m_bAutoClear = m_core.settings.autoClear;                                                \
    CString& m_sendData = m_core.settings.sendData;                                                \
    BOOL& m_bContinuous = m_core.settings.continuous;                                              \
    int& m_nSendInterval = m_core.settings.sendInterval;                                           \
    BOOL& m_bAutoAck = m_core.settings.autoAck;                                                    \
    BOOL& m_bHexSend = m_core.settings.hexSend;                                                    \
    BOOL& m_bNoView = m_core.settings.noView;                                                      \
    /* What the log records beyond received blocks, and the capture of received bytes. */          \
    CLogRecord& m_record = m_core.record
