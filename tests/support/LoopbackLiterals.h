#pragma once
// Peers on either loopback address, 127.0.0.1 or ::1, given as a literal: for the tests of
// where a socket listens. Plain POSIX sockets; a connect on loopback is made or refused at once.
// Whether ::1 is there at all: HasIpv6Loopback (Loopback6Peer.h).
#include <cstdint>
#include <string>

// Whether a TCP connection to the literal and port is made.
bool ConnectsTo(const char* literal, std::uint16_t port);
// Sends one datagram to the literal and port from a socket of its family.
bool SendDatagramTo(const char* literal, std::uint16_t port, const std::string& bytes);
