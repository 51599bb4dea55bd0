#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/net/AddressLiteral.h"
#include "platform/net/BindOptions.h"

namespace {
constexpr int kMaxHops = 255;

bool IsMulticastLiteral(const std::string& text) {
    sockaddr_storage address{};
    socklen_t length = 0;
    if (!ParseAddressLiteral(text, 0, address, length))
        return false;
    if (address.ss_family == AF_INET)
        return IN_MULTICAST(ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr));
    return IN6_IS_ADDR_MULTICAST(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
}
} // namespace

std::string BindOptionsRefusal(const BindOptions& options) {
    sockaddr_storage address{};
    socklen_t length = 0;
    if (options.scope == BindScope::Address && options.address.empty())
        return "No address is given to listen on.";
    if (options.scope == BindScope::Address &&
        !ParseAddressLiteral(options.address, 0, address, length))
        return "\"" + options.address + "\" is not an IPv4 or IPv6 address.";
    if (!options.group.empty() && !IsMulticastLiteral(options.group))
        return "\"" + options.group +
               "\" is not a multicast group (224.0.0.0 to 239.255.255.255, or ff00::/8).";
    if (options.hops < 0 || options.hops > kMaxHops)
        return "The TTL must be 0 (the system's) to 255.";
    return {};
}
