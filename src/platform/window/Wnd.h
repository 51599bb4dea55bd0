#pragma once
// CWnd: a window of the class library, standing on a Qt widget. Qt events become window
// messages dispatched through the message tables; operations have their Windows meanings.
#include <map>
#include <memory>
#include <vector>

#include "platform/core/Rect.h"
#include "platform/core/String.h"
#include "platform/window/CmdTarget.h"
#include "platform/window/Styles.h"

class QTimer;
class QObject;
class QEvent;
class CFont;
class CDataExchange;
class CWndBridge;
class CControlImpl;

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    static CWnd* FromHandle(HWND h);
    static CWnd* GetFocus();

    // Creation of a plain window or of a control by class name ("BUTTON", "EDIT", "STATIC",
    // or nullptr / any other name for a plain window). WM_CREATE may change the style and
    // refuse creation with -1.
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                          DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                          LPVOID lpParam = nullptr);
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                        const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Sends WM_DESTROY to this window, then to its children, then WM_NCDESTROY, then
    // PostNcDestroy, and deletes the widget. Differs from the Windows class library: asked for
    // while a blocking socket call waits, it is done once the outermost wait has returned.
    virtual BOOL DestroyWindow();
    virtual void PostNcDestroy() {}

    // Takes over an existing control: this object receives its messages from now on.
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    BOOL SubclassWindow(HWND hWnd);
    HWND UnsubclassWindow();

    // Messages.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Default processing of the message being handled now.
    LRESULT Default();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Offers a notification to the control that sent it first (reflection).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    static BOOL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);

    // Identity and family.
    int GetDlgCtrlID() const { return m_nID; }
    CWnd* GetDlgItem(int nID) const;
    // The windows whose parent is this one, in the order they were made (as Windows keeps
    // them), whatever Qt's stacking of their widgets; template order for a dialog.
    std::vector<CWnd*> GetChildWindows() const;
    CWnd* GetParent() const;
    CWnd* GetTopLevelParent() const;
    BOOL IsChild(const CWnd* pWnd) const;

    // Text.
    void SetWindowText(LPCTSTR text);
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int nID, LPCTSTR text);
    UINT GetDlgItemText(int nID, CString& text) const;

    // State.
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const { return m_dwExStyle; }
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    void SetRedraw(BOOL bRedraw = TRUE);
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void UpdateWindow();
    void BringWindowToTop();

    // Geometry.
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void GetClientRect(LPRECT lpRect) const;
    void GetWindowRect(LPRECT lpRect) const;
    void ScreenToClient(POINT* lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void ClientToScreen(POINT* lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;

    // Focus. Differs from the Windows class library: a window that would pass the focus on at
    // once (a dialog to its control) names that control as its focus target, and the focus goes
    // there directly, so assistive technology hears of the control alone.
    CWnd* SetFocus();
    // The widget that takes the focus when this window is given it: the window itself, unless
    // it hands the focus on.
    virtual HWND FocusTarget() const;

    // Active Accessibility: the role assistive technology gives this window (0: its control's
    // own), the name of its default action (empty: none) and the action itself, TRUE when done.
    // Differs from the Windows class library: plain values in place of VARIANT and BSTR, for
    // the window itself (no child ids); the static control's interface asks them.
    virtual long get_accRole() const { return 0; }
    virtual CString get_accDefaultAction() const { return CString(); }
    virtual BOOL accDoDefaultAction() { return FALSE; }

    // Font.
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const;

    // Data exchange between the fields of the object and its controls; FALSE when a control
    // held a value that was rejected (reported, focus on that control).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);
    // What UpdateData runs: DoDataExchange over the dialogs' CDataExchange. The dialogs are
    // built on the windows, so they set it (dialogs/DataExchange.cpp, as the program starts; it
    // is in every program that exchanges a field); until then UpdateData exchanges nothing.
    // bAtDestruction: the window reads its controls while it handles WM_DESTROY.
    using DataExchangeRun = BOOL (*)(CWnd& wnd, BOOL bSaveAndValidate, BOOL bAtDestruction);
    static void SetDataExchangeRun(DataExchangeRun run);

    // Timers: one per id and window; setting a running id restarts it.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, void* lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);

    static const MessageMap* GetThisMessageMap();
    const MessageMap* GetMessageMap() const override;

    // The control behaviour behind a control window (edit, button, static); nullptr for a
    // plain window.
    CControlImpl* GetControlImpl() const { return m_pControl.get(); }

    // Platform plumbing: binds this object to a widget made elsewhere (dialog creation).
    void AttachWidget(HWND hWnd, int nID, DWORD dwStyle, DWORD dwExStyle,
                      std::unique_ptr<CControlImpl> control);
    // Shows, hides, enables or disables the widget as the style bits say.
    void RealiseStyle() { ApplyStyle(0); }
    // Forwards a Qt event as window messages; TRUE if it was consumed.
    bool HandleQtEvent(QObject* watched, QEvent* event);

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnTimer(UINT_PTR nIDEvent);
    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);

    // Room that non-client parts (a scroll view's scroll bars) take from the widget at its
    // right and bottom edges; the client area is the rest. None for most windows.
    virtual CSize NonClientExtent() const { return CSize(0, 0); }

    // Builds the widget for a window class; overridden by windows with their own widget.
    virtual HWND CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, DWORD dwExStyle, HWND parent,
                              std::unique_ptr<CControlImpl>& control);
    void ApplyStyle(DWORD oldStyle);

    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    int m_nID = 0;

private:
    friend class CWndBridge;
    void Detach();
    BOOL DestroyNow();
    void SendDestroyTree();
    void OnWidgetGone();
    void TimerTick(UINT_PTR id);

    std::unique_ptr<CControlImpl> m_pControl;
    std::unique_ptr<CWndBridge> m_pBridge;
    std::map<UINT_PTR, std::unique_ptr<QTimer>> m_timers;
    CFont* m_pFont = nullptr;
    struct CurrentMsg {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    CurrentMsg m_current{};
    bool m_bDefaultReached = false;
    bool m_bOwnsWidget = true;
    unsigned long long m_nCreationSeq = 0; // when the window was made, for the order of children

    // Into found, the first-made child window of parent with the id, looking through plain
    // widgets as GetChildWindows does.
    static void FindDlgItem(HWND parent, int nID, CWnd*& found);
};

// Active Accessibility roles, with their Windows values.
inline constexpr long ROLE_SYSTEM_GRAPHIC = 0x28;
inline constexpr long ROLE_SYSTEM_STATICTEXT = 0x29;
inline constexpr long ROLE_SYSTEM_LINK = 0x1E;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// SetWindowPos flags.
inline constexpr UINT SWP_NOSIZE = 0x1;
inline constexpr UINT SWP_NOMOVE = 0x2;
inline constexpr UINT SWP_NOZORDER = 0x4;
inline constexpr UINT SWP_NOREDRAW = 0x8;
inline constexpr UINT SWP_NOACTIVATE = 0x10;
inline constexpr UINT SWP_FRAMECHANGED = 0x20;
inline constexpr UINT SWP_SHOWWINDOW = 0x40;
inline constexpr UINT SWP_HIDEWINDOW = 0x80;

// Answers from the modifiers of the input event being handled: negative when the key is down.
short GetAsyncKeyState(int vKey);
short GetKeyState(int vKey);
