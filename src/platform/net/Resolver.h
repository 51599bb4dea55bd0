#pragma once
// Turns a host text into addresses for the socket classes: a numeric address of either family
// ("127.0.0.1", "::1", "[::1]", "fe80::1%eth0") is parsed, a name is asked of the system's
// resolver (or of the replacement a test has installed), so that tests never depend on the
// machine's DNS. A name gives its IPv4 addresses only, unless both families are asked for.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/net/SocketAddress.h"

// Which answers of a name count.
enum class AddressFamilies { Ipv4, Both };
using AddressList = std::vector<SocketAddress>;

// Answers one name with its addresses (ports 0): at least the IPv4 ones, and the IPv6 ones as
// well when families is Both (more may be given; the caller keeps what it asked for). True
// with at least one address. It runs on a thread of its own, so that the wait can be bounded.
using AddressResolverFunction =
    std::function<bool(const std::string& host, AddressFamilies families, AddressList& addresses)>;
// The IPv4-only form of the seam: true with one address in network byte order.
using ResolverFunction = std::function<bool(const std::string& host, std::uint32_t& ipv4)>;

// A name the system takes longer than this to answer counts as not found, so that a silent
// DNS server cannot keep the window waiting.
constexpr int kResolveTimeoutMs = 5000;

// Resolves host into addresses (ports 0): a numeric address is parsed at once, whatever
// families says; a name is looked up while the window is only repainted (see CBlockingHold),
// and its answers are kept as SelectFamilies orders them. False for an empty text, a name that
// does not resolve to the families asked for, or one whose answer does not come in time.
bool ResolveAddresses(const std::string& host, AddressFamilies families, AddressList& addresses);
// The answers of families, in the order connections try them: with Both, IPv6 first and the
// two families taking turns (RFC 8305, section 4); duplicates dropped.
AddressList SelectFamilies(const AddressList& answers, AddressFamilies families);

// The local address a socket that only sends to host binds to: "::" (dual-stack) when host is
// an IPv6 literal, so that an IPv4 default does not keep it from its peer; null (the socket's
// default) otherwise.
const char* WildcardToReach(const std::string& host);

// Resolves host (dotted or a name) into ipv4, in network byte order, as ResolveAddresses does
// for IPv4 alone.
bool ResolveIpv4(const std::string& host, std::uint32_t& ipv4);

// For a lookup that must not hold the window: a numeric address is parsed at once; a name is
// looked up by AddressResolver() (or NameResolver(), IPv4 alone) on a thread of the caller's
// choosing, and the caller bounds the wait by NameResolveTimeoutMs().
bool ParseDottedIpv4(const std::string& host, std::uint32_t& ipv4);
AddressResolverFunction AddressResolver();
ResolverFunction NameResolver();
int NameResolveTimeoutMs();

// Replaces the lookup of names (numeric addresses are still parsed) and the bound of the wait;
// an empty function puts the system's resolver back. The IPv4 form answers A entries alone.
void SetAddressResolverForTest(AddressResolverFunction resolver, int timeoutMs = kResolveTimeoutMs);
void SetResolverForTest(ResolverFunction resolver, int timeoutMs = kResolveTimeoutMs);
