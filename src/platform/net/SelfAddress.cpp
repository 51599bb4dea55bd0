/*
 * Tells whether a datagram's sender is the receiving socket itself. Of takes a snapshot of the
 * socket's port and addresses, and IsSelf compares each sender with it. Both pass addresses
 * through Normalized, which gives IPv4 and IPv6 one 16-byte form, so a plain memcmp works across
 * families.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstring>

#include "platform/net/SelfAddress.h"

namespace {

// An address as IPv6 (IPv4 mapped), and its port; false for another family.
bool Normalized(const sockaddr* address, in6_addr& out, unsigned short* port) {
    // getifaddrs can list an interface without an address.
    if (address == nullptr)
        return false;
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        out = v6->sin6_addr;
        if (port != nullptr)
            *port = v6->sin6_port;
        return true;
    }
    if (address->sa_family != AF_INET)
        return false;
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    out = in6_addr{};
    out.s6_addr[10] = 0xff;
    out.s6_addr[11] = 0xff;
    std::memcpy(&out.s6_addr[12], &v4->sin_addr, 4);
    if (port != nullptr)
        *port = v4->sin_port;
    return true;
}

bool IsWildcardOrGroup(const in6_addr& a) {
    if (IN6_IS_ADDR_UNSPECIFIED(&a) || IN6_IS_ADDR_MULTICAST(&a))
        return true;
    if (!IN6_IS_ADDR_V4MAPPED(&a))
        return false;
    std::uint32_t v4 = 0;
    std::memcpy(&v4, &a.s6_addr[12], 4);
    // IN_MULTICAST expects host byte order, while the copied bytes are in network order.
    return v4 == htonl(INADDR_ANY) || IN_MULTICAST(ntohl(v4));
}

bool IsLoopback(const in6_addr& a) {
    return IN6_IS_ADDR_LOOPBACK(&a) || (IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127);
}

} // namespace

SelfAddress SelfAddress::Of(int fd) {
    SelfAddress self;
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    in6_addr address{};
    // On failure a default object is returned; its port 0 makes IsSelf answer false for every
    // sender.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0 ||
        !Normalized(reinterpret_cast<const sockaddr*>(&bound), address, &self.m_port))
        return {};
    if (!IsWildcardOrGroup(address)) {
        self.m_addresses.push_back(address);
        return self;
    }
    // Set before the interfaces are listed, so loopback senders are still recognised if getifaddrs
    // fails.
    self.m_anyLocal = true;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return self;
    for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        in6_addr held{};
        // Interface entries of other families, such as link-layer ones, are skipped here.
        if (Normalized(a->ifa_addr, held, nullptr))
            self.m_addresses.push_back(held);
    }
    ::freeifaddrs(list);
    return self;
}

bool SelfAddress::IsSelf(const EngineAddress& from) const {
    in6_addr sender{};
    unsigned short port = 0;
    // Both ports are in network byte order and are compared without conversion.
    if (m_port == 0 ||
        !Normalized(reinterpret_cast<const sockaddr*>(&from.storage), sender, &port) ||
        port != m_port)
        return false;
    // Any loopback address is this machine's, though only 127.0.0.1 is listed.
    if (m_anyLocal && IsLoopback(sender))
        return true;
    for (const in6_addr& own : m_addresses)
        if (std::memcmp(&own, &sender, sizeof own) == 0)
            return true;
    return false;
}
