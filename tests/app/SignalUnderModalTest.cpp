// A termination signal that arrives while a modal dialog is up closes the main window only after
// the dialog is gone, as the close box (which the dialog blocks) would: the code that opened the
// dialog is still running and must not find its windows destroyed under it.
#include <QDialog>
#include <csignal>

#include "AppFixture.h"
#include "platform/docview/TerminationSignals.h"

TEST_F(AppTest, ASignalUnderAModalDialogClosesTheWindowAfterTheDialog) {
    Start();
    CTerminationSignals endOnSignals;
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ::raise(SIGTERM);
    // Given every chance to close while the dialog is up, the window stays.
    EXPECT_FALSE(PumpUntil([this] { return m_app->m_pMainWnd == nullptr; }, 500));
    dialog.reject();
    ASSERT_TRUE(PumpUntil([this] { return m_app->m_pMainWnd == nullptr; }, 5000));
    EXPECT_NE(ConfigFile().find("[UdpSettings]"), std::string::npos);
    m_app->ExitInstance();
    m_app.reset();
}
