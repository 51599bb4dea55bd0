/*
 * Builds a frame's status bar on a QStatusBar and fills it with text panes. Create comes first,
 * since SetIndicators needs the window it makes; SetIndicators then adds a label for each id and
 * keeps ids and texts in two parallel lists. The getters read those lists, not the labels.
 */
#include "platform/docview/StatusBar.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include "platform/core/Resources.h"
#include "platform/docview/CommandIds.h"
#include "platform/gdi/QtText.h"

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

HWND CStatusBar::CreateWidget(LPCTSTR, DWORD, DWORD, HWND parent, std::unique_ptr<CControlImpl>&) {
    auto* bar = new QStatusBar(parent);
    bar->setFocusPolicy(Qt::NoFocus);
    if (auto* main = qobject_cast<QMainWindow*>(parent))
        main->setStatusBar(bar);
    return bar;
}

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    if (pParentWnd == nullptr || pParentWnd->m_hWnd == nullptr)
        return FALSE;
    // The low 24 bits, with the CBRS_ flags, stay with the bar; the top byte holds window styles
    // such as WS_VISIBLE (0x10000000) and goes to CreateEx.
    m_dwBarStyle = dwStyle & 0x00FFFFFF;
    return CWnd::CreateEx(0, "msctls_statusbar32", nullptr, (dwStyle & 0xFF000000) | WS_CHILD,
                          CRect(), pParentWnd, nID);
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    if (m_hWnd == nullptr || lpIDArray == nullptr || nIDCount < 0)
        return FALSE;
    auto* bar = static_cast<QStatusBar*>(m_hWnd);
    m_ids.assign(lpIDArray, lpIDArray + nIDCount);
    m_texts.clear();
    for (UINT id : m_ids) {
        const UINT textId = id == ID_SEPARATOR ? AFX_IDS_IDLEMESSAGE : id;
        LPCTSTR text = FindStringResource(textId);
        m_texts.emplace_back(text ? text : "");
        auto* pane = new QLabel(ToQ(m_texts.back()), bar);
        // Stretch 1 gives the message pane the free width; permanent widgets sit at the right,
        // where temporary messages do not cover them.
        if (id == ID_SEPARATOR)
            bar->addWidget(pane, 1);
        else
            bar->addPermanentWidget(pane);
    }
    return TRUE;
}

UINT CStatusBar::GetItemID(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_ids[static_cast<std::size_t>(nIndex)] : 0;
}

CString CStatusBar::GetPaneText(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_texts[static_cast<std::size_t>(nIndex)]
                                              : CString();
}
