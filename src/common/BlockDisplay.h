#pragma once
// What both pages do with a received block and their counters.
#include "common/BlockText.h"
#include "common/LogEdit.h"
#include "platform/core/String.h"

// Appends one block to the log as one line: as "%02X " hex text made in the display buffer
// (the error line when 3 * count + 1 exceeds its size), or as text up to the block's first
// zero byte or its end, copied into text so that nothing past the block is ever read.
void ShowBlockInLog(CLogEdit& log, const unsigned char* bytes, int count, bool hexView,
                    char* display, int displaySize, CString& text);

// Adds as a 32-bit counter does: past 2^31 - 1 the count goes on from -2^31.
void AddToCounter(int& counter, int n);

// The counters label: "RX:%d, TX:%d".
CString CountersText(int rx, int tx);
