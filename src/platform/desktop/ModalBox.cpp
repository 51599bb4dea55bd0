#include "platform/desktop/ModalBox.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

// The desktop's frame around a window, as far as it is known: its own once it is framed, else
// that of the window it belongs to (one desktop frames its windows alike).
QMargins FrameOf(const QWidget* w) {
    const QRect frame = w->frameGeometry(), inner = w->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                    frame.right() - inner.right(), frame.bottom() - inner.bottom());
}

class CModalBox : public QObject {
public:
    explicit CModalBox(QWidget* box) : QObject(box), m_box(box) {
        box->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
        box->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_box) {
            switch (event->type()) {
            case QEvent::Show:
                WatchWindow();
                [[fallthrough]];
            case QEvent::Resize: // a message box takes its size as it is shown
                if (!m_bOnScreen)
                    Centre();
                break;
            case QEvent::Move: // the desktop may report the box's frame only after it shows
                RecentreOnceFramed();
                break;
            case QEvent::WindowStateChange:
                if (m_box->isMinimized())
                    ShowAgain();
                break;
            default:
                break;
            }
        } else if (event->type() == QEvent::Expose && !m_bOnScreen &&
                   m_box->windowHandle()->isExposed()) {
            Centre(); // with the box's own frame, as far as it is known now
            m_bOnScreen = true;
            RecentreOnceFramed();
        }
        return false;
    }

private:
    QWidget* Owner() const {
        QWidget* parent = m_box->parentWidget();
        return parent != nullptr ? parent->window() : nullptr;
    }

    void WatchWindow() {
        if (QWindow* handle = m_box->windowHandle(); handle != nullptr && !m_bWatching) {
            handle->installEventFilter(this);
            m_bWatching = true;
        }
    }

    // The box's frame centred on its owner's, inside the owner's screen.
    void Centre() {
        QWidget* owner = Owner();
        if (owner == nullptr || !owner->isVisible() || owner->isMinimized())
            return; // the toolkit's own place: the middle of the screen
        const QMargins margins =
            m_box->windowHandle() != nullptr && m_box->windowHandle()->isExposed() ? FrameOf(m_box)
                                                                                   : FrameOf(owner);
        m_centredWith = margins;
        const QSize frame = m_box->size().grownBy(margins);
        const QRect ownerFrame = owner->frameGeometry();
        QPoint corner(ownerFrame.x() + (ownerFrame.width() - frame.width()) / 2,
                      ownerFrame.y() + (ownerFrame.height() - frame.height()) / 2);
        if (QScreen* screen = owner->screen()) {
            const QRect work = screen->availableGeometry();
            corner.setX(
                std::clamp(corner.x(), work.left(),
                           std::max(work.left(), work.left() + work.width() - frame.width())));
            corner.setY(
                std::clamp(corner.y(), work.top(),
                           std::max(work.top(), work.top() + work.height() - frame.height())));
        }
        if (m_box->pos() != corner)
            m_box->move(corner); // a window's position is its frame's
    }

    // Until the desktop has framed the box, a frame other than the one it was centred with
    // centres it again; once framed, it stays where it is, and where the user puts it.
    void RecentreOnceFramed() {
        if (!m_bOnScreen || m_bFramed || m_box->windowHandle() == nullptr ||
            !m_box->windowHandle()->isExposed())
            return;
        const QMargins now = FrameOf(m_box);
        if (now != m_centredWith)
            Centre();
        m_bFramed = !now.isNull();
    }

    // Minimised by the desktop (and the window it belongs to with it, as some do): both come
    // back, the box on top with the keyboard.
    void ShowAgain() {
        if (QWidget* owner = Owner(); owner != nullptr && owner->isMinimized())
            owner->setWindowState(owner->windowState() & ~Qt::WindowMinimized);
        m_box->setWindowState(m_box->windowState() & ~Qt::WindowMinimized);
        m_box->show();
        m_box->raise();
        m_box->activateWindow();
    }

    QPointer<QWidget> m_box;
    bool m_bWatching = false;
    bool m_bOnScreen = false;
    bool m_bFramed = false; // the desktop's frame of the box is known
    QMargins m_centredWith; // the frame the box was last centred with
};

} // namespace

void MakeModalBox(QWidget* box) {
    if (box != nullptr)
        new CModalBox(box); // owned by the box
}
