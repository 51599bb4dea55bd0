#pragma once
// For a program without windows whose one thread runs its own event loop: the network engine
// turns on that thread, in that loop, instead of on a thread of its own.

// Called before the first socket is made.
void TurnEngineOnCallerThread();
// Readable when the engine has work for a turn.
int EngineTurnFd();
// The longest the loop may wait before the next turn, at most timeoutMs (-1: no bound).
int EngineTurnWaitMs(int timeoutMs);
// One turn that does not wait: sockets and commands are handled, reports published.
void TurnEngine();
