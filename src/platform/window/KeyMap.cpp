/*
 * Translates key codes between Qt and Windows virtual keys. Function keys, letters and digits are
 * computed, and the rest are looked up in tables. Both directions give 0 for a key without a
 * counterpart. They are not exact inverses, because several Qt keys can share one virtual key.
 */
#include "platform/window/KeyMap.h"

#include <Qt>
#include <iterator>

#include "platform/window/Messages.h"

namespace {
struct KeyPair {
    int qt;
    UINT vk;
};
// Order matters for the way back, where the first match wins: VK_TAB gives Key_Tab rather than
// Key_Backtab, and VK_RETURN gives Key_Return rather than Key_Enter.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},      {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},     {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},         {Qt::Key_Home, VK_HOME},     {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},   {Qt::Key_Delete, VK_DELETE},
};
// What a digit key types with Shift on the US layout (Qt names the key by what it types), as
// the digit's own key: the system's virtual key of Shift+1 is '1'.
constexpr KeyPair kShiftedDigits[] = {
    {Qt::Key_Exclam, '1'},     {Qt::Key_At, '2'},       {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},     {Qt::Key_Percent, '5'},  {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},  {Qt::Key_Asterisk, '8'}, {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
};
} // namespace

UINT VirtualKeyFromQt(int qtKey) {
    // Both runs are consecutive, so the offset carries over: Key_F5 is 4 past Key_F1 and gives
    // 0x70 + 4 = 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + static_cast<UINT>(qtKey - Qt::Key_F1);
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return static_cast<UINT>(qtKey); // the same codes in both
    for (const KeyPair& k : kKeys)
        if (k.qt == qtKey)
            return k.vk;
    for (const KeyPair& k : kShiftedDigits)
        if (k.qt == qtKey)
            return k.vk;
    // CPlatformApp::PreTranslateKey takes 0 to mean that there is no message to offer.
    return 0;
}

int QtKeyFromVirtualKey(UINT vk) {
    if (vk >= VK_F1 && vk <= VK_F1 + 23)
        return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    // A digit comes back as the plain key: '1' gives Key_1, not Key_Exclam.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return static_cast<int>(vk);
    for (const KeyPair& k : kKeys)
        if (k.vk == vk)
            return k.qt;
    return 0;
}
