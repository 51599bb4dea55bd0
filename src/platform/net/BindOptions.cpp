#include "platform/net/BindOptions.h"

#include <optional>

#include "platform/net/SocketAddress.h"

namespace {
constexpr int kMaxHops = 255;
} // namespace

std::string BindOptionsRefusal(const BindOptions& options) {
    if (options.scope == BindScope::Address && options.address.empty())
        return "No address is given to listen on.";
    if (options.scope == BindScope::Address && !SocketAddress::Parse(options.address))
        return "\"" + options.address + "\" is not an IPv4 or IPv6 address.";
    if (!options.group.empty()) {
        const std::optional<SocketAddress> group = SocketAddress::Parse(options.group);
        if (!group || !group->IsMulticast())
            return "\"" + options.group +
                   "\" is not a multicast group (224.0.0.0 to 239.255.255.255, or ff00::/8).";
    }
    if (options.hops < 0 || options.hops > kMaxHops)
        return "The TTL must be 0 (the system's) to 255.";
    return {};
}
