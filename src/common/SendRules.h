#pragma once
// The rules that turn the send box's text into the bytes of a text send, for both pages and
// tarvex-cli: the encoding, the escapes and the line end (SendOptions). No windows.
#include <string>
#include <string_view>

#include "common/SendOptions.h"
#include "text/TextEncoding.h"

// The line end kept as this number, None for a number that names none.
LineEnd LineEndFromNumber(int number);
// The bytes of the line end ("" for None).
std::string_view LineEndBytes(LineEnd end);
void AppendLineEnd(std::string& bytes, LineEnd end);

// The bytes a text send puts on the wire: the text in the encoding, its escapes read as the
// bytes they name when asked (each \xHH is that raw byte, whatever the encoding), the line end
// after it. With UTF-8 and nothing to add, bytes is the text itself; otherwise it is made in
// buffer. False, with the reason (RefusalMessage makes the page's message of it), when the
// encoding has no code for a character or an escape is malformed: nothing of such a text is
// sent.
bool MakeTextSend(std::string_view text, TextEncoding encoding, const SendOptions& options,
                  std::string& buffer, std::string_view& bytes, std::string& reason);

// The message a page shows for a refused text send: "Not sent: <reason>."
std::string RefusalMessage(const std::string& reason);

// The encoding's name as the messages and the menu give it.
const char* TextEncodingLabel(TextEncoding encoding);

// The text as the one-line send box shows it: a text with line breaks gets them written as the
// escapes \r and \n, and its backslashes as \\, so that with escapes on it sends the same bytes;
// a text without line breaks is as it is.
std::string SendBoxTextOf(std::string_view text);
