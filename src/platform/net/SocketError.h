#pragma once
// Platform-internal: recording a socket failure as WSAGetLastError reports it.

// The Windows Sockets code for a POSIX errno value (WSAEINVAL for one without a match).
int WsaErrorFromErrno(int err);

// Records the code and returns SOCKET_ERROR, so a failing call can end with `return Fail...`.
int FailWithCode(int wsaCode);
int FailWithErrno(int err);
