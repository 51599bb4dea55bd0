/*
 * Asks for a file name through the installed handler, or through Qt's open or save dialog when
 * there is none.
 */
#include "platform/desktop/FileDialog.h"

#include <QApplication>
#include <QFileDialog>

#include "platform/gdi/QtText.h"

namespace {
FileDialogHandler& Handler() {
    static FileDialogHandler h;
    return h;
}
} // namespace

void SetFileDialogHandler(FileDialogHandler handler) {
    Handler() = std::move(handler);
}

BOOL AfxPromptFileName(CString& fileName, BOOL bOpenFileDialog) {
    if (Handler())
        return Handler()(fileName, bOpenFileDialog);
    QWidget* parent = QApplication::activeWindow();
    const QString chosen = bOpenFileDialog
                               ? QFileDialog::getOpenFileName(parent, QString(), ToQ(fileName))
                               : QFileDialog::getSaveFileName(parent, QString(), ToQ(fileName));
    // Qt returns an empty string when the user cancels; leaving here keeps the suggested name in
    // fileName.
    if (chosen.isEmpty())
        return FALSE;
    fileName = FromQ(chosen);
    return TRUE;
}
