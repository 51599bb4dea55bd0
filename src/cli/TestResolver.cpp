/*
 * Replaces host name lookup with a table from an environment variable, when that is set; names
 * outside the table then fail to resolve.
 */
#include "cli/TestResolver.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "platform/net/Resolver.h"

void InstallTestResolverFromEnvironment() {
    const char* table = std::getenv("TARVEX_CLI_TEST_HOSTS");
    if (table == nullptr)
        return;
    std::map<std::string, std::uint32_t> hosts;
    std::istringstream in(table);
    std::string entry;
    while (std::getline(in, entry, ',')) {
        const std::size_t eq = entry.find('=');
        in_addr addr{};
        if (eq != std::string::npos && ::inet_pton(AF_INET, entry.c_str() + eq + 1, &addr) == 1)
            hosts[entry.substr(0, eq)] = addr.s_addr;
    }
    SetResolverForTest([hosts](const std::string& host, std::uint32_t& ipv4) {
        const auto it = hosts.find(host);
        if (it == hosts.end())
            return false;
        ipv4 = it->second;
        return true;
    });
}
