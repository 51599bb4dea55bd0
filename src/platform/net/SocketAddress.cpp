/*
 * Holds one IPv4 or IPv6 endpoint, or none, as a value, and converts it from and to text and the
 * system's sockaddr structures. Address bytes stay in network order, with IPv4 in the first four,
 * while the port is kept in host order and swapped only in FromSockaddr and ToSockaddr. Unmapped
 * and Mapped move between plain IPv4 and its ::ffff: form; the loopback and multicast tests and
 * the text output unmap first, so both forms give the same answer there. Equality does not, so
 * callers that compare addresses must bring them to one form.
 */
#include "platform/net/SocketAddress.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

constexpr std::uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
constexpr std::size_t kMappedPrefixBytes = sizeof kMappedPrefix;

// A zone after '%': an interface name the machine has, or its index as a number.
std::optional<std::uint32_t> ParseZone(std::string_view zone) {
    // IF_NAMESIZE counts the terminating null, so a name of that length cannot exist.
    if (zone.empty() || zone.size() >= IF_NAMESIZE)
        return std::nullopt;
    std::uint32_t index = 0;
    const auto [end, error] = std::from_chars(zone.data(), zone.data() + zone.size(), index);
    // The whole zone must be digits to count as an index: "12" is index 12, while "12ab" stops
    // early and is tried as an interface name. An index is not checked against the machine's
    // interfaces.
    if (error == std::errc() && end == zone.data() + zone.size())
        return index;
    const std::string name(zone);
    index = ::if_nametoindex(name.c_str());
    if (index == 0)
        return std::nullopt;
    return index;
}

// Falls back to the number when the index has no interface name; ParseZone reads either form.
std::string ZoneText(std::uint32_t scopeId) {
    char name[IF_NAMESIZE] = {};
    if (::if_indextoname(scopeId, name) != nullptr)
        return name;
    return std::to_string(scopeId);
}

std::optional<SocketAddress> ParseIpv6(std::string_view text) {
    std::uint32_t scopeId = 0;
    // inet_pton does not take a zone, so it is cut off first: "fe80::1%2" becomes "fe80::1" with
    // scope 2. An empty zone, as in "fe80::1%", fails the whole parse.
    const std::size_t percent = text.find('%');
    if (percent != std::string_view::npos) {
        const auto zone = ParseZone(text.substr(percent + 1));
        if (!zone)
            return std::nullopt;
        scopeId = *zone;
        text = text.substr(0, percent);
    }
    // inet_pton needs a null-terminated string, which a string_view does not promise.
    const std::string literal(text);
    SocketAddress::Bytes bytes{};
    if (::inet_pton(AF_INET6, literal.c_str(), bytes.data()) != 1)
        return std::nullopt;
    return SocketAddress::Ipv6(bytes, 0, scopeId);
}

std::optional<std::uint16_t> ParsePort(std::string_view text) {
    unsigned port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The digits must fill the whole text and fit 16 bits: "", "80x" and "65536" are all refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || port > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

} // namespace

// ipv4 is in network byte order and copied as it stands; port is in host order.
SocketAddress SocketAddress::Ipv4(std::uint32_t ipv4, std::uint16_t port) {
    SocketAddress address;
    address.m_family = Family::Ipv4;
    std::memcpy(address.m_bytes.data(), &ipv4, kIpv4Bytes);
    address.m_port = port;
    return address;
}

SocketAddress SocketAddress::Ipv6(const Bytes& bytes, std::uint16_t port, std::uint32_t scopeId) {
    SocketAddress address;
    address.m_family = Family::Ipv6;
    address.m_bytes = bytes;
    address.m_port = port;
    address.m_scopeId = scopeId;
    return address;
}

SocketAddress SocketAddress::Any(Family family, std::uint16_t port) {
    if (family == Family::Ipv6)
        return Ipv6(Bytes{}, port);
    return family == Family::Ipv4 ? Ipv4(htonl(INADDR_ANY), port) : SocketAddress();
}

SocketAddress SocketAddress::Loopback(Family family, std::uint16_t port) {
    if (family == Family::Ipv6) {
        Bytes bytes{};
        bytes[kIpv6Bytes - 1] = 1;
        return Ipv6(bytes, port);
    }
    return family == Family::Ipv4 ? Ipv4(htonl(INADDR_LOOPBACK), port) : SocketAddress();
}

std::optional<SocketAddress> SocketAddress::Parse(std::string_view text) {
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        return ParseIpv6(text.substr(1, text.size() - 2));
    // Dotted IPv4 never contains a colon, so one is enough to choose the IPv6 parser.
    if (text.find(':') != std::string_view::npos)
        return ParseIpv6(text);
    const std::string literal(text);
    in_addr addr{};
    if (::inet_pton(AF_INET, literal.c_str(), &addr) != 1)
        return std::nullopt;
    return Ipv4(addr.s_addr);
}

std::optional<SocketAddress> SocketAddress::ParseWithPort(std::string_view text) {
    std::string_view host;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        // For "[::1]:80" the "]:" is found at 4, which leaves "::1" as host and "80" as port. A
        // bracketed address without a port is refused.
        const std::size_t close = text.find("]:");
        if (close == std::string_view::npos)
            return std::nullopt;
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
        const auto address = ParseIpv6(host);
        const auto number = ParsePort(port);
        if (!address || !number)
            return std::nullopt;
        return address->WithPort(*number);
    }
    const std::size_t colon = text.find(':');
    // Without brackets exactly one colon is allowed, since in "::1:80" the port could not be told
    // from the address.
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos)
        return std::nullopt;
    const auto address = Parse(text.substr(0, colon));
    const auto number = ParsePort(text.substr(colon + 1));
    if (!address || !number)
        return std::nullopt;
    return address->WithPort(*number);
}

std::optional<SocketAddress> SocketAddress::FromSockaddr(const void* sockaddrBytes,
                                                         std::size_t length) {
    if (sockaddrBytes == nullptr || length < sizeof(sa_family_t))
        return std::nullopt;
    // Copying into a local sockaddr_storage gives the right alignment whatever the caller's
    // pointer has, and the min keeps a larger length from overrunning it.
    sockaddr_storage storage{};
    std::memcpy(&storage, sockaddrBytes, std::min(length, sizeof storage));
    // The length must cover the whole structure of the family, so that a truncated address is
    // refused and not read as zeros.
    if (storage.ss_family == AF_INET && length >= sizeof(sockaddr_in)) {
        const auto& sin = reinterpret_cast<const sockaddr_in&>(storage);
        return Ipv4(sin.sin_addr.s_addr, ntohs(sin.sin_port));
    }
    if (storage.ss_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        const auto& sin6 = reinterpret_cast<const sockaddr_in6&>(storage);
        Bytes bytes{};
        std::memcpy(bytes.data(), &sin6.sin6_addr, kIpv6Bytes);
        return Ipv6(bytes, ntohs(sin6.sin6_port), sin6.sin6_scope_id);
    }
    return std::nullopt;
}

// Returns the number of bytes written, which connect takes as the address length. The storage must
// have room for a sockaddr_in6. Without a family nothing is written and 0 is returned.
std::size_t SocketAddress::ToSockaddr(void* storage) const {
    if (m_family == Family::Ipv4) {
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_port = htons(m_port);
        std::memcpy(&sin.sin_addr, m_bytes.data(), kIpv4Bytes);
        std::memcpy(storage, &sin, sizeof sin);
        return sizeof sin;
    }
    if (m_family == Family::Ipv6) {
        sockaddr_in6 sin6{};
        sin6.sin6_family = AF_INET6;
        sin6.sin6_port = htons(m_port);
        sin6.sin6_scope_id = m_scopeId;
        std::memcpy(&sin6.sin6_addr, m_bytes.data(), kIpv6Bytes);
        std::memcpy(storage, &sin6, sizeof sin6);
        return sizeof sin6;
    }
    return 0;
}

int SocketAddress::SystemFamily() const {
    switch (m_family) {
    case Family::Ipv4:
        return AF_INET;
    case Family::Ipv6:
        return AF_INET6;
    case Family::None:
        break;
    }
    return AF_UNSPEC;
}

bool SocketAddress::IsIpv4Mapped() const {
    return m_family == Family::Ipv6 &&
           std::memcmp(m_bytes.data(), kMappedPrefix, kMappedPrefixBytes) == 0;
}

bool SocketAddress::IsAny() const {
    const Bytes zero{};
    return m_family != Family::None && std::memcmp(m_bytes.data(), zero.data(), Size()) == 0;
}

bool SocketAddress::IsLoopback() const {
    const SocketAddress plain = Unmapped();
    if (plain.IsIpv4())
        return plain.m_bytes[0] == 127;
    return plain == Loopback(Family::Ipv6, plain.m_port) && plain.m_scopeId == 0;
}

bool SocketAddress::IsMulticast() const {
    const SocketAddress plain = Unmapped();
    // The top four bits 1110 cover 224 to 239: 239 is 0xef, and masked it gives 0xe0.
    if (plain.IsIpv4())
        return (plain.m_bytes[0] & 0xf0) == 0xe0;
    return plain.IsIpv6() && plain.m_bytes[0] == 0xff;
}

std::size_t SocketAddress::Size() const {
    switch (m_family) {
    case Family::Ipv4:
        return kIpv4Bytes;
    case Family::Ipv6:
        return kIpv6Bytes;
    case Family::None:
        break;
    }
    return 0;
}

std::uint32_t SocketAddress::Ipv4NetworkOrder() const {
    std::uint32_t ipv4 = 0;
    if (m_family == Family::Ipv4)
        std::memcpy(&ipv4, m_bytes.data(), kIpv4Bytes);
    return ipv4;
}

SocketAddress SocketAddress::WithPort(std::uint16_t port) const {
    SocketAddress copy = *this;
    copy.m_port = port;
    return copy;
}

SocketAddress SocketAddress::Unmapped() const {
    if (!IsIpv4Mapped())
        return *this;
    std::uint32_t ipv4 = 0;
    std::memcpy(&ipv4, m_bytes.data() + kMappedPrefixBytes, kIpv4Bytes);
    // The port is carried over; a scope id is dropped.
    return Ipv4(ipv4, m_port);
}

SocketAddress SocketAddress::Mapped() const {
    if (m_family != Family::Ipv4)
        return *this;
    Bytes bytes{};
    std::memcpy(bytes.data(), kMappedPrefix, kMappedPrefixBytes);
    std::memcpy(bytes.data() + kMappedPrefixBytes, m_bytes.data(), kIpv4Bytes);
    return Ipv6(bytes, m_port);
}

// A mapped address is shown in dotted form, a scoped one with its zone after '%', and one without
// a family as empty text.
std::string SocketAddress::AddressText() const {
    const SocketAddress plain = Unmapped();
    char text[INET6_ADDRSTRLEN] = {};
    if (plain.IsIpv4()) {
        ::inet_ntop(AF_INET, plain.m_bytes.data(), text, sizeof text);
        return text;
    }
    if (!plain.IsIpv6())
        return {};
    ::inet_ntop(AF_INET6, plain.m_bytes.data(), text, sizeof text);
    std::string result = text;
    if (plain.m_scopeId != 0)
        result += "%" + ZoneText(plain.m_scopeId);
    return result;
}

std::string SocketAddress::EndpointText() const {
    // The leading :: reaches the free function, which the member of the same name would otherwise
    // hide.
    return ::EndpointText(AddressText(), m_port);
}

bool SocketAddress::operator==(const SocketAddress& other) const {
    // Only the bytes the family uses are compared. Port and scope count as well, so lists that
    // look for duplicates set the ports alike first.
    return m_family == other.m_family && m_port == other.m_port && m_scopeId == other.m_scopeId &&
           std::memcmp(m_bytes.data(), other.m_bytes.data(), Size()) == 0;
}

std::string EndpointText(std::string_view address, unsigned port) {
    // "[::1]" as typed in a host box is shown as "::1" would be.
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    std::string text;
    // A colon marks IPv6, whose brackets keep the port apart: "::1" and 80 give "[::1]:80", while
    // a host name or IPv4 address gets none.
    const bool ipv6 = address.find(':') != std::string_view::npos;
    if (ipv6)
        text += '[';
    text += address;
    if (ipv6)
        text += ']';
    text += ':';
    text += std::to_string(port);
    return text;
}
