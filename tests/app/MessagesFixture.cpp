/*
 * Reaches the saved messages two ways: the file straight on disk, and the Messages menu by queued
 * keys. A drive opens the menu with Alt+M and picks an item by its mnemonic, while a timer hands
 * the box on top to the next step. Afterwards the main window is made active again, so that later
 * keys find it.
 */
#include "MessagesFixture.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <filesystem>

#include "WindowSystemInput.h"
#include "common/MessageList.h"

void MessagesTest::WriteMessages(const std::string& lines) {
    const std::filesystem::path path = DefaultMessagesPath();
    std::filesystem::create_directories(path.parent_path());
    WriteWholeFile(path, lines);
}

std::string MessagesTest::MessagesFile() {
    return ReadWholeFile(DefaultMessagesPath());
}

QMenu* MessagesTest::MessagesMenu() {
    for (QAction* top : static_cast<QMainWindow*>(Frame()->m_hWnd)->menuBar()->actions())
        if (top->text() == "&Messages")
            return top->menu();
    return nullptr;
}

std::vector<std::pair<QString, bool>> MessagesTest::Items() {
    std::vector<std::pair<QString, bool>> items;
    // The placeholder of an empty list and More... pass this filter too: 35 messages give 31
    // items, thirty names and More....
    for (QAction* a : MessagesMenu()->actions())
        if (!a->isSeparator() && a->text() != "&Save send box as..." &&
            a->text() != "Mana&ge messages...")
            items.emplace_back(a->text(), a->isEnabled());
    return items;
}

void MessagesTest::OpenAndCloseMessagesMenu() {
    QueueKey(Frame()->m_hWnd, Qt::Key_M, Qt::AltModifier, "m");
    ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    QueueKey(QApplication::activePopupWidget(), Qt::Key_Escape);
    ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    Reactivate();
}

void MessagesTest::Reactivate() {
    PumpPending();
    ShowAndActivate(Frame());
    QMenuBar* bar = static_cast<QMainWindow*>(Frame()->m_hWnd)->menuBar();
    if (bar->activeAction() != nullptr) {
        QueueKey(bar, Qt::Key_Escape);
        PumpUntil([bar] { return bar->activeAction() == nullptr; });
    }
}

void MessagesTest::DriveFromMessagesMenu(const char* letter, int key, std::vector<Step> steps) {
    std::size_t next = 0;
    QTimer driver;
    // The steps run from timer ticks during the wait below; driver is a local, so no tick outlives
    // the references captured here.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr || next >= steps.size())
            return;
        if (!box->isActiveWindow()) {
            // A box under one that closed is active again on a desktop, not offscreen.
            if (box->isVisible() && QApplication::activePopupWidget() == nullptr) {
                box->activateWindow();
                QApplication::setActiveWindow(box);
            }
            // The step waits for a later tick, which checks again that the box is active.
            return;
        }
        CWnd* dialog = CWnd::FromHandle(box);
        if (dialog == nullptr)
            return;
        // The index moves on before the call, so no step can start twice.
        steps[next++](dialog);
    });
    driver.start(20);
    QueueKey(Frame()->m_hWnd, Qt::Key_M, Qt::AltModifier, "m");
    ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    QueueKey(QApplication::activePopupWidget(), key, Qt::NoModifier, letter);
    // The last step has to close the box: with all steps run and a box still open, the wait goes
    // on.
    ASSERT_TRUE(PumpUntil([&] {
        return next == steps.size() && QApplication::activeModalWidget() == nullptr;
    })) << "steps run: "
        << next << " of " << steps.size();
    Reactivate();
}

void MessagesTest::Type(QWidget* box, const QString& text) {
    // The key code is 0, so the character travels only as the event's text.
    for (QChar c : text)
        QueueKey(box, 0, Qt::NoModifier, QString(c));
}
