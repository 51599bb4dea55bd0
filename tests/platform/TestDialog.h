/*
 * Describes a child dialog as static data, a row per control, and registers it under IDD_TEST so
 * that a CDialog built with that id can be created from it. RegisterTestDialog therefore comes
 * before Create. CTestDialog ties five of the controls to its fields in DoDataExchange, and its
 * other handlers do nothing but count their calls, which a test reads afterwards.
 */
#pragma once
// A small dialog for the tests of the window layer: every kind of control the pages use.
#include "platform/controls/Button.h"
#include "platform/controls/Edit.h"
#include "platform/core/Resources.h"
#include "platform/dialogs/DataExchange.h"
#include "platform/dialogs/Dialog.h"

enum : int {
    IDD_TEST = 9000,
    IDC_T_LOG = 9001,
    IDC_T_RADIO_A = 9002,
    IDC_T_RADIO_B = 9003,
    IDC_T_NUMBER = 9004,
    IDC_T_UNSIGNED = 9005,
    IDC_T_TEXT = 9006,
    IDC_T_CHECK = 9007,
    IDC_T_BUTTON = 9008,
    IDC_T_DISABLED = 9009,
    IDC_T_LABEL = 9010,
};

constexpr DWORD kEditStyle = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// WS_GROUP on radio A opens a group and WS_GROUP on the number edit ends it, so A and B exclude
// each other and nothing else belongs to them. A row put between them must not carry WS_GROUP. The
// label's "&&" stands for one visible ampersand, not a mnemonic.
inline constexpr DlgItemTemplate kTestItems[] = {
    {IDC_T_LOG, "EDIT", "", 1, 1, 200, 60,
     ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL |
         WS_HSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE,
     0},
    {IDC_T_RADIO_A, "BUTTON", "A", 4, 70, 30, 10,
     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0},
    {IDC_T_RADIO_B, "BUTTON", "B", 40, 70, 30, 10, BS_AUTORADIOBUTTON | WS_VISIBLE, 0},
    {IDC_T_NUMBER, "EDIT", "", 4, 84, 40, 12, kEditStyle | WS_GROUP | WS_VISIBLE, 0},
    {IDC_T_UNSIGNED, "EDIT", "", 50, 84, 40, 12, kEditStyle | WS_VISIBLE, 0},
    {IDC_T_TEXT, "EDIT", "", 96, 84, 60, 12, kEditStyle | WS_VISIBLE, 0},
    {IDC_T_CHECK, "BUTTON", "Check", 4, 100, 40, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0},
    {IDC_T_DISABLED, "BUTTON", "Off", 50, 100, 40, 14,
     BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE | WS_DISABLED, 0},
    {IDC_T_BUTTON, "BUTTON", "&Go", 96, 100, 40, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0},
    {IDC_T_LABEL, "STATIC", "A && B", 4, 118, 60, 8, SS_LEFT | WS_GROUP | WS_VISIBLE, 0},
};

inline constexpr DialogTemplate kTestDialog = {
    IDD_TEST,   WS_CHILD | WS_VISIBLE | WS_CAPTION | DS_SETFONT,
    0,          0,
    0,          210,
    130,        "Test",
    "System",   10,
    kTestItems, static_cast<int>(std::size(kTestItems))};

// May be called before each test: the flag lets only the first call register. The table is static,
// so the pointer passed on stays valid after the return.
inline void RegisterTestDialog() {
    static const DialogTemplate* const table[] = {&kTestDialog};
    static bool done = false;
    if (!done)
        RegisterDialogTemplates(table, 1);
    done = true;
}

// The test dialog with fields bound to its controls and counters of its handlers.
class CTestDialog : public CDialog {
public:
    CTestDialog() : CDialog(IDD_TEST) {}
    int m_nRadio = 0;
    int m_nNumber = 7;
    UINT m_nUnsigned = 8;
    CString m_text = "hello";
    int m_bCheck = 1;
    int m_nOk = 0, m_nCancel = 0, m_nClicks = 0;

    // DDX_Radio takes the first button of the group and exchanges a zero-based index, so 0 means
    // A. DDV_MaxChars has to follow the DDX_Text of the same field, as it checks the value just
    // exchanged; the initial "hello" has exactly the 5 characters allowed.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Radio(pDX, IDC_T_RADIO_A, m_nRadio);
        DDX_Text(pDX, IDC_T_NUMBER, m_nNumber);
        DDX_Text(pDX, IDC_T_UNSIGNED, m_nUnsigned);
        DDX_Text(pDX, IDC_T_TEXT, m_text);
        DDV_MaxChars(pDX, m_text, 5);
        DDX_Check(pDX, IDC_T_CHECK, m_bCheck);
    }
    // The base class is not called, so OK and Cancel are counted without its handling of them.
    void OnOK() override { ++m_nOk; }
    void OnCancel() override { ++m_nCancel; }
    void OnGo() { ++m_nClicks; }

    DECLARE_MESSAGE_MAP()
};
