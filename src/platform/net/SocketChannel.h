#pragma once
// Platform-internal: the owner's side of a socket under CAsyncSocket, apart from the socket's
// public API. One channel per open handle. Once the handle is connected, listening or a
// datagram socket, the network engine (NetEngine) owns it and does its reads and writes; the
// channel keeps what the engine reported and turns it into the owner's On* notifications, on
// the thread that made the socket, with the rules of asynchronous Windows Sockets.
#include <sys/socket.h>

#include <cstddef>
#include <deque>

#include "platform/net/NetEngine.h"
#include "platform/net/WinSock.h"

class CAsyncSocket;
struct SentBytes;

// A read or accept notification is given once and not again until the program has called
// Receive/ReceiveFrom or Accept; the end of a stream is one close notification, given once
// everything before it has been read.
class SocketChannel {
public:
    enum class Phase { Bound, Connecting, Connected, Listening, PeerClosed };

    SocketChannel(CAsyncSocket& owner, int fd, int type, long events);
    ~SocketChannel();
    SocketChannel(const SocketChannel&) = delete;
    SocketChannel& operator=(const SocketChannel&) = delete;

    static SocketChannel* Find(SOCKET s);
    // Takes what the engine reported and gives the notifications it brings. Called from the
    // event loop when the engine's event handle is readable.
    static void DispatchEvents();

    int Fd() const { return m_fd; }
    long Events() const { return m_events; }
    bool IsStream() const { return m_type == SOCK_STREAM; }

    // A stream's connection being made by the engine (OnConnect follows).
    void StartConnecting();
    void BecomeConnected();
    void BecomeListening();
    void RearmAccept();

    // What Receive and ReceiveFrom read: of a stream, what the engine read, in order, at most
    // nBufLen bytes; the next datagram, at most nBufLen bytes of it. -1 with nothing waiting.
    // A datagram longer than nBufLen is taken and reported as too long (*pTruncated).
    int Take(void* lpBuf, int nBufLen, bool peek, EngineAddress* from, bool* pTruncated);
    // Queues bytes for the engine: false (WSAENOTCONN or WSAENOBUFS in *pError) when the
    // socket is not connected or its queue is full.
    bool Queue(const void* lpBuf, int nBufLen, unsigned flags, const EngineAddress* to,
               int* pError);
    // A datagram to a name, looked up off this thread (see NetEngine::SendToName).
    bool QueueToName(const void* lpBuf, int nBufLen, unsigned flags, std::string key,
                     EngineResolve resolve, int timeoutMs, int* pError);
    std::size_t QueuedBytes() const;
    void SetEcho(bool on);
    long long LastReceiveTicks() const { return m_lastReceiveTicks; }
    // Bytes the engine has read that the program has not yet taken.
    std::size_t WaitingBytes() const;
    // Whether the peer's orderly close has been read (data before it may still wait).
    bool PeerEnded() const;

private:
    void Enter(EngineKind kind);
    void Accept(EngineEvent& event);
    void Consume(std::size_t bytes);
    void MarkDue();
    void GiveDue();
    void GiveTaken(const EngineEvent& event);
    bool Wants(long event) const { return (m_events & event) != 0; }

    CAsyncSocket& m_owner;
    int m_fd;
    int m_type;
    long m_events;
    Phase m_phase = Phase::Bound;
    ConnId m_id = 0; // 0 while the engine does not hold the handle
    bool m_echo = false;

    // What the engine read and the program has not yet taken.
    std::deque<EngineEvent> m_received;
    std::size_t m_receivedOffset = 0;
    long long m_lastReceiveTicks = 0;
    // The notifications that may be given, and those that wait to be.
    bool m_readArmed = true;
    bool m_closeDue = false;
    bool m_endRead = false; // the peer's orderly close was read
    int m_closeCode = 0;
    bool m_acceptDue = false;
    bool m_writeDue = false;
    bool m_connectDue = false;
    int m_connectCode = 0;
    bool m_due = false;
};
