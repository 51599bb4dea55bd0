#pragma once
// CStaticLink: a static text control that is a hyperlink. Subclassed over a static, it draws
// its text underlined in the link colour, shows the hand cursor, and opens its target through
// the shell when it is clicked or when Space is pressed while it has the focus; then it turns
// to the visited colour.
#include "platform/controls/Static.h"
#include "platform/gdi/Cursor.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/StockObject.h"
#include "platform/window/DC.h"

class CStaticLink : public CStatic {
    DECLARE_DYNAMIC(CStaticLink)
public:
    // lpText: the target to open (nullptr: none yet). bDeleteOnDestroy: the object deletes
    // itself once its window is destroyed, for links made with new and left to the window.
    CStaticLink(LPCTSTR lpText = nullptr, BOOL bDeleteOnDestroy = FALSE);
    ~CStaticLink() override;

    // Opens the target, else the string resource of the control's id, else the window text.
    // FALSE (and a beep) when none of them opens.
    BOOL Navigate();

    // To assistive technology the control is a link, and pressing it opens it as a click does.
    long get_accRole() const override;
    CString get_accDefaultAction() const override;
    BOOL accDoDefaultAction() override;

    CString m_link;
    COLORREF m_color;

    // Shared by every link of the process.
    static const COLORREF g_colorUnvisited;
    static const COLORREF g_colorVisited;

protected:
    CFont m_font; // the control's font, underlined; made at the first colouring
    BOOL m_bDeleteOnDestroy;

    // The hand cursor, loaded at most once per process and kept for its rest.
    static HCURSOR g_hCursorLink;
    static BOOL g_bCursorTried;

    void PostNcDestroy() override;

    LRESULT OnNcHitTest(CPoint point);
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    void OnLButtonUp(UINT nFlags, CPoint point);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    UINT OnGetDlgCode();
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);

    DECLARE_MESSAGE_MAP()

private:
    BOOL OpenTarget() const;
    void MakeUnderlinedFont(CDC* pDC);
    static HCURSOR LoadLinkCursor();
    void DrawFocus();
};
