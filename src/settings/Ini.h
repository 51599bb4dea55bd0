#pragma once
// The settings store: typed keys in a text file of INI syntax (reading and key writing).
//
// Free functions on the C library's stdio, with no state between calls and no Qt, so the store
// can be used and tested on its own. Results are integer status codes: the count of values read;
// -1 for a bad type code or a failed write; -2 for a file that cannot be opened. A function that
// cannot open a file prints "Can't open %s\n" with the path on standard output.
//
// What the store guarantees beyond the syntax:
//  - Files edited by hand read as they look: a line ends at a line feed, at a CR LF, or at a lone
//    CR (a run of CRs, with the LF that may follow it, is one line end), and a UTF-8 byte order
//    mark at the start is read past.
//  - A final line without a line end is read like any other line, and a rewrite keeps it,
//    ending it with a line end.
//  - A rewrite keeps what the user wrote: every line but the key's own is copied byte for byte,
//    a byte order mark stays, and the lines the writer writes end as the file's first line does
//    (LF, CR LF or CR; LF for a new file). The key's line keeps its own line end; it stays byte
//    for byte when it already reads as the new value, and otherwise keeps what followed the old
//    value (a "; comment") after the new one, unless the line would then read another value or
//    not fit. A key given twice in its section, or in two appearances of the section, is written
//    where the reader takes it from: its last line.
//  - A settings file with no write bit in its mode (as "chmod a-w" leaves it) is read but never
//    replaced; a save says so on standard error, once for each such file in the process's life.
//  - IniWriteValue replaces the settings file atomically and durably: the new content is written
//    to a temporary file made new beside it (never an existing file or link: O_CREAT|O_EXCL|
//    O_NOFOLLOW, under a unique name when the usual one is taken), with the old file's
//    permission bits, flushed to the disk, and then given the file's name by rename() in one
//    step, after which the directory is synced; the old file is never deleted first, and the
//    temporary file is removed on every failure. A temporary file left by a save that was
//    killed is removed by the next save when it is a regular file of the same user and not a
//    link; anything else by that name stays. A settings file that is a symbolic link keeps its
//    link: the file it points to is replaced. A rewrite that would change no byte is left out.
//  - Only a regular file is read or replaced: a FIFO, a device or a directory in its place
//    counts as a file that cannot be opened (opened without blocking, then checked).
//  - A line break in a value (CR LF, a lone CR or a lone LF) is written as one space, so no value
//    can start a new line, key or section.
//  - Every line the writer writes fits one line of the reader with its line end: a value too
//    long for it together with its key and " = " is cut on a UTF-8 character boundary.
//  - Nothing is read or written beyond a buffer: text (kIniText) and list (kIniIntList)
//    destinations carry their capacity, and what does not fit is dropped. A path whose
//    temporary path does not fit the 260-byte buffer gives -2.
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The line buffer: at most 10239 characters of a line and the terminator.
inline constexpr std::size_t kIniLineSize = 10240;
// The longest line the writer writes, so that the line and its line feed are read as one line.
inline constexpr std::size_t kIniMaxWrittenLine = kIniLineSize - 2;
// The temporary-path buffer: the platform's longest path, terminator included.
inline constexpr std::size_t kIniPathSize = 260;

// The type codes of a read table entry. IniKeyEntry::type and IniReadValue take them as int, so
// a caller may pass the number as well as the name.
enum IniValueType : int {
    // char[capacity]; at most capacity - 1 bytes are stored, cut on a UTF-8 character boundary,
    // and always a terminator (nothing at all when capacity is 0)
    kIniText = 0,
    kIniByte = 1,   // std::uint8_t: the low 8 bits of the decimal value
    kIniInt = 2,    // std::int32_t: the decimal value ("int")
    kIniInt2 = 3,   // read as kIniInt
    kIniLong = 4,   // std::int32_t: the decimal value (the platform's 32-bit long)
    kIniLong2 = 5,  // read as kIniLong
    kIniDouble = 6, // double: the decimal floating-point value
    kIniFlag = 7,   // std::int32_t flag: 1 if the value starts with y, Y, t or T, else 0
    // std::int32_t[capacity]: one integer per token of " ,\t"; tokens past capacity dropped
    kIniIntList = 8,
};
inline constexpr int kIniLastValueType = kIniIntList;

// One entry of a read table; an entry whose name is absent or empty ends the table. type is one
// of the IniValueType codes; capacity counts bytes for kIniText and integers for kIniIntList,
// and the other types ignore it. A match counts as a value stored even when its destination has
// no room for it; an entry whose dest is nullptr is passed over and not counted.
// Numbers that do not fit 32 bits are saturated to INT32_MIN or INT32_MAX (kIniByte takes the low
// 8 bits of that). Conversions do not depend on the process's locale.
struct IniKeyEntry {
    const char* name;
    void* dest;
    int type;
    std::size_t capacity = 0;
};

// --- Reading ---

// Reads the keys of the table from one section (name without brackets) of the file, in one pass.
// Returns the number of values stored; -1 as soon as a key whose entry has a type code outside
// IniValueType is met; -2 if the file cannot be opened or a read error is flagged on it.
int IniReadKeys(const char* path, const char* section, const IniKeyEntry* table);

// Reads one key: IniReadKeys with a table of this one entry.
int IniReadValue(const char* path, const char* section, const char* key, void* dest, int type,
                 std::size_t capacity = 0);

// fopen(path, mode), where "r" opens a regular file only and reads past a UTF-8 byte order mark
// at its start; on failure prints "Can't open %s\n" with the path and returns nullptr.
std::FILE* IniOpenFile(const char* path, const char* mode);

// Reads the next line (at most 10239 characters) into buffer[kIniLineSize], without its line end
// (LF, a run of CRs and the LF after it, or a run of CRs alone); returns its length, or -1 with an
// empty buffer at the end of the file or on a read error. A final line without a line end is
// returned too.
int IniReadLine(std::FILE* file, char* buffer);

// The kinds of line IniClassifyLine tells apart, for the wanted section and the current one.
enum IniLineKind : int {
    kIniBlankLine = 0,
    kIniCommentLine = 1,
    kIniWantedKeyLine = 2, // a key line of the wanted section
    kIniOtherKeyLine = 3,  // a key line of another section
    kIniOtherHeader = 4,   // the header of another section, met outside the wanted one
    kIniWantedHeader = 5,  // the header of the wanted section
    kIniEndingHeader = 6,  // the header of another section, which ends the wanted one
};

// Classifies a line for the wanted header ("[" + section + "]") and the current section, which is
// a kIniLineSize buffer overwritten by every header line; returns its IniLineKind.
int IniClassifyLine(const char* line, const char* wantedHeader, char* currentSection);

// Splits a key line into key and value (both kIniLineSize buffers) by the rules of the syntax
// above.
void IniSplitKeyValue(const char* line, char* key, char* value);

// The first character that is not white space (the terminator if there is none); nullptr for an
// absent or empty text.
const char* IniSkipSpace(const char* text);
char* IniSkipSpace(char* text);

// Removes trailing white space in place and returns the text; nullptr for an absent or empty text.
char* IniTrimRight(char* text);

// 1 if both names have the same length and bytes, ASCII letters compared without case; else 0.
int IniNameEquals(const char* a, const char* b);

// --- Writing ---

// Sets one key of one section to value, through a rewrite of the whole file into its temporary
// file (extension "tmp") and an atomic rename. Returns 0; -2 if the file exists but
// cannot be read, is not a regular file or is read-only, or the temporary path does not fit 260
// bytes, or the temporary file cannot be created; -1 on a read or write error, a failed rename, or
// a key or section name that cannot be written as one line that reads back as itself. On -1 and -2
// the settings file is as it was and no temporary file is left.
int IniWriteValue(const char* path, const char* section, const char* key, const char* value);

// Sets one key to a text so that reading it back as a text (kIniText) gives the text itself, or,
// when it is too long for one line with its key, its longest prefix of whole UTF-8 characters
// that fits. The value is written plainly when it reads back as itself, and in double quotes
// when it would not (a ";", white space at an end, a leading "=" or double quote). Line breaks
// are stored as spaces. Results as IniWriteValue.
int IniWriteText(const char* path, const char* section, const char* key, const char* text);

// Replaces the text after the last "." of path by extension (its leading dots dropped), or appends
// "." and the extension when path has no "." or a "/" follows the last one; in place. Returns
// path, or nullptr with path unchanged when the result would not fit capacity bytes.
char* IniReplaceExtension(char* path, const char* extension, std::size_t capacity = kIniPathSize);
