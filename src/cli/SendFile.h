#pragma once
// The file of --send-file, read piece by piece as the sends take it, so that a file of any
// size costs one piece of memory and the run stays responsive (timers, signals) while it goes.
#include <string>
#include <vector>

class CSendFile {
public:
    CSendFile() = default;
    ~CSendFile();
    CSendFile(const CSendFile&) = delete;
    CSendFile& operator=(const CSendFile&) = delete;

    // Opens a regular file without blocking (a FIFO would wait for a writer for good); false
    // with the reason ("Is a directory", "not a regular file", the system's) otherwise.
    bool Open(const std::string& path, std::string& reason);
    // Back to the first byte, for the next send of the file.
    bool Rewind(std::string& reason);
    // The next piece of at most max bytes into piece; an empty piece at the end. False with
    // the system's reason when the read failed.
    bool Next(std::size_t max, std::vector<unsigned char>& piece, std::string& reason);

private:
    int m_fd = -1;
};
