#pragma once
// CWinApp: the application object: start-up (InitInstance), the message loop (Run), the
// document templates, the command line, and the per-user profile. There is one at a time;
// AfxGetApp() finds it. Differs from the Windows class library: the profile is Qt's native settings
// store (the registry on Windows, an INI file under the user's configuration directory on Linux).
#include <memory>
#include <vector>

#include "platform/core/String.h"
#include "platform/window/CmdTarget.h"

class QSettings;
class CCommandLineInfo;
class CDocTemplate;
class CDocument;
class CWnd;

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    // With no name, the application takes string AFX_IDS_APP_TITLE when it starts.
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The message loop, until the main window is gone; then ExitInstance's result.
    virtual int Run();

    // Nothing to do on this platform: the desktop's style draws every control.
    BOOL Enable3dControls() { return TRUE; }
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    // Reads the recent-file list of up to nMaxMRU names.
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    void AddToRecentFileList(LPCTSTR lpszPathName);
    // The application takes ownership of the template.
    void AddDocTemplate(CDocTemplate* pTemplate);
    CDocTemplate* GetFirstDocTemplate() const;

    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
    // Platform plumbing: the arguments after the program's name, as the shell gave them.
    void SetCommandLine(std::vector<CString> args) { m_args = std::move(args); }

    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);

    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);

    const CString& GetAppName() const { return m_strAppName; }
    // Platform plumbing: the store of the profile, named by the registry key and the name; none
    // while something other than a regular file stands in the place of its file (a FIFO there
    // would block the start), so that the profile is then neither read nor written.
    std::unique_ptr<QSettings> Profile();

    CWnd* m_pMainWnd = nullptr;
    int m_nCmdShow = 1; // SW_SHOWNORMAL

    static const MessageMap* GetThisMessageMap();
    const MessageMap* GetMessageMap() const override;

protected:
    // The framework's file commands.
    void OnFileNew();
    void OnFileOpen();
    void OnFilePrintSetup();

private:
    CString m_strAppName;
    CString m_strRegistryKey;
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    std::vector<CString> m_args;
    std::vector<CString> m_recentFiles;
    UINT m_nMaxMRU = 0;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// The program's entry: makes the Qt application (unless one exists already), then runs the
// application object's InitInstance and, when it succeeds, its message loop.
int AfxWinMain(int argc, char** argv);
