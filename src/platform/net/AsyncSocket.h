#pragma once
// CAsyncSocket: a non-blocking IPv4 socket whose notifications arrive on the UI thread, with
// the rules of asynchronous Windows Sockets. A read or accept notification is not repeated
// until the program has called Receive/ReceiveFrom or Accept; an orderly close or a reset of
// a stream is one OnClose; a closed socket sends nothing. A handler may Close() or delete its
// own socket.
#include <cstdint>
#include <memory>

#include "platform/core/String.h"
#include "platform/core/WinTypes.h"
#include "platform/net/WinSock.h"

class SocketChannel;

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
    // Closing a socket that holds no handle does nothing.
    virtual void Close();

    // Starts connecting to a dotted address or a host name: FALSE with WSAEWOULDBLOCK while
    // the connection is being made, then OnConnect. A port above 65535 is refused.
    BOOL Connect(LPCTSTR lpszHostAddress, UINT nHostPort);
    BOOL Listen(int nConnectionBacklog = 5);
    // rConnectedSocket must hold no handle. lpSockAddr receives a sockaddr_in if *lpSockAddrLen
    // is large enough. Differs from the Windows class library: a client that arrives while an
    // accept notification is unanswered brings one more, so a server that declined one still hears
    // of the next.
    virtual BOOL Accept(CAsyncSocket& rConnectedSocket, void* lpSockAddr = nullptr,
                        int* lpSockAddrLen = nullptr);

    // Never waits: with nothing to read it fails at once with WSAEWOULDBLOCK.
    virtual int Receive(void* lpBuf, int nBufLen, int nFlags = 0);
    // Never raises SIGPIPE; a connection the peer has reset makes it fail.
    virtual int Send(const void* lpBuf, int nBufLen, int nFlags = 0);
    // One datagram: its length (0 for an empty one) with the sender's dotted address and port,
    // or SOCKET_ERROR with both outputs left as they were.
    int ReceiveFrom(void* lpBuf, int nBufLen, CString& rSocketAddress, UINT& rSocketPort,
                    int nFlags = 0);
    // One datagram to a dotted address or a host name (no address: the broadcast address).
    // Differs from the Windows class library: a port above 65535 makes the send fail.
    int SendTo(const void* lpBuf, int nBufLen, UINT nHostPort, LPCTSTR lpszHostAddress = nullptr,
               int nFlags = 0);

    // Both outputs are left as they were when the query fails.
    BOOL GetPeerName(CString& rPeerAddress, UINT& rPeerPort);
    BOOL GetSockName(CString& rSocketAddress, UINT& rSocketPort);
    BOOL IOCtl(long lCommand, DWORD* lpArgument);
    // Not in the Windows class library: waits, with only painting going on (see CBlockingHold),
    // until a send would not block, at most nTimeoutMs; FALSE when the time ran out or on no
    // handle.
    BOOL WaitUntilSendable(int nTimeoutMs);

    static int GetLastError();

protected:
    virtual void OnReceive(int nErrorCode);
    virtual void OnSend(int nErrorCode);
    virtual void OnOutOfBandData(int nErrorCode);
    virtual void OnAccept(int nErrorCode);
    virtual void OnConnect(int nErrorCode);
    virtual void OnClose(int nErrorCode);

    // Connects to ipv4 (network byte order) and port, both already checked.
    virtual BOOL ConnectHelper(std::uint32_t ipv4, UINT nHostPort);
    // For a subclass that has made the connection itself: notifications start as for an
    // accepted connection.
    void OnConnectionMade();

private:
    friend class SocketChannel;
    void Attach(int fd, int nSocketType, long lEvent);

    std::unique_ptr<SocketChannel> m_channel;
};
