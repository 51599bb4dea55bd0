/*
 * Maps Windows colour indices to palette roles and reads the active group's colour on each call,
 * so a palette change shows at the next one.
 */
#include "platform/gdi/SysColor.h"

#include <QApplication>
#include <QPalette>

namespace {
struct SysColorRole {
    int index;
    QPalette::ColorRole role;
};
constexpr SysColorRole kRoles[] = {
    {COLOR_WINDOW, QPalette::Base},         {COLOR_WINDOWTEXT, QPalette::Text},
    {COLOR_BTNFACE, QPalette::Window},      {COLOR_BTNTEXT, QPalette::ButtonText},
    {COLOR_HIGHLIGHT, QPalette::Highlight}, {COLOR_HIGHLIGHTTEXT, QPalette::HighlightedText},
};
} // namespace

COLORREF GetSysColor(int nIndex) {
    // An index missing from the table keeps this start value and so gets the colour of
    // COLOR_BTNFACE.
    QPalette::ColorRole role = QPalette::Window;
    for (const SysColorRole& r : kRoles)
        if (r.index == nIndex)
            role = r.role;
    const QColor c = QApplication::palette().color(QPalette::Active, role);
    return RGB(c.red(), c.green(), c.blue());
}
