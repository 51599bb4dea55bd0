#include "common/BlockDisplay.h"

#include <cstdint>
#include <cstring>

#include "common/HexCodec.h"

void ShowBlockInLog(CLogEdit& log, const unsigned char* bytes, int count, bool hexView,
                    char* display, int displaySize, CString& text) {
    if (count < 0)
        count = 0;
    if (hexView) {
        if (3LL * count + 1 > displaySize)
            std::strcpy(display, kHexTooLong);
        else
            BytesToHexText(bytes, display, count);
        log.AppendLine(display);
        return;
    }
    const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(count));
    const int length =
        zero != nullptr ? static_cast<int>(static_cast<const unsigned char*>(zero) - bytes) : count;
    char* buffer = text.GetBuffer(length);
    std::memcpy(buffer, bytes, static_cast<std::size_t>(length));
    text.ReleaseBuffer(length);
    log.AppendLine(text);
}

void AddToCounter(int& counter, int n) {
    counter = static_cast<int>(static_cast<std::uint32_t>(counter) + static_cast<std::uint32_t>(n));
}

CString CountersText(int rx, int tx) {
    CString s;
    s.Format("RX:%d, TX:%d", rx, tx);
    return s;
}
