#pragma once
// CSocket: the blocking socket. Connect waits as a blocking call does; while it waits only
// painting goes on, and clicks, timer ticks and socket notifications are handled after it
// returns (see CBlockingHold). The wait is bounded, so no peer can hold the window.
//
// Differs from the Windows class library: Send does not wait. It queues the bytes for the
// network engine, which writes them as the peer takes them (see CAsyncSocket); a peer that takes
// nothing for the send bound fails the send with OnSendFailed.
#include "platform/net/AsyncSocket.h"

// How long the blocking connect waits, and how long a queued send waits for a peer that takes
// nothing, before they fail with WSAETIMEDOUT.
struct SocketTimeouts {
    // The Windows stack gives up on an unanswered connection after about 21 seconds.
    static constexpr int kDefaultConnectMs = 21000;
    // A peer that takes no data for this long while data waits fails the send; any byte it
    // takes starts the bound anew.
    static constexpr int kDefaultSendStallMs = 30000;

    int connectMs = kDefaultConnectMs;
    int sendStallMs = kDefaultSendStallMs;
};

// The time between the starts of two connection attempts (RFC 8305, section 5).
constexpr int kHappyEyeballsDelayMs = 250;

class CSocket : public CAsyncSocket {
public:
    CSocket();
    ~CSocket() override;

    // Lets a test shorten the bounds; SetTimeoutsForTest({}) puts the defaults back.
    static void SetTimeoutsForTest(SocketTimeouts timeouts);
    static SocketTimeouts Timeouts();

protected:
    // Waits for the connection (at most the connect bound); OnConnect is not called. More than
    // one address are tried as RFC 8305 has it: the first at once, each next one when the one
    // before fails or kHappyEyeballsDelayMs after it started, the first to connect kept and
    // the others dropped, all within the connect bound.
    BOOL ConnectHelper(const AddressList& addresses, UINT nHostPort) override;

private:
    bool WaitWritable(int timeoutMs);
    BOOL ConnectOne(const SocketAddress& to);
    BOOL ConnectRacing(const AddressList& addresses);
};
