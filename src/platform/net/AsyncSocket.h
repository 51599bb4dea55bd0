#pragma once
// CAsyncSocket: a non-blocking IPv4 socket whose notifications arrive on the UI thread, with
// the rules of asynchronous Windows Sockets. A read or accept notification is not repeated
// until the program has called Receive/ReceiveFrom or Accept; an orderly close or a reset of
// a stream is one OnClose; a closed socket sends nothing. A handler may Close() or delete its
// own socket.
//
// Differs from the Windows class library: the network engine, on a thread of its own, does
// every read and write. Receive and ReceiveFrom take what it has read; Send and SendTo queue
// the bytes, which go out in order as the peer takes them, and never wait. What the system
// took is reported with OnSent, a failure of a queued send with OnSendFailed.
#include <cstdint>
#include <memory>

#include "platform/core/String.h"
#include "platform/core/WinTypes.h"
#include "platform/net/BindOptions.h"
#include "platform/net/WinSock.h"

class SocketChannel;

// Not in the Windows class library: marks a program puts on a send (SendMarked, SendToMarked),
// handed back in what OnSent and OnSendFailed report of it.
enum SendMark : unsigned {
    kSendMarkReportFailure = 1u << 1, // the program shows this send's failure
    kSendMarkStartsTimer = 1u << 2,   // the program times the reply from when it goes out
};

// Not in the Windows class library: bytes of a send (or of an echo) the system took.
struct SentBytes {
    const unsigned char* data = nullptr;
    int count = 0;
    bool echo = false;       // an echo of received data (SetEcho)
    bool first = false;      // the send's first bytes
    unsigned marks = 0;      // the send's SendMark bits
    long long timeTicks = 0; // when they were taken, on the performance counter
};

class CAsyncSocket {
public:
    CAsyncSocket();
    virtual ~CAsyncSocket();
    CAsyncSocket(const CAsyncSocket&) = delete;
    CAsyncSocket& operator=(const CAsyncSocket&) = delete;

    SOCKET m_hSocket = INVALID_SOCKET;

    // Makes the socket and binds it to nSocketPort (0: any free port) on any local address,
    // or on lpszSocketAddress. A stream socket may re-bind a port held only by closed
    // connections, as on Windows, but never one with a live listener; a datagram port is
    // never shared. Differs from the Windows class library: a port above 65535 is refused, not
    // truncated.
    BOOL Create(UINT nSocketPort = 0, int nSocketType = SOCK_STREAM, long lEvent = FD_ALL_EVENTS,
                LPCTSTR lpszSocketAddress = nullptr);
    // Not in the Windows class library: where the next Create binds the socket when it is
    // given no address, and a datagram socket's broadcast and multicast options (see
    // BindOptions). The choice stays for the handles the socket gets later.
    void SetBindOptions(const BindOptions& options) { m_bindOptions = options; }
    const BindOptions& GetBindOptions() const { return m_bindOptions; }
    // Closing a socket that holds no handle does nothing.
    virtual void Close();

    // Starts connecting to a dotted address or a host name: FALSE with WSAEWOULDBLOCK while
    // the connection is being made, then OnConnect. A port above 65535 is refused.
    BOOL Connect(LPCTSTR lpszHostAddress, UINT nHostPort);
    BOOL Listen(int nConnectionBacklog = 5);
    enum { receives = 0, sends = 1, both = 2 };
    // Ends receiving, sending or both on a connection: after sends, the peer reads the end of
    // the stream once what was queued has gone. Call it once the queue is empty
    // (GetQueuedSendCount), or what is still queued cannot go.
    BOOL ShutDown(int nHow = sends);
    // rConnectedSocket must hold no handle. lpSockAddr receives a sockaddr_in if *lpSockAddrLen
    // is large enough. Differs from the Windows class library: a client that arrives while an
    // accept notification is unanswered brings one more, so a server that declined one still hears
    // of the next.
    virtual BOOL Accept(CAsyncSocket& rConnectedSocket, void* lpSockAddr = nullptr,
                        int* lpSockAddrLen = nullptr);

    // Never waits: with nothing to read it fails at once with WSAEWOULDBLOCK; after a stream's
    // orderly end it gives 0. A call takes what the engine has read, in order, up to nBufLen.
    // MSG_OOB is not supported.
    virtual int Receive(void* lpBuf, int nBufLen, int nFlags = 0);
    // Queues the bytes and returns nBufLen; SOCKET_ERROR with WSAENOTCONN when not connected,
    // WSAENOBUFS when the queue is full (nothing of it is queued). Never raises SIGPIPE.
    virtual int Send(const void* lpBuf, int nBufLen, int nFlags = 0);
    // One datagram: its length (0 for an empty one) with the sender's dotted address and port,
    // or SOCKET_ERROR with both outputs left as they were.
    int ReceiveFrom(void* lpBuf, int nBufLen, CString& rSocketAddress, UINT& rSocketPort,
                    int nFlags = 0);
    // Queues one datagram to a dotted address or a host name (no address: the broadcast
    // address). Differs from the Windows class library: a port above 65535 makes the send fail;
    // a name is looked up without waiting for it, and one not found is reported with
    // OnSendFailed (WSAHOST_NOT_FOUND), once for the sends to it queued together.
    int SendTo(const void* lpBuf, int nBufLen, UINT nHostPort, LPCTSTR lpszHostAddress = nullptr,
               int nFlags = 0);
    // Not in the Windows class library: Send and SendTo with the program's marks.
    int SendMarked(const void* lpBuf, int nBufLen, unsigned nMarks);
    int SendToMarked(const void* lpBuf, int nBufLen, UINT nHostPort, LPCTSTR lpszHostAddress,
                     unsigned nMarks);

    // Not in the Windows class library: while on, the engine sends every received block back
    // to its sender as it reads it, before the program sees it (reported with OnSent, echo).
    // The choice stays for the handles the socket gets later.
    void SetEcho(BOOL bEcho);
    // Not in the Windows class library: bytes of this socket's sends not yet taken by the
    // system.
    int GetQueuedSendCount() const;
    // Not in the Windows class library: when the engine read the block the last Receive or
    // ReceiveFrom took from, on the performance counter; 0 before any.
    long long GetLastReceiveTicks() const;
    // Not in the Windows class library: whether the engine has read a stream's orderly end;
    // once what came before it is taken, Receive gives 0, even before OnClose is given.
    BOOL HasPeerEnded() const;

    // Both outputs are left as they were when the query fails.
    BOOL GetPeerName(CString& rPeerAddress, UINT& rPeerPort);
    BOOL GetSockName(CString& rSocketAddress, UINT& rSocketPort);
    // FIONREAD answers the bytes waiting for the program: in the system and read by the engine.
    BOOL IOCtl(long lCommand, DWORD* lpArgument);

    static int GetLastError();

protected:
    virtual void OnReceive(int nErrorCode);
    virtual void OnSend(int nErrorCode);
    virtual void OnOutOfBandData(int nErrorCode);
    virtual void OnAccept(int nErrorCode);
    virtual void OnConnect(int nErrorCode);
    virtual void OnClose(int nErrorCode);
    // Not in the Windows class library: the system took bytes of a queued send or an echo.
    virtual void OnSent(const SentBytes& sent);
    // Not in the Windows class library: a queued send failed (the peer reset or closed the
    // connection, or took nothing for the send bound); what was still queued is dropped.
    // bReport: the failing send carried kSendMarkReportFailure.
    virtual void OnSendFailed(int nErrorCode, BOOL bReport);

    // Connects to ipv4 (network byte order) and port, both already checked.
    virtual BOOL ConnectHelper(std::uint32_t ipv4, UINT nHostPort);
    // For a subclass that has made the connection itself: notifications start as for an
    // accepted connection.
    void OnConnectionMade();

private:
    friend class SocketChannel;
    void Attach(int fd, int nSocketType, long lEvent);

    std::unique_ptr<SocketChannel> m_channel;
    // Kept across Close and Create: the echo is the program's choice, not the handle's.
    bool m_bEcho = false;
    BindOptions m_bindOptions;
};
