#include "cli/PageOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/PageSettings.h"
#include "platform/core/String.h"

bool LoadPageOptions(const std::string& path, bool tcp, CliOptions& options, std::string& reason) {
    // The store's reader reports an unreadable file on standard output only; ask first, as the
    // store opens it: without blocking (a FIFO would block for good), a regular file only.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) {
        reason = "cannot read '" + path + "': not a regular file";
        return false;
    }

    PageSettings f;
    LoadPageSettings(path.c_str(), tcp ? PageKind::Tcp : PageKind::Udp, f);
    const bool firstMode = f.type == 0; // client on the TCP page, Bind on the UDP page
    if (tcp)
        options.command = firstMode ? CliCommand::TcpConnect : CliCommand::TcpListen;
    else
        options.command = firstMode ? CliCommand::UdpBind : CliCommand::UdpSend;
    // The page's port field is unsigned: the stored number is taken as the page takes it.
    options.port = static_cast<unsigned>(f.port);
    options.host = f.remoteIp.Str();
    options.haveSend = !f.sendData.IsEmpty();
    options.sendText = f.sendData.Str();
    options.hexSend = f.hexSend != 0;
    options.textSend = !options.hexSend;
    // With Auto off the page sends only when Send is clicked: nothing here.
    options.everyMs = f.continuous != 0 ? std::max(f.sendInterval, kMinSendIntervalMs) : 0;
    options.count = f.continuous != 0 ? -1 : 0;
    options.firstSendAtStart = false;
    options.echo = f.autoAck != 0;
    options.view = f.noView != 0 ? CliView::None : (f.hexView != 0 ? CliView::Hex : CliView::Text);
    return true;
}
