/*
 * Keeps one last-error code per thread and translates POSIX errno values into Windows Sockets
 * codes. A failing call passes its errno or a ready code through the Fail functions, which store
 * it for WSAGetLastError. Nothing here clears the code on success, so it means something only
 * right after a failure.
 */
#include "platform/net/WinSock.h"

#include <cerrno>
#include <utility>

#include "platform/net/SocketError.h"

namespace {

thread_local int t_lastError = 0;

// Several errno values may share one code, as EACCES and EPERM do, so the translation cannot be
// reversed.
constexpr std::pair<int, int> kErrnoToWsa[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAENOTSOCK},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EAGAIN, WSAEWOULDBLOCK},
    // A non-blocking connect that has begun is "would block" to Windows Sockets.
    {EINPROGRESS, WSAEWOULDBLOCK},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    // Writing to a connection the peer has torn down: Windows reports the reset.
    {EPIPE, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {ENAMETOOLONG, WSAENAMETOOLONG},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
};

} // namespace

int WsaErrorFromErrno(int err) {
    // POSIX lets EWOULDBLOCK differ from EAGAIN, and the table lists only EAGAIN.
    if (err == EWOULDBLOCK)
        return WSAEWOULDBLOCK;
    for (const auto& [posix, wsa] : kErrnoToWsa) {
        if (posix == err)
            return wsa;
    }
    // An err of 0 also ends here, so translate only after a real failure; ECONNREFUSED, by
    // contrast, is found in the table and gives 10061.
    return WSAEINVAL;
}

int FailWithCode(int wsaCode) {
    t_lastError = wsaCode;
    return SOCKET_ERROR;
}

int FailWithErrno(int err) {
    return FailWithCode(WsaErrorFromErrno(err));
}

int WSAGetLastError() {
    return t_lastError;
}

void WSASetLastError(int code) {
    t_lastError = code;
}

BOOL AfxSocketInit() {
    return TRUE;
}
