#pragma once
// CView: a window that shows a document inside a frame, draws it on screen and on paper, and
// is told when the document is new (OnInitialUpdate) or changed (OnUpdate).
#include "platform/window/Wnd.h"

class CDC;
class CDocument;
class CFrameWnd;
class CPrintInfo;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView();
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const;

    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnDraw(CDC* pDC) = 0;

    // Printing: prepare (the print dialog), begin, one page at a time, end.
    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
    virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);
    virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);
    BOOL DoPreparePrinting(CPrintInfo* pInfo);

    CDocument* m_pDocument = nullptr;

    static const MessageMap* GetThisMessageMap();
    const MessageMap* GetMessageMap() const override;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    // The framework's print commands; a derived view routes its commands to them.
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();

    HWND CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, DWORD dwExStyle, HWND parent,
                      std::unique_ptr<CControlImpl>& control) override;

private:
    void PrintJob(BOOL bDirect);
};
