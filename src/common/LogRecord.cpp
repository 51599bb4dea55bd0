/*
 * Turns received blocks, sent blocks and connection events into log lines, and feeds received
 * bytes to a capture file. A block passes through up to three steps, each with its own member
 * buffer: making the text, decoding it, and putting the time and marker before each line. The
 * result goes to the log through AppendLine, or straight through ShowBlockInLog when the options
 * ask for none of these. A capture that fails only leaves its message behind; the page has to call
 * ReportCaptureFailure later for the user to see it.
 */
#include "common/LogRecord.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/BlockDisplay.h"
#include "platform/desktop/MessageBox.h"
#include "platform/net/SocketAddress.h"

namespace {

// Stands in for null, so m_pOptions can be read without a check. A LogOptions made by default has
// timestamps, sent data, events and the hex dump off and UTF-8 as its encoding, which is what
// sends ShowData down its shortest way.
const LogOptions kAllOff;

} // namespace

CLogRecord::CLogRecord() : m_pOptions(&kAllOff) {}
CLogRecord::~CLogRecord() = default;

// Keeps the pointer and copies nothing: the options must outlive this record or be replaced first,
// and a change made in them shows from the next line on.
void CLogRecord::SetOptions(const LogOptions* options) {
    m_pOptions = options != nullptr ? options : &kAllOff;
}

void CLogRecord::AppendTime() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const long long ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    const long long second = ms / 1000;
    // The clock text is made again only when the second changes; lines within one second differ in
    // their milliseconds alone. At ms = 1234567 the second is 1234 and the part added below is
    // ".567 ".
    if (second != m_lastSecond) {
        const std::time_t t = static_cast<std::time_t>(second);
        const std::tm* local = std::localtime(&t);
        std::snprintf(m_secondText, sizeof m_secondText, "%02d:%02d:%02d", local->tm_hour,
                      local->tm_min, local->tm_sec);
        m_lastSecond = second;
    }
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03d ", static_cast<int>(ms % 1000));
    m_prefix += m_secondText;
    m_prefix += millis;
}

// The view returned points into m_prefix, so it holds only until the next DataPrefix or ShowEvent
// writes there.
std::string_view CLogRecord::DataPrefix(LineKind kind) {
    m_prefix.clear();
    if (m_pOptions->timestamps)
        AppendTime();
    // Events alone bring the markers in too, since data lines then share the log with event lines.
    if (m_pOptions->sentData || m_pOptions->events)
        m_prefix += kind == LineKind::Sent ? kSentMarker : kReceivedMarker;
    return m_prefix;
}

// Neither view may point into m_line, whose buffer is written over here.
void CLogRecord::AppendLine(CLogEdit& log, std::string_view prefix, std::string_view text) {
    const int length = static_cast<int>(prefix.size() + text.size());
    char* buffer = m_line.GetBuffer(length);
    // An empty view may have no data at all, which memcpy must not be given.
    if (!prefix.empty())
        std::memcpy(buffer, prefix.data(), prefix.size());
    if (!text.empty())
        std::memcpy(buffer + prefix.size(), text.data(), text.size());
    m_line.ReleaseBuffer(length);
    log.AppendLine(m_line);
}

void CLogRecord::ShowData(CLogEdit& log, LineKind kind, const unsigned char* bytes, int count,
                          bool hexView, char* display, int displaySize) {
    if (kind == LineKind::Sent && !m_pOptions->sentData)
        return;
    const std::string_view prefix = DataPrefix(kind);
    const bool decode = !hexView && m_pOptions->encoding != TextEncoding::Utf8;
    const bool dump = hexView && m_pOptions->hexDump;
    if (prefix.empty() && !decode && !dump) {
        ShowBlockInLog(log, bytes, count, hexView, display, displaySize, m_textBlock);
        return;
    }
    // The text is a view of display or of a member buffer. Decoding and prefixing write to
    // m_decoded and m_prefixed, never to the buffer they read from.
    std::string_view text = dump ? BlockDumpText(bytes, count, displaySize, m_dump)
                                 : BlockLogText(bytes, count, hexView, display, displaySize);
    if (dump) {
        // Each dump line is plain ASCII, which the log holds back until its next frame: one
        // append a line leaves the log as one append of them all would.
        ForEachLogLine(
            text, [this, &log, prefix](std::string_view line) { AppendLine(log, prefix, line); });
        return;
    }
    if (decode) {
        m_decoded.clear();
        AppendDecodedText(m_pOptions->encoding, text.data(), text.size(), m_decoded);
        text = m_decoded;
    }
    if (prefix.empty()) {
        AppendLine(log, prefix, text);
        return;
    }
    // A block of several lines: each gets the time and the marker.
    m_prefixed.clear();
    // CR LF goes between the lines and not after the last, because CLogEdit::AppendLine ends the
    // whole. With the prefix "< ", the lines "a" and "b" become "< a\r\n< b".
    bool first = true;
    ForEachLogLine(text, [this, prefix, &first](std::string_view line) {
        if (!first)
            m_prefixed += "\r\n";
        first = false;
        m_prefixed += prefix;
        m_prefixed += line;
    });
    AppendLine(log, {}, m_prefixed);
}

void CLogRecord::ShowEvent(CLogEdit& log, const CString& text) {
    if (!m_pOptions->events)
        return;
    m_prefix.clear();
    if (m_pOptions->timestamps)
        AppendTime();
    m_prefix += kEventMarker;
    AppendLine(log, m_prefix, std::string_view(text, static_cast<std::size_t>(text.GetLength())));
}

bool CLogRecord::StartCapture(const CString& path) {
    return m_capture.Open(static_cast<LPCTSTR>(path));
}

bool CLogRecord::StopCapture() {
    return m_capture.Close();
}

void CLogRecord::Capture(const unsigned char* bytes, int count) {
    if (!m_capture.IsOpen() || count <= 0)
        return;
    if (m_capture.Write(bytes, static_cast<std::size_t>(count)))
        return;
    // Only the message is kept here. Showing it opens a box, which must wait until the page is
    // done with the block.
    m_captureFailure.Format("Capture stopped: cannot write to %s.", m_capture.Path().c_str());
    m_capture.Close();
}

void CLogRecord::ReportCaptureFailure() {
    if (m_captureFailure.IsEmpty())
        return;
    // The message is copied and emptied before the handler and the box run: the box handles
    // messages while it is open, and a call made meanwhile must find nothing left to report.
    const CString failure = m_captureFailure;
    m_captureFailure.Empty();
    if (m_captureStopped)
        m_captureStopped();
    AfxMessageBox(failure);
}

namespace {
// A peer in an event's text, as every label shows it ("[::1]:80" for IPv6).
CString PeerText(const char* format, LPCTSTR address, UINT port) {
    CString s;
    s.Format(format, EndpointText(address, port).c_str());
    return s;
}
CString NumberText(const char* format, UINT number) {
    CString s;
    s.Format(format, static_cast<int>(number));
    return s;
}
} // namespace

CString EventConnected(LPCTSTR host, UINT port) {
    return PeerText("connected to %s", host, port);
}
CString EventAccepted(LPCTSTR address, UINT port) {
    return PeerText("client %s accepted", address, port);
}
CString EventQueued() {
    return "a client is waiting: one is served at a time";
}
CString EventPeerClosed() {
    return "the peer closed the connection";
}
CString EventListening(UINT port) {
    return NumberText("listening on port %d", port);
}
CString EventListeningStopped() {
    return "listening stopped";
}
CString EventBound(UINT port) {
    return NumberText("bound to port %d", port);
}
CString EventSocketClosed() {
    return "socket closed";
}
CString EventSenderChanged(LPCTSTR address, UINT port) {
    return PeerText("answering %s", address, port);
}
