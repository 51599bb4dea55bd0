#pragma once
// Peers for socket tests, made of plain POSIX sockets on 127.0.0.1 only. Waits run the event
// loop (PumpUntil), so the socket under test keeps working while a peer waits for it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Owns one file descriptor.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    int Release();
    void Reset(int fd = -1);

private:
    int m_fd = -1;
};

// The local port a socket is bound to (0 on failure).
std::uint16_t LocalPort(int fd);
// A TCP port on 127.0.0.1 that nothing listens on now (bound once to port 0 and let go).
std::uint16_t FreePort();

// A TCP listener on 127.0.0.1; port 0 takes any free port.
class LoopbackListener {
public:
    explicit LoopbackListener(int backlog = 16, std::uint16_t port = 0);
    std::uint16_t Port() const { return LocalPort(m_fd.Get()); }
    int Fd() const { return m_fd.Get(); }
    // Waits up to timeoutMs for a client; an invalid fd when none came.
    UniqueFd Accept(int timeoutMs = 5000);

private:
    UniqueFd m_fd;
};

// A TCP connection to 127.0.0.1:port. Non-blocking ones return while still connecting.
UniqueFd ConnectLoopback(std::uint16_t port);
UniqueFd ConnectLoopbackNonBlocking(std::uint16_t port);

// Makes connections with connect to a listener of backlog 0 that never accepts, and waits until
// its queue holds one: from then on the queue is full, so a connection made after it is never
// answered, as from a silent host. (Before the queue is full, a connection could be answered
// and then dropped, which a client sees as connected.)
std::vector<UniqueFd> FillBacklog(int listenerFd, const std::function<UniqueFd()>& connect);

// A listener on 127.0.0.1 whose backlog is full and that never accepts.
struct SilentLoopbackListener {
    LoopbackListener listener{0};
    std::vector<UniqueFd> fillers;
    SilentLoopbackListener();
    std::uint16_t Port() const { return listener.Port(); }
};

// Sends bytes as one datagram to an IPv4 multicast group at port, out of the loopback interface
// (where the members of these tests are); true when the system took it whole.
bool SendToGroupOnLoopback(const char* group, std::uint16_t port, const std::string& bytes);

// Sends all of data (the fd may be non-blocking; waits pump the event loop).
bool SendAll(int fd, const std::string& data, int timeoutMs = 5000);
// Reads until count bytes have come, the peer closes, or the deadline passes.
std::string ReadCount(int fd, std::size_t count, int timeoutMs = 5000);
// Reads what is waiting now, without waiting.
std::string ReadWaiting(int fd);
// Closes the connection with a reset instead of an orderly close.
void CloseWithReset(UniqueFd& fd);
// Sets SO_SNDBUF / SO_RCVBUF (the system may round the value up).
void SetBufferSizes(int fd, int sendBytes, int receiveBytes);

struct Datagram {
    std::string bytes;
    std::string address;
    std::uint16_t port = 0;
};

// A UDP socket bound to 127.0.0.1 on a free port.
class UdpPeer {
public:
    UdpPeer();
    std::uint16_t Port() const { return LocalPort(m_fd.Get()); }
    int Fd() const { return m_fd.Get(); }
    bool SendTo(std::uint16_t port, const std::string& bytes);
    // Waits up to timeoutMs for one datagram.
    std::optional<Datagram> Receive(int timeoutMs = 5000);

private:
    UniqueFd m_fd;
};
