#include "cli/ByteSink.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
// Small writes are gathered up to this; larger ones go straight through, without a copy.
constexpr std::size_t kGatherBytes = 256 * 1024;
constexpr std::size_t kDirectBytes = 32 * 1024;
} // namespace

CByteSink::CByteSink(int fd, bool ownsFd) : m_fd(fd), m_ownsFd(ownsFd) {}

CByteSink::~CByteSink() {
    Flush();
    if (m_ownsFd && m_fd >= 0)
        ::close(m_fd);
}

bool CByteSink::Open(const std::string& path, int& fd) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return false;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

bool CByteSink::WriteAll(std::string_view bytes) {
    while (!bytes.empty() && !m_broken) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            // A descriptor left non-blocking by whoever opened it: wait until it takes more.
            pollfd pfd{m_fd, POLLOUT, 0};
            ::poll(&pfd, 1, -1);
        } else {
            // EPIPE (the reader has gone), EBADF (closed) or a failing device.
            m_error = n < 0 ? errno : EIO;
            m_broken = true;
        }
    }
    return !m_broken;
}

void CByteSink::Write(std::string_view bytes) {
    if (m_broken)
        return;
    if (bytes.size() >= kDirectBytes) {
        Flush();
        WriteAll(bytes);
        return;
    }
    if (m_buffer.size() + bytes.size() > kGatherBytes)
        Flush();
    m_buffer.append(bytes);
}

bool CByteSink::Flush() {
    if (!m_buffer.empty()) {
        WriteAll(m_buffer);
        m_buffer.clear();
    }
    return !m_broken;
}
