#include "settings/SafeReplace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The temporary file, made new so that it can never be an existing file or a link planted in its
// place: first under its own name, and when something already has that name (a file left by a
// save that was killed, or anything else), under that name with a unique ending. It is removed
// again unless Keep() is called.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        m_file.reset();
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }

    bool Create(const std::string& name) {
        std::string path = name;
        int fd = Open(path);
        for (unsigned attempt = 0; fd < 0 && errno == EEXIST && attempt < 100; ++attempt) {
            path = name + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt);
            fd = Open(path);
        }
        if (fd < 0)
            return false;
        m_path = path;
        m_file.reset(::fdopen(fd, "w"));
        if (!m_file) {
            ::close(fd);
            return false;
        }
        return true;
    }

    std::FILE* File() const { return m_file.get(); }
    const std::string& Path() const { return m_path; }

    // Flushes the content to the disk and closes the file; false on any error.
    bool Finish() {
        bool ok = std::fflush(m_file.get()) == 0 && std::ferror(m_file.get()) == 0 &&
                  ::fsync(::fileno(m_file.get())) == 0;
        if (std::fclose(m_file.release()) != 0)
            ok = false;
        return ok;
    }

    void Keep() { m_path.clear(); }

private:
    static int Open(const std::string& name) {
        return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    }

    FilePtr m_file;
    std::string m_path;
};

// The renamed entry reaches the disk with its directory.
void SyncDirectory(const std::string& file) {
    const int fd = ::open(DirectoryOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

// The file a save replaces: the path itself, or, when it is a symbolic link, the file the chain
// of links ends in (which need not exist yet), so that the link stays a link and its target gets
// the new content. A chain that does not end gives the path itself, which the open then refuses.
std::string SafeReplaceTarget(const char* path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
            return path;
        target.resize(static_cast<std::size_t>(n));
        current = target[0] == '/' ? target : DirectoryOf(current) + "/" + target;
    }
    return path;
}

// The temporary file's name beside the file a save replaces: its extension replaced by "tmp", as
// IniReplaceExtension does it, and ".tmp" added to a name whose extension is "tmp" already, which
// must not be emptied by its own rewrite.
std::string SafeReplaceTemporaryName(const std::string& target) {
    std::string name = target;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos)
        name += ".tmp";
    else
        name.replace(dot + 1, std::string::npos, "tmp");
    return name == target ? target + ".tmp" : name;
}

// A temporary file that a killed save left behind is removed, but only a regular file of this
// user that is not a link: a link or another user's file by that name stays as it is (the save
// then goes through a file of a unique name).
void SafeReplaceRemoveLeftover(const std::string& temporaryPath) {
    struct stat st {};
    if (::lstat(temporaryPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        ::unlink(temporaryPath.c_str());
}

SafeReplaceResult SafeReplaceWrite(const std::string& target, const std::string& temporaryPath,
                                   const std::string& content, const mode_t* mode) {
    TemporaryFile tmp;
    if (!tmp.Create(temporaryPath))
        return SafeReplaceResult::NoTemporaryFile;
    if (mode != nullptr && ::fchmod(::fileno(tmp.File()), *mode & 07777) != 0)
        return SafeReplaceResult::Failed;
    std::fwrite(content.data(), 1, content.size(), tmp.File());
    // The new content is complete and on the disk before it takes the file's name, and rename
    // replaces the old file in one step.
    if (!tmp.Finish() || std::rename(tmp.Path().c_str(), target.c_str()) != 0)
        return SafeReplaceResult::Failed;
    tmp.Keep();
    SyncDirectory(target);
    return SafeReplaceResult::Written;
}

SafeReplaceResult SafeReplaceFile(const char* path, const std::string& content) {
    const std::string target = SafeReplaceTarget(path);
    struct stat st {};
    const bool exists = ::lstat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        return SafeReplaceResult::Refused;
    if (exists && !S_ISREG(st.st_mode))
        return SafeReplaceResult::Refused;
    if (exists && (st.st_mode & 0222) == 0)
        return SafeReplaceResult::ReadOnly;
    const std::string temporaryPath = SafeReplaceTemporaryName(target);
    SafeReplaceRemoveLeftover(temporaryPath);
    const mode_t mode = st.st_mode;
    return SafeReplaceWrite(target, temporaryPath, content, exists ? &mode : nullptr);
}
