#pragma once
// A TCP peer on a thread of its own, so it keeps its pace whatever the UI thread is doing: it
// reads a few bytes at a time (or never), and may flood the connection as fast as it takes
// data. It runs for a bounded time and counts what it read and sent.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "LoopbackPeer.h"

struct PeerPace {
    // Bytes read every periodMs; 0 reads nothing.
    int readBytes = 0;
    int periodMs = 50;
    // Sends blocks as fast as the connection takes them.
    bool flood = false;
    // How long the peer runs at most.
    int maxRunMs = 30000;
};

class PacedPeer {
public:
    PacedPeer(UniqueFd fd, PeerPace pace);
    ~PacedPeer();
    PacedPeer(const PacedPeer&) = delete;
    PacedPeer& operator=(const PacedPeer&) = delete;

    // Ends the thread; the connection stays open.
    void Stop();
    int Fd() const { return m_fd.Get(); }
    std::uint64_t Received() const { return m_received; }
    std::uint64_t Sent() const { return m_sent; }
    // After Stop: reads what is waiting, on this thread, adding it to Received().
    void ReadWaitingNow();

private:
    void Run();
    void ReadSome(int bytes);
    void FloodSome();

    UniqueFd m_fd;
    PeerPace m_pace;
    std::string m_block;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_received{0};
    std::atomic<std::uint64_t> m_sent{0};
    std::thread m_thread;
};
