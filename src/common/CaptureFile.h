#pragma once
// CCaptureFile: received bytes appended, exactly as they arrived, to a file. Writes are buffered
// (no flush per block), so capturing costs little beside receiving; the file is complete once
// the capture is closed, which its destructor does.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

class CCaptureFile {
public:
    CCaptureFile() = default;
    ~CCaptureFile() { Close(); }
    // The stream writes into the buffer: neither may go anywhere without the other.
    CCaptureFile(const CCaptureFile&) = delete;
    CCaptureFile& operator=(const CCaptureFile&) = delete;

    // Opens the file for appending, then closes the file open before; false (and the file open
    // before still open) when it cannot be opened.
    bool Open(const std::string& path);
    // Appends the bytes; false when they could not all be written (the disk is full, ...).
    bool Write(const void* bytes, std::size_t count);
    // Writes what is buffered and closes the file; false when that fails.
    bool Close();
    bool IsOpen() const { return m_file != nullptr; }
    const std::string& Path() const { return m_path; }

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    static constexpr std::size_t kBufferSize = 1 << 20;

    std::unique_ptr<char[]> m_buffer;
    std::unique_ptr<std::FILE, FileCloser> m_file;
    std::string m_path;
};
