#include "platform/docview/WinApp.h"

#include <QApplication>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QSettings>
#include <QStandardPaths>

#include "platform/core/Resources.h"
#include "platform/desktop/FileDialog.h"
#include "platform/desktop/MessageBox.h"
#include "platform/docview/CommandIds.h"
#include "platform/docview/CommandLineInfo.h"
#include "platform/docview/DocTemplate.h"
#include "platform/docview/TerminationSignals.h"
#include "platform/gdi/QtText.h"
#include "platform/window/PlatformApp.h"
#include "platform/window/Wnd.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

namespace {

// Holds the one current application. A static inside a function can be used by constructors of
// global objects, whatever order they run in.
CWinApp*& CurrentApp() {
    static CWinApp* app = nullptr;
    return app;
}

constexpr const char* kRecentFileSection = "Recent File List";

// True unless something other than a regular file (a FIFO, a device, a directory) stands where Qt
// reads the user's settings of organization and application: the program's own file and the one
// of every program of the organization. Qt opens them at once and would block on a FIFO for good.
bool UserSettingsFilesAreRegular(QSettings::Format format, const QString& organization,
                                 const QString& application) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString extension = format == QSettings::IniFormat ? ".ini" : ".conf";
    const auto regularOrNone = [](const QString& file) {
        const QFileInfo info(file);
        return !info.exists() || info.isFile();
    };
    return (application.isEmpty() ||
            regularOrNone(folder + '/' + organization + '/' + application + extension)) &&
           regularOrNone(folder + '/' + organization + extension);
}

} // namespace

std::unique_ptr<QSettings> CWinApp::Profile() {
    if (m_strAppName.IsEmpty()) // named late: the string table is registered after construction
        if (LPCTSTR name = FindStringResource(AFX_IDS_APP_TITLE))
            m_strAppName = name;
    // Without a registry key the profile is a file of the application's own name.
    const bool ownName = m_strRegistryKey.IsEmpty();
    const QSettings::Format format = ownName ? QSettings::IniFormat : QSettings::NativeFormat;
    const QString organization = ToQ(ownName ? m_strAppName : m_strRegistryKey);
    const QString application = ownName ? QString() : ToQ(m_strAppName);
    if (!UserSettingsFilesAreRegular(format, organization, application))
        return nullptr;
    return std::make_unique<QSettings>(format, QSettings::UserScope, organization, application);
}

CWinApp* AfxGetApp() {
    return CurrentApp();
}
CWnd* AfxGetMainWnd() {
    return CurrentApp() ? CurrentApp()->m_pMainWnd : nullptr;
}

CWinApp::CWinApp(LPCTSTR lpszAppName) : m_strAppName(lpszAppName) {
    CurrentApp() = this;
}

CWinApp::~CWinApp() {
    m_templates.clear(); // documents and frames go while the application is still current
    if (CurrentApp() == this)
        CurrentApp() = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    if (m_nMaxMRU > 0 && !m_recentFiles.empty()) {
        const auto s = Profile();
        for (std::size_t i = 0; s && i < m_recentFiles.size(); ++i)
            s->setValue(QStringLiteral("%1/File%2").arg(kRecentFileSection).arg(i + 1),
                        ToQ(m_recentFiles[i]));
    }
    return 0;
}

int CWinApp::Run() {
    // Without a main window there is nothing whose closing could end the loop, so the loop is not
    // entered.
    if (m_pMainWnd == nullptr)
        return ExitInstance();
    {
        // SIGTERM, SIGINT and SIGHUP close the main window while the loop runs.
        CTerminationSignals endOnSignals;
        // The inner block ends before ExitInstance, so the earlier signal handlers are back in
        // place when the exit code runs.
        QApplication::exec();
    }
    return ExitInstance();
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
    m_strRegistryKey = lpszRegistryKey;
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
    m_nMaxMRU = nMaxMRU;
    m_recentFiles.clear();
    const auto s = Profile();
    for (UINT i = 1; s && i <= nMaxMRU; ++i) {
        const QString name =
            s->value(QStringLiteral("%1/File%2").arg(kRecentFileSection).arg(i)).toString();
        if (!name.isEmpty())
            m_recentFiles.push_back(FromQ(name));
    }
}

void CWinApp::AddToRecentFileList(LPCTSTR lpszPathName) {
    if (m_nMaxMRU == 0)
        return;
    // The name gets its own string before the list changes, so a caller may pass the text of an
    // entry that is erased below.
    const CString name(lpszPathName);
    // Moves a known name to the front instead of listing it twice. With a limit of 4 and A B C D,
    // adding C gives C A B D; adding E gives E A B C.
    std::erase(m_recentFiles, name);
    m_recentFiles.insert(m_recentFiles.begin(), name);
    if (m_recentFiles.size() > m_nMaxMRU)
        m_recentFiles.resize(m_nMaxMRU);
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
    m_templates.emplace_back(pTemplate);
}

CDocTemplate* CWinApp::GetFirstDocTemplate() const {
    return m_templates.empty() ? nullptr : m_templates.front().get();
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    for (std::size_t i = 0; i < m_args.size(); ++i) {
        const CString& arg = m_args[i];
        // "-p" is passed on as "p" with the flag set. A lone "-" counts as a plain argument, and
        // so does anything starting with "/", which lets absolute paths through whole.
        const bool flag = arg.GetLength() > 1 && arg.GetAt(0) == '-';
        const bool last = i + 1 == m_args.size();
        rCmdInfo.ParseParam(flag ? static_cast<LPCTSTR>(arg) + 1 : static_cast<LPCTSTR>(arg), flag,
                            last);
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
    case CCommandLineInfo::FileDDE: // no shell conversation here: start as with no arguments
        // The command goes through the message map, so a derived application's entry for
        // ID_FILE_NEW decides what happens. It hands back no document, so the main window serves
        // as the sign of success.
        OnCmdMsg(ID_FILE_NEW, 0);
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        // Print the file and end, as the shell's print verb expects.
        m_nCmdShow = SW_HIDE;
        if (OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr && m_pMainWnd != nullptr)
            m_pMainWnd->SendMessage(WM_COMMAND,
                                    MAKEWPARAM(static_cast<WORD>(ID_FILE_PRINT_DIRECT), 0));
        return FALSE;
    default: // nothing to unregister: the program keeps no shell registration
        return FALSE;
    }
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
    bool ok = false;
    const auto s = Profile();
    const int value = s ? s->value(ToQ(lpszSection) + '/' + ToQ(lpszEntry)).toInt(&ok) : 0;
    return static_cast<UINT>(ok ? value : nDefault);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
    const auto s = Profile();
    if (!s)
        return FALSE;
    s->setValue(ToQ(lpszSection) + '/' + ToQ(lpszEntry), nValue);
    s->sync();
    return s->status() == QSettings::NoError ? TRUE : FALSE;
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
    const auto s = Profile();
    const QString key = ToQ(lpszSection) + '/' + ToQ(lpszEntry);
    if (!s || !s->contains(key))
        return CString(lpszDefault != nullptr ? lpszDefault : "");
    return FromQ(s->value(key).toString());
}

// A null value removes the entry.
BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
    const auto s = Profile();
    if (!s)
        return FALSE;
    const QString key = ToQ(lpszSection) + '/' + ToQ(lpszEntry);
    if (lpszValue != nullptr)
        s->setValue(key, ToQ(lpszValue));
    else
        s->remove(key);
    s->sync();
    return s->status() == QSettings::NoError ? TRUE : FALSE;
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName) {
    CDocTemplate* t = GetFirstDocTemplate();
    CDocument* doc = t ? t->OpenDocumentFile(lpszFileName) : nullptr;
    // Only a file that did open enters the recent list; a null name asks for a new document and
    // has nothing to record.
    if (doc != nullptr && lpszFileName != nullptr)
        AddToRecentFileList(lpszFileName);
    return doc;
}

void CWinApp::OnFileNew() {
    if (CDocTemplate* t = GetFirstDocTemplate())
        t->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
    CString name;
    if (AfxPromptFileName(name, TRUE))
        OpenDocumentFile(name);
}

void CWinApp::OnFilePrintSetup() {
    QPrinter printer;
    QPageSetupDialog dialog(&printer, m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr);
    dialog.exec();
}

// Returns -1 without an application object, otherwise the program's exit status.
int AfxWinMain(int argc, char** argv) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return -1;
    std::unique_ptr<CPlatformApp> qt;
    if (QApplication::instance() == nullptr)
        qt = std::make_unique<CPlatformApp>(argc, argv); // takes Qt's own options out of argv
    std::vector<CString> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    app->SetCommandLine(std::move(args));
    // Called for its side effect alone, and before GetAppName, so that message boxes get the
    // title.
    app->Profile(); // takes its name from the string table now that it is registered
    SetMessageBoxTitle(app->GetAppName());
    // Differs from the Windows class library, which returns ExitInstance's 0: a program that could
    // not start says so in its exit status.
    if (!app->InitInstance()) {
        const int code = app->ExitInstance();
        return code != 0 ? code : 1;
    }
    return app->Run();
}
