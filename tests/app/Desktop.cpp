/*
 * Asks the X server and Qt what the desktop has made of a window, and drives modal windows from
 * inside their own loops. The property readers share one path: a name becomes an atom, the server
 * is asked with a blocking round trip, and the reply is copied out before it is freed. They go
 * over Qt's own X connection, so without the X11 platform they return empty lists and the minimise
 * request does nothing.
 */
#include "Desktop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

#include "Pump.h"

namespace {

constexpr uint32_t XCB_ICCCM_WM_STATE_ICONIC = 3;

xcb_connection_t* Connection() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    // The 0 makes the server create the atom if no client has used the name yet, so XCB_ATOM_NONE
    // comes back only when the request fails.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The 32-bit values of a property of the window.
std::vector<uint32_t> Property(QWidget* window, const char* name, xcb_atom_t type) {
    xcb_connection_t* c = Connection();
    if (c == nullptr || window == nullptr)
        return {};
    const auto id = static_cast<xcb_window_t>(window->winId());
    // Offset and length count 32-bit units, so up to 64 MiB is read in one request, and the 0
    // before the window id leaves the property in place.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, id, Atom(c, name), type, 0, 1u << 24);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, cookie, nullptr), &std::free);
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The reply gives its length in bytes: 16 bytes make 4 values.
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

std::string AtomName(xcb_connection_t* c, xcb_atom_t atom) {
    std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> reply(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr), &std::free);
    if (!reply)
        return std::string();
    // The name in the reply has no terminating zero, so its length must be passed along.
    return std::string(xcb_get_atom_name_name(reply.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

} // namespace

bool OnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool Framed(QWidget* window) {
    QWindow* handle = window->windowHandle();
    // A top margin above zero is the sign of a title bar, so a window without decorations never
    // counts as framed.
    return handle != nullptr && handle->isExposed() && handle->frameMargins().top() > 0;
}

QRect WorkAreaOf(QWidget* window) {
    QScreen* screen = window->screen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

std::vector<std::string> AllowedActions(QWidget* window) {
    std::vector<std::string> names;
    for (const uint32_t atom : Property(window, "_NET_WM_ALLOWED_ACTIONS", XCB_ATOM_ATOM))
        names.push_back(AtomName(Connection(), atom));
    return names;
}

std::vector<QSize> IconSizes(QWidget* window) {
    // Width, height, then width * height pixels, for each image.
    const std::vector<uint32_t> icon = Property(window, "_NET_WM_ICON", XCB_ATOM_CARDINAL);
    std::vector<QSize> sizes;
    // Each step needs two values left for width and height. A 16 x 16 image at index 0 moves the
    // index to 2 + 256 = 258, where the next image starts.
    for (std::size_t at = 0; at + 2 <= icon.size();) {
        const QSize size(static_cast<int>(icon[at]), static_cast<int>(icon[at + 1]));
        sizes.push_back(size);
        at += 2 + static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height());
    }
    return sizes;
}

bool LookAtModal(const std::function<void()>& open, const std::function<void(QWidget*)>& look,
                 int timeoutMs) {
    bool looked = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (looked || modal == nullptr || !Framed(modal))
            return;
        // Set before look runs, since look may pump events and let the timer fire again, which
        // would call it a second time.
        looked = true;
        look(modal);
    });
    watch.start(20);
    bool returned = false;
    // A modal open blocks until its window ends, so it is started from the event loop that
    // PumpUntil runs; the watch timer then keeps firing inside the modal loop.
    QTimer::singleShot(0, [&] {
        open();
        returned = true;
    });
    const bool done = PumpUntil(
        [&] { return returned && looked && QApplication::activeModalWidget() == nullptr; },
        timeoutMs);
    watch.stop();
    return done;
}

void AskToMinimise(QWidget* window) {
    // The ICCCM's request to iconify a window, as a task bar or the frame's button makes it.
    xcb_connection_t* c = Connection();
    if (c == nullptr || window == nullptr)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window->winId());
    message.type = Atom(c, "WM_CHANGE_STATE");
    message.data.data32[0] = XCB_ICCCM_WM_STATE_ICONIC;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The event names the window but is sent to the root with the substructure masks, which is
    // where a window manager listens for such requests.
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // No reply is awaited here, so without the flush the request could stay in xcb's output
    // buffer.
    xcb_flush(c);
}
