/*
 * Brings the program up in the order its parts depend on: sockets, profile, document template,
 * command line, window. A FALSE from InitInstance() reports that the start failed, and nothing
 * after the failing step runs.
 */
#include "app/TarvexApp.h"

#include "about/AboutDlg.h"
#include "app/MainFrame.h"
#include "app/TarvexDoc.h"
#include "app/TarvexView.h"
#include "platform/desktop/MessageBox.h"
#include "platform/docview/CommandIds.h"
#include "platform/docview/CommandLineInfo.h"
#include "platform/docview/SingleDocTemplate.h"
#include "platform/net/WinSock.h"
#include "res/resource.h"

BEGIN_MESSAGE_MAP(CTarvexApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, &CTarvexApp::OnAppAbout)
ON_COMMAND(ID_FILE_NEW, &CTarvexApp::OnFileNew)
ON_COMMAND(ID_FILE_OPEN, &CTarvexApp::OnFileOpen)
ON_COMMAND(ID_FILE_PRINT_SETUP, &CTarvexApp::OnFilePrintSetup)
END_MESSAGE_MAP()

CTarvexApp::CTarvexApp() = default;

BOOL CTarvexApp::InitInstance() {
    if (!AfxSocketInit()) {
        AfxMessageBox(IDS_SOCKETS_INIT_FAILED, MB_OK);
        return FALSE;
    }
    Enable3dControls();
    // The profile key is set before the recent-file list is loaded, because that list is read from
    // the profile.
    SetRegistryKey(kProfileRegistryKey);
    LoadStdProfileSettings(kRecentFileCount);
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CTarvexDoc),
                                          RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CTarvexView)));
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    // The template must be registered by now, since this call opens the document through it;
    // m_pMainWnd is used only after it succeeds.
    if (!ProcessShellCommand(cmdInfo))
        return FALSE;
    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    return TRUE;
}

void CTarvexApp::OnAppAbout() {
    // A box of its own for each opening, so both links start unvisited.
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}
