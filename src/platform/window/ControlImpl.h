#pragma once
// Platform-internal: the behaviour of a control window (the messages a control's own window
// procedure answers) on top of the Qt widget that shows it.
#include <memory>

#include "platform/core/WinTypes.h"
#include "platform/window/Messages.h"

class QWidget;
class CWnd;

class CControlImpl {
public:
    virtual ~CControlImpl() = default;
    // The widget that shows the control.
    virtual QWidget* Widget() const = 0;
    // Answers a message of the control's default procedure; false when it has no meaning here.
    virtual bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
    // Dialog navigation asks what keys the control wants.
    virtual UINT DlgCode() const { return 0; }

    // The window object that currently owns the control (changes when it is subclassed).
    void SetOwner(CWnd* owner) { m_pOwner = owner; }
    CWnd* Owner() const { return m_pOwner; }

protected:
    // Sends WM_COMMAND with this notification code to the owner's parent.
    void NotifyParent(UINT code) const;

private:
    CWnd* m_pOwner = nullptr;
};

// Makes the widget and behaviour for a window class ("BUTTON", "EDIT", "STATIC"); nullptr for
// a class that is not a control.
using ControlMaker = std::unique_ptr<CControlImpl> (*)(LPCTSTR className, DWORD style,
                                                       DWORD exStyle, LPCTSTR text,
                                                       QWidget* parent);
// The controls are built on the windows, so a window made by class name reaches them through
// the maker they set here (controls/Controls.cpp, as the program starts; it is in every
// program that makes a dialog). Until one is set, every window class makes a plain window.
void SetControlMaker(ControlMaker maker);
// What the maker set makes of the class; nullptr when none is set.
std::unique_ptr<CControlImpl> MakeControlImpl(LPCTSTR className, DWORD style, DWORD exStyle,
                                              LPCTSTR text, QWidget* parent);
