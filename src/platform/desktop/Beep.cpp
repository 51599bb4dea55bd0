/*
 * Sends each beep to the installed handler, or to Qt's application beep when there is none.
 */
#include "platform/desktop/Beep.h"

#include <QApplication>

namespace {
MessageBeepHandler& Handler() {
    static MessageBeepHandler h;
    return h;
}
} // namespace

void SetMessageBeepHandler(MessageBeepHandler handler) {
    Handler() = std::move(handler);
}

BOOL MessageBeep(UINT uType) {
    if (Handler())
        Handler()(uType);
    else
        QApplication::beep();
    return TRUE;
}
