/*
 * Drives one connected socket from a separate thread in short passes: each sends a block if
 * flooding, reads if a period is due, then polls briefly. The stop flag and byte counters are
 * atomic because other threads use them meanwhile. The thread works on this object's members, so
 * the destructor joins it before they go.
 */
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

#include "PacedPeer.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Short, so the pace of reading is kept within a few milliseconds.
constexpr int kPollSliceMs = 2;
constexpr std::size_t kFloodBlock = 64 * 1024;

} // namespace

PacedPeer::PacedPeer(UniqueFd fd, PeerPace pace)
    : m_fd(std::move(fd)), m_pace(pace), m_block(kFloodBlock, 'f') {
    // Started in the body, when every member the thread uses is already set up.
    m_thread = std::thread([this] { Run(); });
}

PacedPeer::~PacedPeer() {
    Stop();
}

// May be called again, as the destructor does: once joined, the thread is no longer joinable.
void PacedPeer::Stop() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void PacedPeer::Run() {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(m_pace.maxRunMs);
    Clock::time_point nextRead = Clock::now() + std::chrono::milliseconds(m_pace.periodMs);
    while (!m_stop && Clock::now() < end) {
        if (m_pace.flood)
            FloodSome();
        if (m_pace.readBytes > 0 && Clock::now() >= nextRead) {
            ReadSome(m_pace.readBytes);
            // Counted from the planned time, not from now, so late reads are made up. With a 50 ms
            // period and a first pass at 120 ms, the reads due at 50 and 100 follow in successive
            // passes.
            nextRead += std::chrono::milliseconds(m_pace.periodMs);
        }
        // When flooding, the poll ends early once there is room to send; otherwise it mostly
        // serves as the pause between passes.
        pollfd pfd{m_fd.Get(), static_cast<short>(m_pace.flood ? POLLOUT : 0), 0};
        ::poll(&pfd, 1, kPollSliceMs);
    }
}

void PacedPeer::ReadSome(int bytes) {
    std::vector<char> buffer(static_cast<std::size_t>(bytes));
    std::size_t got = 0;
    while (got < buffer.size()) {
        const ssize_t n =
            ::recv(m_fd.Get(), buffer.data() + got, buffer.size() - got, MSG_DONTWAIT);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    m_received += got;
}

void PacedPeer::FloodSome() {
    const ssize_t n =
        ::send(m_fd.Get(), m_block.data(), m_block.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0)
        m_sent += static_cast<std::uint64_t>(n);
}

void PacedPeer::ReadWaitingNow() {
    m_received += ReadWaiting(m_fd.Get()).size();
}
