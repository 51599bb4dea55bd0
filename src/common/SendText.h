#pragma once
// The send box's limit in the encoding of the Log menu, checked and counted in bytes of that
// encoding. The bytes a text send puts on the wire are made by SendRules.h.
#include "platform/core/String.h"
#include "platform/dialogs/DataExchange.h"
#include "text/TextEncoding.h"

class CWnd;

// Makes the send box's limit count bytes of the text in the encoding (UTF-8: the box's own count).
void SetSendBoxEncoding(CWnd* sendBox, TextEncoding encoding);

// DDV_MaxChars counting bytes of the text in the encoding: with UTF-8 exactly DDV_MaxChars.
void DDV_MaxSendBytes(CDataExchange* pDX, const CString& value, int nBytes, TextEncoding encoding);
