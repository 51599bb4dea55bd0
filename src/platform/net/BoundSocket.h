#pragma once
// Platform-internal: making a socket bound as BindOptions say, and the datagram options
// (broadcast, multicast interface, TTL, loopback, the group joined) applied in one place.
#include "platform/net/BindOptions.h"

// A non-blocking socket of the type (SOCK_STREAM or SOCK_DGRAM) bound to port as the options
// say, with a datagram socket's options applied and its group joined; the handle, or -1 with
// the failure recorded for WSAGetLastError.
//  - AllInterfaces: one IPv6 socket on :: that takes IPv4 peers too; without IPv6 on the
//    machine, the IPv4 wildcard.
//  - Loopback: one socket on :: that takes IPv4 peers too, held to the loopback interface
//    (SO_BINDTODEVICE), so that 127.0.0.1 and ::1 reach it and no other machine does; where
//    the system refuses either, 127.0.0.1 alone.
//  - Address: that address; one the machine does not have fails (WSAEADDRNOTAVAIL). With a
//    group, the socket is bound to the group itself on the port (so only the group's datagrams
//    reach it) and joins on the interface that holds the address.
//  - A group of the other family than the scope's socket: an IPv6 group with AllIpv4 makes an
//    IPv6 socket on :: (IPv6 only); with an Address of the other family it fails
//    (WSAEAFNOSUPPORT).
// Malformed addresses, groups and interfaces fail with WSAEINVAL.
int OpenBoundSocket(int type, unsigned port, const BindOptions& options);

// Multicast loopback of a datagram socket of the family (off unless asked for).
void SetMulticastLoop(int fd, int family, bool on);
