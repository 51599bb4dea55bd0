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
    // For UTF-8 the counter is still empty, so null is sent.
    sendBox->SendMessage(EM_SETBYTECOUNTER, 0,
                         reinterpret_cast<LPARAM>(counter ? &counter : nullptr));
}

void DDV_MaxSendBytes(CDataExchange* pDX, const CString& value, int nBytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8 || !pDX->m_bSaveAndValidate) {
        DDV_MaxChars(pDX, value, nBytes);
        return;
    }
    // Two Chinese characters are 6 bytes in UTF-8 but 4 in GBK, so they pass a limit of 4 here.
    const std::size_t length =
        EncodedTextLength(encoding, value, static_cast<std::size_t>(value.GetLength()));
    if (length > static_cast<std::size_t>(nBytes) && !pDX->m_bAtDestruction) {
        CString msg;
        msg.Format(kDdxMaxChars, nBytes);
        AfxMessageBox(msg, MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}
