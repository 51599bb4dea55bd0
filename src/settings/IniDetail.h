#pragma once
// What the reader and the writer of the settings store share beyond the public functions.
// Not for callers of the store.
#include <cstddef>
#include <cstdio>
#include <sys/stat.h>

namespace ini_detail {

// One piece of a physical line, as IniReadLine returns it, and what the writer needs to copy it
// back byte for byte: its bytes (NUL bytes included) and whether it ended its physical line.
struct Piece {
    std::size_t bytes = 0;   // bytes kept, trailing CR and LF removed
    std::size_t removed = 0; // trailing bytes removed (for a piece that does not end its line,
                             // all of them are CR)
    bool endsLine = false;   // a line feed or the end of the file closed the piece
    bool lineFeed = false;   // a line feed closed the piece (it is the last byte removed)
};

// Opens a file for reading only if it is a regular file: a FIFO would block the open and a device
// such as /dev/zero could be read for ever, so they count as files that cannot be opened. st gets
// the file's status; null when it cannot be opened, and missing then tells whether there is no
// file at path.
std::FILE* OpenRegularFile(const char* path, struct stat& st, bool& missing);

// IniReadLine with the piece's description; buffer[piece.bytes] is the terminator.
int ReadPiece(std::FILE* file, char* buffer, Piece& piece);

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
