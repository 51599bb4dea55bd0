// Setting one key of one section through a rewrite of the whole file.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/Ini.h"
#include "settings/IniDetail.h"

using ini_detail::IsSpace;

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct WriteBuffers {
    char line[kIniLineSize];
    char wantedHeader[kIniLineSize];
    char currentSection[kIniLineSize];
    char key[kIniLineSize];
    char value[kIniLineSize];
};

// A key is written only if its line reads back as that key: not empty, no white space at its
// ends, not taken for a comment or a header, no "=" and no line break, and room for " = ".
bool IsWritableKey(const char* key) {
    if (key == nullptr || key[0] == '\0')
        return false;
    const std::size_t length = std::strlen(key);
    return length + 3 <= kIniMaxWrittenLine && !IsSpace(key[0]) && !IsSpace(key[length - 1]) &&
           std::strchr(";%#[", key[0]) == nullptr && std::strpbrk(key, "=\r\n") == nullptr;
}

// A section is written only if its header "[" + name + "]" is one line.
bool IsWritableSection(const char* section) {
    return std::strlen(section) + 2 <= kIniMaxWrittenLine &&
           std::strpbrk(section, "\r\n") == nullptr;
}

// The value as it is written: every line break (CR LF, a lone CR or a lone LF) becomes one space,
// so no value starts a new line, and the value is cut to limit bytes on a UTF-8 character
// boundary, so the line it is written on reads back as one line.
std::string SafeValue(const char* value, std::size_t limit) {
    std::string safe;
    for (const char* p = value; *p != '\0' && safe.size() <= limit; ++p) {
        if (*p == '\r' || *p == '\n') {
            safe += ' ';
            if (p[0] == '\r' && p[1] == '\n')
                ++p;
        } else {
            safe += *p;
        }
    }
    safe.resize(ini_detail::CutLength(safe.data(), safe.size(), limit));
    return safe;
}

// True if the value written as it is reads back as itself: the reader drops white space at its
// ends, "=" characters at its start, the text from a last ";" that no double quote follows, and
// the first and last character of a value that starts with a double quote.
bool ReadsBackPlain(const char* value, std::size_t length) {
    if (length == 0)
        return true;
    if (IsSpace(value[0]) || IsSpace(value[length - 1]) || value[0] == '"' || value[0] == '=')
        return false;
    const std::string text(value, length);
    const std::size_t semicolon = text.rfind(';');
    return semicolon == std::string::npos || text.find('"', semicolon) != std::string::npos;
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a save replaces: the path itself, or, when it is a symbolic link, the file the chain
// of links ends in (which need not exist yet), so that the link stays a link and its target gets
// the new content. A chain that does not end gives the path itself, which the open then refuses.
std::string ReplacedFile(const char* path) {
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
std::string TemporaryNameFor(const std::string& target) {
    std::string name = target;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos)
        name += ".tmp";
    else
        name.replace(dot + 1, std::string::npos, "tmp");
    return name == target ? target + ".tmp" : name;
}

// The settings file as the copy reads it. Only a regular file is read: a FIFO would block the
// open, a device could be read for ever; they count as a file that cannot be opened, and a save
// never writes over them.
enum class Source { Read, Missing, Refused };

Source OpenSource(const std::string& file, FilePtr& in, struct stat& st) {
    bool missing = false;
    in.reset(ini_detail::OpenRegularFile(file.c_str(), st, missing));
    if (in)
        return Source::Read;
    return missing ? Source::Missing : Source::Refused;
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

// The new content as the copy makes it, next to the old content as it was read, so that a
// rewrite that would change nothing is left out.
class Output {
public:
    // A line as it stands in the file, byte for byte: its bytes and the CRs and line feed that
    // ended it. A piece of a line that goes on in the next piece keeps its trailing CRs.
    void Copy(const char* bytes, const ini_detail::Piece& piece) {
        Raw(m_new, bytes, piece);
        Raw(m_old, bytes, piece);
        if (piece.endsLine && !piece.lineFeed)
            m_new += '\n'; // a last line without one gets it
        m_open = !piece.endsLine;
    }

    // A piece of the line that the key's new line replaces.
    void Drop(const char* bytes, const ini_detail::Piece& piece) { Raw(m_old, bytes, piece); }

    void Header(const char* header) {
        EndOpenLine();
        m_new.append(header).append(1, '\n');
    }

    // "%s = %s\n", the value given by its length.
    void KeyLine(const char* key, const char* value, std::size_t valueLength) {
        EndOpenLine();
        m_new.append(key).append(" = ").append(value, valueLength).append(1, '\n');
    }

    // A line written in pieces is ended before a line of the writer's own follows it, and at the
    // end of the file (the last line gets a line end).
    void EndOpenLine() {
        if (m_open)
            m_new += '\n';
        m_open = false;
    }

    const std::string& New() const { return m_new; }
    bool Unchanged() const { return m_new == m_old; }

private:
    static void Raw(std::string& to, const char* bytes, const ini_detail::Piece& piece) {
        to.append(bytes, piece.bytes);
        to.append(piece.lineFeed ? piece.removed - 1 : piece.removed, '\r');
        if (piece.lineFeed)
            to += '\n';
    }

    std::string m_new;
    std::string m_old;
    bool m_open = false;
};

} // namespace

char* IniReplaceExtension(char* path, const char* extension, std::size_t capacity) {
    if (path == nullptr)
        return nullptr;
    const char* ext = extension != nullptr ? extension : "";
    while (*ext == '.')
        ++ext;
    const std::size_t length = std::strlen(path);
    const char* dot = std::strrchr(path, '.');
    const bool replace = dot != nullptr && std::strchr(dot, '/') == nullptr;
    // Where the extension goes: after the last ".", or after a "." appended to the path.
    const std::size_t start = replace ? static_cast<std::size_t>(dot - path) + 1 : length + 1;
    const std::size_t extLength = std::strlen(ext);
    if (start + extLength + 1 > capacity)
        return nullptr;
    if (!replace)
        path[length] = '.';
    std::memmove(path + start, ext, extLength + 1);
    return path;
}

int IniWriteValue(const char* path, const char* section, const char* key, const char* value) {
    if (section == nullptr)
        section = "";
    if (value == nullptr)
        value = "";
    if (!IsWritableKey(key) || !IsWritableSection(section))
        return -1;
    if (path == nullptr) {
        IniOpenFile(path, "r"); // prints "Can't open"
        return -2;
    }
    // A path, or a temporary path beside it, too long for the buffer: checked before anything is
    // created.
    if (std::strlen(path) + 1 > kIniPathSize || TemporaryNameFor(path).size() + 1 > kIniPathSize)
        return -2;

    // 1. The file to copy. A missing one is copied as empty: the rename creates it, and nothing
    //    is created through a link before the content is complete.
    const std::string target = ReplacedFile(path);
    FilePtr in;
    struct stat st {};
    const Source source = OpenSource(target, in, st);
    if (source != Source::Read)
        std::printf("Can't open %s\n", path);
    if (source == Source::Refused)
        return -2;
    // 2. The copy: every line as it was, but for the one key line that is set or added.
    std::unique_ptr<WriteBuffers> b(new WriteBuffers);
    std::strcpy(b->currentSection, "[]");
    ini_detail::MakeWantedHeader(section, b->wantedHeader);
    // A key found in the file has the length of the caller's (IniNameEquals), so
    // one cut serves both the existing key and a new one.
    const std::string newValue = SafeValue(value, kIniMaxWrittenLine - std::strlen(key) - 3);
    bool written = false;
    bool skipRestOfLine = false; // the further pieces of the long line that was replaced
    Output out;

    // Only a piece that starts its physical line is replaced or has the key put before it: a
    // later piece of a long line is copied with the rest of its line, so no line of the file is
    // split or changed but the one the key is written on.
    bool lineStart = true;
    ini_detail::Piece piece;
    while (in && ini_detail::ReadPiece(in.get(), b->line, piece) >= 0) {
        const int code = IniClassifyLine(b->line, b->wantedHeader, b->currentSection);
        const bool startsLine = lineStart;
        lineStart = piece.endsLine;
        if (skipRestOfLine) {
            skipRestOfLine = !piece.endsLine;
            out.Drop(b->line, piece);
            continue;
        }
        if (!startsLine) {
            out.Copy(b->line, piece);
            continue;
        }
        if (code == kIniWantedKeyLine && !written) {
            IniSplitKeyValue(b->line, b->key, b->value);
            if (IniNameEquals(b->key, key)) {
                out.KeyLine(b->key, newValue.data(), newValue.size()); // the file's spelling
                out.Drop(b->line, piece);
                written = true;
                skipRestOfLine = !piece.endsLine;
                continue;
            }
        }
        if (code == kIniEndingHeader &&
            !written) { // the key is missing from the first appearance of its section
            out.KeyLine(key, newValue.data(), newValue.size());
            written = true;
        }
        out.Copy(b->line, piece);
    }
    out.EndOpenLine();
    if (!written) {
        if (!IniNameEquals(b->currentSection, b->wantedHeader))
            out.Header(b->wantedHeader);
        out.KeyLine(key, newValue.data(), newValue.size());
    }

    const bool readError = in && std::ferror(in.get()) != 0;
    in.reset();
    if (readError)
        return -1;
    // A rewrite that changes no byte is left out: the file on disk is the one it would write.
    if (source == Source::Read && out.Unchanged())
        return 0;

    // 3. The temporary file beside the file that is replaced, with that file's permission bits.
    TemporaryFile tmp;
    const std::string temporaryPath = TemporaryNameFor(target);
    if (!tmp.Create(temporaryPath)) {
        std::printf("Can't open %s\n", temporaryPath.c_str());
        return -2;
    }
    if (source == Source::Read && ::fchmod(::fileno(tmp.File()), st.st_mode & 07777) != 0)
        return -1;
    std::fwrite(out.New().data(), 1, out.New().size(), tmp.File());

    // 4. The atomic replace: the new content is complete and on the disk before it takes the file's
    // name, and
    //    rename replaces the old file in one step; on any failure the old file stays as it was
    //    and the temporary file is removed.
    if (!tmp.Finish())
        return -1;
    if (std::rename(tmp.Path().c_str(), target.c_str()) != 0)
        return -1;
    tmp.Keep();
    SyncDirectory(target);
    return 0;
}

int IniWriteText(const char* path, const char* section, const char* key, const char* text) {
    const std::size_t keyLength = key != nullptr ? std::strlen(key) : 0;
    if (!IsWritableKey(key))
        return IniWriteValue(path, section, key, text); // refused there
    // The text as it is stored (line breaks as spaces), then the most of it that fits the line,
    // plainly or in quotes; the cut falls on a character boundary, so what comes back is a prefix
    // of the text.
    const std::size_t limit = kIniMaxWrittenLine - keyLength - 3;
    const std::string stored = SafeValue(text != nullptr ? text : "", std::string::npos - 1);
    const std::size_t plain = ini_detail::CutLength(stored.data(), stored.size(), limit);
    if (ReadsBackPlain(stored.data(), plain))
        return IniWriteValue(path, section, key, stored.substr(0, plain).c_str());
    const std::size_t quoted = ini_detail::CutLength(stored.data(), stored.size(), limit - 2);
    return IniWriteValue(path, section, key, ("\"" + stored.substr(0, quoted) + "\"").c_str());
}
