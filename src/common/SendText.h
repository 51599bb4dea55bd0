#pragma once
// The send box's text in the encoding of the Log menu: its limit, checked and counted in bytes of
// that encoding, and the bytes a text send puts on the wire.
#include <string>
#include <string_view>

#include "platform/core/String.h"
#include "platform/dialogs/DataExchange.h"
#include "text/TextEncoding.h"

class CWnd;

// Makes the send box's limit count bytes of the text in the encoding (UTF-8: the box's own count).
void SetSendBoxEncoding(CWnd* sendBox, TextEncoding encoding);

// DDV_MaxChars counting bytes of the text in the encoding: with UTF-8 exactly DDV_MaxChars.
void DDV_MaxSendBytes(CDataExchange* pDX, const CString& value, int nBytes, TextEncoding encoding);

// The bytes of the text in the encoding into bytes; false, with the message to show, when the
// encoding has no code for one of its characters: such a text is not sent at all.
bool EncodeSendText(const CString& text, TextEncoding encoding, std::string& bytes,
                    CString& refusal);

// The bytes a text send puts on the wire: the text's own in UTF-8, else its bytes in the encoding,
// made in buffer. False, with the message to show, when EncodeSendText refuses the text.
bool SendTextBytes(const CString& text, TextEncoding encoding, std::string& buffer,
                   std::string_view& bytes, CString& refusal);

// The encoding's name as the messages and the menu give it.
const char* TextEncodingLabel(TextEncoding encoding);
