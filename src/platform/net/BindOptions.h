#pragma once
// Not in Windows Sockets: where a listening or bound socket takes its peers, and what a
// datagram socket does with broadcast and multicast. The default is a socket on every IPv4
// interface with none of the datagram options, as CAsyncSocket::Create makes it with no
// address; multicast loopback is off unless asked for.
#include <string>

// The addresses a socket is bound to. The numbers are those kept in the profile.
enum class BindScope {
    AllIpv4 = 0,       // 0.0.0.0: every IPv4 interface
    AllInterfaces = 1, // ::, with IPv4 peers too (IPV6_V6ONLY off); 0.0.0.0 without IPv6
    Loopback = 2,      // 127.0.0.1 and ::1: this machine only (see OpenBoundSocket)
    Address = 3,       // the one address given, a literal
};

struct BindOptions {
    BindScope scope = BindScope::AllIpv4;
    // The literal of BindScope::Address (IPv4 dotted or IPv6, with %zone where it needs one).
    std::string address;

    // Datagram sockets only.
    // Sends to broadcast addresses are allowed (SO_BROADCAST).
    bool broadcast = false;
    // A multicast group joined when the socket is made (IPv4 or IPv6); empty: none.
    std::string group;
    // The interface of the join and of multicast sends: a name ("lo"), an index, or an address
    // the interface holds; empty: the scope's (lo for Loopback, the address's interface for
    // Address), else the system's choice.
    std::string interface;
    // The TTL (hop limit) of multicast sends, 1 to 255; 0: the system's (1).
    int hops = 0;
    // Multicast sends are also delivered to this machine's own members of the group.
    bool multicastLoop = false;

    // The socket a plain Create makes: no option changes it.
    bool IsDefault() const {
        return scope == BindScope::AllIpv4 && !broadcast && group.empty() && interface.empty() &&
               hops == 0 && !multicastLoop;
    }
    bool operator==(const BindOptions&) const = default;
};

// Why the options cannot make a socket, before any is made ("" when they can be tried): with
// Address, no address or one that is not a literal; a group that is not a multicast literal;
// hops outside 0 to 255. Whether the machine has the address and the interface is known only
// when the socket is made.
std::string BindOptionsRefusal(const BindOptions& options);

// The scope for a number kept in the profile; an unknown one is the default.
inline BindScope BindScopeFromNumber(int number) {
    return number >= 1 && number <= 3 ? static_cast<BindScope>(number) : BindScope::AllIpv4;
}
