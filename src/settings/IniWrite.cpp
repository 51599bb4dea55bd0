// Setting one key of one section through a rewrite of the whole file.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "settings/Ini.h"
#include "settings/IniDetail.h"
#include "settings/SafeReplace.h"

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

// The settings file as the copy reads it. Only a regular file is read: a FIFO would block the
// open, a device could be read for ever; they count as a file that cannot be opened, and a save
// never writes over them.
enum class Source { Read, Missing, Refused };

Source OpenSource(const std::string& file, FilePtr& in, struct stat& st, bool& byteOrderMark) {
    bool missing = false;
    in.reset(ini_detail::OpenRegularFile(file.c_str(), st, missing, &byteOrderMark));
    if (in)
        return Source::Read;
    return missing ? Source::Missing : Source::Refused;
}

// A save leaves a read-only settings file (one with no write bit in its mode) as it is, and says
// so on standard error once for each such file in the life of the process: a shut-down saves
// every key through its own call.
void SayReadOnlyOnce(const char* path, const std::string& file) {
    static std::mutex lock;
    static std::set<std::string> said;
    char* resolved = ::realpath(file.c_str(), nullptr);
    const std::string name = resolved != nullptr ? resolved : file;
    std::free(resolved);
    const std::lock_guard<std::mutex> hold(lock);
    if (said.insert(name).second)
        std::fprintf(stderr,
                     "%s is read-only: it is left as it is and the settings are not saved\n", path);
}

// One piece of the settings file as the copy reads it.
struct FileLine {
    std::string bytes; // NUL bytes included, line end not
    ini_detail::Piece piece;
    int kind = kIniBlankLine; // IniClassifyLine's code for the wanted section
    bool startsLine = true;   // not the continuation of a line longer than a piece
};

// The settings file as the copy reads it.
struct FileContent {
    bool byteOrderMark = false;
    std::vector<FileLine> lines;
    // The lines the writer writes end as the file's do: LF, CR LF or CR, after the file's first
    // line end (LF for a file that has none).
    std::string lineEnd = "\n";
    bool lineEndFound = false;
    std::string lastSection = "[]"; // the section the file ends in

    // The file's bytes as they were read, to tell whether a rewrite changes any.
    std::string Old() const {
        std::string old = byteOrderMark ? ini_detail::kByteOrderMark : "";
        for (const FileLine& line : lines)
            old.append(line.bytes).append(LineEndOf(line.piece));
        return old;
    }

    static std::string LineEndOf(const ini_detail::Piece& piece) {
        return std::string(piece.returns, '\r').append(piece.lineFeed ? "\n" : "");
    }
};

// The kind of line end the file's first line end is.
std::string LineEndKind(const ini_detail::Piece& piece) {
    if (piece.returns > 0)
        return piece.lineFeed ? "\r\n" : "\r";
    return "\n";
}

// Reads every piece of the file and classifies it; false on a read error.
bool ReadContent(std::FILE* in, WriteBuffers& b, FileContent& content) {
    bool lineStart = true;
    ini_detail::Piece piece;
    while (in != nullptr && ini_detail::ReadPiece(in, b.line, piece) >= 0) {
        FileLine line;
        line.bytes.assign(b.line, piece.bytes);
        line.piece = piece;
        line.kind = IniClassifyLine(b.line, b.wantedHeader, b.currentSection);
        line.startsLine = lineStart;
        lineStart = piece.endsLine;
        if (!content.lineEndFound && piece.HasLineEnd()) {
            content.lineEnd = LineEndKind(piece);
            content.lineEndFound = true;
        }
        content.lines.push_back(std::move(line));
    }
    content.lastSection = b.currentSection;
    return in == nullptr || std::ferror(in) == 0;
}

// The line the key is on: the last key line of the wanted section that holds it (in any of the
// section's appearances), since that is the one the reader takes; npos when there is none. Only a
// piece that starts its physical line counts: a later piece of a long line stays with its line.
std::size_t FindKeyLine(const FileContent& content, const char* key, WriteBuffers& b) {
    std::size_t found = std::string::npos;
    for (std::size_t i = 0; i < content.lines.size(); ++i) {
        const FileLine& line = content.lines[i];
        if (!line.startsLine || line.kind != kIniWantedKeyLine)
            continue;
        IniSplitKeyValue(line.bytes.c_str(), b.key, b.value);
        if (IniNameEquals(b.key, key))
            found = i;
    }
    return found;
}

// Where a key missing from the file goes: before the header that ends the first appearance of
// its section; npos for the end of the file.
std::size_t FindInsertion(const FileContent& content) {
    for (std::size_t i = 0; i < content.lines.size(); ++i)
        if (content.lines[i].startsLine && content.lines[i].kind == kIniEndingHeader)
            return i;
    return std::string::npos;
}

// The value of a key line as the reader takes it.
std::string ValueOf(const char* line, WriteBuffers& b) {
    IniSplitKeyValue(line, b.key, b.value);
    return b.value;
}

// The key line that takes the place of the line the key is on (one piece, its line end not
// included). A line whose value reads as the new one stays byte for byte. Otherwise it is the
// key as the file spells it, " = " and the new value, followed by what followed the old value
// (a comment, the blanks before it) as long as the line then reads the new value and still fits
// one line of the reader; else the comment goes.
std::string ReplacementFor(const std::string& old, const std::string& newValue, WriteBuffers& b) {
    IniSplitKeyValue(old.c_str(), b.key, b.value);
    const std::string oldValue = b.value;
    const std::string plain = std::string(b.key) + " = " + newValue;
    const std::string wanted = ValueOf(plain.c_str(), b);
    if (oldValue == wanted)
        return old;
    std::size_t start = 0, length = 0;
    if (!ini_detail::FindValue(old.c_str(), start, length))
        return plain;
    const std::string kept = plain + old.substr(start + length);
    if (kept.size() > kIniMaxWrittenLine || ValueOf(kept.c_str(), b) != wanted)
        return plain;
    return kept;
}

// The new content: every piece as it was, but for the key's line, which is replaced, or the key's
// new line, which is put in.
std::string NewContent(const FileContent& content, const char* wantedHeader, const char* key,
                       const std::string& newValue, WriteBuffers& b) {
    const std::vector<FileLine>& lines = content.lines;
    const std::size_t keyLine = FindKeyLine(content, key, b);
    const std::size_t insertion =
        keyLine == std::string::npos ? FindInsertion(content) : std::string::npos;
    const std::string newLine = std::string(key) + " = " + newValue + content.lineEnd;
    std::string out = content.byteOrderMark ? ini_detail::kByteOrderMark : "";
    // A piece's own line end; the file's for a last line without one.
    const auto endOf = [&](std::size_t i) {
        return lines[i].piece.HasLineEnd() || i + 1 < lines.size()
                   ? FileContent::LineEndOf(lines[i].piece)
                   : content.lineEnd;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == keyLine) {
            // A line longer than a piece is replaced whole, comment and all.
            std::size_t last = i;
            while (!lines[last].piece.endsLine && last + 1 < lines.size())
                ++last;
            if (last == i) {
                out += ReplacementFor(lines[i].bytes, newValue, b);
            } else {
                IniSplitKeyValue(lines[i].bytes.c_str(), b.key, b.value);
                out.append(b.key).append(" = ").append(newValue);
            }
            out += endOf(last);
            i = last;
            continue;
        }
        if (i == insertion)
            out += newLine;
        out.append(lines[i].bytes).append(endOf(i));
    }
    if (keyLine == std::string::npos && insertion == std::string::npos) {
        if (!IniNameEquals(content.lastSection.c_str(), wantedHeader))
            out.append(wantedHeader).append(content.lineEnd);
        out += newLine;
    }
    return out;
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
    // A path, or a temporary path beside it, too long for the buffer: checked before anything is
    // created.
    if (std::strlen(path) + 1 > kIniPathSize ||
        SafeReplaceTemporaryName(path).size() + 1 > kIniPathSize)
        return -2;

    // 1. The file to copy. A missing one is copied as empty: the rename creates it, and nothing
    //    is created through a link before the content is complete. A read-only one is left as
    //    it is.
    const std::string target = SafeReplaceTarget(path);
    FilePtr in;
    struct stat st {};
    FileContent content;
    const Source source = OpenSource(target, in, st, content.byteOrderMark);
    if (source != Source::Read)
        std::printf("Can't open %s\n", path);
    if (source == Source::Refused)
        return -2;
    if (source == Source::Read && (st.st_mode & 0222) == 0) {
        SayReadOnlyOnce(path, target);
        return -2;
    }
    // 2. The copy: every line as it was, but for the one key line that is set or added.
    std::unique_ptr<WriteBuffers> b(new WriteBuffers);
    std::strcpy(b->currentSection, "[]");
    ini_detail::MakeWantedHeader(section, b->wantedHeader);
    const bool readOk = ReadContent(in.get(), *b, content);
    in.reset();
    if (!readOk)
        return -1;
    // A key found in the file has the length of the caller's (IniNameEquals), so
    // one cut serves both the existing key and a new one.
    const std::string newValue = SafeValue(value, kIniMaxWrittenLine - std::strlen(key) - 3);
    const std::string out = NewContent(content, b->wantedHeader, key, newValue, *b);

    const std::string temporaryPath = SafeReplaceTemporaryName(target);
    SafeReplaceRemoveLeftover(temporaryPath);
    // A rewrite that changes no byte is left out: the file on disk is the one it would write.
    if (source == Source::Read && out == content.Old())
        return 0;

    // 3. The temporary file beside the file that is replaced, with that file's permission bits,
    //    and the atomic replace: on any failure the old file stays as it was.
    const mode_t mode = st.st_mode;
    switch (
        SafeReplaceWrite(target, temporaryPath, out, source == Source::Read ? &mode : nullptr)) {
    case SafeReplaceResult::Written:
        return 0;
    case SafeReplaceResult::NoTemporaryFile:
        std::printf("Can't open %s\n", temporaryPath.c_str());
        return -2;
    default:
        return -1;
    }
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
