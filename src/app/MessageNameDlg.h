#pragma once
// CMessageNameDlg: the small box that asks for a saved message's name (IDD_MESSAGE_NAME). OK
// takes the name only when the check given to the box accepts it; otherwise the box says why
// and stays open with the name selected, to be mended.
#include <functional>
#include <string>

#include "platform/dialogs/Dialog.h"

class CMessageNameDlg : public CDialog {
public:
    // check: "" for a name that can be taken, else why not.
    using NameCheck = std::function<std::string(const std::string& name)>;

    CMessageNameDlg(NameCheck check, CWnd* pParent = nullptr);

    CString m_name;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    NameCheck m_check;
};
