/*
 * Gives the page tests a resolver that answers "peer.test" with loopback, in network byte order,
 * and fails other names.
 */
#include <arpa/inet.h>
#include <netinet/in.h>

#include "PageTest.h"

#include "platform/net/Resolver.h"

void InstallPeerTestResolver() {
    SetResolverForTest([](const std::string& host, std::uint32_t& ipv4) {
        if (host != "peer.test")
            return false;
        ipv4 = htonl(INADDR_LOOPBACK);
        return true;
    });
}

void RemovePeerTestResolver() {
    SetResolverForTest({});
}
