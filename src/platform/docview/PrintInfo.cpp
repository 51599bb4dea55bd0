/*
 * Holds the printer of a job and asks the user about it, through an installed handler or else Qt's
 * print dialog, which writes the choices into that printer.
 */
#include "platform/docview/PrintInfo.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

namespace {
PrintDialogHandler& Handler() {
    static PrintDialogHandler h;
    return h;
}
} // namespace

CPrintInfo::CPrintInfo() : m_pPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}
// Defined here because the unique_ptr needs the complete QPrinter to delete it.
CPrintInfo::~CPrintInfo() = default;

void SetPrintDialogHandler(PrintDialogHandler handler) {
    Handler() = std::move(handler);
}

BOOL AfxDoPrintDialog(CPrintInfo& info) {
    if (Handler())
        return Handler()(info);
    QPrintDialog dialog(info.GetPrinter(), QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted ? TRUE : FALSE;
}
