#pragma once
// A buffered writer to a file descriptor that notices when the reader has gone: standard
// output behind "| head", or a capture file. Writes after that are dropped.
#include <string>
#include <string_view>

class CByteSink {
public:
    // Writes to fd; with ownsFd the descriptor is closed with the object.
    CByteSink(int fd, bool ownsFd);
    ~CByteSink();
    CByteSink(const CByteSink&) = delete;
    CByteSink& operator=(const CByteSink&) = delete;

    // Opens path for writing (made empty); false with errno set when it cannot be opened. A
    // FIFO without a reader is refused at once (ENXIO), not waited for.
    static bool Open(const std::string& path, int& fd);

    void Write(std::string_view bytes);
    // Writes out what is buffered; false once the reader is gone or a write failed.
    bool Flush();
    // Why writing stopped: 0 while it works, EPIPE once the reader has gone, else the
    // system's error of the failed write.
    int Error() const { return m_error; }

private:
    bool WriteAll(std::string_view bytes);

    int m_fd;
    bool m_ownsFd;
    bool m_broken = false;
    int m_error = 0;
    std::string m_buffer;
};
