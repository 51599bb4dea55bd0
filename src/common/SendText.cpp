#include "common/SendText.h"

#include "platform/controls/Edit.h"
#include "platform/desktop/MessageBox.h"
#include "platform/window/Wnd.h"
#include "text/Utf8.h"

void SetSendBoxEncoding(CWnd* sendBox, TextEncoding encoding) {
    if (sendBox == nullptr)
        return;
    TextByteCounter counter;
    if (encoding != TextEncoding::Utf8)
        counter = [encoding](const char* utf8, std::size_t length) {
            return EncodedTextLength(encoding, utf8, length);
        };
    sendBox->SendMessage(EM_SETBYTECOUNTER, 0,
                         reinterpret_cast<LPARAM>(counter ? &counter : nullptr));
}

void DDV_MaxSendBytes(CDataExchange* pDX, const CString& value, int nBytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8 || !pDX->m_bSaveAndValidate) {
        DDV_MaxChars(pDX, value, nBytes);
        return;
    }
    const std::size_t length =
        EncodedTextLength(encoding, value, static_cast<std::size_t>(value.GetLength()));
    if (length > static_cast<std::size_t>(nBytes) && !pDX->m_bAtDestruction) {
        CString msg;
        msg.Format(kDdxMaxChars, nBytes);
        AfxMessageBox(msg, MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}

bool EncodeSendText(const CString& text, TextEncoding encoding, std::string& bytes,
                    CString& refusal) {
    bytes.clear();
    const std::size_t length = static_cast<std::size_t>(text.GetLength());
    const std::size_t bad = AppendEncodedText(encoding, text, length, bytes);
    if (bad == std::string::npos)
        return true;
    // The character refused, whole, for the message.
    const auto* p = reinterpret_cast<const unsigned char*>(static_cast<LPCTSTR>(text));
    std::size_t end = bad;
    NextUtf8CodePoint(p, length, end);
    const std::string character(static_cast<LPCTSTR>(text) + bad, end - bad);
    refusal.Format("Not sent: %s has no code for the character \"%s\".",
                   TextEncodingLabel(encoding), character.c_str());
    return false;
}

bool SendTextBytes(const CString& text, TextEncoding encoding, std::string& buffer,
                   std::string_view& bytes, CString& refusal) {
    if (encoding == TextEncoding::Utf8) {
        bytes = std::string_view(text, static_cast<std::size_t>(text.GetLength()));
        return true;
    }
    if (!EncodeSendText(text, encoding, buffer, refusal))
        return false;
    bytes = buffer;
    return true;
}

const char* TextEncodingLabel(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Gbk:
        return "GBK";
    case TextEncoding::Latin1:
        return "Latin-1";
    case TextEncoding::Utf8:
        break;
    }
    return "UTF-8";
}
