#pragma once
// The states of the two pages, as their state labels show them and the command-line
// program prints them. They stay plain numbers underneath: the labels, the tests and the
// program's output show them as such.

// The TCP page: a client connects from Idle to Connected; a server listens (Listening), serves
// one client while it goes on listening (Serving), and keeps serving after Stop (Served).
enum TcpState : int {
    kTcpIdle = 0,
    kTcpConnected = 1,
    kTcpListening = 2,
    kTcpServing = 3,
    kTcpServed = 4,
};

// The UDP page: Bound waits for a first datagram; Talking has a peer to send to (the typed
// target in SendDirect mode, or whoever sent last).
enum UdpState : int {
    kUdpIdle = 0,
    kUdpBound = 1,
    kUdpTalking = 2,
};

// Whether a TCP page in this state has a connection to send on.
inline bool TcpStateConnected(int state) {
    return state == kTcpConnected || state == kTcpServing || state == kTcpServed;
}
