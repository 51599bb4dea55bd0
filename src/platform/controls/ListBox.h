#pragma once
// CListBox: a list of strings in a column, one of them selected at a time, with the list box's
// messages. The user's choices are told to the parent through WM_COMMAND when the control has
// LBS_NOTIFY: LBN_SELCHANGE when a click or a key (Up, Down, Home, End, Page Up, Page Down, a
// letter) selects another item, LBN_DBLCLK on a double click. A selection the program makes
// (LB_SETCURSEL) is not told. Each item keeps a number of the program's (LB_SETITEMDATA).
// Assistive technology sees a list and its items by their texts.
// Differs from the Windows class library: single selection only; LBS_SORT, owner-drawn items
// and the multiple-selection styles are not provided.
#include "platform/window/Wnd.h"

// List box styles.
inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;

// List box messages.
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;

// What the messages answer for an index out of range or no selection.
inline constexpr int LB_ERR = -1;

// Notification codes, in the high word of WM_COMMAND's wParam.
inline constexpr UINT LBN_SELCHANGE = 1;
inline constexpr UINT LBN_DBLCLK = 2;

class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    int GetCount() const { return static_cast<int>(Send(LB_GETCOUNT)); }
    // The selected item, or LB_ERR.
    int GetCurSel() const { return static_cast<int>(Send(LB_GETCURSEL)); }
    // Selects the item (-1: none) and scrolls it into view; LB_ERR for an index out of range.
    int SetCurSel(int nSelect) {
        return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(nSelect)));
    }
    int GetTopIndex() const { return static_cast<int>(Send(LB_GETTOPINDEX)); }
    // Each gives the new item's index, or LB_ERR. InsertString at -1 adds at the end.
    int AddString(LPCTSTR lpszItem);
    int InsertString(int nIndex, LPCTSTR lpszItem);
    // The count of items left, or LB_ERR.
    int DeleteString(UINT nIndex);
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    // The length of the text in bytes, or LB_ERR.
    int GetText(int nIndex, CString& rString) const;
    int GetTextLen(int nIndex) const {
        return static_cast<int>(Send(LB_GETTEXTLEN, static_cast<WPARAM>(nIndex)));
    }
    LPARAM GetItemData(int nIndex) const {
        return Send(LB_GETITEMDATA, static_cast<WPARAM>(nIndex));
    }
    int SetItemData(int nIndex, LPARAM data) {
        return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(nIndex), data));
    }

private:
    LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) const {
        return const_cast<CListBox*>(this)->SendMessage(m, w, l);
    }
};

#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
