#pragma once
// CFrameWnd: the main window of a document: menu, accelerators, tool bar and status bar
// around one view, and the route of commands (view, document, frame, application).
// Differs from the Windows class library: an accelerator whose command nothing on the route handles
// leaves its key to the window that has the focus, so editing keys keep working in edits.
#include <map>
#include <memory>

#include "platform/window/Wnd.h"

struct AcceleratorResource;
struct CCreateContext;
class CControlBar;
class CDocument;
class CView;

// The frame's caption carries the document's title.
inline constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
// Check states of menu items, with their Windows values.
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// CREATESTRUCT position or size that the system chooses.
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Creates the window with the menu, accelerators, icon and title of resource nIDResource.
    virtual BOOL LoadFrame(UINT nIDResource,
                           DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    CDocument* GetActiveDocument() const;
    // Tells the frame's views that their document is new, then shows the frame.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void ActivateFrame(int nCmdShow = -1);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);

    void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }
    void DockControlBar(CControlBar* pBar);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode) override;
    // Whether a command would find a handler on the route.
    BOOL IsCommandHandled(UINT nID) const;

    // Differs from the Windows class library: the frame's menu items are checked and read by
    // command through the frame itself, with no menu object. Both give the item's previous or
    // present state (MF_CHECKED or MF_UNCHECKED), or 0xFFFFFFFF when no item has the command.
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    UINT GetMenuState(UINT nID, UINT nFlags = MF_BYCOMMAND) const;
    // Differs from the Windows class library: by command through the frame, as the check
    // marks. InsertMenu puts an item (its text as a menu resource's, name and after a tab its
    // key) before the item of command nPosition, in that item's menu, and AppendMenu after the
    // last item of the menu that holds the item of command nIDInMenu; with MF_SEPARATOR either
    // puts a separator there, kept under the command nIDNewItem to be taken away by it; DeleteMenu
    // takes the item of a command away; EnableMenuItem greys it (MF_GRAYED) or not and gives its
    // previous state (MF_ENABLED or MF_GRAYED), or 0xFFFFFFFF when no item has the command. A menu
    // of the bar sends the frame WM_INITMENUPOPUP before it opens.
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT nIDNewItem, LPCTSTR lpszNewItem);
    BOOL AppendMenu(UINT nIDInMenu, UINT nFlags, UINT nIDNewItem, LPCTSTR lpszNewItem);
    BOOL DeleteMenu(UINT nPosition, UINT nFlags);
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);

    CString m_strTitle;

    static const MessageMap* GetThisMessageMap();
    const MessageMap* GetMessageMap() const override;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnClose();
    void OnDestroy();
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CView* CreateView(CCreateContext* pContext, UINT nID);
    void PostNcDestroy() override;

    HWND CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, DWORD dwExStyle, HWND parent,
                      std::unique_ptr<CControlImpl>& control) override;

    UINT m_nIDResource = 0;
    DWORD m_dwDockStyle = 0;

private:
    void BuildMenu();
    // The item of a command, its text and key set and its choice sent to the frame.
    QObject* MakeMenuItem(QObject* menu, UINT id, LPCTSTR text);
    // The same, or a separator with MF_SEPARATOR.
    QObject* MakeMenuItem(QObject* menu, UINT id, UINT flags, LPCTSTR text);
    // The command of the accelerator that matches the key with the modifiers held now, or 0.
    UINT FindAccelerator(UINT vk) const;
    // F10 without a modifier, when no accelerator takes it: the menu bar's first menu opens
    // for the keyboard, as the system's menu key opens a window's menu. FALSE without a menu.
    BOOL OpenMenuBar();

    const AcceleratorResource* m_pAccel = nullptr;
    // The menu's items by command (QAction, owned by the menu bar).
    std::map<UINT, QObject*> m_menuItems;
    CView* m_pViewActive = nullptr;
    std::unique_ptr<CView> m_pOwnedView;
};
