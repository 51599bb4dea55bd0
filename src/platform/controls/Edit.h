#pragma once
// CEdit: the edit-control operations by name. Positions count characters (UTF-16 units); in
// a multi-line control only CR LF ends a line. The text limit of a single-line edit counts
// bytes of the code page (UTF-8), as a narrow-character build's does, so a box limited to n
// holds a text of at most n bytes.
#include "platform/window/Wnd.h"

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    void GetSel(int& nStartChar, int& nEndChar) const;
    DWORD GetSel() const;
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
    void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars)); }
    void SetLimitText(UINT nMax) { SendMessage(EM_LIMITTEXT, nMax); }
    UINT GetLimitText() const { return static_cast<UINT>(Send(EM_GETLIMITTEXT)); }
    int GetLineCount() const { return static_cast<int>(Send(EM_GETLINECOUNT)); }
    int LineIndex(int nLine = -1) const {
        return static_cast<int>(Send(EM_LINEINDEX, static_cast<WPARAM>(nLine)));
    }
    int LineFromChar(int nIndex = -1) const {
        return static_cast<int>(Send(EM_LINEFROMCHAR, static_cast<WPARAM>(nIndex)));
    }
    int LineLength(int nLine = -1) const {
        return static_cast<int>(Send(EM_LINELENGTH, static_cast<WPARAM>(nLine)));
    }
    int GetFirstVisibleLine() const { return static_cast<int>(Send(EM_GETFIRSTVISIBLELINE)); }
    void LineScroll(int nLines, int nChars = 0) {
        SendMessage(EM_LINESCROLL, static_cast<WPARAM>(nChars), nLines);
    }

private:
    LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) const {
        return const_cast<CEdit*>(this)->SendMessage(m, w, l);
    }
};
