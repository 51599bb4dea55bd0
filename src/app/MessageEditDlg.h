#pragma once
// CMessageEditDlg: the box that changes a saved message's text and the way it is sent
// (IDD_MESSAGE_EDIT): as hex digits, or as text with a line end and escapes. OK takes the
// message only when the check given to the box accepts it; otherwise the box says why and stays
// open with the text selected, to be mended. The name is not changed here.
#include <functional>
#include <string>

#include "common/SavedMessage.h"
#include "platform/dialogs/Dialog.h"

class CMessageEditDlg : public CDialog {
public:
    // check: "" for a message that can be kept, else why not.
    using MessageCheck = std::function<std::string(const SavedMessage& message)>;

    CMessageEditDlg(SavedMessage message, MessageCheck check, CWnd* pParent = nullptr);

    // The message as the box was opened with it, and after OK as it was changed.
    const SavedMessage& Message() const { return m_message; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    // The line end and the escapes are a text's: greyed while the message is sent as hex.
    void OnHex();

private:
    SavedMessage m_message;
    MessageCheck m_check;
    CString m_text;
    int m_hex = 0;
    int m_lineEnd = 0; // the radio button's index, LineEnd's number
    int m_escapes = 0;

    DECLARE_MESSAGE_MAP()
};
