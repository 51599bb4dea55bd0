#pragma once
// CTabCtrl: a row of tabs over a display area, with the tab control's messages. A click on
// another tab asks the parent first (TCN_SELCHANGING through WM_NOTIFY; a non-zero result
// keeps the selection), then tells it (TCN_SELCHANGE). The control never takes the focus.
// Differs from the Windows class library: TCS_MULTILINE shows one row that scrolls, and images are
// kept with their items but not drawn, since no image list exists here.
#include "platform/window/Wnd.h"

// Tab control styles.
inline constexpr DWORD TCS_BOTTOM = 0x0002;
inline constexpr DWORD TCS_FORCELABELLEFT = 0x0020;
inline constexpr DWORD TCS_MULTILINE = 0x0200;
inline constexpr DWORD TCS_FOCUSNEVER = 0x8000;

// Tab control messages.
inline constexpr UINT TCM_FIRST = 0x1300;
inline constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
inline constexpr UINT TCM_GETITEM = TCM_FIRST + 5;
inline constexpr UINT TCM_SETITEM = TCM_FIRST + 6;
inline constexpr UINT TCM_INSERTITEM = TCM_FIRST + 7;
inline constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
inline constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
inline constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
inline constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
inline constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
inline constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;

// Notifications, in NMHDR::code.
inline constexpr UINT TCN_FIRST = static_cast<UINT>(-550);
inline constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
inline constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;

// Which members of a TCITEM are used.
inline constexpr UINT TCIF_TEXT = 0x0001;
inline constexpr UINT TCIF_IMAGE = 0x0002;
inline constexpr UINT TCIF_PARAM = 0x0008;

struct TCITEM {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPTSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};

class CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    CTabCtrl();
    ~CTabCtrl() override;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetItemCount() const { return static_cast<int>(Send(TCM_GETITEMCOUNT)); }
    BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const;
    BOOL SetItem(int nItem, TCITEM* pTabCtrlItem);
    // The index of the new item, or -1.
    LONG InsertItem(int nItem, TCITEM* pTabCtrlItem);
    LONG InsertItem(int nItem, LPCTSTR lpszItem);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    BOOL GetItemRect(int nItem, LPRECT lpRect) const;
    int GetCurSel() const { return static_cast<int>(Send(TCM_GETCURSEL)); }
    // Selects without notifying; the previous selection, or -1.
    int SetCurSel(int nItem);
    // bLarger FALSE: a window rectangle becomes its display area; TRUE: the reverse.
    void AdjustRect(BOOL bLarger, LPRECT lpRect);

protected:
    HWND CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, DWORD dwExStyle, HWND parent,
                      std::unique_ptr<CControlImpl>& control) override;

private:
    LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) const {
        return const_cast<CTabCtrl*>(this)->SendMessage(m, w, l);
    }
};
