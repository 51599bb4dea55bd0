#include "platform/core/BlockingHold.h"
#include "platform/core/LoopWatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <poll.h>
#include <unordered_map>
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

class ReleasedEvent : public QEvent {
public:
    explicit ReleasedEvent(HeldItem item) : QEvent(kDeferredEventType), m_item(std::move(item)) {}
    HeldItem& Item() { return m_item; }

private:
    HeldItem m_item;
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
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    case QEvent::MouseMove:
        // A move without buttons only changes hover looks, which is painting.
        return g_isDrag != nullptr && g_isDrag(ev);
    case QEvent::Close:
        // Closing a window would destroy the objects whose call is waiting, whoever asks.
        return true;
    default:
        return false;
    }
}

// Input held for a window that a modal window blocks by the time it is handed back is dropped,
// as the window system's input to a blocked window is: a message box shown after a blocking
// call must not have the clicks of that call land behind it. The window layer answers which
// receivers are blocked (see SetModalTest).
bool (*g_isBlockedByModal)(QObject* receiver) = nullptr;

bool BlockedByModalWindow(QObject* receiver) {
    return g_isBlockedByModal != nullptr && g_isBlockedByModal(receiver);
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

// Receives the released items, held input and deferred calls alike, and delivers each,
// unless a new hold has begun meanwhile: then it is held again. Held input is never posted back
// to its receiver as a plain event, so no later wait can mistake it for a program's own.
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
    void AskClose() { m_closeAsked = true; }
    bool CloseAsked() const { return m_closeAsked; }

    void Defer(const void* key, std::function<void()> fn) {
        if (key != nullptr && !m_pendingKeys.insert(key).second)
            return;
        Queue(DeferredCall{key, std::move(fn)});
    }

    // An item already accepted, so a call's key stays pending and is not tested again.
    void Queue(HeldItem item) {
        if (IsActive())
            m_held.emplace_back(std::move(item));
        else
            Post(std::move(item));
    }

    // The clone keeps the spontaneous mark, so the input is handled later as the window
    // system's own (a click still moves the focus, a close is still the user's).
    void Hold(QObject* receiver, const QEvent* event) {
        m_held.emplace_back(HeldInput{receiver, std::unique_ptr<QEvent>(event->clone())});
    }

    void Deliver(HeldItem& item) {
        if (auto* input = std::get_if<HeldInput>(&item)) {
            // notify, not sendEvent: sendEvent would clear the spontaneous mark.
            if (input->receiver != nullptr && QCoreApplication::instance() != nullptr &&
                !BlockedByModalWindow(input->receiver))
                QCoreApplication::instance()->notify(input->receiver, input->event.get());
            if (input->event->type() == QEvent::Close)
                m_closeAsked = false;
            return;
        }
        DeferredCall& call = std::get<DeferredCall>(item);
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

    // The user's input goes first, each in the order it came, then the deferred calls in
    // theirs: a tick or a notification that fell due during the wait cannot start the next
    // blocking call before the input of this one is handled. Posting keeps that order, since
    // the event queue is first in, first out.
    void Release() {
        std::deque<HeldItem> held;
        held.swap(m_held);
        std::stable_partition(held.begin(), held.end(), [](const HeldItem& item) {
            return std::holds_alternative<HeldInput>(item);
        });
        for (HeldItem& item : held)
            Post(std::move(item));
    }

    void Post(HeldItem item) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr)
            return;
        if (m_dispatcher == nullptr)
            m_dispatcher = new Dispatcher(app);
        QCoreApplication::postEvent(m_dispatcher, new ReleasedEvent(std::move(item)));
    }

    int m_depth = 0;
    bool m_closeAsked = false;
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
    // A close the user asks for ends the wait: nothing the program does should keep it.
    if (event->type() == QEvent::Close && event->spontaneous())
        State().AskClose();
    State().Hold(watched, event);
    return true;
}

bool Dispatcher::event(QEvent* event) {
    if (event->type() != kDeferredEventType)
        return QObject::event(event);
    HeldItem& item = static_cast<ReleasedEvent*>(event)->Item();
    if (State().IsActive())
        State().Queue(std::move(item));
    else
        State().Deliver(item);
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

void CBlockingHold::AskClose() {
    State().AskClose();
}

bool CBlockingHold::CloseAsked() {
    return State().CloseAsked();
}

void CBlockingHold::SetDragTest(bool (*isDrag)(const QEvent* move)) {
    g_isDrag = isDrag;
}

void CBlockingHold::SetModalTest(bool (*isBlocked)(QObject* receiver)) {
    g_isBlockedByModal = isBlocked;
}

void CBlockingHold::Defer(const void* key, std::function<void()> fn) {
    State().Defer(key, std::move(fn));
}

int CBlockingHold::WaitFd(int fd, short pollEvents, int timeoutMs) {
    CBlockingHold hold;
    QDeadlineTimer deadline(std::max(timeoutMs, 0));
    for (;;) {
        if (State().CloseAsked())
            return 0;
        int slice = static_cast<int>(std::min<qint64>(deadline.remainingTime(), kPollSliceMs));
        if (int revents = PollOnce(fd, pollEvents, std::max(slice, 0)))
            return revents;
        // Every kind of event is let in, the user's input included, and the input filter holds
        // the input. Excluding it here instead would leave it in the window system's queue,
        // and the glib dispatcher keeps the exclusion for the rest of the pass that called
        // this wait, so input could be skipped after every wait and never reached. Socket
        // notifiers and timers of the program hold their own deliveries (Defer).
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Events are let in after every slice, the last one too, so even a wait as short as
        // one slice paints.
        if (deadline.hasExpired() || State().CloseAsked())
            return 0;
    }
}

// --- The handles the event loop watches ---

namespace {

// Kept, with the notifiers, for the program's life: a notifier destroyed at exit, after the
// application object, would warn.
std::unordered_map<int, QSocketNotifier*>& Watches() {
    static auto* watches = new std::unordered_map<int, QSocketNotifier*>;
    return *watches;
}

} // namespace

// The notifiers are made on the thread of the first socket and kept for the program's life.
void WatchReadable(int fd, void (*onReadable)()) {
    if (Watches().count(fd) != 0)
        return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [onReadable] { onReadable(); });
    Watches()[fd] = notifier;
}

void PauseWatch(int fd, bool paused) {
    auto it = Watches().find(fd);
    if (it != Watches().end())
        it->second->setEnabled(!paused);
}
