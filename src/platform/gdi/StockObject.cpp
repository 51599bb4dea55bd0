/*
 * Answers stock numbers with pointers to objects that function-local statics build on first
 * request, so a repeated request gets the same address and the caller must not free it.
 */
#include "platform/gdi/StockObject.h"

#include <QFont>
#include <array>

#include "platform/gdi/Font.h"

namespace {
// Stock objects live for the whole process and are never deleted, as on Windows.
std::array<GdiBrush, 6>& StockBrushes() {
    // The position is the stock number, so the order must follow the header's constants:
    // GRAY_BRUSH (2) picks RGB(128, 128, 128).
    static std::array<GdiBrush, 6> brushes = {{
        {FALSE, RGB(255, 255, 255)},
        {FALSE, RGB(192, 192, 192)},
        {FALSE, RGB(128, 128, 128)},
        {FALSE, RGB(64, 64, 64)},
        {FALSE, RGB(0, 0, 0)},
        {TRUE, 0},
    }};
    return brushes;
}
CFont& StockGuiFont() {
    static CFont font;
    if (!font.IsCreated())
        font.SetQFont(DialogFontFor("MS Shell Dlg", 8));
    return font;
}
} // namespace

HGDIOBJ GetStockObject(int fnObject) {
    if (fnObject == DEFAULT_GUI_FONT)
        return &StockGuiFont();
    auto& brushes = StockBrushes();
    if (fnObject < 0 || fnObject >= static_cast<int>(brushes.size()))
        return nullptr;
    return &brushes[static_cast<std::size_t>(fnObject)];
}
