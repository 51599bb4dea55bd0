// Dialog template 130 as the page is designed: every control in template (and tab) order with
// its kind, text, position, size and style, and the page made from it.
#include <QRect>
#include <QWidget>
#include <iterator>

#include "TcpPageFixture.h"
#include "platform/core/Resources.h"
#include "platform/dialogs/Dialog.h"
#include "res/resource.h"

namespace {

// Kept apart from the other style sets because one control, ToFile, is created hidden: its row
// leaves this bit out, and the second test expects it not to be visible.
constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kCheckBox = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kPushButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kEditBox = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kLeftText = SS_LEFT | WS_GROUP;
constexpr DWORD kLogBox = ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                          ES_WANTRETURN | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP;

// One expected control. The first test compares every field with the template item at the same
// index, so a row added, removed or moved here must match the template exactly.
struct Control {
    int id;
    const char* windowClass;
    const char* text;
    // In dialog units, not pixels; cx and cy are a width and a height, not the right and bottom
    // edges.
    short x, y, cx, cy;
    // Compared whole in the first test, so one extra or missing bit fails it.
    DWORD style;
    DWORD exStyle;
};

// The table of template 130, in template order.
constexpr Control kControls[] = {
    {IDC_NO_VIEW, "BUTTON", "", 325, 156, 9, 8, kCheckBox | kVisible, 0},
    {IDC_LOG, "EDIT", "", 1, 1, 362, 140, kLogBox | kVisible, 0},
    {IDC_STATIC, "BUTTON", "Setting", 1, 143, 140, 81, BS_GROUPBOX | kVisible, 0},
    {IDC_CLIENT, "BUTTON", "Client", 10, 153, 35, 10,
     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | kVisible, 0},
    {IDC_SERVER, "BUTTON", "Server", 60, 153, 38, 10, BS_AUTORADIOBUTTON | kVisible, 0},
    {IDC_REMOTE_HOST, "EDIT", "", 59, 168, 77, 14, kEditBox | kVisible, 0},
    {IDC_PORT, "EDIT", "", 59, 189, 77, 14, kEditBox | kVisible, 0},
    {IDC_REMOTE_HOST_LABEL, "STATIC", "Remote Host", 6, 169, 43, 8, kLeftText | kVisible, 0},
    {IDC_STATIC, "STATIC", "Port", 6, 190, 14, 8, kLeftText | kVisible, 0},
    {IDC_CONNECT, "BUTTON", "Connect", 4, 208, 62, 14, kPushButton | kVisible, 0},
    {IDC_CLOSE_CONNECT, "BUTTON", "Close Connect", 68, 208, 66, 14,
     kPushButton | kVisible | WS_DISABLED, 0},
    {IDC_SEND_DATA, "EDIT", "", 144, 209, 217, 14, kEditBox | kVisible, 0},
    {IDC_SEND, "BUTTON", "Send", 334, 183, 21, 14, kPushButton | kVisible | WS_DISABLED,
     WS_EX_CLIENTEDGE},
    {IDC_AUTO, "BUTTON", "Auto", 188, 186, 26, 10, kCheckBox | kVisible, 0},
    {IDC_INTERVAL, "EDIT", "", 222, 184, 22, 12, kEditBox | kVisible, 0},
    {IDC_STATIC, "STATIC", "ms", 248, 186, 11, 8, kLeftText | kVisible, 0},
    {IDC_HEX_SEND, "BUTTON", "Hex", 151, 186, 29, 10, kCheckBox | kVisible, 0},
    {IDC_HEX_VIEW, "BUTTON", "Hex", 151, 156, 26, 10, kCheckBox | kVisible, 0},
    {IDC_TO_FILE, "BUTTON", "ToFile", 187, 156, 44, 10, kCheckBox | WS_DISABLED, 0},
    {IDC_STATIC, "BUTTON", "View Options", 142, 143, 218, 28, BS_GROUPBOX | kVisible, 0},
    {IDC_STATIC, "BUTTON", "Transmit Options", 142, 173, 218, 31, BS_GROUPBOX | kVisible, 0},
    {IDC_RXTX, "STATIC", "RXTX", 187, 157, 136, 8, kLeftText | kVisible, 0},
    {IDC_CLEAR, "BUTTON", "Clear", 334, 153, 21, 14, kPushButton | kVisible, WS_EX_CLIENTEDGE},
    {IDC_PEER, "STATIC", "对方IP", 7, 226, 179, 8, kLeftText | kVisible, 0},
    {IDC_STATUS, "STATIC", "Status:", 308, 226, 42, 8, kLeftText | kVisible, 0},
    {IDC_TIME, "STATIC", "Time:", 192, 226, 106, 8, kLeftText | kVisible, 0},
    {IDC_AUTOACK, "BUTTON", "AutoAck", 271, 186, 41, 10, kCheckBox | kVisible, 0},
};

// Adds nothing to the base; it only gives these tests a suite name of their own.
class TcpTemplateTest : public TcpPageTest {};

TEST_F(TcpTemplateTest, TheTemplateHoldsEveryControlOfThePartInOrder) {
    const DialogTemplate* t = FindDialogTemplate(IDD_TCP_PAGE);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->cx, 365);
    EXPECT_EQ(t->cy, 240);
    EXPECT_STREQ(t->caption, "TCP -  测试");
    // Dialog units scale with the dialog's font, so another font name or point size would change
    // the pixel size of every control.
    EXPECT_STREQ(t->fontName, "System");
    EXPECT_EQ(t->pointSize, 10);
    // Child, created hidden and disabled, with a caption the page base removes.
    EXPECT_EQ(t->style & (WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_CAPTION),
              WS_CHILD | WS_DISABLED | WS_CAPTION);
    // Fatal on a mismatch, because the loop below uses the template's index on kControls and would
    // run past its end if the template had more items.
    ASSERT_EQ(t->itemCount, static_cast<int>(std::size(kControls)));
    for (int i = 0; i < t->itemCount; ++i) {
        const DlgItemTemplate& got = t->items[i];
        const Control& want = kControls[i];
        // The index is in the trace because five items share IDC_STATIC and several have an empty
        // text.
        SCOPED_TRACE("item " + std::to_string(i) + " (" + want.text + ")");
        EXPECT_EQ(got.id, want.id);
        EXPECT_STREQ(got.windowClass, want.windowClass);
        EXPECT_STREQ(got.text, want.text);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        EXPECT_EQ(got.style, want.style);
        EXPECT_EQ(got.exStyle, want.exStyle);
    }
}

TEST_F(TcpTemplateTest, ThePageIsMadeFromIt) {
    OpenPage();
    for (const Control& c : kControls) {
        // Five items share this id, so a lookup by id could not tell which one it returned. The
        // first test covers them by their place in the table.
        if (c.id == IDC_STATIC)
            continue;
        SCOPED_TRACE(c.id);
        CWnd* w = m_page->GetDlgItem(c.id);
        ASSERT_NE(w, nullptr);
        // CRect takes edges, so sizes are added to the origin: Send at 334, 183 with size 21 by 14
        // becomes 334, 183, 355, 197. MapDialogRect then turns these units into pixels in place.
        CRect expected(c.x, c.y, c.x + c.cx, c.y + c.cy);
        m_page->MapDialogRect(expected);
        const QRect g = w->m_hWnd->geometry();
        // Built from x plus width because QRect's own right() and bottom() lie one pixel inside
        // the edge that CRect uses.
        EXPECT_EQ(CRect(g.x(), g.y(), g.x() + g.width(), g.y() + g.height()), expected);
        // IsWindowVisible also depends on the parents, so this holds only because OpenPage shows
        // the page itself.
        EXPECT_EQ(w->IsWindowVisible() != FALSE, (c.style & WS_VISIBLE) != 0);
        EXPECT_EQ(w->GetExStyle() & WS_EX_CLIENTEDGE, c.exStyle & WS_EX_CLIENTEDGE);
    }
    // The page base removed the caption.
    EXPECT_EQ(m_page->GetStyle() & WS_CAPTION, 0u);
}

} // namespace
