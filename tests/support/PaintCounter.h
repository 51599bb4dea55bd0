#pragma once
// Counts the paint events a widget gets, from the moment it is made.
#include <QEvent>
#include <QObject>
#include <QWidget>

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int Count() const { return m_count; }
    bool eventFilter(QObject*, QEvent* e) override {
        m_count += e->type() == QEvent::Paint;
        return false;
    }

private:
    int m_count = 0;
};
