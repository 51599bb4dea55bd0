// The group box draws itself once: it looks as the style draws it, and a label inside it that
// changes at every frame no longer has the style draw the box again.
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QProxyStyle>
#include <QStyleFactory>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

#include "Pump.h"
#include "platform/controls/CachedGroupBox.h"

namespace {

// The application's style, counting how often it draws a group box.
class CountingStyle : public QProxyStyle {
public:
    CountingStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        m_draws += control == CC_GroupBox;
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    int Draws() const { return m_draws; }

private:
    mutable int m_draws = 0;
};

// How two pictures differ: the pixels that differ and by how much at most in any channel.
struct Difference {
    int pixels = 0;
    int most = 0;
};

Difference Compare(const QImage& a, const QImage& b) {
    Difference d;
    if (a.size() != b.size())
        return {a.width() * a.height(), 255};
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            const int most =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            d.pixels += most > 0;
            d.most = std::max(d.most, most);
        }
    return d;
}

// A dialog's corner: a group box with the counters label inside, as the pages have them.
struct Corner {
    explicit Corner(QGroupBox* box) : box(box) {
        top.resize(320, 100);
        box->setParent(&top);
        box->setTitle("View Options");
        box->setGeometry(8, 8, 300, 60);
        label.setParent(&top);
        label.setGeometry(120, 34, 150, 16);
        label.setText("RX:0, TX:0");
        box->setStyle(&style);
    }
    QImage Shot() { return top.grab().toImage(); }
    CountingStyle style;
    QWidget top;
    QGroupBox* box;
    QLabel label;
};

TEST(CachedGroupBoxTest, LooksAsTheStyleDrawsItAndIsDrawnOnceForTheLabelsInside) {
    Corner cached(new CCachedGroupBox(nullptr));
    Corner plain(new QGroupBox);
    for (Corner* c : {&cached, &plain})
        c->top.show();
    ASSERT_TRUE(PumpUntil([&] { return cached.style.Draws() > 0 && plain.style.Draws() > 0; }));
    const Difference first = Compare(cached.Shot(), plain.Shot());
    // Laying the box drawn over nothing onto the ground rounds some edge pixels of the frame
    // by one level of a channel, which no eye sees; anything more is a box drawn otherwise.
    EXPECT_LE(first.most, 1) << first.pixels << " pixels differ";

    const int draws = cached.style.Draws();
    for (int i = 1; i <= 20; ++i) {
        for (Corner* c : {&cached, &plain}) {
            c->label.setText(QString("RX:%1, TX:%1").arg(i * 1400));
            c->label.repaint();
        }
    }
    EXPECT_EQ(cached.style.Draws(), draws) << "the label's repaints drew the box again";

    // A new title, or a new size, is drawn anew, and still as the style draws it.
    static_cast<CCachedGroupBox*>(cached.box)->SetTitle("Other");
    plain.box->setTitle("Other");
    cached.box->resize(280, 50);
    plain.box->resize(280, 50);
    const Difference second = Compare(cached.Shot(), plain.Shot());
    EXPECT_LE(second.most, 1) << second.pixels << " pixels differ after a redraw";
    EXPECT_GT(cached.style.Draws(), draws);
}

} // namespace
