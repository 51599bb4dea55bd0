#pragma once
// CAsyncSocket: a non-blocking IPv4 or IPv6 socket whose notifications arrive on the UI thread,
// with the rules of asynchronous Windows Sockets. A read or accept notification is not repeated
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
#include "platform/net/Resolver.h"
#include "platform/net/SocketAddress.h"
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

    // Makes the socket and binds it to nSocketPort (0: any free port) on any local IPv4
    // address, or on lpszSocketAddress, whose family the socket takes (a name gives its first
    // address of the families GetBothFamilies allows). Not in the Windows class library: with
    // both families on and no address, the socket is IPv6 on "::" and dual-stack (IPV6_V6ONLY
    // off), so it reaches IPv4 peers too (an IPv4 one where the system has no IPv6); "::" given
    // as the address is dual-stack as well. A stream socket may re-bind a port held only by closed
    // connections, as on Windows, but never one with a live listener; a datagram port is never
    // shared. Differs from the Windows class library: a port above 65535 is refused, not truncated.
    BOOL Create(UINT nSocketPort = 0, int nSocketType = SOCK_STREAM, long lEvent = FD_ALL_EVENTS,
                LPCTSTR lpszSocketAddress = nullptr);
    // Not in the Windows class library: where the next Create binds the socket when it is
    // given no address, and a datagram socket's broadcast and multicast options (see
    // BindOptions). The choice stays for the handles the socket gets later.
    void SetBindOptions(const BindOptions& options) { m_bindOptions = options; }
    const BindOptions& GetBindOptions() const { return m_bindOptions; }
    // Closing a socket that holds no handle does nothing.
    virtual void Close();

    // Starts connecting to a numeric address of either family or a host name: FALSE with
    // WSAEWOULDBLOCK while the connection is being made, then OnConnect. A port above 65535 is
    // refused. A name gives its IPv4 addresses only unless both families are on; this
    // asynchronous form tries the first. An address of a family the handle does not reach
    // gets a new handle of its family, bound as Create asked, in place of the unconnected one.
    BOOL Connect(LPCTSTR lpszHostAddress, UINT nHostPort);
    BOOL Listen(int nConnectionBacklog = 5);
    enum { receives = 0, sends = 1, both = 2 };
    // Ends receiving, sending or both on a connection: after sends, the peer reads the end of
    // the stream once what was queued has gone. Call it once the queue is empty
    // (GetQueuedSendCount), or what is still queued cannot go.
    BOOL ShutDown(int nHow = sends);
    // rConnectedSocket must hold no handle. lpSockAddr receives the peer's sockaddr_in or
    // sockaddr_in6 if *lpSockAddrLen is large enough. Differs from the Windows class library: a
    // client that arrives while an accept notification is unanswered brings one more, so a server
    // that declined one still hears of the next.
    virtual BOOL Accept(CAsyncSocket& rConnectedSocket, void* lpSockAddr = nullptr,
                        int* lpSockAddrLen = nullptr);

    // Never waits: with nothing to read it fails at once with WSAEWOULDBLOCK; after a stream's
    // orderly end it gives 0. A call takes what the engine has read, in order, up to nBufLen.
    // MSG_OOB is not supported.
    virtual int Receive(void* lpBuf, int nBufLen, int nFlags = 0);
    // Queues the bytes and returns nBufLen; SOCKET_ERROR with WSAENOTCONN when not connected,
    // WSAENOBUFS when the queue is full (nothing of it is queued). Never raises SIGPIPE.
    virtual int Send(const void* lpBuf, int nBufLen, int nFlags = 0);
    // One datagram: its length (0 for an empty one) with the sender's numeric address (an
    // IPv4 sender on a dual-stack socket as IPv4) and port, or SOCKET_ERROR with both outputs
    // left as they were.
    int ReceiveFrom(void* lpBuf, int nBufLen, CString& rSocketAddress, UINT& rSocketPort,
                    int nFlags = 0);
    // Queues one datagram to a numeric address or a host name (no address: the broadcast
    // address). The address is the first of the socket's family: an IPv4 socket reaches IPv4
    // addresses, a dual-stack one both, an IPv6-only one IPv6; a numeric address of a family
    // the socket cannot reach fails with WSAEAFNOSUPPORT. Differs from the Windows class library: a
    // port above 65535 makes the send fail; a name is looked up without waiting for it, and one not
    // found is reported with OnSendFailed (WSAHOST_NOT_FOUND), once for the sends to it queued
    // together.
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

    // Not in the Windows class library: whether names resolve to both families (IPv6 first),
    // a connection tries them as Happy Eyeballs does (CSocket) and a socket made without an
    // address is dual-stack. Kept across Close and Create; off by default.
    void SetBothFamilies(BOOL bBoth);
    BOOL GetBothFamilies() const { return m_bBothFamilies ? TRUE : FALSE; }

    // Numeric addresses (an IPv4 peer of a dual-stack socket as IPv4). Both outputs are left
    // as they were when the query fails.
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

    // Connects to one of addresses (ports 0, in the order to try them, at least one) at
    // nHostPort, both already checked.
    virtual BOOL ConnectHelper(const AddressList& addresses, UINT nHostPort);
    // For a subclass that has made the connection itself: notifications start as for an
    // accepted connection.
    void OnConnectionMade();
    AddressFamilies Families() const;
    // The address to give the system for reaching to from this socket's handle (an IPv4 one
    // mapped for a dual-stack handle); nothing when the handle cannot reach its family.
    std::optional<SocketAddress> ReachableFromHandle(const SocketAddress& to) const;
    // A new non-blocking stream handle for reaching to, bound as Create asked; -1 with errno.
    int OpenStreamFor(const SocketAddress& to) const;
    // Puts fd (from OpenStreamFor) in place of this socket's unconnected handle, keeping the
    // handle's number; fd is closed either way. False with errno.
    bool AdoptHandle(int fd);

private:
    friend class SocketChannel;
    void Attach(int fd, int nSocketType, long lEvent);
    // Create with no address and bind options that are not the default (see OpenBoundSocket).
    BOOL CreatePlaced(UINT nSocketPort, int nSocketType, long lEvent);

    std::unique_ptr<SocketChannel> m_channel;
    // Kept across Close and Create: the echo is the program's choice, not the handle's.
    bool m_bEcho = false;
    bool m_bBothFamilies = false;
    // What Create bound the handle to (its port as asked), and whether the handle is a
    // dual-stack IPv6 one.
    SocketAddress m_bound;
    bool m_dualStack = false;
    // Kept across Close and Create, as the echo.
    BindOptions m_bindOptions;
};
