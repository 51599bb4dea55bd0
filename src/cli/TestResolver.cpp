/*
 * Parses a host table from the environment once and installs a lookup that answers from its own
 * copy of it.
 */
#include "cli/TestResolver.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "platform/net/Resolver.h"

void InstallTestResolverFromEnvironment() {
    const char* table = std::getenv("TARVEX_CLI_TEST_HOSTS");
    if (table == nullptr)
        return;
    std::map<std::string, AddressList> hosts;
    std::istringstream in(table);
    std::string entry;
    while (std::getline(in, entry, ',')) {
        const std::size_t eq = entry.find('=');
        if (eq == std::string::npos)
            continue;
        // The name gets its entry only after an address has parsed, so a name with none that
        // parses fails its lookup like one never listed.
        if (const auto address = SocketAddress::Parse(entry.substr(eq + 1)))
            hosts[entry.substr(0, eq)].push_back(*address);
    }
    SetAddressResolverForTest(
        [hosts](const std::string& host, AddressFamilies, AddressList& addresses) {
            const auto it = hosts.find(host);
            if (it == hosts.end())
                return false;
            addresses = it->second;
            return true;
        });
}
