// The counters label of both pages: both numbers are shown whole, on the label's one line, for
// every value the two signed 32-bit counters can hold; the label takes no room from a visible
// control.
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>
#include <climits>
#include <gtest/gtest.h>
#include <string>

#include "common/BlockDisplay.h"
#include "platform/core/Resources.h"
#include "res/resource.h"
#include "tcp/TcpPageFixture.h"
#include "udp/UdpPageFixture.h"

namespace {

template <class Fixture> constexpr int kTemplateOf = 0;
template <> constexpr int kTemplateOf<TcpPageTest> = IDD_TCP_PAGE;
template <> constexpr int kTemplateOf<UdpPageTest> = IDD_UDP_PAGE;

template <class Fixture> class PageCountersLabelTest : public Fixture {
protected:
    QLabel* Label() { return qobject_cast<QLabel*>(ControlWidget(&this->Page(), IDC_RXTX)); }

    // The label shows the text on one line, all of it inside its width.
    void ExpectShownWhole(const QString& text) {
        QLabel* label = Label();
        ASSERT_NE(label, nullptr);
        const QFontMetrics metrics(label->font());
        const QRect area = label->contentsRect();
        const int flags = static_cast<int>(label->alignment()) | Qt::TextWordWrap;
        const int oneLine = metrics.boundingRect(area, flags, "X").height();
        EXPECT_LE(metrics.horizontalAdvance(text), area.width()) << text.toStdString();
        EXPECT_EQ(metrics.boundingRect(area, flags, text).height(), oneLine)
            << "one line: " << text.toStdString();
    }
};

using Pages = ::testing::Types<TcpPageTest, UdpPageTest>;
TYPED_TEST_SUITE(PageCountersLabelTest, Pages);

TYPED_TEST(PageCountersLabelTest, BothNumbersAreShownWholeForEveryValueTheCountersHold) {
    this->OpenPage();
    const struct {
        int rx, tx;
    } values[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {17703049, 0}, {-1999999999, 1111111111}};
    for (const auto& v : values) {
        const CString text = CountersText(v.rx, v.tx);
        this->Page().SetDlgItemText(IDC_RXTX, text);
        ASSERT_TRUE(PumpUntil([&] { return this->Label()->text().toStdString() == text.Str(); }));
        this->ExpectShownWhole(this->Label()->text());
    }
    // Every other value is no wider than a sign and ten of the font's widest digit each.
    const QFontMetrics metrics(this->Label()->font());
    QChar widest = '0';
    for (char d = '1'; d <= '9'; ++d)
        if (metrics.horizontalAdvance(QChar(d)) > metrics.horizontalAdvance(widest))
            widest = QChar(d);
    const QString digits(10, widest);
    this->ExpectShownWhole("RX:-" + digits + ", TX:-" + digits);
}

// The label grows to the left over the hidden "ToFile" box only: its right edge and its line
// stay, and it covers no control that is shown (the group boxes only frame it).
TYPED_TEST(PageCountersLabelTest, TheLabelCoversNoControlThatIsShown) {
    this->OpenPage();
    CRect designed(233, 157, 233 + 90, 157 + 8); // where the label was first laid out
    this->Page().MapDialogRect(designed);
    const QRect at = this->Label()->geometry();
    EXPECT_EQ(at.x() + at.width(), designed.right);
    EXPECT_EQ(at.y(), designed.top);
    EXPECT_EQ(at.height(), designed.Height());
    EXPECT_GE(at.width(), designed.Width());
    const DialogTemplate* t = FindDialogTemplate(kTemplateOf<TypeParam>);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < t->itemCount; ++i) {
        const DlgItemTemplate& item = t->items[i];
        const bool groupBox =
            std::string(item.windowClass) == "BUTTON" && (item.style & BS_TYPEMASK) == BS_GROUPBOX;
        if (item.id == IDC_RXTX || groupBox || !(item.style & WS_VISIBLE))
            continue;
        SCOPED_TRACE(item.id);
        CRect r(item.x, item.y, item.x + item.cx, item.y + item.cy);
        this->Page().MapDialogRect(r);
        EXPECT_FALSE(QRect(r.left, r.top, r.Width(), r.Height()).intersects(at));
    }
}

} // namespace
