#pragma once
// The fixture of the tests that use windows: a private working directory, a recorder in place
// of message boxes, and ways to drive controls as a user does.
#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Pump.h"
#include "SystemInput.h"
#include "TempDir.h"
#include "platform/window/Wnd.h"

class QWidget;

// Records every message box instead of showing it; answers OK.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    const std::vector<std::string>& Texts() const { return m_texts; }
    void Clear() { m_texts.clear(); }

private:
    std::vector<std::string> m_texts;
};

// A top-level window that hosts the pages and dialogs of a test, standing in for the view.
class CHostWindow : public CWnd {
public:
    explicit CHostWindow(int cx = 800, int cy = 560,
                         DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE);
};

class UiTest : public ::testing::Test {
protected:
    ScopedWorkDir m_work;
    MessageBoxRecorder m_boxes;
};

// Control of a window by id; fails the test when there is none.
QWidget* ControlWidget(CWnd* parent, int id);
// Shows the top-level window of w and makes it active, so focus and clicks work.
void ShowAndActivate(CWnd* w);
// A left click in the middle of the control, as the user makes it.
void ClickControl(CWnd* parent, int id);
// Focuses the control, selects its text and types the text over it.
void TypeIntoControl(CWnd* parent, int id, const QString& text);
// A key press (and release) delivered to the widget that has the focus, through the
// application as real input is.
void PressKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The id of the control that has the focus, or 0.
int FocusedControlId();
CString WindowText(CWnd* parent, int id);
