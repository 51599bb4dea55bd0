#pragma once
// Data exchange between a window's fields and its controls. A rejected entry is reported
// with a message box, the focus goes to that control and the exchange stops there (but not
// while the window is being destroyed: see m_bAtDestruction).
#include "platform/core/String.h"

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

    // The control of the next exchange; nullptr-safe lookups for the DDX functions.
    CWnd* PrepareCtrl(int nIDC);
    CWnd* PrepareEditCtrl(int nIDC);
    // Focuses the last control and stops the exchange.
    [[noreturn]] void Fail();

    int m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;
    // Unlike the class library, an exchange from the controls while the window handles
    // WM_DESTROY shows no message and stops at no control: a field whose control does not
    // convert keeps its value, and every other field is exchanged.
    BOOL m_bAtDestruction = FALSE;
};

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
// Counts characters as the edit box does; when fields go to controls, also limits the box.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);

// Texts of the data-exchange messages.
extern const char* const kDdxParseInt;
extern const char* const kDdxParseUInt;
extern const char* const kDdxMaxChars;
