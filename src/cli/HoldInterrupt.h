#pragma once
// The blocking hold of a program without windows (WindowlessHold.cpp): there is no input to
// hold and nothing to paint, so a blocking socket call only waits, and a descriptor named here
// becoming readable (the signal pipe) ends the wait at once, as a timeout.
void SetHoldInterruptFd(int fd);

// True once that descriptor is readable: a wait that failed then was cut short, not refused.
bool HoldInterrupted();
