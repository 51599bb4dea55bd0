// The log grows with the window: a main window made larger gives the log of both pages the
// extra room, the controls below it keep their place against the bottom and the left, the
// send box widens and the buttons at the right follow the right edge; at the first size, back
// at it, below it and with the option off, every control is where the template puts it.
#include <QApplication>
#include <QMainWindow>
#include <vector>

#include "AppFixture.h"
#include "WindowSystemInput.h"
#include "pages/tcp/TcpPage.h"
#include "pages/udp/UdpPage.h"
#include "res/Templates.h"
#include "res/resource.h"

namespace {

class GrowingLogTest : public AppTest {
protected:
    QMainWindow* Main() { return static_cast<QMainWindow*>(Frame()->m_hWnd); }
    CPropertyViewPage* Page(int index) { return View()->GetPage(index); }

    CRect ClientOf(CWnd* w) {
        CRect r;
        w->GetClientRect(r);
        return r;
    }
    CRect RectOf(CPropertyViewPage* page, CWnd* c) {
        CRect r;
        c->GetWindowRect(r);
        page->ScreenToClient(r);
        return r;
    }
    CRect RectOf(CPropertyViewPage* page, int id) { return RectOf(page, page->GetDlgItem(id)); }
    // Every control's rectangle, in template order.
    std::vector<CRect> Rects(CPropertyViewPage* page) {
        std::vector<CRect> rects;
        for (CWnd* c : page->GetChildWindows())
            rects.push_back(RectOf(page, c));
        return rects;
    }
    // Where the template puts every control, in pixels.
    std::vector<CRect> TemplateRects(CPropertyViewPage* page, const DialogTemplate& t) {
        std::vector<CRect> rects;
        for (int i = 0; i < t.itemCount; ++i) {
            const DlgItemTemplate& item = t.items[i];
            CRect r(item.x, item.y, item.x + item.cx, item.y + item.cy);
            page->MapDialogRect(r);
            rects.push_back(r);
        }
        return rects;
    }
    // Resizes the main window, as dragging its edge does.
    void ResizeMain(QSize size) {
        Main()->resize(size);
        PumpPending();
    }
    void ChooseGrowFromLogMenu() {
        QueueKey(Frame()->m_hWnd, Qt::Key_L, Qt::AltModifier, "l");
        ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        QueueKey(QApplication::activePopupWidget(), Qt::Key_W, Qt::NoModifier, "w");
        ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() == nullptr; }));
        PumpPending();
    }
};

TEST_F(GrowingLogTest, TheLogTakesTheRoomOfALargerWindowAndEveryControlIsBackAtTheFirstSize) {
    Start();
    EXPECT_EQ(Frame()->GetMenuState(ID_LOG_GROW_WITH_WINDOW), static_cast<UINT>(MF_CHECKED));
    const DialogTemplate* templates[] = {&kTcpPageTemplate, &kUdpPageTemplate};
    std::vector<CRect> first[2];
    CSize firstPage[2];
    for (int i = 0; i < 2; ++i) {
        View()->SetActivePage(i);
        PumpPending();
        CPropertyViewPage* page = Page(i);
        firstPage[i] = ClientOf(page).Size();
        first[i] = Rects(page);
        EXPECT_EQ(first[i], TemplateRects(page, *templates[i])) << "where the template puts them";
    }
    const QSize firstSize = Main()->size();
    const QSize grown = firstSize + QSize(240, 180);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "TCP" : "UDP");
        View()->SetActivePage(i);
        ResizeMain(grown);
        CPropertyViewPage* page = Page(i);
        ASSERT_TRUE(PumpUntil([&] { return ClientOf(page).Width() > firstPage[i].cx; }));
        const int dx = ClientOf(page).Width() - firstPage[i].cx;
        const int dy = ClientOf(page).Height() - firstPage[i].cy;
        EXPECT_GE(dx, 200);
        EXPECT_GE(dy, 150);
        const std::vector<CRect> now = Rects(page);
        const std::vector<CWnd*> controls = page->GetChildWindows();
        for (std::size_t k = 0; k < controls.size(); ++k) {
            const int id = controls[k]->GetDlgCtrlID();
            const CRect& was = first[i][k];
            const CRect& is = now[k];
            SCOPED_TRACE(id);
            if (id == IDC_LOG) {
                EXPECT_EQ(is.TopLeft(), was.TopLeft());
                EXPECT_EQ(is.Width(), was.Width() + dx) << "the extra width";
                EXPECT_EQ(is.Height(), was.Height() + dy) << "the extra height";
                continue;
            }
            EXPECT_EQ(is.top, was.top + dy) << "its place against the bottom";
            EXPECT_EQ(is.Height(), was.Height());
            if (id == IDC_SEND || id == IDC_CLEAR || id == IDC_NO_VIEW) {
                EXPECT_EQ(is.left, was.left + dx) << "with the right edge";
                EXPECT_EQ(is.Width(), was.Width());
            } else if (id == IDC_SEND_DATA) {
                EXPECT_EQ(is.left, was.left);
                EXPECT_EQ(is.Width(), was.Width() + dx) << "the send box widens";
            } else {
                EXPECT_EQ(is.left, was.left) << "its place against the left";
            }
        }
        // Back at the first size, every control is where it was.
        ResizeMain(firstSize);
        ASSERT_TRUE(PumpUntil([&] { return ClientOf(page).Size() == firstPage[i]; }));
        EXPECT_EQ(Rects(page), first[i]);
        // Below it the page keeps at least the template's size (the view scrolls), and every
        // control its place.
        ResizeMain(firstSize - QSize(100, 80));
        EXPECT_GE(ClientOf(page).Width(), page->m_sizePage.cx);
        EXPECT_GE(ClientOf(page).Height(), page->m_sizePage.cy);
        EXPECT_EQ(Rects(page), first[i]);
        ResizeMain(firstSize);
    }

    // With the option off a larger window leaves every control where the template puts it,
    // and on again the log grows at once.
    View()->SetActivePage(0);
    ResizeMain(grown);
    ChooseGrowFromLogMenu();
    EXPECT_EQ(Frame()->GetMenuState(ID_LOG_GROW_WITH_WINDOW), static_cast<UINT>(MF_UNCHECKED));
    EXPECT_EQ(Rects(Page(0)), first[0]);
    ChooseGrowFromLogMenu();
    EXPECT_GT(RectOf(Page(0), IDC_LOG).Width(), first[0][1].Width());
    CloseAndEnd();
}

} // namespace
