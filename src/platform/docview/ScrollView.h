#pragma once
// CScrollView: a view larger than its window. The scroll sizes say how large; scroll bars
// come when the window is smaller and go when it is not, and scrolling moves the child
// windows. Differs from the Windows class library: only MM_TEXT (one logical unit is one pixel).
#include <memory>

#include "platform/docview/View.h"

inline constexpr int MM_TEXT = 1;

class CScrollBarPair;

class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    CScrollView();
    ~CScrollView() override;

    static const SIZE sizeDefault;

    // sizePage and sizeLine of sizeDefault: a tenth of the total and a tenth of that.
    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                        const SIZE& sizeLine = sizeDefault);
    CSize GetTotalSize() const { return m_totalLog; }
    CPoint GetScrollPosition() const;
    void ScrollToPosition(POINT pt);
    // Whether each scroll bar is shown now.
    BOOL IsHorzBarShown() const;
    BOOL IsVertBarShown() const;

    static const MessageMap* GetThisMessageMap();
    const MessageMap* GetMessageMap() const override;

protected:
    void OnSize(UINT nType, int cx, int cy);
    void UpdateBars();

    CSize NonClientExtent() const override;
    HWND CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, DWORD dwExStyle, HWND parent,
                      std::unique_ptr<CControlImpl>& control) override;

    int m_nMapMode = 0;
    CSize m_totalLog;
    CSize m_pageDev;
    CSize m_lineDev;

private:
    // True when a bar came or went.
    bool UpdateBarsOnce();
    void ScrollToDevicePosition(CPoint pt);
    // Moves every child window by (dx, dy), as the Windows class library scrolls the window's
    // contents.
    void MoveChildren(int dx, int dy);

    std::unique_ptr<CScrollBarPair> m_pBars;
    CPoint m_ptScroll;
    bool m_bInsideUpdate = false;
};
