// Setting one key of one section through a rewrite of the whole file.
#include <cstring>
#include <memory>
#include <string>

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

// Mend 3: every line break of the value (CR LF, a lone CR or a lone LF) becomes one space.
// Mend 4: the value is cut to limit bytes on a UTF-8 character boundary.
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

// The temporary file's path in path's directory, or false when it does not fit kIniPathSize.
bool MakeTemporaryPath(const char* path, char (&temporary)[kIniPathSize]) {
    const std::size_t length = std::strlen(path);
    if (length + 1 > kIniPathSize)
        return false;
    std::memcpy(temporary, path, length + 1);
    if (IniReplaceExtension(temporary, "tmp", kIniPathSize) == nullptr)
        return false;
    // A settings file whose extension is "tmp" already must not be emptied by its own rewrite.
    if (std::strcmp(temporary, path) == 0) {
        if (length + 5 > kIniPathSize)
            return false;
        std::memcpy(temporary + length, ".tmp", 5);
    }
    return true;
}

// The temporary file as the copy writes it; stdio flags any write error on it, which is checked
// once at the end.
class Output {
public:
    explicit Output(std::FILE* file) : m_file(file) {}

    // A line as it stands in the file: its bytes, then its line end; a piece of a line that
    // goes on in the next piece keeps its trailing CRs and gets no line end.
    void Copy(const char* bytes, const ini_detail::Piece& piece) {
        std::fwrite(bytes, 1, piece.bytes, m_file);
        if (piece.endsLine) {
            std::fputc('\n', m_file);
            m_open = false;
        } else {
            for (std::size_t i = 0; i < piece.removed; ++i)
                std::fputc('\r', m_file);
            m_open = true;
        }
    }

    void Header(const char* header) {
        EndOpenLine();
        std::fputs(header, m_file);
        std::fputc('\n', m_file);
    }

    // "%s = %s\n", the value given by its length.
    void KeyLine(const char* key, const char* value, std::size_t valueLength) {
        EndOpenLine();
        std::fputs(key, m_file);
        std::fputs(" = ", m_file);
        std::fwrite(value, 1, valueLength, m_file);
        std::fputc('\n', m_file);
    }

    // A key too long for " = " after it: the key alone, which reads back as the same key.
    void KeyOnly(const char* key, std::size_t keyLength) {
        EndOpenLine();
        std::fwrite(key, 1, keyLength, m_file);
        std::fputc('\n', m_file);
    }

    // A line written in pieces is ended before a line of the writer's own follows it, and at the
    // end of the file (mend 1: the last line gets a line end).
    void EndOpenLine() {
        if (m_open)
            std::fputc('\n', m_file);
        m_open = false;
    }

private:
    std::FILE* m_file;
    bool m_open = false;
};

// Writes a key line of the wanted section that is not the key being set, in the normal form
// "key = value", cut to one line.
void WriteNormalForm(Output& out, const char* key, const char* value) {
    const std::size_t keyLength = std::strlen(key);
    if (keyLength + 3 > kIniMaxWrittenLine) {
        out.KeyOnly(key, ini_detail::CutLength(key, keyLength, kIniMaxWrittenLine));
        return;
    }
    const std::size_t limit = kIniMaxWrittenLine - keyLength - 3;
    out.KeyLine(key, value, ini_detail::CutLength(value, std::strlen(value), limit));
}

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
    char temporary[kIniPathSize];
    if (!MakeTemporaryPath(path, temporary))
        return -2; // mend 5: checked before anything is created

    // 1. Open the file, creating it when it is missing; "a" creates a missing file but, unlike
    //    "w", never empties one that exists and only could not be read.
    FilePtr in(IniOpenFile(path, "r"));
    if (!in) {
        FilePtr created(IniOpenFile(path, "a"));
        if (!created)
            return -2;
        std::clearerr(created.get());
        created.reset();
        in.reset(IniOpenFile(path, "r"));
        if (!in)
            return -2;
    }
    // 2. The temporary file, emptied if it exists.
    FilePtr tmp(IniOpenFile(temporary, "w"));
    if (!tmp)
        return -2;

    // 3. The copy.
    std::unique_ptr<WriteBuffers> b(new WriteBuffers);
    std::strcpy(b->currentSection, "[]");
    ini_detail::MakeWantedHeader(section, b->wantedHeader);
    // Mends 3 and 4: a key found in the file has the length of the caller's (IniNameEquals), so
    // one cut serves both the existing key and a new one.
    const std::string newValue = SafeValue(value, kIniMaxWrittenLine - std::strlen(key) - 3);
    bool written = false;
    Output out(tmp.get());

    ini_detail::Piece piece;
    while (ini_detail::ReadPiece(in.get(), b->line, piece) >= 0) {
        switch (IniClassifyLine(b->line, b->wantedHeader, b->currentSection)) {
        case 2:
            IniSplitKeyValue(b->line, b->key, b->value);
            if (!written && IniNameEquals(b->key, key)) {
                out.KeyLine(b->key, newValue.data(), newValue.size()); // the file's spelling
                written = true;
            } else {
                WriteNormalForm(out, b->key, b->value);
            }
            break;
        case 6:
            if (!written) { // the key is missing from the first appearance of its section
                out.KeyLine(key, newValue.data(), newValue.size());
                written = true;
            }
            out.Copy(b->line, piece);
            break;
        default:
            out.Copy(b->line, piece);
            break;
        }
    }
    out.EndOpenLine();
    if (!written) {
        if (!IniNameEquals(b->currentSection, b->wantedHeader))
            out.Header(b->wantedHeader);
        out.KeyLine(key, newValue.data(), newValue.size());
    }

    // 4. Mend 2: the new content is complete and closed before it takes the file's name, and
    //    rename replaces the old file in one step; on any failure the old file stays as it was
    //    and the temporary file is left behind.
    bool failed = std::ferror(in.get()) != 0 || std::ferror(tmp.get()) != 0;
    in.reset();
    if (std::fclose(tmp.release()) != 0)
        failed = true;
    if (failed)
        return -1;
    if (std::rename(temporary, path) != 0)
        return -1;
    return 0;
}
