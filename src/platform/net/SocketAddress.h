#pragma once
// SocketAddress: an IPv4 or IPv6 address with its port (and, for IPv6, its scope id), as a value.
// It parses the literals a user types ("127.0.0.1", "::1", "[::1]", "fe80::1%eth0") and gives
// the one text every part of the program shows a peer with: "addr:port" for IPv4 and
// "[addr]:port" for IPv6, an IPv4 peer reached through a dual-stack socket
// ("::ffff:a.b.c.d") shown as IPv4.
//
// Not in the Windows class library. Taking no system socket header, it can be used above the
// platform; the conversions to and from the system's sockaddr take it as bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class SocketAddress {
public:
    enum class Family { None, Ipv4, Ipv6 };
    static constexpr std::size_t kIpv6Bytes = 16;
    static constexpr std::size_t kIpv4Bytes = 4;
    using Bytes = std::array<std::uint8_t, kIpv6Bytes>;

    // No address: Family::None, shown as "".
    SocketAddress() = default;
    // ipv4 in network byte order, as in in_addr.
    static SocketAddress Ipv4(std::uint32_t ipv4, std::uint16_t port = 0);
    static SocketAddress Ipv6(const Bytes& bytes, std::uint16_t port = 0,
                              std::uint32_t scopeId = 0);
    // The wildcard address of a family (0.0.0.0 or ::).
    static SocketAddress Any(Family family, std::uint16_t port = 0);
    // The loopback address of a family (127.0.0.1 or ::1).
    static SocketAddress Loopback(Family family, std::uint16_t port = 0);

    // A numeric address with no port: dotted IPv4, or IPv6 with or without brackets and with an
    // optional zone ("%eth0" or "%2"). Never asks a resolver; a name, an unknown zone or
    // anything else gives nothing.
    static std::optional<SocketAddress> Parse(std::string_view text);
    // An address with its port: "a.b.c.d:port" or "[v6]:port".
    static std::optional<SocketAddress> ParseWithPort(std::string_view text);
    // From a system sockaddr (sockaddr_in or sockaddr_in6) of length bytes; nothing for any
    // other family or a short length.
    static std::optional<SocketAddress> FromSockaddr(const void* sockaddr, std::size_t length);
    // Writes the sockaddr_in or sockaddr_in6 into storage (at least sizeof(sockaddr_storage)
    // bytes) and returns its length; 0 for no address.
    std::size_t ToSockaddr(void* storage) const;
    // The system's AF_ value of the family (AF_UNSPEC for none).
    int SystemFamily() const;

    Family GetFamily() const { return m_family; }
    bool IsIpv4() const { return m_family == Family::Ipv4; }
    bool IsIpv6() const { return m_family == Family::Ipv6; }
    bool IsIpv4Mapped() const;
    bool IsAny() const;
    bool IsLoopback() const;
    bool IsMulticast() const;
    std::uint16_t Port() const { return m_port; }
    std::uint32_t ScopeId() const { return m_scopeId; }
    // The address bytes: 4 for IPv4, 16 for IPv6, none for no address.
    const std::uint8_t* Data() const { return m_bytes.data(); }
    std::size_t Size() const;
    // IPv4 only: the address in network byte order.
    std::uint32_t Ipv4NetworkOrder() const;

    SocketAddress WithPort(std::uint16_t port) const;
    // An IPv4-mapped IPv6 address as the IPv4 address it stands for; any other as it is.
    SocketAddress Unmapped() const;
    // An IPv4 address as the IPv4-mapped IPv6 address a dual-stack socket uses; any other as it is.
    SocketAddress Mapped() const;

    // "127.0.0.1", "::1", "fe80::1%eth0"; a mapped address as its IPv4 address.
    std::string AddressText() const;
    // "127.0.0.1:80" or "[::1]:80"; a mapped address as IPv4.
    std::string EndpointText() const;

    bool operator==(const SocketAddress& other) const;
    bool operator!=(const SocketAddress& other) const { return !(*this == other); }

private:
    Family m_family = Family::None;
    Bytes m_bytes{};
    std::uint16_t m_port = 0;
    std::uint32_t m_scopeId = 0;
};

// The text a peer is shown with, from an address text as the sockets give it and a port:
// "[addr]:port" when the address is IPv6 ("::1", "fe80::1%eth0"), "addr:port" otherwise (IPv4
// or a name); an address already in brackets is not bracketed twice.
std::string EndpointText(std::string_view address, unsigned port);
