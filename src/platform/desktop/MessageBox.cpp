/*
 * Asks the user something in a modal box and returns the button's number: 1 OK, 2 Cancel, 6 Yes, 7
 * No. A closing program gets its answer at once, else an installed handler answers, else a
 * QMessageBox runs. The resource-id overload finds its text and hands over to the other; handler
 * and title are shared by all calls.
 */
#include "platform/desktop/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/core/BlockingHold.h"
#include "platform/core/Resources.h"
#include "platform/desktop/ModalBox.h"
#include "platform/gdi/QtText.h"

namespace {
// Built at first use, so a handler can be set even during static initialisation.
MessageBoxHandler& Handler() {
    static MessageBoxHandler h;
    return h;
}
CString& Title() {
    static CString t("tarvex");
    return t;
}
} // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
    Handler() = std::move(handler);
}
void SetMessageBoxTitle(LPCTSTR title) {
    Title() = title;
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT) {
    // The program is closing: a box now would only keep the close waiting. It answers as its
    // close button would.
    if (CBlockingHold::CloseAsked()) {
        // The low four bits choose the buttons, the next four the icon: 0x24 is MB_YESNO with a
        // question mark, answered 7 here.
        switch (nType & 0xF) {
        case MB_OKCANCEL:
            return 2;
        case MB_YESNO:
            return 7;
        default:
            return 1;
        }
    }
    if (Handler())
        return Handler()(CString(lpszText), nType);
    QMessageBox box(QApplication::activeWindow());
    MakeModalBox(&box);
    box.setWindowTitle(ToQ(Title()));
    box.setText(ToQ(lpszText));
    switch (nType & 0xF0) {
    case MB_ICONSTOP:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    switch (nType & 0xF) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok ? 1 : 2;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? 6 : 7;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return 1;
    }
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    // An id without a string still shows a box, with empty text.
    const char* text = FindStringResource(nIDPrompt);
    return AfxMessageBox(text ? text : "", nType, nIDHelp);
}
