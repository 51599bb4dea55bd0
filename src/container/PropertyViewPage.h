#pragma once
// CPropertyViewPage: a modeless dialog page shown under one tab of a CPropertyView. It drops
// its template's caption, records its preferred size, lets the page-switching keys through
// to the view, and is activated, deactivated and updated by the view.
#include "platform/core/Size.h"
#include "platform/dialogs/Dialog.h"

class CPropertyView;
class CView;

class CPropertyViewPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyViewPage)
public:
    CPropertyViewPage(UINT nIDTemplate, UINT nIDCaption);
    ~CPropertyViewPage() override;

    CPropertyView* m_pView;
    BOOL m_bModified;
    BOOL m_bFirstSetActive;
    CSize m_sizePage;
    UINT m_nIDCaption;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override;
    void OnCancel() override;

    virtual void SetModified(BOOL bModified);
    virtual BOOL IsModified();
    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual BOOL OnApply();

    CPropertyView* GetView() const { return m_pView; }
    // The template the page is made from, for the view that creates its window.
    UINT GetTemplateID() const { return m_nIDTemplate; }

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);

    DECLARE_MESSAGE_MAP()
};
