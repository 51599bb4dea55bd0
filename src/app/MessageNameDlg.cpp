#include "app/MessageNameDlg.h"

#include <utility>

#include "common/MessageList.h"
#include "platform/desktop/MessageBox.h"
#include "platform/dialogs/DataExchange.h"
#include "res/resource.h"

CMessageNameDlg::CMessageNameDlg(NameCheck check, CWnd* pParent)
    : CDialog(IDD_MESSAGE_NAME, pParent), m_check(std::move(check)) {}

BOOL CMessageNameDlg::OnInitDialog() {
    if (!m_caption.IsEmpty())
        SetWindowText(m_caption);
    CDialog::OnInitDialog();
    if (CWnd* box = GetDlgItem(IDC_MESSAGE_NAME))
        box->SendMessage(EM_SETSEL, 0, -1); // a name given is typed over, or mended
    return TRUE;
}

void CMessageNameDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_MESSAGE_NAME, m_name);
    DDV_MaxChars(pDX, m_name, static_cast<int>(kMessageLongestName));
}

void CMessageNameDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    const std::string why = m_check ? m_check(m_name.Str()) : std::string();
    if (why.empty()) {
        EndDialog(IDOK);
        return;
    }
    AfxMessageBox(why.c_str());
    if (CWnd* box = GetDlgItem(IDC_MESSAGE_NAME)) {
        box->SetFocus();
        box->SendMessage(EM_SETSEL, 0, -1);
    }
}
