#pragma once
// Platform-internal: whether a datagram came from the socket that reads it, so that an echo
// never answers the socket's own sends (a page sending to its own port, its group with
// multicast loopback on, or a broadcast it hears itself), which would loop without end.
#include <netinet/in.h>
#include <sys/socket.h>

#include <vector>

#include "platform/net/NetEngine.h"

class SelfAddress {
public:
    SelfAddress() = default;
    // What the bound datagram socket fd is: its port, and its address or, bound to a wildcard
    // or a group, the machine's addresses as they stand now.
    static SelfAddress Of(int fd);

    // The sender has the socket's port and one of its addresses (an IPv4 sender seen by a
    // socket of both families counts as the IPv4 address it is).
    bool IsSelf(const EngineAddress& from) const;

private:
    unsigned short m_port = 0; // network byte order; 0: nothing is own
    // IPv6 addresses, IPv4 ones as ::ffff:a.b.c.d.
    std::vector<in6_addr> m_addresses;
    bool m_anyLocal = false; // bound to a wildcard or a group: every address of the machine
};
