#pragma once
// CDC: a device context, on the client area of a window or on a paint in progress. It holds
// the drawing state that a colouring handler sets (font, text and background colours,
// background mode) and measures text; a window's own painting applies that state.
#include "platform/core/Rect.h"
#include "platform/core/String.h"
#include "platform/gdi/Font.h"

class CWnd;
class QPainter;

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// DrawText formats.
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;

// Control types of WM_CTLCOLOR (its lParam).
inline constexpr UINT CTLCOLOR_MSGBOX = 0;
inline constexpr UINT CTLCOLOR_EDIT = 1;
inline constexpr UINT CTLCOLOR_LISTBOX = 2;
inline constexpr UINT CTLCOLOR_BTN = 3;
inline constexpr UINT CTLCOLOR_DLG = 4;
inline constexpr UINT CTLCOLOR_SCROLLBAR = 5;
inline constexpr UINT CTLCOLOR_STATIC = 6;

class CDC : public CObject {
public:
    // A context on pWnd's client area; with no window it measures in the application font.
    explicit CDC(CWnd* pWnd = nullptr);
    // Platform plumbing: a context on a paint in progress (a window's or a printer's).
    explicit CDC(QPainter* pPainter);
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    CWnd* GetWindow() const { return m_pWnd; }

    // Returns the font selected before; a font that was never created selects nothing and
    // gives nullptr, as an invalid handle does.
    CFont* SelectObject(CFont* pFont);
    CFont* GetCurrentFont() const { return m_pFont; }

    COLORREF SetTextColor(COLORREF crColor);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF SetBkColor(COLORREF crColor);
    COLORREF GetBkColor() const { return m_bkColor; }
    int SetBkMode(int nBkMode);
    int GetBkMode() const { return m_bkMode; }

    // Width and height of the first nCount bytes of the string in the selected font.
    CSize GetTextExtent(LPCTSTR lpszString, int nCount) const;
    CSize GetTextExtent(const CString& str) const;
    // Differs from Windows: outside a paint in progress it only measures, whatever the
    // format, since the platform's windows paint their own text.
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat);
    // Fills the rectangle with the colour, which becomes the background colour as well.
    // Differs from Windows: outside a paint in progress only the colour is taken.
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    // Inverts a dotted frame on the window: drawing the same rectangle again removes it.
    // Differs from Windows: the frame survives repaints of what lies under it.
    void DrawFocusRect(LPCRECT lpRect);

private:
    CWnd* m_pWnd = nullptr;
    QPainter* m_pPainter = nullptr;
    CFont m_windowFont; // what the window draws with until another font is selected
    CFont* m_pFont = &m_windowFont;
    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_bkColor = RGB(255, 255, 255);
    int m_bkMode = OPAQUE;
};
