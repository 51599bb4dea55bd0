#pragma once
// Platform-internal: the receive log view's layout constants, shared by its files.

inline constexpr int kLogTextMargin = 1;      // pixels between the frame and the text
inline constexpr int kLogTextLongLine = 1000; // longer lines are measured by adding advances
