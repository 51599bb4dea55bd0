#include "cli/CliOptionTable.h"

#include <iterator>

namespace {

// The help's text starts in this column; a longer option line has its text below it.
constexpr std::size_t kTextColumn = 25;

const CliOptionRow kOptions[] = {
    {"send", 's', "TEXT", "send the bytes of TEXT\n"},
    {"hex-send", 'x', "DIGITS",
     "send hex digits read strictly in pairs, as the page's Hex box: a\n"
     "digit starts a byte and the character after it is its low half\n"
     "(0 when it is not a digit); other characters are skipped. \"41 42\"\n"
     "and \"4142\" send 41 42, \"0x41\" sends 00 41 and \"414\" 41 40\n"},
    {"send-file", 'f', "FILE",
     "send the bytes of FILE (a regular file), read as they go; on UDP\n"
     "one datagram per 60000 bytes; - is standard input, to its end\n"},
    {"stdin", 0, nullptr,
     "send every block read from standard input as it comes (on UDP\n"
     "one datagram per read, up to 65507 bytes); its end half-closes\n"
     "a TCP connection, and the peer's close or --for ends the run\n"},
    {"message", 0, "NAME",
     "send the saved message NAME as the Messages menu sends it, with\n"
     "its own hex flag, line end and escapes\n"},
    {"messages", 0, "FILE",
     "the messages file of --message (default: the user's, in\n"
     "$XDG_CONFIG_HOME/Local AppWizard-Generated Applications)\n"},
    {"every", 0, "MS", "send every MS milliseconds, as the page's Auto (10 at the least)\n"},
    {"count", 0, "N", "number of sends (default 1; without end with --every)\n"},
    {"rate", 0, "N",
     "UDP: send at most N datagrams a second (the pieces of\n"
     "--send-file, the sends of --count)\n"},
    {"both-families", '6', nullptr,
     "names resolve to IPv6 addresses as well as IPv4 ones: TCP tries\n"
     "them as Happy Eyeballs does (IPv6 first, the next 250 ms later),\n"
     "UDP sends to the first; sockets are dual-stack and show IPv4\n"
     "peers as IPv4 (IPv6 literals such as ::1 work without it)\n"},
    {"echo", 'e', nullptr, "send every received block back (the page's AutoAck)\n"},
    {"view", 0, "hex|text|dump|raw|none",
     "show each received block as the page's log does (default hex);\n"
     "dump: lines of 16 bytes with their offset and text beside them;\n"
     "raw: the received bytes themselves, unchanged (for pipes)\n"},
    {"timestamps", 0, nullptr, "put the time of reception before each line\n"},
    {"encoding", 0, "utf-8|gbk|latin1",
     "the encoding of the text view and of --send's text (default\n"
     "utf-8); gbk reads GB 18030 and sends two-byte GBK codes\n"},
    {"line-end", 0, "none|cr|lf|crlf",
     "add this line end to every text send (default none); a UDP\n"
     "text send stays one datagram, line end included\n"},
    {"crlf", 0, nullptr, "the same as --line-end crlf\n"},
    {"escapes", 0, nullptr,
     "read \\r \\n \\t \\0 \\\\ and \\xHH in the text to send as those\n"
     "bytes (\\xHH is that raw byte in any encoding); a malformed\n"
     "escape is a usage error naming it and its column\n"},
    {"bind", 0, "any|all|loopback|ADDRESS",
     "where tcp listen and udp bind take peers: any, every IPv4\n"
     "interface (the default); all, every interface of IPv4 and IPv6;\n"
     "loopback, 127.0.0.1 and ::1 only; or one address of this machine\n"
     "(\"127.0.0.1\", \"::1\", \"fe80::1%eth0\"); one it does not have is\n"
     "\"create wrong\"\n"},
    {"broadcast", 0, nullptr,
     "UDP: allow sends to broadcast addresses (255.255.255.255, a\n"
     "subnet's broadcast address); without it they fail\n"},
    {"join", 0, "GROUP",
     "udp bind: join the multicast group GROUP (IPv4 or IPv6) on the\n"
     "bound port; with --bind ADDRESS the socket is bound to the group\n"
     "and joins on the interface that holds ADDRESS\n"},
    {"multicast-if", 0, "IF",
     "UDP: the interface of --join and of multicast sends, by name\n"
     "(lo), index or an address it holds\n"},
    {"ttl", 0, "N", "UDP: the TTL (hop limit) of multicast sends, 1 to 255 (default 1)\n"},
    {"multicast-loop", 0, nullptr,
     "UDP: multicast sends reach this machine's own members of the\n"
     "group too (off by default); --echo never answers the run's own\n"
     "datagrams\n"},
    {"capture", 0, "FILE",
     "write the raw received bytes to FILE; - is standard output, as\n"
     "--view raw (the view is then none)\n"},
    {"for", 'w', "SECONDS", "end the run after SECONDS\n"},
    {"until-bytes", 0, "N",
     "end the run once N bytes have been received (exit status 3 when\n"
     "it ends before)\n"},
    {"expect", 0, "TEXT",
     "end the run with 0 as soon as the received bytes hold TEXT (in\n"
     "--encoding), across reads and datagrams; with 3 when the run ends\n"
     "without it (the peer's close, --for, --idle)\n"},
    {"expect-hex", 0, "DIGITS", "the same with bytes given as --hex-send reads them\n"},
    {"idle", 0, "SECONDS", "end the run once nothing has been received for SECONDS\n"},
    {"stats", 0, nullptr,
     "at the end, print the counters, the time label and, for\n"
     "periodic sends that were answered, the reply times; on UDP,\n"
     "the datagrams sent and received\n"},
    {"quiet", 'q', nullptr, "print no events\n"},
    {"config", 0, "FILE", "the settings file of page (default ./config.ini)\n"},
    {"help", 'h', nullptr, "print this help\n"},
    {"version", 0, nullptr, "print the version\n"},
};

std::string OptionLabel(const CliOptionRow& o) {
    std::string label = "  ";
    label += o.shortName != 0 ? std::string{'-', o.shortName, ',', ' '} : std::string(4, ' ');
    label += "--";
    label += o.name;
    if (o.valueName != nullptr) {
        label += ' ';
        label += o.valueName;
    }
    return label;
}

} // namespace

std::span<const CliOptionRow> CliOptionRows() {
    return kOptions;
}

const CliOptionRow* FindCliOption(const std::string& name) {
    for (const CliOptionRow& o : kOptions)
        if (name == o.name)
            return &o;
    return nullptr;
}

std::string CliOptionHelp() {
    std::string help;
    for (const CliOptionRow& o : kOptions) {
        std::string line = OptionLabel(o);
        if (line.size() + 1 >= kTextColumn) {
            help += line + "\n";
            line.clear();
        }
        const std::string_view text = o.help;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            line.resize(kTextColumn, ' ');
            line += text.substr(start, end - start);
            help += line + "\n";
            line.clear();
            start = end == std::string_view::npos ? text.size() : end + 1;
        }
    }
    return help;
}
