/*
 * Runs the whole program inside a test process: a test calls Start, drives the window with queued
 * input and finishes with CloseAndEnd, after which it may call Start again to see what was kept.
 * The profile on disk links such runs, and SetUp empties it first. Each profile helper opens its
 * own QSettings on the same key, so values pass through the stored profile and not through a
 * shared object. Frame and View go through m_app unchecked, so they need a started program.
 */
#include "AppFixture.h"

#include <QApplication>
#include <QSettings>
#include <QWidget>
#include <cstdio>

#include "WindowSystemInput.h"
#include "common/MessageList.h"
#include "platform/docview/SingleDocTemplate.h"
#include "res/RegisterResources.h"

void AppTest::SetUp() {
    RegisterTarvexResources();
    QSettings profile(QSettings::NativeFormat, QSettings::UserScope, kProfileRegistryKey, "tarvex");
    profile.clear();
    profile.sync();
    // The saved messages are the user's too: each test starts without them.
    std::remove(DefaultMessagesPath().c_str());
}

// Ends a program that a test left running, for instance after a failed ASSERT; after CloseAndEnd
// the pointer is already null and this does nothing.
void AppTest::TearDown() {
    m_app.reset();
}

void AppTest::Start() {
    ForgetEarlierExit();
    m_app = std::make_unique<CTarvexApp>();
    ASSERT_TRUE(m_app->InitInstance());
    ASSERT_NE(m_app->m_pMainWnd, nullptr);
    ShowAndActivate(m_app->m_pMainWnd);
    PumpPending();
}

void AppTest::CloseAndEnd() {
    ASSERT_NE(m_app->m_pMainWnd, nullptr);
    m_app->m_pMainWnd->m_hWnd->close(); // the close event becomes WM_CLOSE after it returns
    // Events must be pumped until the main window pointer is null, because ExitInstance and the
    // reset may only follow the window's end.
    ASSERT_TRUE(PumpUntil([this] { return m_app->m_pMainWnd == nullptr; }, 5000));
    m_app->ExitInstance();
    m_app.reset();
}

CMainFrame* AppTest::Frame() const {
    return static_cast<CMainFrame*>(m_app->m_pMainWnd);
}

CTarvexView* AppTest::View() const {
    return static_cast<CTarvexView*>(Frame()->GetActiveView());
}

void AppTest::WriteProfile(const char* entry, int value) {
    QSettings profile(QSettings::NativeFormat, QSettings::UserScope, kProfileRegistryKey, "tarvex");
    profile.setValue(QString(kPlacementSection) + "/" + entry, value);
    profile.sync();
}

int AppTest::ReadProfile(const char* entry, int fallback) {
    return ReadProfileIn(kPlacementSection, entry, fallback);
}

int AppTest::ReadProfileIn(const char* section, const char* entry, int fallback) {
    QSettings profile(QSettings::NativeFormat, QSettings::UserScope, kProfileRegistryKey, "tarvex");
    return profile.value(QString(section) + "/" + entry, fallback).toInt();
}

void AppTest::ChooseFromMenu(int menuKey, const char* menuLetter, int itemKey,
                             const char* itemLetter) {
    QueueKey(Frame()->m_hWnd, menuKey, Qt::AltModifier, menuLetter);
    ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    // The item's key goes to the popup, which exists only once the queued Alt key has been
    // handled.
    QWidget* popup = QApplication::activePopupWidget();
    QueueKey(popup, itemKey, Qt::NoModifier, itemLetter);
    ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    PumpPending();
}
