#include "about/AboutDlg.h"

#include "res/resource.h"

CAboutDlg::CAboutDlg()
    : CDialog(IDD_ABOUTBOX), m_wndLinkWeb(nullptr, FALSE), m_wndLinkMail(nullptr, FALSE) {}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_wndLinkWeb.m_link = "";
    m_wndLinkWeb.SubclassDlgItem(IDC_LINK_WEB, this);
    m_wndLinkMail.m_link = "";
    m_wndLinkMail.SubclassDlgItem(IDC_LINK_MAIL, this);
    return TRUE; // the dialog manager puts the focus on the first tab stop
}
