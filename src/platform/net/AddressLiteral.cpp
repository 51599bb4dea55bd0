#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdlib>
#include <cstring>

#include "platform/net/AddressLiteral.h"

bool ParseAddressLiteral(const std::string& text, unsigned port, sockaddr_storage& address,
                         socklen_t& length) {
    address = sockaddr_storage{};
    const auto port16 = htons(static_cast<uint16_t>(port));
    sockaddr_in& v4 = reinterpret_cast<sockaddr_in&>(address);
    if (::inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = port16;
        length = sizeof v4;
        return true;
    }
    std::string body = text;
    if (body.size() >= 2 && body.front() == '[' && body.back() == ']')
        body = body.substr(1, body.size() - 2);
    std::string zone;
    if (const std::size_t percent = body.find('%'); percent != std::string::npos) {
        zone = body.substr(percent + 1);
        body.resize(percent);
    }
    sockaddr_in6& v6 = reinterpret_cast<sockaddr_in6&>(address);
    if (::inet_pton(AF_INET6, body.c_str(), &v6.sin6_addr) != 1)
        return false;
    if (!zone.empty()) {
        const bool numeric = zone.find_first_not_of("0123456789") == std::string::npos;
        v6.sin6_scope_id = numeric ? static_cast<uint32_t>(std::strtoul(zone.c_str(), nullptr, 10))
                                   : ::if_nametoindex(zone.c_str());
        if (v6.sin6_scope_id == 0)
            return false;
    }
    v6.sin6_family = AF_INET6;
    v6.sin6_port = port16;
    length = sizeof v6;
    return true;
}
