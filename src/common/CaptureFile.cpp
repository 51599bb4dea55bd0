/*
 * Buffers writes in memory, so a disk error may surface only at a later Write or at Close.
 */
#include "common/CaptureFile.h"

bool CCaptureFile::Open(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "ab"));
    if (!file)
        return false;
    Close();
    // The buffer must outlive the stream: it is made before and released after it.
    m_buffer = std::make_unique<char[]>(kBufferSize);
    // setvbuf must come before any other operation on the stream.
    std::setvbuf(file.get(), m_buffer.get(), _IOFBF, kBufferSize);
    m_file = std::move(file);
    m_path = path;
    return true;
}

bool CCaptureFile::Write(const void* bytes, std::size_t count) {
    if (!m_file)
        return false;
    return std::fwrite(bytes, 1, count, m_file.get()) == count;
}

bool CCaptureFile::Close() {
    if (!m_file)
        return true;
    const bool ok = std::fflush(m_file.get()) == 0;
    // Runs even when the flush failed; release() keeps the deleter from closing the stream twice.
    const bool closed = std::fclose(m_file.release()) == 0;
    m_buffer.reset();
    return ok && closed;
}
