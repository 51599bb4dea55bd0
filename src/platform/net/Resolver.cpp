#include "platform/net/Resolver.h"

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

#include "platform/core/BlockingHold.h"

namespace {

struct ResolverSetting {
    ResolverFunction replacement;
    int timeoutMs = kResolveTimeoutMs;
};

ResolverSetting& Setting() {
    static ResolverSetting setting;
    return setting;
}

bool AskSystem(const std::string& host, std::uint32_t& ipv4) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    bool found = ::getaddrinfo(host.c_str(), nullptr, &hints, &result) == 0 && result != nullptr;
    if (found)
        ipv4 = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    if (result != nullptr)
        ::freeaddrinfo(result);
    return found;
}

// The pipe's write end wakes the waiting UI thread. Shared with the lookup thread, so that a
// lookup that outlives its wait still has somewhere to report and the fds close once both
// sides are done.
class Lookup {
public:
    Lookup(std::string host, ResolverFunction lookup)
        : m_host(std::move(host)), m_lookup(std::move(lookup)) {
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
        m_found = m_lookup(m_host, m_address);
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
    ResolverFunction m_lookup;
    int m_pipe[2] = {-1, -1};
    std::atomic<bool> m_done{false};
    bool m_found = false;
    std::uint32_t m_address = 0;
};

// getaddrinfo cannot be given a deadline, so it runs on its own thread and the UI thread
// waits for it with one.
bool ResolveName(const std::string& host, std::uint32_t& ipv4) {
    const ResolverSetting& setting = Setting();
    auto lookup = std::make_shared<Lookup>(host, setting.replacement ? setting.replacement
                                                                     : ResolverFunction(AskSystem));
    if (!lookup->Valid())
        return false;
    std::thread([lookup] { lookup->Run(); }).detach();
    if (CBlockingHold::WaitFd(lookup->ReadyFd(), POLLIN, setting.timeoutMs) == 0)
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
    return ResolveName(host, ipv4);
}

bool ParseDottedIpv4(const std::string& host, std::uint32_t& ipv4) {
    return ParseDotted(host, ipv4);
}

ResolverFunction NameResolver() {
    const ResolverSetting& setting = Setting();
    return setting.replacement ? setting.replacement : ResolverFunction(AskSystem);
}

int NameResolveTimeoutMs() {
    return Setting().timeoutMs;
}

void SetResolverForTest(ResolverFunction resolver, int timeoutMs) {
    Setting() = ResolverSetting{std::move(resolver), timeoutMs};
}
