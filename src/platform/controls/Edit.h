#pragma once
// CEdit: the edit-control operations by name. Positions count characters (UTF-16 units); in
// a multi-line control only CR LF ends a line. The text limit of a single-line edit counts
// bytes of the code page (UTF-8), as a narrow-character build's does, so a box limited to n
// holds a text of at most n bytes.
#include <cstddef>
#include <functional>

#include "platform/window/Wnd.h"

// Counts the bytes a text takes for a single-line edit's limit: the text as UTF-8 in, its
// length in bytes out.
using TextByteCounter = std::function<std::size_t(const char* utf8, std::size_t length)>;
// The stand-in's own message (no Windows edit has it): lParam points to a TextByteCounter that
// the edit's limit counts with from now on, or is null to count UTF-8 bytes again.
inline constexpr UINT EM_SETBYTECOUNTER = WM_USER + 0x7F0;
// The stand-in's own messages of a multi-line edit, which paints its changes at most once per
// frame. EM_ASKFRAME asks for that frame without changing anything. EM_BEFOREUSE is what the
// control sends its own window before it paints, takes input or is read by assistive
// technology, and does nothing itself: a subclass that holds changes back brings the control
// up to date there, as it would on WM_PAINT and the input messages on Windows.
inline constexpr UINT EM_ASKFRAME = WM_USER + 0x7F1;
inline constexpr UINT EM_BEFOREUSE = WM_USER + 0x7F2;
// The stand-in's own message of a single-line edit: TRUE while an input method is composing
// text in it (its preedit text is not empty), when a key such as Enter belongs to the input
// method and not to the dialog.
inline constexpr UINT EM_ISCOMPOSING = WM_USER + 0x7F3;

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    void GetSel(int& nStartChar, int& nEndChar) const;
    DWORD GetSel() const;
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
    void SetLimitText(UINT nMax) { SendMessage(EM_LIMITTEXT, nMax); }
    UINT GetLimitText() const { return static_cast<UINT>(Send(EM_GETLIMITTEXT)); }
    int GetLineCount() const { return static_cast<int>(Send(EM_GETLINECOUNT)); }
    int LineIndex(int nLine = -1) const {
        return static_cast<int>(Send(EM_LINEINDEX, static_cast<WPARAM>(nLine)));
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
