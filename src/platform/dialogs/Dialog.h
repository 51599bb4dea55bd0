#pragma once
// CDialog: a window made from a dialog template, modeless as a child (Create) or modal
// (DoModal). Dialog units become pixels with the dialog font's base units. As the dialog
// manager does, a dialog that is given the focus passes it on to the control that had it
// last, or to its first tab stop the first time.
#include <memory>
#include <vector>

#include "platform/gdi/Font.h"
#include "platform/window/Wnd.h"

struct DialogTemplate;
class CDialogFocus;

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
    // The dialog's keyboard interface: Tab, Shift+Tab, arrows in a group, Enter, Esc. Differs
    // from the Windows class library: from a radio button the arrows go round the radio
    // buttons of its group only, not into the other controls the group holds.
    BOOL IsDialogMessage(MSG* pMsg);
    // A dialog given the focus passes it on to the control that had it last, or to its first
    // tab stop.
    HWND FocusTarget() const override;

    // Differs from the Windows class library: the radio buttons of a group that has one marked
    // WS_TABSTOP are one stop, at the checked button, or at the first that can take the focus
    // while none is checked, whichever button carries the mark (Windows moves the mark to the
    // checked button, and a group with none checked can lose it).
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
    friend class CDialogFocus;
    BOOL CreateFromTemplate(const DialogTemplate& t, CWnd* pParent, bool modal);
    void CreateControls(const DialogTemplate& t);
    // The names under which assistive technology presents the controls.
    void NameControls(const DialogTemplate& t);
    std::vector<CWnd*> Controls() const;
    // The controls of the group that holds the control: from the WS_GROUP mark before it up
    // to the next.
    std::vector<CWnd*> GroupOf(CWnd* pWndCtl) const;
    static bool IsRadioButton(CWnd* c);
    static bool CanTakeFocus(const CWnd* c);
    // Where Tab stops in the radio buttons of the group that holds the button, or nullptr.
    CWnd* RadioGroupStop(CWnd* pRadio) const;
    bool IsTabStop(CWnd* c) const;
    bool MoveInGroup(CWnd* focus, bool previous);

    // Where the focus goes when the dialog itself is given it.
    void RestoreFocus();

    CFont m_font;
    CSize m_baseUnits;
    std::unique_ptr<CDialogFocus> m_pFocus;
    std::vector<std::unique_ptr<CWnd>> m_controlObjects; // the plain control windows
    int m_nModalResult = -1;
    bool m_bInModal = false;
};

// MulDiv as Windows rounds it: a * b / c to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);
