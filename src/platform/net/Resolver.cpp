/*
 * Turns a host text into addresses: a numeric text is parsed on the spot, a name goes to a
 * resolver function on a detached thread. ResolveAddresses drives this through ResolveName, which
 * waits on the pipe of a Lookup it shares with that thread, and SelectFamilies then filters and
 * orders the answers. AddressResolver and NameResolver hand out the same resolver with neither
 * thread nor wait, for callers that bring their own. The replacement resolver and the wait bound
 * sit in one static setting, from which CurrentResolver copies the function before the thread
 * starts, so the lookup itself does not read the setting.
 */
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
    AddressResolverFunction replacement;
    int timeoutMs = kResolveTimeoutMs;
};

ResolverSetting& Setting() {
    static ResolverSetting setting;
    return setting;
}

// Appends to addresses and reports whether the list is non-empty, so the result is only meaningful
// for a list that comes in empty, as ResolveAddresses passes it.
bool AskSystem(const std::string& host, AddressFamilies families, AddressList& addresses) {
    addrinfo hints{};
    hints.ai_family = families == AddressFamilies::Both ? AF_UNSPEC : AF_INET;
    // Without a socket type getaddrinfo may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0)
        return false;
    for (const addrinfo* entry = result; entry != nullptr; entry = entry->ai_next) {
        // Entries that are neither IPv4 nor IPv6 come back as nullopt and are skipped; if nothing
        // else was found, the name counts as not found.
        if (auto address = SocketAddress::FromSockaddr(entry->ai_addr, entry->ai_addrlen))
            addresses.push_back(address->WithPort(0));
    }
    ::freeaddrinfo(result);
    return !addresses.empty();
}

AddressResolverFunction CurrentResolver() {
    const ResolverSetting& setting = Setting();
    return setting.replacement ? setting.replacement : AddressResolverFunction(AskSystem);
}

// The pipe's write end wakes the waiting UI thread. Shared with the lookup thread, so that a
// lookup that outlives its wait still has somewhere to report and the fds close once both
// sides are done.
class Lookup {
public:
    Lookup(std::string host, AddressFamilies families, AddressResolverFunction lookup)
        : m_host(std::move(host)), m_families(families), m_lookup(std::move(lookup)) {
        // Non-blocking, so that the lookup thread cannot hang in its write. On failure both ends
        // are -1, which Valid reports and the destructor skips.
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
        m_found = m_lookup(m_host, m_families, m_addresses);
        // The answers are written before this release store, and the store comes before the pipe
        // write. A waiter woken by the byte therefore finds m_done set and the answers complete.
        m_done.store(true, std::memory_order_release);
        char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(m_pipe[1], &byte, 1);
    }

    bool Result(AddressList& addresses) const {
        // The acquire pairs with the store in Run. Until it reads true, the other thread may still
        // be writing m_found and m_addresses, so they must not be touched.
        if (!m_done.load(std::memory_order_acquire) || !m_found)
            return false;
        addresses = m_addresses;
        return true;
    }

private:
    std::string m_host;
    AddressFamilies m_families;
    AddressResolverFunction m_lookup;
    int m_pipe[2] = {-1, -1};
    std::atomic<bool> m_done{false};
    bool m_found = false;
    AddressList m_addresses;
};

// getaddrinfo cannot be given a deadline, so it runs on its own thread and the UI thread
// waits for it with one.
bool ResolveName(const std::string& host, AddressFamilies families, AddressList& answers) {
    auto lookup = std::make_shared<Lookup>(host, families, CurrentResolver());
    if (!lookup->Valid())
        return false;
    // The lambda's own shared_ptr keeps the Lookup alive when ResolveName returns early; nobody
    // joins the thread.
    std::thread([lookup] { lookup->Run(); }).detach();
    if (CBlockingHold::WaitFd(lookup->ReadyFd(), POLLIN, Setting().timeoutMs) == 0)
        return false;
    return lookup->Result(answers);
}

bool Contains(const AddressList& list, const SocketAddress& address) {
    for (const SocketAddress& each : list) {
        if (each == address)
            return true;
    }
    return false;
}

} // namespace

AddressList SelectFamilies(const AddressList& answers, AddressFamilies families) {
    AddressList ipv6;
    AddressList ipv4;
    for (const SocketAddress& answer : answers) {
        const SocketAddress address = answer.Unmapped().WithPort(0);
        AddressList& list = address.IsIpv4() ? ipv4 : ipv6;
        if (!Contains(list, address) && (address.IsIpv4() || families == AddressFamilies::Both))
            list.push_back(address);
    }
    AddressList ordered;
    // Takes one address of each family per round and goes on with the longer list: IPv6 x, y, z
    // and IPv4 a become x, a, y, z.
    for (std::size_t i = 0; i < ipv6.size() || i < ipv4.size(); ++i) {
        if (i < ipv6.size())
            ordered.push_back(ipv6[i]);
        if (i < ipv4.size())
            ordered.push_back(ipv4[i]);
    }
    return ordered;
}

bool ResolveAddresses(const std::string& host, AddressFamilies families, AddressList& addresses) {
    if (host.empty())
        return false;
    if (const auto literal = SocketAddress::Parse(host)) {
        addresses = {literal->Unmapped()};
        return true;
    }
    // Collected apart from addresses, so that the caller's list is unchanged when the lookup
    // fails.
    AddressList answers;
    if (!ResolveName(host, families, answers))
        return false;
    AddressList selected = SelectFamilies(answers, families);
    if (selected.empty())
        return false;
    addresses = std::move(selected);
    return true;
}

const char* WildcardToReach(const std::string& host) {
    const auto literal = SocketAddress::Parse(host);
    return literal && literal->Unmapped().IsIpv6() ? "::" : nullptr;
}

bool ResolveIpv4(const std::string& host, std::uint32_t& ipv4) {
    if (ParseDottedIpv4(host, ipv4))
        return true;
    AddressList addresses;
    if (host.find(':') != std::string::npos ||
        !ResolveAddresses(host, AddressFamilies::Ipv4, addresses))
        return false;
    ipv4 = addresses.front().Ipv4NetworkOrder();
    return true;
}

bool ParseDottedIpv4(const std::string& host, std::uint32_t& ipv4) {
    in_addr addr{};
    if (::inet_pton(AF_INET, host.c_str(), &addr) != 1)
        return false;
    ipv4 = addr.s_addr;
    return true;
}

AddressResolverFunction AddressResolver() {
    return CurrentResolver();
}

ResolverFunction NameResolver() {
    // The copy lives in the returned function, so a later change of the setting does not affect a
    // function already handed out.
    AddressResolverFunction resolver = CurrentResolver();
    return [resolver](const std::string& host, std::uint32_t& ipv4) {
        AddressList answers;
        if (!resolver(host, AddressFamilies::Ipv4, answers))
            return false;
        // The resolver may give more than the family asked for, so its answers are filtered here
        // as well.
        const AddressList selected = SelectFamilies(answers, AddressFamilies::Ipv4);
        if (selected.empty())
            return false;
        ipv4 = selected.front().Ipv4NetworkOrder();
        return true;
    };
}

int NameResolveTimeoutMs() {
    return Setting().timeoutMs;
}

void SetAddressResolverForTest(AddressResolverFunction resolver, int timeoutMs) {
    Setting() = ResolverSetting{std::move(resolver), timeoutMs};
}

void SetResolverForTest(ResolverFunction resolver, int timeoutMs) {
    // Wrapping an empty function in the lambda below would give a non-empty one, and
    // CurrentResolver would no longer fall back to AskSystem.
    if (!resolver) {
        SetAddressResolverForTest({}, timeoutMs);
        return;
    }
    SetAddressResolverForTest(
        [resolver](const std::string& host, AddressFamilies, AddressList& addresses) {
            std::uint32_t ipv4 = 0;
            if (!resolver(host, ipv4))
                return false;
            addresses.push_back(SocketAddress::Ipv4(ipv4));
            return true;
        },
        timeoutMs);
}
