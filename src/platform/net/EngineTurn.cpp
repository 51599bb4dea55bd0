#include "platform/net/EngineTurn.h"

#include "platform/net/NetEngine.h"

void TurnEngineOnCallerThread() {
    NetEngine::TurnedByCaller();
}

int EngineTurnFd() {
    return NetEngine::Instance().PollFd();
}

int EngineTurnWaitMs(int timeoutMs) {
    return NetEngine::Instance().TurnWaitMs(timeoutMs);
}

void TurnEngine() {
    NetEngine::Instance().Turn(0);
}
