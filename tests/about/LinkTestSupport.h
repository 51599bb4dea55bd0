#pragma once
// What the tests of the About box and its links share: recorders in place of the desktop's
// opener and of the beep, a dialog of assorted links, and ways to look at what was painted.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "platform/core/WinTypes.h"
#include "platform/dialogs/Dialog.h"

// Records every ShellExecute instead of opening anything; refuses the files in `refused`.
class ShellRecorder {
public:
    ShellRecorder();
    ~ShellRecorder();
    ShellRecorder(const ShellRecorder&) = delete;
    ShellRecorder& operator=(const ShellRecorder&) = delete;

    std::vector<std::string> Files() const { return m_files; }
    const std::vector<std::string>& Verbs() const { return m_verbs; }
    std::set<std::string> refused;

private:
    std::vector<std::string> m_files;
    std::vector<std::string> m_verbs;
};

// Records every MessageBeep instead of sounding it.
class BeepRecorder {
public:
    BeepRecorder();
    ~BeepRecorder();
    BeepRecorder(const BeepRecorder&) = delete;
    BeepRecorder& operator=(const BeepRecorder&) = delete;

    const std::vector<UINT>& Beeps() const { return m_beeps; }

private:
    std::vector<UINT> m_beeps;
};

// A popup dialog with links of every kind the tests need.
enum : int {
    IDD_LINKS = 9100,
    IDC_L_TEXT_ONLY = 9101, // no string resource: its window text is its target
    IDC_L_CENTRED = 9102,   // SS_CENTER, with a string resource
    IDC_L_NOPREFIX = 9103,  // SS_NOPREFIX: not coloured as a link
    IDC_L_EMPTY = 9104,     // no string resource and no text
    IDC_L_PLAIN = 9105,     // a static that stays a plain static
};
inline constexpr const char* kCentredTarget = "https://centred.invalid/";
inline constexpr const char* kCentredText = "Centred link";
inline constexpr const char* kTextOnlyTarget = "https://window-text.invalid/";

void RegisterLinkTestResources();

class LinkTest : public UiTest {
protected:
    void SetUp() override;
    ShellRecorder m_shell;
    BeepRecorder m_beeps;
};

// How many pixels of the widget's painting have exactly this colour.
int PixelsOf(QWidget* w, COLORREF color);
// Whether a row of the widget's painting has a run of this colour at least minRun long: an
// underline, which text alone never draws.
bool HasLineOf(QWidget* w, COLORREF color, int minRun);

// Runs dlg modally; drive() acts on the open box (the CWnd of the modal window) and must
// end it. Returns what DoModal returned.
INT_PTR RunModal(CDialog& dlg, const std::function<void(CWnd* box)>& drive);
