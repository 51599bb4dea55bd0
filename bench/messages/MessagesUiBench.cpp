// The Messages menu and the manage dialog at 1000 saved messages, in the whole program on the
// offscreen platform, with the keys entering the window system's queue as a desktop's do:
//  - menu_open: from Alt+M queued to the Messages menu shown (its items made as the menu opens
//    after a change: menu_rebuild alone);
//  - dialog_open: from Manage messages... chosen to the dialog shown with its 1000 names;
//  - dialog_search: from a key typed into the search box queued to the list shown anew, each
//    character of "sage 9" typed and taken back again (the first answers list all 1000).
// Runs in a fresh directory under the system's temporary directory, with a profile of its own.
// Prints "figure: <name>_p50 <ms> ms" and "figure: <name>_max <ms> ms".
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <qpa/qwindowsysteminterface.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "ThousandMessages.h"
#include "app/TarvexApp.h"
#include "app/TarvexView.h"
#include "platform/controls/ListBox.h"
#include "platform/docview/FrameWnd.h"
#include "platform/window/PlatformApp.h"
#include "res/RegisterResources.h"
#include "res/resource.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMenuRuns = 30;
constexpr int kDialogRuns = 5;
constexpr int kSearchRounds = 4;
const QString kSearched = "sage 9";

double Ms(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Handles events until the condition holds; the run ends after 10 s without it.
void PumpUntil(const std::function<bool()>& done, const char* what) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "timed out waiting for %s\n", what);
            std::exit(1);
        }
        QApplication::processEvents(QEventLoop::AllEvents);
    }
}

void QueueKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QWindow* window = widget != nullptr ? widget->window()->windowHandle() : nullptr;
    if (window == nullptr) {
        std::fprintf(stderr, "no window to take the key\n");
        std::exit(1);
    }
    QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyPress, key, modifiers, text);
    QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyRelease, key, modifiers, text);
}

void Print(const char* name, std::vector<double> samples) {
    if (samples.empty()) {
        std::printf("figure: %s_p50 nan ms\n", name);
        return;
    }
    std::sort(samples.begin(), samples.end());
    std::printf("figure: %s_p50 %.3f ms\n", name, samples[samples.size() / 2]);
    std::printf("figure: %s_max %.3f ms\n", name, samples.back());
}

class Program {
public:
    Program() {
        RegisterTarvexResources();
        m_app = std::make_unique<CTarvexApp>();
        m_app->InitInstance();
        QWidget* top = m_app->m_pMainWnd->m_hWnd;
        top->show();
        top->activateWindow();
        QApplication::setActiveWindow(top);
        PumpUntil([top] { return QApplication::activeWindow() == top; }, "the main window");
    }
    // The offscreen platform gives the main window no activation back when a box closes, as a
    // desktop does.
    void Activate() {
        QWidget* top = Frame();
        top->activateWindow();
        QApplication::setActiveWindow(top);
        PumpUntil([top] { return QApplication::activeWindow() == top; }, "the main window");
    }
    ~Program() {
        m_app->m_pMainWnd->DestroyWindow();
        m_app->ExitInstance();
    }
    QWidget* Frame() const { return m_app->m_pMainWnd->m_hWnd; }
    CTarvexView* View() const {
        return static_cast<CTarvexView*>(
            static_cast<CFrameWnd*>(m_app->m_pMainWnd)->GetActiveView());
    }
    // Opens the Messages menu and gives the time it took to show.
    double OpenMenu() {
        const auto start = Clock::now();
        QueueKey(Frame(), Qt::Key_M, Qt::AltModifier, "m");
        PumpUntil(
            [] {
                QWidget* popup = QApplication::activePopupWidget();
                return popup != nullptr && popup->isVisible();
            },
            "the menu to open");
        return Ms(start);
    }
    void CloseMenu() {
        QueueKey(QApplication::activePopupWidget(), Qt::Key_Escape, Qt::NoModifier, QString());
        PumpUntil([] { return QApplication::activePopupWidget() == nullptr; }, "the menu to close");
        QueueKey(Frame(), Qt::Key_Escape, Qt::NoModifier, QString()); // leaves the menu bar
        QApplication::processEvents();
    }

private:
    std::unique_ptr<CTarvexApp> m_app;
};

void MenuFigures(Program& program) {
    std::vector<double> open, rebuild;
    for (int i = 0; i < kMenuRuns; ++i) {
        const auto start = Clock::now();
        program.View()->ShowMessagesMenu();
        rebuild.push_back(Ms(start));
        open.push_back(program.OpenMenu());
        program.CloseMenu();
    }
    Print("menu_rebuild", rebuild);
    Print("menu_open", open);
}

// Runs in the dialog's own loop: each character typed and then taken back, timed to the list
// shown anew.
void TypeAndTime(QWidget* box, std::vector<double>& search) {
    CWnd* dialog = CWnd::FromHandle(box);
    CWnd* edit = dialog->GetDlgItem(IDC_MESSAGES_SEARCH);
    const auto typed = [edit](const QString& expected) {
        CString text;
        edit->GetWindowText(text);
        return QString::fromUtf8(text.Str().c_str()) == expected;
    };
    edit->SetFocus();
    for (int round = 0; round < kSearchRounds; ++round) {
        for (qsizetype n = 1; n <= kSearched.size(); ++n) {
            const auto start = Clock::now();
            QueueKey(box, 0, Qt::NoModifier, kSearched.mid(n - 1, 1));
            PumpUntil([&] { return typed(kSearched.left(n)); }, "the search");
            search.push_back(Ms(start));
        }
        for (qsizetype n = kSearched.size() - 1; n >= 0; --n) {
            const auto start = Clock::now();
            QueueKey(box, Qt::Key_Backspace, Qt::NoModifier, QString());
            PumpUntil([&] { return typed(kSearched.left(n)); }, "the search");
            search.push_back(Ms(start));
        }
    }
}

void DialogFigures(Program& program) {
    std::vector<double> open, search;
    for (int run = 0; run < kDialogRuns; ++run) {
        bool measured = false;
        Clock::time_point start;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (measured || box == nullptr || !box->isVisible())
                return;
            CWnd* list = CWnd::FromHandle(box)->GetDlgItem(IDC_MESSAGES_LIST);
            if (list == nullptr || list->SendMessage(LB_GETCOUNT) != kBenchMessages)
                return;
            open.push_back(Ms(start));
            measured = true;
            driver.stop(); // so that nothing but the input waits while the search is timed
            if (run == 0) {
                box->activateWindow();
                QApplication::setActiveWindow(box);
                PumpUntil([box] { return box->isActiveWindow(); }, "the dialog");
                TypeAndTime(box, search);
            }
            QueueKey(box, Qt::Key_Escape, Qt::NoModifier, QString());
        });
        driver.start(0);
        program.Activate();
        QueueKey(program.Frame(), Qt::Key_M, Qt::AltModifier, "m");
        PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }, "the menu");
        start = Clock::now();
        QueueKey(QApplication::activePopupWidget(), Qt::Key_G, Qt::NoModifier, "g");
        PumpUntil([&] { return measured && QApplication::activeModalWidget() == nullptr; },
                  "the dialog to close");
    }
    Print("dialog_open", open);
    Print("dialog_search", search);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("tarvex-messages-ui-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all); // a runtime folder
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    std::filesystem::current_path(folder);
    std::fclose(
        std::fopen("config.ini", "w")); // the pages' settings file, empty as at a first start
    std::string error;
    if (!ThousandMessages().Save(DefaultMessagesPath(), error)) {
        std::fprintf(stderr, "cannot write the messages: %s\n", error.c_str());
        return 1;
    }
    int code = 0;
    {
        CPlatformApp app(argc, argv);
        Program program;
        if (program.View()->m_messages.Count() != kBenchMessages) {
            std::fprintf(stderr, "the program did not load the 1000 messages\n");
            code = 1;
        } else {
            MenuFigures(program);
            DialogFigures(program);
        }
    }
    std::filesystem::remove_all(folder);
    return code;
}
