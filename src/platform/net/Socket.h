#pragma once
// CSocket: the blocking socket. Connect and Send wait as blocking calls do; while one waits
// only painting goes on, and clicks, timer ticks and socket notifications are handled after
// it returns (see CBlockingHold). Every wait is bounded, so no peer can hold the window.
#include "platform/net/AsyncSocket.h"

// How long the blocking calls wait before they fail with WSAETIMEDOUT.
struct SocketTimeouts {
    // The Windows stack gives up on an unanswered connection after about 21 seconds.
    static constexpr int kDefaultConnectMs = 21000;
    // A send to a peer that takes no data for this long fails; any byte it takes starts the
    // bound anew.
    static constexpr int kDefaultSendStallMs = 5000;

    int connectMs = kDefaultConnectMs;
    int sendStallMs = kDefaultSendStallMs;
};

class CSocket : public CAsyncSocket {
public:
    CSocket();
    ~CSocket() override;

    // Sends all the bytes, waiting while the connection takes no more: nBufLen, or
    // SOCKET_ERROR (WSAETIMEDOUT once the peer has taken nothing for the send bound). Progress
    // is any byte the system takes or the peer acknowledges, however slowly, not only the
    // socket becoming writable, which Linux reports only once a third of the buffer is free.
    int Send(const void* lpBuf, int nBufLen, int nFlags = 0) override;
    // Not in the Windows class library: the bytes the last Send handed to the system, the whole
    // length when it succeeded and the part that went out when it failed part-way.
    int GetLastSentCount() const { return m_nLastSent; }
    // Differs from the Windows class library: Receive does not wait; with nothing to read it fails
    // at once.

    // Lets a test shorten the bounds; SetTimeoutsForTest({}) puts the defaults back.
    static void SetTimeoutsForTest(SocketTimeouts timeouts);
    static SocketTimeouts Timeouts();

protected:
    // Waits for the connection (at most the connect bound); OnConnect is not called.
    BOOL ConnectHelper(std::uint32_t ipv4, UINT nHostPort) override;

private:
    bool WaitWritable(int timeoutMs);

    int m_nLastSent = 0;
};
