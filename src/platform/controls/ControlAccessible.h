#pragma once
// Platform-internal: what assistive technology (screen readers, voice control) sees of the
// controls and what its actions do. An action has the effect of the matching click, through
// the same messages and notifications.
#include "platform/core/WinTypes.h"

class QWidget;

// Marks a button widget as a control button of the given kind (BS_ type), so that its
// accessible interface reports the control's role and acts by clicking it.
void MarkAccessibleButton(QWidget* button, DWORD type);

// Marks a label widget as a static control, so that its accessible interface reports the role
// and the default action its window gives (a link that can be pressed), and its icon or text.
void MarkAccessibleStatic(QWidget* label);
