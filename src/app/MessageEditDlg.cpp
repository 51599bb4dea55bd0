/*
 * Edits one saved message on a copy. The constructor spreads the message over members that the
 * controls can be exchanged with; OnOK puts them together into a second copy and asks the caller's
 * check about it. Only an accepted copy replaces m_message, so after Cancel or a refusal it still
 * holds what was handed in.
 */
#include "app/MessageEditDlg.h"

#include <utility>

#include "common/MessageList.h"
#include "common/SendRules.h"
#include "platform/controls/Edit.h"
#include "platform/desktop/MessageBox.h"
#include "platform/dialogs/DataExchange.h"
#include "platform/window/MessageMap.h"
#include "res/resource.h"

BEGIN_MESSAGE_MAP(CMessageEditDlg, CDialog)
ON_BN_CLICKED(IDC_MESSAGE_HEX, &CMessageEditDlg::OnHex)
END_MESSAGE_MAP()

CMessageEditDlg::CMessageEditDlg(SavedMessage message, MessageCheck check, CWnd* pParent)
    : CDialog(IDD_MESSAGE_EDIT, pParent), m_message(std::move(message)), m_check(std::move(check)),
      m_text(m_message.text), m_hex(m_message.hex ? 1 : 0),
      m_lineEnd(static_cast<int>(m_message.lineEnd)), m_escapes(m_message.escapes ? 1 : 0) {}

BOOL CMessageEditDlg::OnInitDialog() {
    // The box takes what the send box takes, counted in bytes as the file keeps them.
    if (CWnd* box = GetDlgItem(IDC_MESSAGE_TEXT))
        box->SendMessage(EM_LIMITTEXT, kMessageLongestText);
    CDialog::OnInitDialog();
    // Setting the check box from the program sends no click, so the first state of the text
    // options is set by hand, once the exchange has filled the box.
    OnHex();
    CString caption;
    caption.Format("Edit message \"%s\"", m_message.name.c_str());
    SetWindowText(caption);
    // The text, the first stop, has the focus: selected, to be typed over or mended.
    if (CWnd* box = GetDlgItem(IDC_MESSAGE_TEXT))
        box->SendMessage(EM_SETSEL, 0, -1);
    return TRUE;
}

void CMessageEditDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_MESSAGE_TEXT, m_text);
    DDX_Check(pDX, IDC_MESSAGE_HEX, m_hex);
    // The place counted from the None button must equal the number of the LineEnd value, as it is
    // converted back by LineEndFromNumber.
    DDX_Radio(pDX, IDC_MESSAGE_LINE_END_NONE, m_lineEnd);
    DDX_Check(pDX, IDC_MESSAGE_ESCAPES, m_escapes);
}

void CMessageEditDlg::OnHex() {
    CWnd* hex = GetDlgItem(IDC_MESSAGE_HEX);
    // Asks the control itself, as m_hex only follows at the next exchange. The text options are
    // disabled but keep their values, which OnOK stores for a hex message too.
    const BOOL text = hex == nullptr || hex->SendMessage(BM_GETCHECK) != BST_CHECKED;
    for (int id : {IDC_MESSAGE_LINE_END_NONE, IDC_MESSAGE_LINE_END_CR, IDC_MESSAGE_LINE_END_LF,
                   IDC_MESSAGE_LINE_END_CRLF, IDC_MESSAGE_ESCAPES})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(text);
}

void CMessageEditDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    // Starts from the whole message, so that what has no control here, such as the name, is kept.
    SavedMessage changed = m_message;
    changed.text = m_text.Str();
    changed.hex = m_hex != 0;
    changed.lineEnd = LineEndFromNumber(m_lineEnd);
    changed.escapes = m_escapes != 0;
    // Without a check every message is accepted.
    const std::string why = m_check ? m_check(changed) : std::string();
    if (why.empty()) {
        m_message = std::move(changed);
        EndDialog(IDOK);
        return;
    }
    AfxMessageBox(why.c_str());
    if (CWnd* box = GetDlgItem(IDC_MESSAGE_TEXT)) {
        box->SetFocus();
        box->SendMessage(EM_SETSEL, 0, -1);
    }
}
