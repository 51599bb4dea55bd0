#pragma once
// The fixture of the TCP page's tests: the page made as the view makes it (dialog template
// 130, shown, enabled, initial update) on the offscreen platform, driven by clicks, against
// peers of plain POSIX sockets on 127.0.0.1 only.
#include <cstdint>
#include <memory>
#include <string>

#include "LoopbackPeer.h"
#include "PageTest.h"
#include "pages/tcp/TcpPage.h"

// What RefreshControls shows for a mode and state (the page's table of states).
struct ExpectedLooks {
    int mode;
    int state;
    bool connectEnabled;
    const char* connectText;
    bool closeConnectEnabled;
    bool remoteHostEnabled;
    bool portEnabled;
    bool modeEnabled;
    bool sendEnabled;
    enum Peer { Idle, Listening, Connected } peer;
};
const ExpectedLooks& ExpectedLooksFor(int mode, int state);

// Bytes of the page's sends not yet taken by the system.
inline int QueuedOf(CTcpPage& page) {
    return page.m_pDataSocket ? page.m_pDataSocket->GetQueuedSendCount() : 0;
}

class TcpPageTest : public PageTest<CTcpPage, IDD_TCP_PAGE> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Checks every control RefreshControls sets against the table of states for the page's mode
    // and the given state; the peer label names peerPort on 127.0.0.1 when connected.
    void ExpectLooks(int state, std::uint16_t peerPort = 0);

    // Client mode: connects the page to the listener and returns the accepted peer.
    UniqueFd ConnectToPeer(LoopbackListener& listener);
    // Server mode: selects "Server", listens on a free port (state 2) and returns it.
    std::uint16_t StartListening();
    // A client of the test connects to the listening page and is served (state 3).
    UniqueFd ClientArrives(std::uint16_t port);

    // Puts bytes into the page's connection without letting the page run, then waits (still
    // without running it) until all of them are waiting there, so one read takes them all.
    void PutWaiting(int peerFd, const std::string& bytes);
    // As PutWaiting, then lets the page read until RX has grown by the bytes' length.
    void Deliver(int peerFd, const std::string& bytes);
    // Bytes waiting on the page's connection socket.
    std::size_t WaitingOnPage();

    // Shrinks the send buffer of the page's connection socket.
    void SetPageSendBuffer(int bytes);
    // The local port of the page's connection socket.
    std::uint16_t PageLocalPort();

private:
    void (*m_previousSigpipe)(int) = nullptr;
};

// Sends all bytes on a blocking or non-blocking fd without running the event loop; false if
// the deadline passed first.
bool SendWithoutPumping(int fd, const std::string& bytes, int timeoutMs = 5000);
// Bytes of a repeating pattern without zero bytes.
std::string PatternBytes(std::size_t size);
// A connection to 127.0.0.1:port through a socket of the test, with buffers of the given size.
UniqueFd ConnectWithBuffers(std::uint16_t port, int bytes);
