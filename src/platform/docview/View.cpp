/*
 * Ties a view to its Qt widget, its document, its frame and the printer. Creation joins the view
 * to the document in the create context, and the destructor takes it off again. Screen paints,
 * printed pages and the preview all reach OnDraw, the last two through OnPrint, which a derived
 * view can override. Both print commands share PrintJob, which calls the printing hooks in a fixed
 * order.
 */
#include "platform/docview/View.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWidget>

#include "platform/desktop/MessageBox.h"
#include "platform/docview/CreateContext.h"
#include "platform/docview/Document.h"
#include "platform/docview/FrameWnd.h"
#include "platform/docview/PrintInfo.h"
#include "platform/window/DC.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// A view's window: each paint erases (WM_ERASEBKGND) and then lets the view draw.
class ViewWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        // The view is looked up at each paint; a widget with no CView attached draws nothing.
        auto* view = dynamic_cast<CView*>(CWnd::FromHandle(this));
        if (view == nullptr)
            return;
        QPainter painter(this);
        CDC dc(&painter);
        // Zero means that no handler erased the background, so the palette's window colour is laid
        // down before the view draws over it.
        if (view->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc)) == 0)
            painter.fillRect(rect(), palette().window());
        view->OnDraw(&dc);
    }
};

} // namespace

CView::CView() = default;

CView::~CView() {
    if (m_pDocument != nullptr)
        m_pDocument->RemoveView(this);
}

HWND CView::CreateWidget(LPCTSTR, DWORD, DWORD, HWND parent, std::unique_ptr<CControlImpl>&) {
    auto* w = new ViewWidget(parent);
    w->setFocusPolicy(Qt::ClickFocus);
    return w;
}

CFrameWnd* CView::GetParentFrame() const {
    // The walk starts at the parent and climbs, so a view nested inside other windows still finds
    // its frame; null when no ancestor is one.
    for (CWnd* w = GetParent(); w != nullptr; w = w->GetParent())
        if (w->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd*>(w);
    return nullptr;
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style |= WS_CLIPSIBLINGS;
    return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    auto* context = static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams);
    // Without a context or a document the view is still created, but joins no document here.
    if (context != nullptr && context->m_pCurrentDoc != nullptr)
        context->m_pCurrentDoc->AddView(this);
    return static_cast<int>(Default());
}

void CView::OnDestroy() {
    // Clears the frame's active view first, so that the frame does not go on pointing to a window
    // that is being destroyed.
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr);
    Default();
}

void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*) {
    Invalidate(TRUE);
}

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo) {
    return DoPreparePrinting(pInfo);
}

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo) {
    // Direct printing and the preview go ahead without the print dialog; otherwise a FALSE result
    // from the dialog stops the job before it starts.
    if (pInfo->m_bDirect || pInfo->m_bPreview)
        return TRUE;
    return AfxDoPrintDialog(*pInfo);
}

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}

void CView::OnPrepareDC(CDC*, CPrintInfo* pInfo) {
    // A job whose length is not known ends after its first page.
    if (pInfo != nullptr && pInfo->GetMaxPage() == 0xFFFF && pInfo->m_nCurPage != 1)
        pInfo->m_bContinuePrinting = FALSE;
}

void CView::OnPrint(CDC* pDC, CPrintInfo*) {
    OnDraw(pDC);
}

void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

void CView::OnFilePrint() {
    PrintJob(FALSE);
}

void CView::OnFilePrintDirect() {
    PrintJob(TRUE);
}

void CView::PrintJob(BOOL bDirect) {
    CPrintInfo info;
    info.m_bDirect = bDirect;
    if (!OnPreparePrinting(&info))
        return;
    QPainter painter;
    if (!painter.begin(info.GetPrinter())) {
        AfxMessageBox("Failed to print.", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CDC dc(&painter);
    OnBeginPrinting(&dc, &info);
    // GetMaxPage is read again for each page, so a hook may set the length while the job runs.
    // With no known length (0xFFFF) and a start at 1, page 1 prints, then OnPrepareDC stops the
    // loop at page 2.
    for (info.m_nCurPage = info.GetMinPage(); info.m_nCurPage <= info.GetMaxPage();
         ++info.m_nCurPage) {
        OnPrepareDC(&dc, &info);
        if (!info.m_bContinuePrinting)
            break;
        // Comes after the check above, so a stopped job leaves no blank sheet. For pages 2 to 4,
        // newPage runs before 3 and 4 only.
        if (info.m_nCurPage != info.GetMinPage())
            info.GetPrinter()->newPage();
        OnPrint(&dc, &info);
    }
    OnEndPrinting(&dc, &info);
    painter.end();
}

void CView::OnFilePrintPreview() {
    CPrintInfo info;
    info.m_bPreview = TRUE;
    if (!OnPreparePrinting(&info))
        return;
    QPrintPreviewDialog preview(info.GetPrinter(), m_hWnd ? m_hWnd->window() : nullptr);
    // Runs whenever the dialog wants its pages drawn, which can be more than once, so each run has
    // its own painter and a full begin-to-end sequence. It draws page 1 only. Capturing info by
    // reference works because exec() blocks until the dialog closes.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [this, &info](QPrinter* printer) {
                         QPainter painter(printer);
                         CDC dc(&painter);
                         OnBeginPrinting(&dc, &info);
                         info.m_nCurPage = 1;
                         OnPrepareDC(&dc, &info);
                         OnPrint(&dc, &info);
                         OnEndPrinting(&dc, &info);
                     });
    preview.exec();
}
