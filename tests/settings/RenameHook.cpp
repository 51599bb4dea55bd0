// Fault injection for the atomic replace, and a record of the calls that make it durable.
// The store calls the C library's rename(); this test program defines its own rename(), which the
// linker prefers to the C library's, so a test can make the rename fail after the copy has
// succeeded. That is the one failure the file system cannot be made to produce on demand: whatever
// makes a rename over a file fail (a read-only directory, a sticky bit, a directory in the file's
// place) also makes deleting that file or reading it fail first. Without the probe set, the call
// goes straight to the system.
//
// The C library declares both functions "noexcept" (glibc's __THROW) when a header here pulls in
// <stdio.h>; the definitions below say so too, so they match with or without it.
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "IniTestUtil.h"

extern "C" int renameat(int olddirfd, const char* oldpath, int newdirfd,
                        const char* newpath) noexcept;

RenameProbe& TheRenameProbe() {
    static RenameProbe probe;
    return probe;
}

namespace {
std::string Slurp(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
} // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
    RenameProbe& probe = TheRenameProbe();
    ++probe.calls;
    probe.fromPath = from;
    probe.fromContent = Slurp(from);
    struct stat st;
    probe.toExisted = ::stat(to, &st) == 0;
    probe.toContent = probe.toExisted ? Slurp(to) : std::string();
    probe.events.push_back("rename");
    if (probe.fail) {
        errno = EIO;
        return -1;
    }
    return renameat(AT_FDCWD, from, AT_FDCWD, to);
}

// fsync() is recorded the same way, with the kind of file it was given, and always done.
extern "C" int fsync(int fd) {
    struct stat st;
    const bool directory = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    TheRenameProbe().events.push_back(directory ? "fsync directory" : "fsync file");
    return static_cast<int>(::syscall(SYS_fsync, fd));
}
