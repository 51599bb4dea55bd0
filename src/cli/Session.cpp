#include "cli/Session.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "cli/EventLoop.h"
#include "cli/HoldInterrupt.h"
#include "common/BlockText.h"
#include "common/ElapsedText.h"
#include "common/HexCodec.h"
#include "common/PageTexts.h"
#include "common/SendRules.h"
#include "common/SocketReason.h"

namespace {

// The pages read this much at a time and show hex text of at most this many characters.
constexpr int kReceiveBlock = 204800;
constexpr int kDisplaySize = 204800;
// The largest block whose hex text fits the display: 3 * n + 1 <= kDisplaySize.
constexpr int kHexBlock = (kDisplaySize - 1) / 3;
// The longest hex text the UDP page sends.
constexpr std::size_t kMaxUdpHexText = 409600;

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// "HH:MM:SS.mmm " of the local time.
std::string TimePrefix() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d ", tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
    return text;
}

// Adds as the pages' 32-bit counters do: past 2^31 - 1 the count goes on from -2^31.
void AddToCounter(int& counter, int n) {
    counter = static_cast<int>(static_cast<std::uint32_t>(counter) + static_cast<std::uint32_t>(n));
}

// The pages' counters label.
std::string CountersText(int rx, int tx) {
    char text[64];
    std::snprintf(text, sizeof text, "RX:%d, TX:%d", rx, tx);
    return text;
}

void ToStderr(const std::string& line) {
    std::string out = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, out.data(), out.size());
}

} // namespace

CSession::CSession(const CliOptions& options)
    : m_o(options), m_receive(kReceiveBlock), m_display(kDisplaySize), m_out(STDOUT_FILENO, false) {
}

CSession::~CSession() = default;

bool CSession::Prepare() {
    if (m_o.capturePath == "-") {
        m_capture = std::make_unique<CByteSink>(STDOUT_FILENO, false);
    } else if (!m_o.capturePath.empty()) {
        int fd = -1;
        if (!CByteSink::Open(m_o.capturePath, fd)) {
            ReportUsageError("cannot write capture '" + m_o.capturePath +
                             "': " + std::strerror(errno));
            return false;
        }
        m_capture = std::make_unique<CByteSink>(fd, true);
    }
    if (m_o.FileSend()) {
        m_file = std::make_unique<CSendFile>();
        std::string reason;
        if (!m_file->Open(m_o.sendFilePath, reason)) {
            ReportUsageError(m_o.sendFilePath + ": " + reason);
            return false;
        }
    }
    if (m_o.haveSend && m_o.hexSend && !m_o.IsTcp() && m_o.sendText.size() > kMaxUdpHexText) {
        // The UDP page's bound: the bytes of a longer text would not fit one datagram.
        ReportUsageError(kTextSendTooLong);
        return false;
    }
    if (m_o.haveSend && m_o.hexSend) {
        const std::string& text = m_o.sendText;
        m_sendBytes.resize((text.size() + 1) / 2);
        const int n = HexTextToBytes(text.data(), m_sendBytes.data(),
                                     static_cast<std::uint32_t>(text.size()));
        m_sendBytes.resize(static_cast<std::size_t>(n));
    } else if (m_o.haveSend && m_o.textSend && !m_o.sendText.empty()) {
        // As the pages do: a character the encoding has no code for, or a malformed escape,
        // refuses the send; an empty text sends nothing, line end or not.
        std::string buffer, reason;
        std::string_view bytes;
        if (!MakeTextSend(m_o.sendText, m_o.encoding, m_o.send, buffer, bytes, reason)) {
            ReportUsageError("cannot encode the text to send: " + reason);
            return false;
        }
        m_sendBytes.assign(bytes.begin(), bytes.end());
    } else if (m_o.haveSend && !m_file && !m_o.StdinSend()) {
        m_sendBytes.assign(m_o.sendText.begin(), m_o.sendText.end());
    }
    m_sendsLeft = m_o.haveSend ? m_o.SendCount() : 0;
    if (m_o.haveExpect && m_o.expectHex) {
        std::vector<unsigned char> bytes((m_o.expectText.size() + 1) / 2);
        const int n = HexTextToBytes(m_o.expectText.data(), bytes.data(),
                                     static_cast<std::uint32_t>(m_o.expectText.size()));
        m_expect.assign(bytes.begin(), bytes.begin() + n);
    } else if (m_o.haveExpect) {
        std::string buffer, reason;
        std::string_view bytes;
        if (!MakeTextSend(m_o.expectText, m_o.encoding, SendOptions{}, buffer, bytes, reason)) {
            ReportUsageError("cannot encode the text to expect: " + reason);
            return false;
        }
        m_expect.assign(bytes);
    }
    if (m_o.haveExpect && m_expect.empty()) {
        ReportUsageError("the pattern to expect has no bytes");
        return false;
    }
    return true;
}

void CSession::Start() {
    RestartIdleTimer();
    if (m_o.forSeconds > 0)
        m_endTimer.Start(static_cast<int>(std::min(m_o.forSeconds * 1000.0, 2.0e9)), false,
                         [this] { Finish(kExitDone); });
    // As the page's Auto: the timer runs from the start and sends only when the state allows.
    if (m_o.everyMs > 0 && m_sendsLeft != 0)
        m_sendTimer.Start(m_o.everyMs, true, [this] { Tick(); });
    Open();
}

void CSession::SendingPossible() {
    if (m_sendingStarted || m_finished)
        return;
    m_sendingStarted = true;
    // Nothing to send: the run goes on until the peer, a limit or a signal ends it.
    if (m_sendsLeft == 0)
        return;
    if (m_o.StdinSend()) {
        WatchStdin();
        return;
    }
    if (m_o.everyMs > 0) {
        // The first send goes at once, as a click on Send before Auto; a page run from its
        // settings sends only on its timer.
        if (m_o.firstSendAtStart)
            SendNext(true);
        return;
    }
    // The sends of a series go one after the other, each once the last is out.
    SendNext(true);
}

bool CSession::SendNext(bool manual) {
    if (manual)
        m_stopwatch.Start();
    int error = 0;
    const unsigned marks = (m_o.everyMs == 0 ? unsigned{kSendMarkReportFailure} : 0u) |
                           (manual ? unsigned{kSendMarkStartsTimer} : 0u);
    const bool queued = m_file ? StartFilePass(marks, error) : SendOnce(m_sendBytes, marks, error);
    if (queued)
        Paced();
    if (m_o.everyMs > 0)
        m_replies.Sent(NowNs());
    if (m_sendsLeft > 0)
        --m_sendsLeft;
    // With automatic sending on, the page reports no failure, whatever the send came from.
    if (!queued && m_o.everyMs == 0) {
        Fail(SendFailureText(), error);
        return false;
    }
    AfterSendReport();
    return true;
}

bool CSession::StartFilePass(unsigned marks, int& error) {
    m_filePassOpen = true;
    m_rewind = true;
    return SendFilePiece(marks, error);
}

// A file that cannot be read part-way ends the run, its reason said; not a send failure.
bool CSession::SendFilePiece(unsigned marks, int& error) {
    std::string reason;
    const bool rewound = !std::exchange(m_rewind, false) || m_file->Rewind(reason);
    if (!rewound || !m_file->Next(FilePieceSize(), m_piece, reason)) {
        ToStderr("tarvex-cli: cannot read '" + m_o.sendFilePath + "': " + reason);
        m_filePassOpen = false;
        Finish(kExitNetwork);
        return true;
    }
    if (m_piece.empty()) {
        m_filePassOpen = false;
        return true;
    }
    return SendOnce(m_piece, marks, error);
}

void CSession::ContinueFilePass() {
    int error = 0;
    const unsigned marks = m_o.everyMs == 0 ? unsigned{kSendMarkReportFailure} : 0u;
    if (!SendFilePiece(marks, error)) {
        m_filePassOpen = false;
        if (m_o.everyMs == 0)
            Fail(SendFailureText(), error);
        return;
    }
    if (m_filePassOpen)
        Paced();
    // The end of the file: the send is done.
    if (!m_filePassOpen)
        AfterSendReport();
}

void CSession::RestartIdleTimer() {
    if (m_o.idleSeconds > 0)
        m_idleTimer.Start(static_cast<int>(std::min(m_o.idleSeconds * 1000.0, 2.0e9)), false,
                          [this] { Finish(kExitDone); });
}

bool CSession::Expected(const unsigned char* bytes, int count) {
    const std::string_view block(reinterpret_cast<const char*>(bytes),
                                 static_cast<std::size_t>(count));
    // The pattern may straddle blocks: the tail of the earlier ones goes before this one.
    const std::size_t keep = m_expect.size() - 1;
    std::string joint = m_expectTail;
    joint.append(block.substr(0, std::min(block.size(), keep)));
    if (joint.find(m_expect) != std::string::npos || block.find(m_expect) != std::string_view::npos)
        return true;
    if (block.size() >= keep)
        m_expectTail.assign(block.substr(block.size() - keep));
    else
        m_expectTail.assign(joint, joint.size() - std::min(joint.size(), keep));
    return false;
}

void CSession::WatchStdin() {
    m_stdinWatched = true;
    CEventLoop::Instance().Watch(STDIN_FILENO, [this] { OnStdin(); });
}

void CSession::OnStdin() {
    CEventLoop& loop = CEventLoop::Instance();
    if (m_finished || m_stdinEnd || QueuedSendCount() > 0) {
        loop.Pause(STDIN_FILENO, true);
        return;
    }
    // --send-file - gathers whole pieces; --stdin sends each read as it is.
    const std::size_t size = m_o.stdinBlocks ? StdinBlockSize() : FilePieceSize();
    const std::size_t had = m_piece.size();
    m_piece.resize(size);
    const ssize_t n = ::read(STDIN_FILENO, m_piece.data() + had, size - had);
    m_piece.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n < 0) {
        ToStderr(std::string("tarvex-cli: cannot read standard input: ") + std::strerror(errno));
        Finish(kExitNetwork);
        return;
    }
    if (n == 0) {
        m_stdinEnd = true;
        loop.Pause(STDIN_FILENO, true);
    }
    if (!m_piece.empty() && (m_o.stdinBlocks || m_stdinEnd || m_piece.size() == size)) {
        if (!SendStdinPiece())
            return;
        loop.Pause(STDIN_FILENO, true);
    }
    AfterSendReport();
}

bool CSession::SendStdinPiece() {
    int error = 0;
    const unsigned marks =
        unsigned{kSendMarkReportFailure} |
        (std::exchange(m_stdinFirst, false) ? unsigned{kSendMarkStartsTimer} : 0u);
    if (marks & kSendMarkStartsTimer)
        m_stopwatch.Start();
    const bool queued = SendOnce(m_piece, marks, error);
    m_piece.clear();
    if (!queued)
        Fail(SendFailureText(), error);
    return queued;
}

void CSession::StdinEnded() {
    m_stdinWatched = false;
    m_sendsLeft = 0;
    if (m_o.stdinBlocks)
        SendsEnded();
    SendsDone();
}

void CSession::Paced() {
    if (m_o.rate > 0 && m_paced++ == 0)
        m_paceStartNs = NowNs();
}

bool CSession::WaitForPace() {
    if (m_o.rate <= 0 || m_paced == 0)
        return false;
    if (m_paceTimer.Active())
        return true;
    // Each datagram has its time counted from the first one's, so that a late wake is made up
    // and every second holds the rate.
    const std::int64_t now = NowNs();
    const std::int64_t due =
        m_paceStartNs + static_cast<std::int64_t>(m_paced * 1000000000LL / m_o.rate);
    if (due <= now)
        return false;
    const int ms = static_cast<int>((due - now + 999999) / 1000000);
    m_paceTimer.Start(ms, false, [this] { AfterSendReport(); });
    return true;
}

void CSession::Sent(const SentBytes& sent) {
    if (sent.first && (sent.marks & kSendMarkStartsTimer) != 0)
        m_stopwatch.StartAt(sent.timeTicks);
    AddToCounter(m_tx, sent.count);
    if (!sent.echo)
        AfterSendReport();
}

void CSession::SendFailed(int wsaCode) {
    if (m_o.everyMs == 0 && !m_finished)
        Fail(SendFailureText(), wsaCode);
}

void CSession::AfterSendReport() {
    if (m_finished || m_sendsDone || QueuedSendCount() > 0)
        return;
    if (m_stdinWatched) {
        if (m_stdinEnd)
            StdinEnded();
        else
            CEventLoop::Instance().Pause(STDIN_FILENO, false);
        return;
    }
    if ((m_filePassOpen || (m_sendsLeft != 0 && m_o.everyMs == 0)) && WaitForPace())
        return;
    if (m_filePassOpen) {
        ContinueFilePass();
        return;
    }
    if (m_sendsLeft == 0) {
        SendsDone();
        return;
    }
    if (m_o.everyMs == 0)
        SendNext(false);
}

void CSession::Tick() {
    // A tick while the last copy is still queued sends nothing.
    if (m_finished || !CanSend() || m_sendsLeft == 0 || QueuedSendCount() > 0 || m_filePassOpen)
        return;
    SendNext(false);
}

// A client's run ends when its sends are done, unless it was asked to wait for something.
bool CSession::KeepsWaiting() const {
    if (m_o.WaitsToReceive())
        return true;
    // A TCP connection half-closed at the end of standard input waits for the peer's close.
    if (m_o.stdinBlocks && m_o.IsTcp())
        return true;
    return !m_o.IsClient() || m_o.echo || m_o.forSeconds > 0 || m_o.untilBytes > 0;
}

void CSession::SendsDone() {
    m_sendsDone = true;
    m_sendTimer.Stop();
    if (KeepsWaiting() || m_finished)
        return;
    if (m_o.everyMs <= 0) {
        Finish(kExitDone);
        return;
    }
    // The last periodic send gets one interval for its answer, as every other send had.
    m_lastAnswerTimer.Start(m_o.everyMs, false, [this] { Finish(kExitDone); });
}

int CSession::ReadSize() const {
    return m_o.view == CliView::Hex || m_o.view == CliView::Dump ? kHexBlock : kReceiveBlock;
}

void CSession::Block(const unsigned char* bytes, int count) {
    // The stop mark moves with each block, so a run that this block ends times it.
    m_stopwatch.StopAt(LastReceiveTicks());
    AddToCounter(m_rx, count);
    m_totalRx += count;
    m_received = true;
    if (m_o.everyMs > 0)
        m_replies.Received(NowNs());
    if (m_capture)
        m_capture->Write({reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count)});
    if (m_o.view == CliView::Raw)
        m_out.Write({reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count)});
    else if (m_o.view != CliView::None)
        ShowLines(bytes, count);
    if (!m_expect.empty() && !m_expectMet && Expected(bytes, count)) {
        m_expectMet = true;
        Finish(kExitDone);
    }
}

void CSession::ShowLines(const unsigned char* bytes, int count) {
    const bool hex = m_o.view == CliView::Hex;
    const std::string_view text = BlockLogText(bytes, count, hex, m_display.data(), kDisplaySize);
    const std::string prefix = m_o.timestamps ? TimePrefix() : std::string();
    // Hex text is plain ASCII on one line: it goes out as it is, its line end put in the
    // display buffer after it (3 * n + 1 characters fit, the terminator's place).
    if (hex) {
        m_out.Write(prefix);
        char* end = m_display.data() + text.size();
        if (text.data() == m_display.data() && text.size() < m_display.size()) {
            *end = '\n';
            m_out.Write({text.data(), text.size() + 1});
        } else {
            m_out.Write(text);
            m_out.Write("\n");
        }
        return;
    }
    m_lines.clear();
    if (m_o.view == CliView::Dump) {
        LogLinesOf(BlockDumpText(bytes, count, kDisplaySize, m_decoded), m_lines);
    } else if (m_o.encoding == TextEncoding::Utf8) {
        LogLinesOf(text, m_lines);
    } else {
        m_decoded.clear();
        AppendDecodedText(m_o.encoding, text.data(), text.size(), m_decoded);
        LogLinesOf(m_decoded, m_lines);
    }
    for (const std::string& line : m_lines) {
        m_line = prefix;
        m_line += line;
        m_line += '\n';
        m_out.Write(m_line);
    }
}

void CSession::AfterReceive(long long lastReceiveTicks) {
    m_stopwatch.StopAt(lastReceiveTicks);
    RestartIdleTimer();
    m_out.Flush();
    if (!SinksWork())
        return;
    if (m_o.untilBytes > 0 && m_totalRx >= m_o.untilBytes)
        Finish(kExitDone);
}

bool CSession::SinksWork() {
    const int out = m_out.Error();
    const int capture = m_capture ? m_capture->Error() : 0;
    if (out == 0 && capture == 0)
        return true;
    // The reader of standard output or of a capture pipe has gone (| head): end quietly.
    Finish(out == EPIPE || capture == EPIPE ? kExitDone : kExitNetwork);
    return false;
}

// The status of a run whose end found a write failed: a failure other than a reader that has
// gone is said, and a run that was done fails with it.
int CSession::SinkFailureStatus(int exitCode) {
    const struct {
        int error;
        std::string what;
    } sinks[] = {{m_out.Error(), "standard output"},
                 {m_capture ? m_capture->Error() : 0, "capture '" + m_o.capturePath + "'"}};
    for (const auto& sink : sinks) {
        if (sink.error == 0 || sink.error == EPIPE)
            continue;
        ToStderr("tarvex-cli: cannot write " + sink.what + ": " + std::strerror(sink.error));
        if (exitCode == kExitDone)
            exitCode = kExitNetwork;
    }
    return exitCode;
}

void CSession::State(int state, const std::string& peerLabel) {
    Event(StatusText(state).Str() + " " + peerLabel);
}

void CSession::Event(const std::string& line) {
    if (!m_o.quiet)
        ToStderr(line);
}

std::string CSession::ConnectedLabel(const char* address, unsigned port) {
    return PeerConnectedText(address, port).Str();
}

void CSession::Fail(const char* pageText, int wsaCode) {
    // A wait that a signal cut short is the end the user asked for, not a failure: the
    // signal's watch ends the run with its status.
    if (HoldInterrupted())
        return;
    ToStderr(std::string(pageText) + ": " + SocketReason(wsaCode));
    Finish(kExitNetwork);
}

void CSession::PrintStats() {
    ToStderr(CountersText(m_rx, m_tx));
    if (m_received) {
        char text[kElapsedTextSize];
        ElapsedText(m_stopwatch, text);
        ToStderr(text);
    } else {
        ToStderr("Time:");
    }
    if (m_o.everyMs > 0 && (m_replies.Answered() > 0 || m_replies.Unanswered() > 0))
        ToStderr(m_replies.Summary());
    const std::string more = MoreStats();
    if (!more.empty())
        ToStderr(more);
}

void CSession::Finish(int exitCode) {
    if (m_finished)
        return;
    m_finished = true;
    m_exitCode = exitCode;
    m_sendTimer.Stop();
    m_endTimer.Stop();
    m_lastAnswerTimer.Stop();
    m_paceTimer.Stop();
    m_idleTimer.Stop();
    CloseSockets();
    // A run that ended before what it waited for came in.
    const bool notMet =
        !m_expectMet && (!m_expect.empty() || (m_o.untilBytes > 0 && m_totalRx < m_o.untilBytes));
    if (exitCode == kExitDone && notMet)
        exitCode = kExitNotMet;
    m_out.Flush();
    if (m_capture)
        m_capture->Flush();
    exitCode = SinkFailureStatus(exitCode);
    m_exitCode = exitCode;
    m_replies.End();
    if (m_o.stats)
        PrintStats();
    CEventLoop::Instance().Exit(exitCode);
}
