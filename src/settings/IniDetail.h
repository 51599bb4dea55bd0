#pragma once
// What the reader and the writer of the settings store share beyond the public functions.
// Not for callers of the store.
#include <cstddef>
#include <cstdio>
#include <sys/stat.h>

namespace ini_detail {

// One piece of a physical line, as IniReadLine returns it, and what the writer needs to copy it
// back byte for byte: its bytes (NUL bytes included) and the line end that closed it.
//
// A line ends at a line feed, at a run of carriage returns followed by a line feed (CR LF, and
// the CR CR LF of a file that went through a text-mode write twice), or at a run of carriage
// returns followed by anything else (the lone CR of an old editor's file). The line end is not
// part of the piece's bytes.
struct Piece {
    std::size_t bytes = 0;   // bytes of the piece, its line end not included
    std::size_t returns = 0; // carriage returns of its line end
    bool lineFeed = false;   // its line end has a line feed (the last byte of it)
    bool endsLine = false;   // a line end or the end of the file closed the piece
    bool HasLineEnd() const { return returns > 0 || lineFeed; }
};

// The UTF-8 byte order mark an editor may put at the start of a text file.
inline constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
inline constexpr std::size_t kByteOrderMarkSize = 3;

// Opens a file for reading only if it is a regular file: a FIFO would block the open and a device
// such as /dev/zero could be read for ever, so they count as files that cannot be opened. st gets
// the file's status; null when it cannot be opened, and missing then tells whether there is no
// file at path. A UTF-8 byte order mark at the start is read past; byteOrderMark, when given,
// tells whether there was one.
std::FILE* OpenRegularFile(const char* path, struct stat& st, bool& missing,
                           bool* byteOrderMark = nullptr);

// IniReadLine with the piece's description; buffer[piece.bytes] is the terminator.
int ReadPiece(std::FILE* file, char* buffer, Piece& piece);

// Where the value of a key line lies in it, as IniSplitKeyValue takes it: start and length;
// false (and an empty value at the line's end) for a line without "=".
bool FindValue(const char* line, std::size_t& start, std::size_t& length);

// The number of bytes of text[0, length) to keep so that at most limit remain, backed off the
// start of a UTF-8 sequence that the cut would split (by at most three bytes, so text in another
// encoding loses at most that much).
std::size_t CutLength(const char* text, std::size_t length, std::size_t limit);

// True for the white space of the INI syntax: space, tab, LF, VT, FF and CR; never for bytes >=
// 128.
inline bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Writes "[" + section + "]" into header[kIniLineSize]; when it does not fit, writes the empty
// text, which equals no section identity (they all start with "["), so nothing matches.
void MakeWantedHeader(const char* section, char* header);

} // namespace ini_detail
