#pragma once
// The Windows Sockets names the program uses: constants with their Windows values, the error
// codes of WSAGetLastError, and the free functions called on a socket handle. Code above the
// platform includes no system socket header; a file that needs one must include it before this
// header, because the system header declares some of these names itself (with the same values).
#include "platform/core/WinTypes.h"

// Differs from Windows Sockets: ~0 of an unsigned SOCKET there, -1 of a signed one here.
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

#ifndef SOCK_STREAM
constexpr int SOCK_STREAM = 1;
#endif
#ifndef SOCK_DGRAM
constexpr int SOCK_DGRAM = 2;
#endif

// Differs from Windows Sockets: 32-bit values as positive longs, since long has 64 bits here.
#ifndef FIONBIO
constexpr long FIONBIO = 0x8004667EL;
#endif
#ifndef FIONREAD
constexpr long FIONREAD = 0x4004667FL;
#endif

// Notification masks of an asynchronous socket.
constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr long FD_OOB = 0x04;
constexpr long FD_ACCEPT = 0x08;
constexpr long FD_CONNECT = 0x10;
constexpr long FD_CLOSE = 0x20;
// Differs from Windows Sockets, where it holds ten events: here the six this layer gives.
constexpr long FD_ALL_EVENTS = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

// Error codes, as WSAGetLastError gives them.
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAHOST_NOT_FOUND = 11001;

// Puts the socket into the listening state; SOCKET_ERROR on failure. An overload beside the
// system's listen(int, int): a SOCKET argument selects this one.
int listen(SOCKET s, int backlog);

// FIONBIO (non-zero *argp: non-blocking) and FIONREAD (bytes waiting). Differs from the
// Windows class library: a socket of CAsyncSocket is always non-blocking, so FIONBIO with 0 fails.
int ioctlsocket(SOCKET s, long cmd, ULONG* argp);

// The error code of the calling thread's last failed socket call.
int WSAGetLastError();
void WSASetLastError(int code);

// Differs from the Windows class library: takes no WSADATA; there is nothing to start, so it
// succeeds.
BOOL AfxSocketInit();
