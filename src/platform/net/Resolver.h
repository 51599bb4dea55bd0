#pragma once
// Turns a host text into an IPv4 address for the socket classes: a dotted address is parsed, a
// name is asked of the system's resolver (or of the replacement a test has installed), so that
// tests never depend on the machine's DNS.
#include <cstdint>
#include <functional>
#include <string>

// Answers one name: true with the address in network byte order, or false. It runs on a
// thread of its own, so that the wait for it can be bounded.
using ResolverFunction = std::function<bool(const std::string& host, std::uint32_t& ipv4)>;

// A name the system takes longer than this to answer counts as not found, so that a silent
// DNS server cannot keep the window waiting.
constexpr int kResolveTimeoutMs = 5000;

// Resolves host (dotted or a name) into ipv4, in network byte order. While a name is being
// looked up the window is only repainted (see CBlockingHold). Returns false for an empty
// text, a name that does not resolve, or one whose answer does not come in time.
bool ResolveIpv4(const std::string& host, std::uint32_t& ipv4);

// For a lookup that must not hold the window: a dotted address is parsed at once; a name is
// looked up by NameResolver() on a thread of the caller's choosing, and the caller bounds the
// wait by NameResolveTimeoutMs().
bool ParseDottedIpv4(const std::string& host, std::uint32_t& ipv4);
ResolverFunction NameResolver();
int NameResolveTimeoutMs();

// Replaces the lookup of names (dotted addresses are still parsed) and the bound of the wait;
// an empty function puts the system's resolver back.
void SetResolverForTest(ResolverFunction resolver, int timeoutMs = kResolveTimeoutMs);
