#pragma once
// The listen address as words: what tarvex-cli's --bind takes, and how an event line names
// where a page listens or binds.
//   any        every IPv4 interface, 0.0.0.0 (the default)
//   all        every interface of both families, :: taking IPv4 peers too
//   loopback   127.0.0.1 and ::1 only
//   ADDRESS    that one IPv4 or IPv6 address, a literal ("::1", "[fe80::1%eth0]")
#include <string>

#include "platform/core/String.h"
#include "platform/net/BindOptions.h"

// Sets options' scope and address from the text; false (with the reason) for a text that is
// neither a word nor an address literal.
bool ParseBindChoice(const std::string& text, BindOptions& options, std::string& reason);

// Where the options put a socket, for an event line: "" for the default (every IPv4
// interface, no datagram option), else e.g. "loopback only; group 239.255.0.1".
std::string BindPlaceText(const BindOptions& options, bool datagram);

// An event line with where the socket is, in parentheses after it when that is not the default:
// "listening on port 2400 (loopback only)".
CString WithPlace(const CString& event, const BindOptions& options, bool datagram);

// What of a page's options a socket takes: a TCP server the scope and address alone; a UDP
// socket that sends from a port the system chooses (SendDirect) the datagram options but the
// group, on every IPv4 interface as before, or on every interface of both families when its
// peer is an IPv6 address (toIpv6).
BindOptions ListenerPart(const BindOptions& options);
BindOptions SenderPart(const BindOptions& options, bool toIpv6 = false);
