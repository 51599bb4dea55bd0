#include "cli/PageOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/PageSettings.h"
#include "platform/core/String.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

bool LoadPageOptions(const std::string& path, bool tcp, CliOptions& options, std::string& reason) {
    // The store's reader reports an unreadable file on standard output only; ask first.
    std::unique_ptr<std::FILE, FileCloser> probe(std::fopen(path.c_str(), "rb"));
    if (!probe) {
        reason = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    probe.reset();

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
