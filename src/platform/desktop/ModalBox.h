#pragma once
// Platform-internal: how a modal box (a dialog run by DoModal, a message box) stands on the
// desktop. It opens centred on the window it belongs to, frame on frame, and it cannot be
// minimised: while it runs, the window it blocks would be left with no box in sight. Its frame
// asks for a close button alone; a window manager that keeps a minimise button on every dialog
// whatever the dialog asks (openbox does) has the box shown again at once when it is used.
class QWidget;

// Applies the above to box, a top-level window not yet shown, for its life.
void MakeModalBox(QWidget* box);
