#include "platform/Resolver.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "platform/BlockingHold.h"

namespace {

ResolverFunction& TestResolver() {
    static ResolverFunction resolver;
    return resolver;
}

// The pipe's write end wakes the waiting UI thread. Shared with the lookup thread, so that a
// lookup that outlives its wait still has somewhere to report and the fds close once both
// sides are done.
class Lookup {
public:
    explicit Lookup(std::string host) : m_host(std::move(host)) {
        if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            m_pipe[0] = m_pipe[1] = -1;
    }
    ~Lookup() {
        for (int fd : m_pipe) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;

    bool Valid() const { return m_pipe[0] >= 0; }
    int ReadyFd() const { return m_pipe[0]; }

    void Run() {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* result = nullptr;
        if (::getaddrinfo(m_host.c_str(), nullptr, &hints, &result) == 0 && result != nullptr) {
            const auto* sin = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
            m_address = sin->sin_addr.s_addr;
            m_found = true;
        }
        if (result != nullptr)
            ::freeaddrinfo(result);
        m_done.store(true, std::memory_order_release);
        char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(m_pipe[1], &byte, 1);
    }

    bool Result(std::uint32_t& ipv4) const {
        if (!m_done.load(std::memory_order_acquire) || !m_found)
            return false;
        ipv4 = m_address;
        return true;
    }

private:
    std::string m_host;
    int m_pipe[2] = {-1, -1};
    std::atomic<bool> m_done{false};
    bool m_found = false;
    std::uint32_t m_address = 0;
};

// getaddrinfo cannot be given a deadline, so it runs on its own thread and the UI thread
// waits for it with one.
bool SystemResolve(const std::string& host, std::uint32_t& ipv4) {
    auto lookup = std::make_shared<Lookup>(host);
    if (!lookup->Valid())
        return false;
    std::thread([lookup] { lookup->Run(); }).detach();
    if (CBlockingHold::WaitFd(lookup->ReadyFd(), POLLIN, kResolveTimeoutMs) == 0)
        return false;
    return lookup->Result(ipv4);
}

bool ParseDotted(const std::string& host, std::uint32_t& ipv4) {
    in_addr addr{};
    if (::inet_pton(AF_INET, host.c_str(), &addr) != 1)
        return false;
    ipv4 = addr.s_addr;
    return true;
}

} // namespace

bool ResolveIpv4(const std::string& host, std::uint32_t& ipv4) {
    if (host.empty())
        return false;
    if (ParseDotted(host, ipv4))
        return true;
    if (TestResolver())
        return TestResolver()(host, ipv4);
    return SystemResolve(host, ipv4);
}

void SetResolverForTest(ResolverFunction resolver) { TestResolver() = std::move(resolver); }
