/*
 * Hands one received block to the log as a single append, with the text itself chosen by
 * BlockLogText.
 */
#include "common/BlockDisplay.h"

#include <cstdint>
#include <cstring>

void ShowBlockInLog(CLogEdit& log, const unsigned char* bytes, int count, bool hexView,
                    char* display, int displaySize, CString& text) {
    const std::string_view shown = BlockLogText(bytes, count, hexView, display, displaySize);
    if (hexView) {
        log.AppendLine(display);
        return;
    }
    // The view points into bytes, where no terminating zero is certain, so its length governs the
    // copy.
    const int length = static_cast<int>(shown.size());
    char* buffer = text.GetBuffer(length);
    std::memcpy(buffer, shown.data(), shown.size());
    text.ReleaseBuffer(length);
    log.AppendLine(text);
}

void AddToCounter(int& counter, int n) {
    // Unsigned addition wraps where signed overflow would be undefined: 2147483647 plus 1 gives
    // -2147483648.
    counter = static_cast<int>(static_cast<std::uint32_t>(counter) + static_cast<std::uint32_t>(n));
}

CString CountersText(int rx, int tx) {
    CString s;
    s.Format("RX:%d, TX:%d", rx, tx);
    return s;
}
