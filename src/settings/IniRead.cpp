// The INI syntax, the line reader, line classification and the two reading operations.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/Ini.h"
#include "settings/IniDetail.h"

using ini_detail::IsSpace;

namespace {

// Lets FilePtr close the stream on every return path. unique_ptr does not call its deleter for a
// null pointer, so a failed open needs no extra test.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The fixed buffers of one read, each with room for one whole line; on the heap so that a call
// from the user-interface thread does not take 50 KB of its stack.
struct ReadBuffers {
    char line[kIniLineSize];
    char wantedHeader[kIniLineSize];
    char currentSection[kIniLineSize];
    char key[kIniLineSize];
    char value[kIniLineSize];
};

// Copies text into dest[size], cut to fit; always terminated.
void CopyBounded(char* dest, const char* text, std::size_t size) {
    // size must be at least 1, since size - 1 bounds both the scan and the copy and leaves the
    // last byte for the terminator.
    const std::size_t n = ::strnlen(text, size - 1);
    std::memmove(dest, text, n);
    dest[n] = '\0';
}

// A decimal integer as atol reads it (white space, a sign, digits up to the first other
// character, none gives 0), from at most length characters, saturated to 32 bits.
std::int32_t ToInt32(const char* text, std::size_t length) {
    std::size_t i = 0;
    while (i < length && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t magnitude = 0;
    // The cap is 2^31, one more than INT32_MAX, because INT32_MIN has that magnitude:
    // "-2147483648" is kept exactly, while "2147483648" is lowered to INT32_MAX at the return.
    constexpr std::int64_t kCap = std::int64_t{INT32_MAX} + 1;
    // Once the magnitude reaches kCap, further digits are passed over without being added. The
    // largest value formed is therefore about 2.1e10, and the 64-bit product cannot overflow
    // however many digits the text has.
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        if (magnitude < kCap)
            magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > kCap)
        magnitude = kCap;
    const std::int64_t value = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(value > INT32_MAX ? INT32_MAX : value);
}

// A floating-point number as atof reads it in the "C" locale: the program's own locale may be set
// from the environment, and a settings file must not read differently with it.
double ToDouble(const char* text) {
    // Created on the first call and kept for the life of the process. If newlocale fails, the
    // conversion falls back to strtod, which follows the current locale.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return cLocale != static_cast<locale_t>(nullptr) ? ::strtod_l(text, nullptr, cLocale)
                                                     : std::strtod(text, nullptr);
}

// Stores one value into one table entry by its type code.
void Store(const IniKeyEntry& entry, const char* value) {
    // IniReadKeys has already rejected type codes outside the range and passed over a null dest,
    // so the casts below rely only on dest pointing to an object of the type its code names.
    switch (entry.type) {
    case kIniText: {
        const char* text = value;
        std::size_t length = std::strlen(value);
        if (length > 0 && text[0] == '"') { // loses its first and its last character
            ++text;
            length = length >= 2 ? length - 2 : 0;
        }
        // Has to come before the cut: with a capacity of 0, capacity - 1 would wrap round to the
        // largest size.
        if (entry.capacity == 0)
            return;
        const std::size_t kept = ini_detail::CutLength(text, length, entry.capacity - 1);
        char* dest = static_cast<char*>(entry.dest);
        std::memmove(dest, text, kept);
        dest[kept] = '\0';
        return;
    }
    // The conversion to unsigned keeps the low bits of negative numbers too: 300 is stored as 44
    // and -1 as 255.
    case kIniByte:
        *static_cast<std::uint8_t*>(entry.dest) = static_cast<std::uint8_t>(
            static_cast<std::uint32_t>(ToInt32(value, std::strlen(value))) & 0xFF);
        return;
    case kIniInt:
    case kIniInt2:
    case kIniLong:
    case kIniLong2:
        *static_cast<std::int32_t*>(entry.dest) = ToInt32(value, std::strlen(value));
        return;
    case kIniDouble:
        *static_cast<double*>(entry.dest) = ToDouble(value);
        return;
    case kIniFlag: {
        const char first = value[0];
        *static_cast<std::int32_t*>(entry.dest) =
            (first == 'y' || first == 'Y' || first == 't' || first == 'T') ? 1 : 0;
        return;
    }
    case kIniIntList: {
        std::int32_t* dest = static_cast<std::int32_t*>(entry.dest);
        std::size_t stored = 0;
        // Runs of separators count as one, so "3, 4,,5" gives 3, 4 and 5. With a capacity of 2
        // only 3 and 4 are stored. Elements beyond the tokens found keep their old contents, and
        // the caller is not told how many were set.
        for (const char* p = value; *p != '\0';) {
            p += std::strspn(p, " ,\t");
            if (*p == '\0')
                break;
            const std::size_t length = std::strcspn(p, " ,\t");
            if (stored < entry.capacity)
                dest[stored++] = ToInt32(p, length); // further tokens are dropped
            p += length;
        }
        return;
    }
    default:
        return;
    }
}

} // namespace

namespace ini_detail {

std::FILE* OpenRegularFile(const char* path, struct stat& st, bool& missing, bool* byteOrderMark) {
    missing = false;
    if (byteOrderMark != nullptr)
        *byteOrderMark = false;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return nullptr;
    }
    std::FILE* file = nullptr;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        file = ::fdopen(fd, "r");
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    // An editor's byte order mark is not part of the first line; a file without one is read from
    // its start again (it is a regular file, so it can seek).
    char head[kByteOrderMarkSize];
    const bool mark = std::fread(head, 1, kByteOrderMarkSize, file) == kByteOrderMarkSize &&
                      std::memcmp(head, kByteOrderMark, kByteOrderMarkSize) == 0;
    if (!mark)
        std::rewind(file);
    if (byteOrderMark != nullptr)
        *byteOrderMark = mark;
    return file;
}

int ReadPiece(std::FILE* file, char* buffer, Piece& piece) {
    piece = Piece{};
    buffer[0] = '\0';
    if (file == nullptr)
        return -1;
    std::size_t n = 0;
    bool consumed = false;
    bool endOfFile = false;
    ::flockfile(file);
    while (n < kIniLineSize - 1) {
        const int c = ::getc_unlocked(file);
        if (c == EOF) {
            endOfFile = true;
            break;
        }
        consumed = true;
        if (c == '\n') {
            piece.lineFeed = true;
            break;
        }
        if (c == '\r') {
            // A run of CRs ends the line, with the LF that may follow it.
            int next = c;
            for (; next == '\r'; next = ::getc_unlocked(file))
                ++piece.returns;
            if (next == '\n')
                piece.lineFeed = true;
            else if (next != EOF)
                std::ungetc(next, file);
            break;
        }
        buffer[n++] = static_cast<char>(c);
    }
    ::funlockfile(file);
    if (!consumed || std::ferror(file) != 0) {
        piece = Piece{};
        buffer[0] = '\0';
        return -1;
    }
    // A last line that the end of the file closes is a line like any other.
    buffer[n] = '\0';
    piece.bytes = n;
    piece.endsLine = piece.HasLineEnd() || endOfFile;
    return static_cast<int>(std::strlen(buffer));
}

bool FindValue(const char* line, std::size_t& start, std::size_t& length) {
    start = line != nullptr ? std::strlen(line) : 0;
    length = 0;
    const char* rest = IniSkipSpace(line);
    if (rest == nullptr)
        return false;
    // The line as far as a line buffer holds it, from its first character that is not white space.
    const char* end = rest + ::strnlen(rest, kIniLineSize - 1);
    const char* equals =
        static_cast<const char*>(std::memchr(rest, '=', static_cast<std::size_t>(end - rest)));
    if (equals == nullptr)
        return false;
    // White space after the "=", and further "=" characters each with the white space after it.
    const char* text = equals + 1;
    while (text < end && (IsSpace(*text) || *text == '='))
        ++text;
    // The text from a last ";" that no double quote follows is a comment; trailing white space
    // goes.
    for (const char* p = end; p > text; --p) {
        if (p[-1] == '"')
            break;
        if (p[-1] == ';') {
            end = p - 1;
            break;
        }
    }
    while (end > text && IsSpace(end[-1]))
        --end;
    start = static_cast<std::size_t>(text - line);
    length = static_cast<std::size_t>(end - text);
    return true;
}

std::size_t CutLength(const char* text, std::size_t length, std::size_t limit) {
    if (length <= limit)
        return length;
    std::size_t n = limit;
    // text[n] is the first byte dropped; while it is a continuation byte, the cut lies inside a
    // character. With "abc" and a two-byte character cut at 4, text[4] is a continuation byte, so
    // n goes back to 3 and the whole character is dropped.
    for (int step = 0; step < 3 && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80;
         ++step)
        --n;
    return n;
}

void MakeWantedHeader(const char* section, char* header) {
    const std::size_t length = std::strlen(section);
    // The brackets and the terminator need three bytes, so the longest name that fits has 10237.
    if (length + 2 > kIniLineSize - 1) {
        header[0] = '\0';
        return;
    }
    header[0] = '[';
    std::memcpy(header + 1, section, length);
    header[length + 1] = ']';
    header[length + 2] = '\0';
}

} // namespace ini_detail

std::FILE* IniOpenFile(const char* path, const char* mode) {
    std::FILE* file = nullptr;
    if (path != nullptr && mode != nullptr) {
        struct stat st;
        bool missing = false;
        // Only the exact mode "r" gets the regular-file check; other modes go straight to fopen.
        file = std::strcmp(mode, "r") == 0 ? ini_detail::OpenRegularFile(path, st, missing)
                                           : std::fopen(path, mode);
    }
    if (file == nullptr)
        std::printf("Can't open %s\n", path != nullptr ? path : "");
    return file;
}

int IniReadLine(std::FILE* file, char* buffer) {
    if (buffer == nullptr)
        return -1;
    ini_detail::Piece piece;
    return ini_detail::ReadPiece(file, buffer, piece);
}

const char* IniSkipSpace(const char* text) {
    // Text made up only of white space gives a pointer to its terminator, not nullptr, so callers
    // test for both.
    if (text == nullptr || *text == '\0')
        return nullptr;
    while (IsSpace(*text))
        ++text;
    return text;
}

char* IniSkipSpace(char* text) {
    return const_cast<char*>(IniSkipSpace(static_cast<const char*>(text)));
}

char* IniTrimRight(char* text) {
    if (text == nullptr || *text == '\0')
        return nullptr;
    std::size_t n = std::strlen(text);
    while (n > 0 && IsSpace(text[n - 1]))
        --n;
    text[n] = '\0';
    return text;
}

int IniNameEquals(const char* a, const char* b) {
    if (a == nullptr || b == nullptr)
        return 0;
    for (;; ++a, ++b) {
        const unsigned char x = static_cast<unsigned char>(*a);
        const unsigned char y = static_cast<unsigned char>(*b);
        const unsigned char lx = (x >= 'A' && x <= 'Z') ? x - 'A' + 'a' : x;
        const unsigned char ly = (y >= 'A' && y <= 'Z') ? y - 'A' + 'a' : y;
        // The terminator of a shorter name differs from the other name's character, so the loop
        // stops there and reads past neither end.
        if (lx != ly)
            return 0;
        if (x == '\0')
            return 1;
    }
}

int IniClassifyLine(const char* line, const char* wantedHeader, char* currentSection) {
    const char* rest = IniSkipSpace(line);
    if (rest == nullptr || *rest == '\0')
        return kIniBlankLine;
    if (*rest == ';' || *rest == '%' || *rest == '#')
        return kIniCommentLine;
    // Worked out before a header line overwrites currentSection; afterwards it could no longer be
    // seen that the wanted section has just ended.
    const bool inWanted = IniNameEquals(currentSection, wantedHeader) != 0;
    if (*rest == '[') {
        if (currentSection != nullptr)
            CopyBounded(currentSection, rest, kIniLineSize);
        // The header is compared together with whatever follows it on the line, so "[Main] x" is
        // not the section Main.
        if (IniNameEquals(rest, wantedHeader))
            return kIniWantedHeader;
        return inWanted ? kIniEndingHeader : kIniOtherHeader;
    }
    return inWanted ? kIniWantedKeyLine : kIniOtherKeyLine;
}

void IniSplitKeyValue(const char* line, char* key, char* value) {
    if (key == nullptr || value == nullptr)
        return;
    key[0] = '\0';
    value[0] = '\0';
    const char* rest = IniSkipSpace(line);
    if (rest == nullptr)
        return;
    CopyBounded(key, rest, kIniLineSize);
    char* equals = std::strchr(key, '=');
    if (equals == nullptr)
        return; // the whole line is the key, trailing white space kept
    *equals = '\0';
    IniTrimRight(key);
    std::size_t start = 0, length = 0;
    ini_detail::FindValue(line, start, length);
    std::memmove(value, line + start, length);
    value[length] = '\0';
}

int IniReadKeys(const char* path, const char* section, const IniKeyEntry* table) {
    FilePtr file(IniOpenFile(path, "r"));
    if (!file)
        return -2;
    std::unique_ptr<ReadBuffers> b(new ReadBuffers);
    // Keys before the first header belong to the section with the empty name, whose wanted header
    // is "[]" as well.
    std::strcpy(b->currentSection, "[]");
    ini_detail::MakeWantedHeader(section != nullptr ? section : "", b->wantedHeader);

    int result = 0;
    bool badType = false;
    while (!badType && IniReadLine(file.get(), b->line) >= 0) {
        if (IniClassifyLine(b->line, b->wantedHeader, b->currentSection) != kIniWantedKeyLine)
            continue;
        IniSplitKeyValue(b->line, b->key, b->value);
        // Every matching entry receives the value, so one key can fill several destinations.
        for (const IniKeyEntry* entry = table;
             entry != nullptr && entry->name != nullptr && entry->name[0] != '\0'; ++entry) {
            if (!IniNameEquals(entry->name, b->key))
                continue;
            // Values stored before the bad entry was met stay in their destinations although the
            // result is -1.
            if (entry->type < kIniText || entry->type > kIniLastValueType) {
                result = -1;
                badType = true;
                break;
            }
            if (entry->dest == nullptr)
                continue;
            // Reading goes on after a match, so a key that appears twice is stored twice: the
            // later line wins, and the result can exceed the number of entries.
            Store(*entry, b->value);
            ++result;
        }
    }
    // The loop ends the same way on an error as at the end of the file. An error outweighs both
    // the count and a bad type code.
    const bool readError = std::ferror(file.get()) != 0;
    return readError ? -2 : result;
}

int IniReadValue(const char* path, const char* section, const char* key, void* dest, int type,
                 std::size_t capacity) {
    // The second entry ends the table. A null or empty key ends it at once, giving 0 for a file
    // that can be read.
    const IniKeyEntry table[2] = {{key, dest, type, capacity}, {nullptr, nullptr, 0, 0}};
    return IniReadKeys(path, section, table);
}
