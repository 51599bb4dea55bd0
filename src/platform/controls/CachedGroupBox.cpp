#include "platform/controls/CachedGroupBox.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionGroupBox>

void CCachedGroupBox::paintEvent(QPaintEvent* e) {
    const qreal ratio = devicePixelRatioF();
    if (m_drawn.isNull() || m_drawn.devicePixelRatio() != ratio)
        Draw(ratio);
    QPainter p(this);
    for (const QRect& r : e->region())
        p.drawImage(r, m_drawn, QRectF(r.topLeft() * ratio, r.size() * ratio));
}

void CCachedGroupBox::Draw(qreal ratio) {
    // Drawn over nothing and then laid over the dialog's ground, the box comes out as it does
    // drawn straight onto that ground (drawing over is the same in either order), but for the
    // rounding of a few edge pixels by one level. The image has the widget's resolution, so
    // that the style measures the title as on screen.
    constexpr double kInchesPerMetre = 1 / 0.0254;
    m_drawn = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    m_drawn.setDevicePixelRatio(ratio);
    m_drawn.setDotsPerMeterX(qRound(logicalDpiX() * kInchesPerMetre));
    m_drawn.setDotsPerMeterY(qRound(logicalDpiY() * kInchesPerMetre));
    m_drawn.fill(Qt::transparent);
    // As the group box paints itself, with the pen, brush and font a painter on it starts with.
    QPainter p(&m_drawn);
    p.setPen(palette().color(foregroundRole()));
    p.setBrush(palette().brush(backgroundRole()));
    p.setFont(font());
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    style()->drawComplexControl(QStyle::CC_GroupBox, &option, &p, this);
}

void CCachedGroupBox::SetTitle(const QString& title) {
    m_drawn = QImage();
    setTitle(title);
}

void CCachedGroupBox::changeEvent(QEvent* e) {
    // Anything that changes how the box looks: its font, palette, style, state.
    m_drawn = QImage();
    QGroupBox::changeEvent(e);
}

void CCachedGroupBox::resizeEvent(QResizeEvent* e) {
    m_drawn = QImage();
    QGroupBox::resizeEvent(e);
}
