#pragma once
// CDialog: a window made from a dialog template, modeless as a child (Create) or modal
// (DoModal). Dialog units become pixels with the dialog font's base units.
#include <memory>
#include <vector>

#include "platform/gdi/Font.h"
#include "platform/window/Wnd.h"

struct DialogTemplate;

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(UINT nIDTemplate = 0, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The dialog's keyboard interface: Tab, Shift+Tab, arrows in a group, Enter, Esc.
    BOOL IsDialogMessage(MSG* pMsg);

    CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
    CWnd* GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
    void CheckRadioButton(int nIDFirst, int nIDLast, int nIDCheck);

    // Dialog base units of this dialog's font, in pixels.
    CSize GetBaseUnits() const { return m_baseUnits; }
    // Converts dialog units to pixels, rounding as Windows does.
    void MapDialogRect(LPRECT lpRect) const;

    UINT m_nIDHelp = 0;

    static const MessageMap* GetThisMessageMap();
    const MessageMap* GetMessageMap() const override;

protected:
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

    // Extra pixels a window of this style has around its client area; a child window with a
    // caption: 5 px border on each side and a 15 px caption, so cx = client + 10 and
    // cy = client + 25.
    static CSize FrameExtra(DWORD style);

private:
    BOOL CreateFromTemplate(const DialogTemplate& t, CWnd* pParent, bool modal);
    void CreateControls(const DialogTemplate& t);
    std::vector<CWnd*> Controls() const;
    bool MoveInGroup(CWnd* focus, bool previous);

    CFont m_font;
    CSize m_baseUnits;
    std::vector<std::unique_ptr<CWnd>> m_controlObjects; // the plain control windows
    int m_nModalResult = -1;
    bool m_bInModal = false;
};

// MulDiv as Windows rounds it: a * b / c to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);
