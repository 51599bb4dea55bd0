#pragma once
// CAboutDlg: the About box, a modal dialog on template IDD_ABOUTBOX with the program's name,
// its credits and two links, one to the home page and one that starts a mail message.
#include "about/StaticLink.h"
#include "platform/dialogs/Dialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    BOOL OnInitDialog() override;

    // Their targets come from the string resources of their control ids.
    CStaticLink m_wndLinkWeb;
    CStaticLink m_wndLinkMail;
};
