#pragma once
// Platform-internal: an address literal (dotted IPv4, or IPv6 with an optional %zone given by
// interface name or index, in brackets or not) as a socket address with the port.
#include <sys/socket.h>

#include <string>

bool ParseAddressLiteral(const std::string& text, unsigned port, sockaddr_storage& address,
                         socklen_t& length);
