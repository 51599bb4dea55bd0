#pragma once
// A handle the program's event loop watches. Each program supplies these, as it supplies
// CBlockingHold: the window program on its Qt event loop (in BlockingHold.cpp, so that they
// link wherever the hold does), a program without windows on its own loop. The sockets use it
// to hear of the network engine's reports.

// From now on, while fd is readable, the loop calls onReadable. One watch per handle.
void WatchReadable(int fd, void (*onReadable)());
// While paused, the loop does not call onReadable, however long fd stays readable.
void PauseWatch(int fd, bool paused);
