#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "LoopbackLiterals.h"
#include "LoopbackPeer.h"

namespace {

socklen_t Literal(const char* text, std::uint16_t port, sockaddr_storage& address) {
    address = sockaddr_storage{};
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    if (::inet_pton(AF_INET, text, &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        return sizeof v4;
    }
    if (::inet_pton(AF_INET6, text, &v6.sin6_addr) != 1)
        return 0;
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    return sizeof v6;
}

} // namespace

bool ConnectsTo(const char* literal, std::uint16_t port) {
    sockaddr_storage to{};
    const socklen_t length = Literal(literal, port, to);
    UniqueFd fd(::socket(to.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return length != 0 && fd.Valid() &&
           ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&to), length) == 0;
}

bool SendDatagramTo(const char* literal, std::uint16_t port, const std::string& bytes) {
    sockaddr_storage to{};
    const socklen_t length = Literal(literal, port, to);
    UniqueFd fd(::socket(to.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    return length != 0 && fd.Valid() &&
           ::sendto(fd.Get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                    length) == static_cast<ssize_t>(bytes.size());
}
