#pragma once
// CLogRecord: what one page's receive log records, by the Log menu's options: received blocks
// (as the page always showed them), what the page sent, connection events, each line with its
// time when asked; and the capture of received bytes to a file. With every option off a
// received block goes to the log exactly as ShowBlockInLog puts it there, and nothing else does.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/CaptureFile.h"
#include "common/LogEdit.h"
#include "common/LogOptions.h"
#include "platform/core/String.h"

// Sent and received lines are told apart by these markers (with sent data or events on), event
// lines by theirs; the same in hex and text view.
inline constexpr const char* kReceivedMarker = "< ";
inline constexpr const char* kSentMarker = "> ";
inline constexpr const char* kEventMarker = "* ";

enum class LineKind { Received, Sent };

class CLogRecord {
public:
    CLogRecord();
    ~CLogRecord();

    // The options the record follows; null puts back the defaults (every option off).
    void SetOptions(const LogOptions* options);
    const LogOptions& Options() const { return *m_pOptions; }

    // Shows one block as one line, as hex text made in display (as dump lines with hex dump
    // on) or as text in the chosen encoding, after its time and marker; a sent block only when sent
    // data is on. Each line of a block of several lines (ForEachLogLine) starts with the time and
    // the marker.
    void ShowData(CLogEdit& log, LineKind kind, const unsigned char* bytes, int count, bool hexView,
                  char* display, int displaySize);
    // Shows an event line, when events are on.
    void ShowEvent(CLogEdit& log, const CString& text);

    // Capture: appends received bytes to the file from now on. False when it cannot be opened,
    // and nothing else changes.
    bool StartCapture(const CString& path);
    // Stops the capture; false when what was buffered could not be written.
    bool StopCapture();
    bool IsCapturing() const { return m_capture.IsOpen(); }
    // Appends received bytes while capturing. A failed write stops the capture and keeps the
    // message for ReportCaptureFailure; reception goes on as before.
    void Capture(const unsigned char* bytes, int count);
    // Shows the message of a capture that a write failure stopped, once, and tells the handler.
    // The page calls it when it is done with the received block, never in the middle of it.
    void ReportCaptureFailure();
    // Called when a write failure has stopped the capture (the menu's mark goes off).
    void SetCaptureStoppedHandler(std::function<void()> handler) {
        m_captureStopped = std::move(handler);
    }

private:
    // The time and marker that start a line of this kind, in m_prefix.
    std::string_view DataPrefix(LineKind kind);
    void AppendTime();
    void AppendLine(CLogEdit& log, std::string_view prefix, std::string_view text);

    const LogOptions* m_pOptions;
    CCaptureFile m_capture;
    CString m_captureFailure;
    std::function<void()> m_captureStopped;
    // Buffers kept from line to line, so that a line allocates nothing once they have grown.
    std::string m_prefix;
    std::string m_decoded;
    std::string m_dump;
    std::string m_prefixed;
    CString m_line;
    CString m_textBlock;
    // The last second formatted, so the clock is broken down once a second at most.
    long long m_lastSecond = -1;
    char m_secondText[16] = {};
};

// The event lines' texts.
CString EventConnected(LPCTSTR host, UINT port);
CString EventAccepted(LPCTSTR address, UINT port);
CString EventQueued();
CString EventPeerClosed();
CString EventListening(UINT port);
CString EventListeningStopped();
CString EventBound(UINT port);
CString EventSocketClosed();
CString EventSenderChanged(LPCTSTR address, UINT port);
