#pragma once
// The dialog the log's tests host one receive log in: a multi-line read-only edit with the
// pages' styles, 200 by 80 dialog units, attached to a log object by the data exchange.
#include "platform/core/Resources.h"
#include "platform/dialogs/DataExchange.h"
#include "platform/dialogs/Dialog.h"

constexpr int IDD_LOGHOST = 9100;
constexpr int IDC_LOGHOST = 1010;

inline constexpr DlgItemTemplate kLogHostItems[] = {
    {IDC_LOGHOST, "EDIT", "", 1, 1, 200, 80,
     ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL |
         WS_HSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE,
     0},
};
inline constexpr DialogTemplate kLogHostTemplate = {IDD_LOGHOST,
                                                    WS_CHILD | WS_VISIBLE | DS_SETFONT,
                                                    0,
                                                    0,
                                                    0,
                                                    210,
                                                    90,
                                                    "",
                                                    "System",
                                                    10,
                                                    kLogHostItems,
                                                    1};

// Makes the template known; a test calls it before it creates a host.
inline void RegisterLogHostTemplate() {
    static const DialogTemplate* const table[] = {&kLogHostTemplate};
    RegisterDialogTemplates(table, 1);
}

template <class Log> class CLogHost : public CDialog {
public:
    CLogHost() : CDialog(IDD_LOGHOST) {}
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_LOGHOST, m_log); }
    Log m_log;
};
