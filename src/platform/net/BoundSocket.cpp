// System headers first: they declare some names of WinSock.h themselves.
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/net/BoundSocket.h"
#include "platform/net/SocketAddress.h"
#include "platform/net/SocketError.h"
#include "platform/net/WinSock.h"

namespace {

constexpr int kDatagramReceiveBuffer = 4 << 20;
constexpr int kMaxHops = 255;

// Where the socket goes: its family, the address it is bound to, and what holds it to this
// machine.
struct Placement {
    int family = AF_INET;
    sockaddr_storage address{};
    socklen_t length = 0;
    int v6only = -1;            // -1: left as the system has it
    std::string device;         // SO_BINDTODEVICE
    unsigned joinInterface = 0; // the interface of the join and the sends when none is given
};

// A literal of either family as the system's address (port 0).
bool ParseLiteral(const std::string& text, sockaddr_storage& address, socklen_t& length) {
    const std::optional<SocketAddress> parsed = SocketAddress::Parse(text);
    address = sockaddr_storage{};
    length = parsed ? static_cast<socklen_t>(parsed->ToSockaddr(&address)) : 0;
    return length != 0;
}

int Fail(int wsaCode) {
    FailWithCode(wsaCode);
    return -1;
}

void SetPort(sockaddr_storage& address, unsigned port) {
    if (address.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(address).sin6_port = htons(static_cast<uint16_t>(port));
    else
        reinterpret_cast<sockaddr_in&>(address).sin_port = htons(static_cast<uint16_t>(port));
}

Placement Wildcard(int family, int v6only) {
    Placement p;
    p.family = family;
    p.address.ss_family = static_cast<sa_family_t>(family);
    p.length = family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    p.v6only = family == AF_INET6 ? v6only : -1;
    return p;
}

Placement IPv4Loopback() {
    Placement p = Wildcard(AF_INET, -1);
    reinterpret_cast<sockaddr_in&>(p.address).sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return p;
}

// Whether the interface holds the address (the port is not looked at).
bool HoldsAddress(const sockaddr* held, const sockaddr_storage& address) {
    if (held == nullptr || held->sa_family != address.ss_family)
        return false;
    if (held->sa_family == AF_INET)
        return reinterpret_cast<const sockaddr_in*>(held)->sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr;
    return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(held)->sin6_addr,
                       &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr,
                       sizeof(in6_addr)) == 0;
}

// The index of the interface that holds the address, or of the first loopback interface
// (address null); 0 when none does.
unsigned InterfaceHolding(const sockaddr_storage* address) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return 0;
    unsigned index = 0;
    for (const ifaddrs* a = list; a != nullptr && index == 0; a = a->ifa_next) {
        const bool match = address != nullptr ? HoldsAddress(a->ifa_addr, *address)
                                              : (a->ifa_flags & IFF_LOOPBACK) != 0;
        if (match)
            index = ::if_nametoindex(a->ifa_name);
    }
    ::freeifaddrs(list);
    return index;
}

std::string LoopbackDeviceName() {
    char name[IF_NAMESIZE] = {};
    const unsigned index = InterfaceHolding(nullptr);
    if (index != 0 && ::if_indextoname(index, name) != nullptr)
        return name;
    return "lo";
}

// An interface by name, index or an address it holds; false when there is none such.
bool InterfaceIndex(const std::string& text, unsigned& index) {
    if (text.find_first_not_of("0123456789") == std::string::npos) {
        char name[IF_NAMESIZE] = {};
        index = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
        return index != 0 && ::if_indextoname(index, name) != nullptr;
    }
    index = ::if_nametoindex(text.c_str());
    if (index != 0)
        return true;
    sockaddr_storage address{};
    socklen_t length = 0;
    if (!ParseLiteral(text, address, length))
        return false;
    index = InterfaceHolding(&address);
    return index != 0;
}

bool IsMulticast(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET)
        return IN_MULTICAST(ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr));
    return IN6_IS_ADDR_MULTICAST(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
}

// Where the options put the socket; false (with the code) for what cannot be placed.
bool Place(const BindOptions& options, int groupFamily, const sockaddr_storage& group, Placement& p,
           int& wsaError) {
    switch (options.scope) {
    case BindScope::AllIpv4:
        // An IPv6 group needs an IPv6 socket: the wildcard of that family alone.
        p = groupFamily == AF_INET6 ? Wildcard(AF_INET6, 1) : Wildcard(AF_INET, -1);
        return true;
    case BindScope::AllInterfaces:
        p = Wildcard(AF_INET6, 0);
        return true;
    case BindScope::Loopback:
        p = Wildcard(AF_INET6, 0);
        p.device = LoopbackDeviceName();
        p.joinInterface = ::if_nametoindex(p.device.c_str());
        return true;
    case BindScope::Address:
        break;
    }
    Placement given;
    if (!ParseLiteral(options.address, given.address, given.length)) {
        wsaError = WSAEINVAL;
        return false;
    }
    given.family = given.address.ss_family;
    given.v6only = given.family == AF_INET6 ? 1 : -1;
    if (groupFamily != AF_UNSPEC && groupFamily != given.family) {
        wsaError = WSAEAFNOSUPPORT;
        return false;
    }
    // The address must be the machine's even where the group is what the socket is bound to.
    given.joinInterface = InterfaceHolding(&given.address);
    if (groupFamily != AF_UNSPEC) {
        if (given.joinInterface == 0 && !IsMulticast(given.address)) {
            wsaError = WSAEADDRNOTAVAIL;
            return false;
        }
        const unsigned joinInterface = given.joinInterface;
        given.address = group;
        given.joinInterface = joinInterface;
    }
    p = given;
    return true;
}

// A socket of the placement's family, held and bound; -1 with errno.
int MakeBound(int type, unsigned port, Placement& p) {
    const int fd = ::socket(p.family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    // As CAsyncSocket::Create: a stream port held only by closed connections may be bound
    // again, and a datagram socket has room for a burst.
    if (type == SOCK_STREAM)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    else
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kDatagramReceiveBuffer,
                     sizeof kDatagramReceiveBuffer);
    bool placed = p.v6only < 0 ||
                  ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &p.v6only, sizeof p.v6only) == 0;
    placed = placed &&
             (p.device.empty() || ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, p.device.c_str(),
                                               static_cast<socklen_t>(p.device.size())) == 0);
    SetPort(p.address, port);
    placed = placed && ::bind(fd, reinterpret_cast<const sockaddr*>(&p.address), p.length) == 0;
    if (!placed) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

bool SetInt(int fd, int level, int name, int value) {
    return ::setsockopt(fd, level, name, &value, sizeof value) == 0;
}

// The options of multicast sends at one family's level.
bool SetMulticastSends(int fd, int family, unsigned interface, int hops) {
    if (family == AF_INET6) {
        const bool ifSet = interface == 0 ||
                           SetInt(fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, static_cast<int>(interface));
        return ifSet && (hops == 0 || SetInt(fd, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, hops));
    }
    ip_mreqn request{};
    request.imr_ifindex = static_cast<int>(interface);
    const bool ifSet = interface == 0 ||
                       ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof request) == 0;
    return ifSet && (hops == 0 || SetInt(fd, IPPROTO_IP, IP_MULTICAST_TTL, hops));
}

bool Join(int fd, const sockaddr_storage& group, unsigned interface) {
    group_req request{};
    request.gr_interface = interface;
    std::memcpy(&request.gr_group, &group, sizeof group);
    const int level = group.ss_family == AF_INET6 ? IPPROTO_IPV6 : IPPROTO_IP;
    return ::setsockopt(fd, level, MCAST_JOIN_GROUP, &request, sizeof request) == 0;
}

// The join's failure for want of an interface to join on reads as the network unreachable.
int JoinError(int err) {
    return err == ENODEV ? WSAENETUNREACH : WsaErrorFromErrno(err);
}

// A datagram socket's options; false with the code.
bool ApplyDatagram(int fd, const Placement& p, const BindOptions& options, int groupFamily,
                   const sockaddr_storage& group, int& wsaError) {
    unsigned interface = p.joinInterface;
    if (!options.interface.empty() && !InterfaceIndex(options.interface, interface)) {
        wsaError = WSAEINVAL;
        return false;
    }
    if (options.broadcast && !SetInt(fd, SOL_SOCKET, SO_BROADCAST, 1)) {
        wsaError = WsaErrorFromErrno(errno);
        return false;
    }
    // A socket of both families sends IPv4 datagrams too: both levels are set.
    const bool both = p.family == AF_INET6 && p.v6only == 0;
    SetMulticastLoop(fd, p.family, options.multicastLoop);
    if (both)
        SetMulticastLoop(fd, AF_INET, options.multicastLoop);
    if (!SetMulticastSends(fd, p.family, interface, options.hops) ||
        (both && !SetMulticastSends(fd, AF_INET, interface, options.hops))) {
        wsaError = WsaErrorFromErrno(errno);
        return false;
    }
    if (groupFamily != AF_UNSPEC && !Join(fd, group, interface)) {
        wsaError = JoinError(errno);
        return false;
    }
    return true;
}

} // namespace

void SetMulticastLoop(int fd, int family, bool on) {
    if (family == AF_INET6)
        SetInt(fd, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, on ? 1 : 0);
    else
        SetInt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, on ? 1 : 0);
}

int OpenBoundSocket(int type, unsigned port, const BindOptions& options) {
    const bool datagram = type == SOCK_DGRAM;
    sockaddr_storage group{};
    int groupFamily = AF_UNSPEC;
    if (datagram && !options.group.empty()) {
        socklen_t length = 0;
        if (!ParseLiteral(options.group, group, length) || !IsMulticast(group))
            return Fail(WSAEINVAL);
        groupFamily = group.ss_family;
    }
    if (datagram && (options.hops < 0 || options.hops > kMaxHops))
        return Fail(WSAEINVAL);
    Placement p;
    int wsaError = 0;
    if (!Place(options, groupFamily, group, p, wsaError))
        return Fail(wsaError);
    int fd = MakeBound(type, port, p);
    // Without IPv6 on the machine, or where the system does not let the socket be held to the
    // loopback interface, the IPv4 socket of the scope.
    const bool fallback =
        fd < 0 && groupFamily != AF_INET6 &&
        (errno == EAFNOSUPPORT || errno == EPERM || errno == EACCES) &&
        (options.scope == BindScope::AllInterfaces || options.scope == BindScope::Loopback);
    if (fallback) {
        const unsigned joinInterface = p.joinInterface;
        p = options.scope == BindScope::Loopback ? IPv4Loopback() : Wildcard(AF_INET, -1);
        p.joinInterface = joinInterface;
        fd = MakeBound(type, port, p);
    }
    if (fd < 0)
        return Fail(WsaErrorFromErrno(errno));
    if (datagram && !ApplyDatagram(fd, p, options, groupFamily, group, wsaError)) {
        ::close(fd);
        return Fail(wsaError);
    }
    return fd;
}
