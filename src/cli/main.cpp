// tarvex-cli: what the pages of Tarvex do, from a terminal and in scripts.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "cli/CliOptions.h"
#include "cli/EventLoop.h"
#include "cli/HoldInterrupt.h"
#include "cli/SavedMessageOption.h"
#include "cli/SignalPipe.h"
#include "cli/TcpSession.h"
#include "cli/TestResolver.h"
#include "cli/UdpSession.h"
#include "platform/net/EngineTurn.h"

#ifndef TARVEX_VERSION
#define TARVEX_VERSION "0"
#endif

namespace {

std::unique_ptr<CSession> MakeSession(const CliOptions& options) {
    if (options.IsTcp())
        return std::make_unique<CTcpSession>(options);
    return std::make_unique<CUdpSession>(options);
}

} // namespace

int main(int argc, char** argv) {
    // Before any file is opened: a signal while the run is set up ends it as one later would.
    CSignalPipe signalPipe;
    CliOptions options;
    std::string error;
    switch (ParseCliOptions(argc, argv, options, error)) {
    case CliParse::Help:
        std::fputs(CliUsageText(), stdout);
        return std::fflush(stdout) == 0 ? kExitDone : kExitUsage;
    case CliParse::Version:
        std::printf("tarvex-cli %s\n", TARVEX_VERSION);
        return std::fflush(stdout) == 0 ? kExitDone : kExitUsage;
    case CliParse::UsageError:
        ReportUsageError(error);
        return kExitUsage;
    case CliParse::Run:
        break;
    }
    if (!ApplySavedMessage(options, error)) {
        ReportUsageError(error);
        return kExitUsage;
    }

    // The network engine turns on this thread, in the program's own loop: a program without
    // windows has nothing that could keep a reply waiting.
    TurnEngineOnCallerThread();
    InstallTestResolverFromEnvironment();
    SetHoldInterruptFd(signalPipe.ReadFd());
    std::unique_ptr<CSession> session = MakeSession(options);
    if (!session->Prepare())
        return kExitUsage;
    signalPipe.OnSignal([&session](int signal) { session->Finish(SignalExitStatus(signal)); });
    session->Start();
    if (!session->Finished())
        CEventLoop::Instance().Run();
    return session->ExitCode();
}
