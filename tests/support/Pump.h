#pragma once
// Waiting in tests: run the event loop until a condition holds or a deadline passes. Never
// sleep for a fixed time.
#include <functional>

// Processes events until cond() is true or timeoutMs has passed; returns cond()'s last value.
bool PumpUntil(const std::function<bool()>& cond, int timeoutMs = 5000);

// Processes the events that are due now, without waiting for new ones.
void PumpPending();

// Runs the event loop as the program's message loop does (exec, not processEvents) until
// cond() is true or timeoutMs has passed; returns cond()'s last value.
bool RunLoopUntil(const std::function<bool()>& cond, int timeoutMs = 5000);

// Once a program has ended with QCoreApplication::exit, every modal loop (exec) returns at once,
// as the process would end. A test that starts the program again starts its message loop
// afresh, as QCoreApplication::exec does.
void ForgetEarlierExit();
