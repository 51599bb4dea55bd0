/*
 * Owns one descriptor and hands out the file's bytes from its current position. Open has to
 * succeed before Rewind or Next, and Rewind starts each further pass.
 */
#include "cli/SendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

CSendFile::~CSendFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CSendFile::Open(const std::string& path, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        // The reason is taken before close, which may change errno.
        reason = !statted              ? std::strerror(errno)
                 : S_ISDIR(st.st_mode) ? std::strerror(EISDIR)
                                       : "not a regular file";
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The former file is given up only once the new one has passed the checks, so a failed Open
    // keeps it.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    return true;
}

bool CSendFile::Rewind(std::string& reason) {
    if (::lseek(m_fd, 0, SEEK_SET) == 0)
        return true;
    reason = std::strerror(errno);
    return false;
}

bool CSendFile::Next(std::size_t max, std::vector<unsigned char>& piece, std::string& reason) {
    piece.resize(max);
    std::size_t got = 0;
    // A read may return less than asked, so a piece falls short only at the end: 10 bytes with max
    // 4 come as 4, 4, 2, then an empty piece.
    while (got < max) {
        const ssize_t n = ::read(m_fd, piece.data() + got, max - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = std::strerror(errno);
            piece.clear();
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    piece.resize(got);
    return true;
}
