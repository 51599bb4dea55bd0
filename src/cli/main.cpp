// tarvex-cli: what the pages of Tarvex do, from a terminal and in scripts.
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "cli/CliOptions.h"
#include "cli/HoldInterrupt.h"
#include "cli/SignalPipe.h"
#include "cli/TcpSession.h"
#include "cli/TestResolver.h"
#include "cli/UdpSession.h"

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

    // Qt's own event dispatcher, not the glib one: a program without windows has no glib
    // main loop to share, and the plain poll loop answers a socket sooner. A user's own
    // choice of QT_NO_GLIB stands.
    ::setenv("QT_NO_GLIB", "1", 0);
    QCoreApplication app(argc, argv);
    InstallTestResolverFromEnvironment();
    std::unique_ptr<CSession> session = MakeSession(options);
    if (!session->Prepare())
        return kExitUsage;
    CSignalPipe signalPipe([&session] { session->Finish(kExitDone); });
    SetHoldInterruptFd(signalPipe.ReadFd());
    session->Start();
    if (!session->Finished())
        QCoreApplication::exec();
    return session->ExitCode();
}
