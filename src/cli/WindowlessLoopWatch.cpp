// The handles the command-line program's own loop watches.
#include "cli/EventLoop.h"
#include "platform/core/LoopWatch.h"

void WatchReadable(int fd, void (*onReadable)()) {
    CEventLoop::Instance().Watch(fd, [onReadable] { onReadable(); });
}

void PauseWatch(int fd, bool paused) {
    CEventLoop::Instance().Pause(fd, paused);
}
