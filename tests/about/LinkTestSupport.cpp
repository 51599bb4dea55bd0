/*
 * Lets tests open a dialog, act on it and look at its painting while openings and beeps are only
 * recorded. The recorders install themselves as process-wide handlers for as long as they live.
 * RunModal queues the test's steps before the modal loop starts, and the pixel helpers render a
 * widget to an image and compare exact colours.
 */
#include "LinkTestSupport.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <iterator>

#include "platform/core/Resources.h"
#include "platform/desktop/Beep.h"
#include "platform/desktop/Shell.h"
#include "res/RegisterResources.h"

ShellRecorder::ShellRecorder() {
    // The handler holds this, so the recorder must stay at one address and remove the handler
    // before it goes.
    SetShellExecuteHandler([this](const CString& verb, const CString& file) -> INT_PTR {
        m_verbs.push_back(verb.Str());
        m_files.push_back(file.Str());
        // ShellExecute reports success by a value above 32, hence 42. A refused file is recorded
        // too, and refused is read at each call, so a test may fill it after construction.
        return refused.count(file.Str()) ? SE_ERR_FNF : 42;
    });
}

ShellRecorder::~ShellRecorder() {
    // Clears the handler and does not bring back an earlier one: after an inner recorder ends, an
    // outer one records nothing more.
    SetShellExecuteHandler({});
}

BeepRecorder::BeepRecorder() {
    SetMessageBeepHandler([this](UINT type) { m_beeps.push_back(type); });
}

BeepRecorder::~BeepRecorder() {
    SetMessageBeepHandler({});
}

namespace {
constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
constexpr DlgItemTemplate kLinkItems[] = {
    {IDC_L_TEXT_ONLY, "STATIC", kTextOnlyTarget, 10, 10, 150, 8, SS_LEFT | WS_GROUP | kShown, 0},
    {IDC_L_CENTRED, "STATIC", kCentredText, 10, 30, 150, 12, SS_CENTER | WS_GROUP | kShown, 0},
    {IDC_L_NOPREFIX, "STATIC", "No prefix", 10, 50, 150, 8, SS_NOPREFIX | WS_GROUP | kShown, 0},
    {IDC_L_EMPTY, "STATIC", "", 10, 70, 150, 8, SS_LEFT | WS_GROUP | kShown, 0},
    {IDC_L_PLAIN, "STATIC", "Plain static", 10, 90, 150, 8, SS_LEFT | WS_GROUP | kShown, 0},
    {IDOK, "BUTTON", "OK", 200, 110, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | kShown, 0},
};
constexpr DialogTemplate kLinkDialog = {IDD_LINKS,
                                        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                        0,
                                        0,
                                        0,
                                        250,
                                        130,
                                        "Links",
                                        "MS Sans Serif",
                                        8,
                                        kLinkItems,
                                        static_cast<int>(std::size(kLinkItems))};
// Keyed by control id. The centred link's target differs from its text, so a test can tell which
// of the two was opened.
constexpr StringResource kLinkStrings[] = {
    {IDC_L_CENTRED, kCentredTarget},
    {IDC_L_NOPREFIX, "https://noprefix.invalid/"},
};
} // namespace

void RegisterLinkTestResources() {
    // SetUp runs before every test, but the resources are registered once per process.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterTarvexResources();
    static const DialogTemplate* const dialogs[] = {&kLinkDialog};
    RegisterDialogTemplates(dialogs, 1);
    RegisterStringResources(kLinkStrings, static_cast<int>(std::size(kLinkStrings)));
}

// The fixture's members are built before SetUp, so both recorders are already in place here.
void LinkTest::SetUp() {
    RegisterLinkTestResources();
}

namespace {
QImage Painted(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
// Compared by channel because the layouts differ: COLORREF keeps red in the lowest byte, QRgb
// keeps blue there.
bool Is(QRgb px, COLORREF c) {
    return qRed(px) == GetRValue(c) && qGreen(px) == GetGValue(c) && qBlue(px) == GetBValue(c);
}
} // namespace

int PixelsOf(QWidget* w, COLORREF color) {
    const QImage img = Painted(w);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += Is(img.pixel(x, y), color) ? 1 : 0;
    return n;
}

bool HasLineOf(QWidget* w, COLORREF color, int minRun) {
    const QImage img = Painted(w);
    for (int y = 0; y < img.height(); ++y) {
        int run = 0;
        for (int x = 0; x < img.width(); ++x) {
            // Any other pixel resets the run, and each row starts at zero, so pieces of letters do
            // not add up to a line.
            run = Is(img.pixel(x, y), color) ? run + 1 : 0;
            if (run >= minRun)
                return true;
        }
    }
    return false;
}

INT_PTR RunModal(CDialog& dlg, const std::function<void(CWnd* box)>& drive) {
    // DoModal blocks, so the steps are queued first and run inside its event loop. The lambda
    // keeps its own copy of drive.
    QTimer::singleShot(0, [drive] {
        if (!PumpUntil([] { return QApplication::activeModalWidget() != nullptr; }, 3000)) {
            ADD_FAILURE() << "the box did not open";
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        modal->activateWindow();
        QApplication::setActiveWindow(modal);
        // Keys and focus checks need an active window. The wait ends after two seconds at most,
        // and drive runs either way.
        PumpUntil([modal] { return QApplication::activeWindow() == modal; }, 2000);
        drive(CWnd::FromHandle(modal));
        // A drive that failed half-way must not leave the test waiting for ever.
        if (QApplication::activeModalWidget() == modal)
            if (CWnd* box = CWnd::FromHandle(modal))
                box->SendMessage(WM_COMMAND, IDCANCEL);
    });
    return dlg.DoModal();
}
