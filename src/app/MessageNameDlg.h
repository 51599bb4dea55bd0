#pragma once
// CMessageNameDlg: the small box that asks for a saved message's name (IDD_MESSAGE_NAME), a new
// one or, with m_name set first, a new name for a message kept already. OK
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
    // The box's title in place of the template's, when not empty.
    CString m_caption;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    NameCheck m_check;
};
