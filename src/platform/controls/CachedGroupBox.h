#pragma once
// Platform-internal: a group box that draws itself once and then copies what it drew. Labels
// that lie inside a group box and change at every frame (the counters) repaint the part of the
// box under them; the style's drawing of the box (its title measured, its frame image loaded
// and scaled) would otherwise run at every such frame.
#include <QGroupBox>
#include <QImage>

class CCachedGroupBox : public QGroupBox {
public:
    explicit CCachedGroupBox(QWidget* parent) : QGroupBox(parent) {}
    void SetTitle(const QString& title);

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Draw(qreal ratio);

    QImage m_drawn; // the box as the style draws it, on a transparent ground
};
