#include "platform/core/BlockingHold.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <poll.h>
#include <unordered_set>
#include <utility>
#include <variant>

namespace {

// Short enough that a repaint asked for during the wait is not noticeably late.
constexpr int kPollSliceMs = 10;

const QEvent::Type kDeferredEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// Set by the window layer, which knows the mouse events (see SetDragTest).
bool (*g_isDrag)(const QEvent* move) = nullptr;

struct HeldInput {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
};

struct DeferredCall {
    const void* key;
    std::function<void()> fn;
};

using HeldItem = std::variant<HeldInput, DeferredCall>;

class DeferredEvent : public QEvent {
public:
    explicit DeferredEvent(DeferredCall call)
        : QEvent(kDeferredEventType), m_call(std::move(call)) {}
    DeferredCall& Call() { return m_call; }

private:
    DeferredCall m_call;
};

bool IsUserInput(const QEvent* ev) {
    switch (ev->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
        return true;
    case QEvent::MouseMove:
        // A move without buttons only changes hover looks, which is painting.
        return g_isDrag != nullptr && g_isDrag(ev);
    case QEvent::Close:
        // The user closing a window would destroy the objects whose call is waiting.
        return ev->spontaneous();
    default:
        return false;
    }
}

class HoldState;
HoldState& State();

// Swallows input while a hold is active and keeps a copy. Any receiver: a shortcut goes to
// its action or shortcut object, not to a widget.
class InputFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Receives the posted deferred calls and runs them, unless a new hold has begun meanwhile.
class Dispatcher : public QObject {
public:
    using QObject::QObject;
    bool event(QEvent* event) override;
};

class HoldState {
public:
    void Enter() {
        if (m_depth++ == 0)
            InstallFilter();
    }

    void Leave() {
        if (--m_depth == 0) {
            RemoveFilter();
            Release();
        }
    }

    bool IsActive() const { return m_depth > 0; }

    void Defer(const void* key, std::function<void()> fn) {
        if (key != nullptr && !m_pendingKeys.insert(key).second)
            return;
        Queue(DeferredCall{key, std::move(fn)});
    }

    // A call already accepted by Defer, so its key stays pending and is not tested again.
    void Queue(DeferredCall call) {
        if (IsActive())
            m_held.emplace_back(std::move(call));
        else
            Post(std::move(call));
    }

    void Hold(QObject* receiver, const QEvent* event) {
        m_held.emplace_back(HeldInput{receiver, std::unique_ptr<QEvent>(event->clone())});
    }

    void Run(DeferredCall& call) {
        if (call.key != nullptr)
            m_pendingKeys.erase(call.key);
        call.fn();
    }

private:
    void InstallFilter() {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr)
            return;
        if (m_filter == nullptr)
            m_filter = new InputFilter(app);
        app->installEventFilter(m_filter);
    }

    void RemoveFilter() {
        QCoreApplication* app = QCoreApplication::instance();
        if (app != nullptr && m_filter != nullptr)
            app->removeEventFilter(m_filter);
    }

    // Posting keeps the order: the event queue is first in, first out, and everything that
    // is already queued there was queued before the hold ended.
    void Release() {
        std::deque<HeldItem> held;
        held.swap(m_held);
        for (HeldItem& item : held) {
            if (auto* input = std::get_if<HeldInput>(&item)) {
                if (input->receiver != nullptr)
                    QCoreApplication::postEvent(input->receiver, input->event.release());
            } else {
                Post(std::move(std::get<DeferredCall>(item)));
            }
        }
    }

    void Post(DeferredCall call) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr)
            return;
        if (m_dispatcher == nullptr)
            m_dispatcher = new Dispatcher(app);
        QCoreApplication::postEvent(m_dispatcher, new DeferredEvent(std::move(call)));
    }

    int m_depth = 0;
    std::deque<HeldItem> m_held;
    std::unordered_set<const void*> m_pendingKeys;
    QPointer<InputFilter> m_filter;
    QPointer<Dispatcher> m_dispatcher;
};

HoldState& State() {
    static HoldState state;
    return state;
}

bool InputFilter::eventFilter(QObject* watched, QEvent* event) {
    if (!State().IsActive() || !IsUserInput(event))
        return false;
    State().Hold(watched, event);
    return true;
}

bool Dispatcher::event(QEvent* event) {
    if (event->type() != kDeferredEventType)
        return QObject::event(event);
    DeferredCall& call = static_cast<DeferredEvent*>(event)->Call();
    if (State().IsActive())
        State().Queue(std::move(call));
    else
        State().Run(call);
    return true;
}

int PollOnce(int fd, short pollEvents, int timeoutMs) {
    pollfd pfd{fd, pollEvents, 0};
    int n = ::poll(&pfd, 1, timeoutMs);
    if (n > 0)
        return pfd.revents;
    if (n < 0 && errno != EINTR)
        return POLLERR;
    return 0;
}

} // namespace

CBlockingHold::CBlockingHold() {
    State().Enter();
}

CBlockingHold::~CBlockingHold() {
    State().Leave();
}

bool CBlockingHold::IsActive() {
    return State().IsActive();
}

void CBlockingHold::SetDragTest(bool (*isDrag)(const QEvent* move)) {
    g_isDrag = isDrag;
}

void CBlockingHold::Defer(const void* key, std::function<void()> fn) {
    State().Defer(key, std::move(fn));
}

int CBlockingHold::WaitFd(int fd, short pollEvents, int timeoutMs) {
    CBlockingHold hold;
    QDeadlineTimer deadline(std::max(timeoutMs, 0));
    for (;;) {
        int slice = static_cast<int>(std::min<qint64>(deadline.remainingTime(), kPollSliceMs));
        if (int revents = PollOnce(fd, pollEvents, std::max(slice, 0)))
            return revents;
        if (deadline.hasExpired())
            return 0;
        // Socket notifiers are not excluded: the socket classes hold their own notifications
        // (Defer), which keeps them in order with the input, and the display connection of
        // some platforms is itself a socket that painting depends on.
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}
