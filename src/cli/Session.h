#pragma once
// What a run does on either protocol: counters, the stopwatch, the view, the capture, the
// sends by hand or by timer, the statistics and the end of the run. CTcpSession and
// CUdpSession add their sockets and states.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/ByteSink.h"
#include "cli/CliOptions.h"
#include "cli/LoopTimer.h"
#include "cli/ReplyTimes.h"
#include "cli/SendFile.h"
#include "common/Stopwatch.h"
#include "platform/net/AsyncSocket.h"

// Exit statuses of a run; a signal's is SignalExitStatus. kExitNetwork is also a failed write
// of standard output or the capture.
// kExitNotMet: the run ended without what --expect or --until-bytes waited for.
enum CliExit { kExitDone = 0, kExitNetwork = 1, kExitUsage = 2, kExitNotMet = 3 };

class CSession {
public:
    explicit CSession(const CliOptions& options);
    virtual ~CSession();
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    // Prepares the run (capture file, send file, bytes to send); false with a usage error on
    // stderr.
    bool Prepare();
    // Starts the run; the event loop then runs until Finish.
    void Start();
    // Ends the run once: sockets closed, output and capture written out, --stats printed.
    void Finish(int exitCode);
    int ExitCode() const { return m_exitCode; }
    bool Finished() const { return m_finished; }

protected:
    // Creates the sockets and connects, listens or binds; reports its own failure with Fail.
    virtual void Open() = 0;
    virtual void CloseSockets() = 0;
    // The state lets the page send (connected, or a peer known).
    virtual bool CanSend() const = 0;
    // Queues bytes once as the page's SendData does: false with the reason in lastError when
    // the socket refused them. TX counts them as they go out (Sent).
    virtual bool SendOnce(const std::vector<unsigned char>& bytes, unsigned marks,
                          int& lastError) = 0;
    // Bytes queued on the socket and not yet taken by the system.
    virtual int QueuedSendCount() const = 0;
    // The page's text for a failed send (kTextTcpSendWrong or kTextUdpSendError).
    virtual const char* SendFailureText() const = 0;
    // When the engine read the last block the run has taken (the time label's stop mark).
    virtual long long LastReceiveTicks() const = 0;
    // The largest piece of a send file one send takes (one datagram on UDP).
    virtual std::size_t FilePieceSize() const = 0;
    // The largest block one read of standard input takes for --stdin (one datagram on UDP).
    virtual std::size_t StdinBlockSize() const = 0;
    // After the end of standard input with --stdin: a TCP connection is half-closed.
    virtual void SendsEnded() {}
    // A line --stats prints after the counters, or nothing.
    virtual std::string MoreStats() const { return std::string(); }

    // The state now allows sending: sends by hand go now, periodic ones on the timer.
    void SendingPossible();
    // One received block, after its echo: counted, captured, shown.
    void Block(const unsigned char* bytes, int count);
    // The end of one receive handling: the stop mark (when the last block was read), output
    // written, the byte limit.
    void AfterReceive(long long lastReceiveTicks);
    // The system took bytes of a send or an echo; a queued send failed.
    void Sent(const SentBytes& sent);
    void SendFailed(int wsaCode);
    // The state label and the peer label, on standard error unless --quiet.
    void State(int state, const std::string& peerLabel);
    void Event(const std::string& line);
    // The pages' label of a connected peer.
    static std::string ConnectedLabel(const char* address, unsigned port);
    // The page's failure text with the system's reason; ends the run with exit status 1.
    void Fail(const char* pageText, int wsaCode);

    // Bytes of one read: in hex view no more than the display buffer can show as hex.
    int ReadSize() const;
    unsigned char* ReceiveBuffer() { return m_receive.data(); }
    const CliOptions& Options() const { return m_o; }
    CStopwatch& Stopwatch() { return m_stopwatch; }

private:
    void Tick();
    bool SendNext(bool manual);
    // A send of the file: from its first byte, one piece now, the next ones as each is out.
    bool StartFilePass(unsigned marks, int& error);
    bool SendFilePiece(unsigned marks, int& error);
    void ContinueFilePass();
    // With --rate, true when the next datagram must wait for its time; the pace timer then
    // goes on.
    bool WaitForPace();
    void Paced();
    // True once the received bytes, across blocks, hold the expected pattern.
    bool Expected(const unsigned char* bytes, int count);
    void RestartIdleTimer();
    // Standard input as the send source: read when readable and nothing is queued, each block
    // sent as it comes (--stdin) or gathered to whole pieces (--send-file -).
    void WatchStdin();
    void OnStdin();
    bool SendStdinPiece();
    void StdinEnded();
    // After a write of standard output or the capture failed: a reader that has gone ends the
    // run quietly, any other failure with its reason and status 1. False when the run ended.
    bool SinksWork();
    int SinkFailureStatus(int exitCode);
    // After each report of a send: the next one of a series goes once the last is out.
    void AfterSendReport();
    void SendsDone();
    bool KeepsWaiting() const;
    void ShowLines(const unsigned char* bytes, int count);
    void PrintStats();

    CliOptions m_o;
    int m_rx = 0;
    int m_tx = 0;
    long long m_totalRx = 0;
    bool m_received = false;
    CStopwatch m_stopwatch;
    std::vector<unsigned char> m_sendBytes;
    std::unique_ptr<CSendFile> m_file;
    std::vector<unsigned char> m_piece;
    bool m_filePassOpen = false;
    bool m_rewind = false; // the pass's first piece reads from the file's first byte
    std::int64_t m_paceStartNs = 0;
    long long m_paced = 0; // datagrams sent since m_paceStartNs
    CLoopTimer m_paceTimer;
    CLoopTimer m_idleTimer;
    std::string m_expect;     // the pattern's bytes
    std::string m_expectTail; // the last received bytes, one fewer than the pattern
    bool m_expectMet = false;
    bool m_stdinWatched = false;
    bool m_stdinEnd = false;
    bool m_stdinFirst = true; // the first send starts the stopwatch
    long long m_sendsLeft = 0;
    bool m_sendingStarted = false;
    bool m_sendsDone = false;
    CReplyTimes m_replies;
    std::vector<unsigned char> m_receive;
    std::vector<char> m_display;
    std::vector<std::string> m_lines;
    std::string m_line;
    std::string m_decoded;
    CByteSink m_out;
    std::unique_ptr<CByteSink> m_capture;
    CLoopTimer m_sendTimer;
    CLoopTimer m_endTimer;
    CLoopTimer m_lastAnswerTimer; // the last periodic send's interval for its answer
    bool m_finished = false;
    int m_exitCode = kExitDone;
};
