/*
 * Opens a file or address with the desktop's default program and returns the outcome as a number
 * in an HINSTANCE. An installed handler answers first; without one, ShellExecute checks the verb
 * and the name, and OpenOnDesktop then tells addresses from files.
 */
#include "platform/desktop/Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <strings.h>

#include "platform/gdi/QtText.h"

namespace {

ShellExecuteHandler& Handler() {
    static ShellExecuteHandler h;
    return h;
}

HINSTANCE AsResult(INT_PTR code) {
    return reinterpret_cast<HINSTANCE>(code);
}

// An address with a scheme ("https:", "mailto:") as it is; anything else names a file.
INT_PTR OpenOnDesktop(const QString& file, const QString& directory) {
    const QUrl url(file, QUrl::StrictMode);
    // A scheme must be longer than one letter, so a path such as "C:/a.txt", whose drive letter
    // parses as a scheme, is treated as a file.
    if (url.isValid() && url.scheme().size() > 1)
        return QDesktopServices::openUrl(url) ? 42 : SE_ERR_NOASSOC;
    // A relative name is resolved against directory, or the current directory if that is empty; an
    // absolute name ignores both.
    const QFileInfo info(QDir(directory.isEmpty() ? QDir::currentPath() : directory), file);
    if (!info.exists())
        return SE_ERR_FNF;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? 42
                                                                                   : SE_ERR_NOASSOC;
}

} // namespace

void SetShellExecuteHandler(ShellExecuteHandler handler) {
    Handler() = std::move(handler);
}

HINSTANCE ShellExecute(HWND, LPCTSTR lpOperation, LPCTSTR lpFile, LPCTSTR, LPCTSTR lpDirectory,
                       int) {
    const CString verb(lpOperation);
    // Asked before the checks below, so a handler also sees verbs and empty names that would be
    // refused.
    if (Handler())
        return AsResult(Handler()(verb, CString(lpFile)));
    if (!verb.IsEmpty() && strcasecmp(verb, "open") != 0)
        return AsResult(SE_ERR_NOASSOC);
    if (lpFile == nullptr || *lpFile == '\0')
        return AsResult(SE_ERR_FNF);
    return AsResult(OpenOnDesktop(ToQ(lpFile), ToQ(lpDirectory)));
}
