#pragma once
// The fixture of the UDP page's tests: the page made as the view makes it (dialog template 131,
// shown, enabled, initial update) on the offscreen platform, driven by clicks, against peers of
// plain POSIX sockets on 127.0.0.1 only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "LoopbackPeer.h"
#include "PageTest.h"
#include "pages/udp/UdpPage.h"

namespace udptest {

// A UDP port on all local addresses that nothing holds now (bound once to port 0, let go).
std::uint16_t FreeUdpPort();
// Bytes of a repeating pattern without zero bytes.
std::string Pattern(std::size_t size);
// True when a datagram waits on the socket, unread.
bool Readable(int fd);

} // namespace udptest

// Bytes of the page's sends not yet taken by the system.
inline int QueuedOf(CUdpPage& page) {
    return page.m_pSocket ? page.m_pSocket->GetQueuedSendCount() : 0;
}

class UdpPageTest : public PageTest<CUdpPage, IDD_UDP_PAGE> {
protected:
    void TearDown() override;

    // Checks every control the refresh sets against the table for the state; the peer label
    // names the send target in state 2.
    void ExpectLooks(int state);

    // Bind mode on a free port, Start: state 1. Returns the port.
    std::uint16_t StartBind();
    // SendDirect mode to 127.0.0.1:port, Start: state 2.
    void StartSendDirect(std::uint16_t port);
    // The local port of the page's socket.
    std::uint16_t PagePort();
    // Bytes waiting on the page's socket, unread.
    bool PageHasWaiting();

    // The peer sends bytes to the page; the page's handling runs until nothing waits on its
    // socket and done() holds (default: RX has grown by the bytes' length).
    void Deliver(UdpPeer& peer, const std::string& bytes, std::function<bool()> done = {});
    // Clicks Send with the text in the send box.
    void SendText(const std::string& text);
};
