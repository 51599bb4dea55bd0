#pragma once
// GDI handles and the stock objects the program asks for by number. Only the brushes that a
// control's colouring may return exist here.
#include "platform/core/WinTypes.h"

using HGDIOBJ = void*;

// A brush as a colouring handler returns it: how to fill a control's background.
struct GdiBrush {
    BOOL bHollow; // paints nothing: the parent shows through
    COLORREF color;
};
using HBRUSH = GdiBrush*;

inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;

// The font of controls that set none of their own: a CFont*.
inline constexpr int DEFAULT_GUI_FONT = 17;

// nullptr for a number that names no stock object here (pens, fonts, palettes).
HGDIOBJ GetStockObject(int fnObject);
