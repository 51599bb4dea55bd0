#pragma once
// The text encodings of the receive log's text view and of text sends: UTF-8 (the system code
// page, whose bytes pass as they are), GBK (read as GB 18030, of which it is a part) and
// Latin-1. Standard library only, so a program without windows uses the same codec.
#include <cstddef>
#include <string>

// The numbers are those kept in the per-user profile.
enum class TextEncoding { Utf8 = 0, Gbk = 1, Latin1 = 2 };

// The encoding kept as this number, UTF-8 for a number that names none.
TextEncoding TextEncodingFromNumber(int number);

// Appends the text of bytes in the encoding, as UTF-8, to out. UTF-8 bytes are appended as they
// are (the log shows what does not decode as U+FFFD); GBK bytes that are no code become U+FFFD.
void AppendDecodedText(TextEncoding encoding, const char* bytes, std::size_t length,
                       std::string& out);

// Appends the bytes of a UTF-8 text in the encoding to out. The result is the offset in the text
// of the first character the encoding has no code for, std::string::npos when it has all.
std::size_t AppendEncodedText(TextEncoding encoding, const char* utf8, std::size_t length,
                              std::string& out);

// The bytes the UTF-8 text takes in the encoding. A character without a code counts as if it had
// one (two bytes in GBK, one in Latin-1): such a text is refused when it is sent, whatever its
// length.
std::size_t EncodedTextLength(TextEncoding encoding, const char* utf8, std::size_t length);
