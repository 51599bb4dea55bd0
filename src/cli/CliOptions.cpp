#include "cli/CliOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "cli/PageOptions.h"

namespace {

constexpr unsigned kMaxPort = 65535;

const char kUsage[] =
    "usage: tarvex-cli tcp connect HOST PORT [options]   client, as the TCP page in client mode\n"
    "       tarvex-cli tcp listen PORT [options]         server, one client at a time\n"
    "       tarvex-cli udp bind PORT [options]           bind and answer the latest sender\n"
    "       tarvex-cli udp send HOST PORT [options]      send direct\n"
    "       tarvex-cli page tcp|udp [--config FILE] [options]\n"
    "                                                    run a page from its saved settings\n"
    "       tarvex-cli --help | --version\n"
    "\n"
    "options:\n"
    "  --send TEXT          send the bytes of TEXT\n"
    "  --hex-send DIGITS    send hex digits read strictly in pairs, as the page's Hex box: a\n"
    "                       digit starts a byte and the character after it is its low half\n"
    "                       (0 when it is not a digit); other characters are skipped. \"41 42\"\n"
    "                       and \"4142\" send 41 42, \"0x41\" sends 00 41 and \"414\" 41 40\n"
    "  --send-file FILE     send the bytes of FILE (a regular file), read as they go; on UDP\n"
    "                       one datagram per 60000 bytes\n"
    "  --every MS           send every MS milliseconds, as the page's Auto (10 at the least)\n"
    "  --count N            number of sends (default 1; without end with --every)\n"
    "  --echo               send every received block back (the page's AutoAck)\n"
    "  --view hex|text|dump|none\n"
    "                       show each received block as the page's log does (default hex);\n"
    "                       dump: lines of 16 bytes with their offset and text beside them\n"
    "  --timestamps         put the time of reception before each line\n"
    "  --encoding utf-8|gbk|latin1\n"
    "                       the encoding of the text view and of --send's text (default\n"
    "                       utf-8); gbk reads GB 18030 and sends two-byte GBK codes\n"
    "  --line-end none|cr|lf|crlf\n"
    "                       add this line end to every text send (default none); a UDP\n"
    "                       text send stays one datagram, line end included\n"
    "  --crlf               the same as --line-end crlf\n"
    "  --escapes            read \\r \\n \\t \\0 \\\\ and \\xHH in the text to send as those\n"
    "                       bytes (\\xHH is that raw byte in any encoding); a malformed\n"
    "                       escape is a usage error naming it and its column\n"
    "  --capture FILE       write the raw received bytes to FILE\n"
    "  --rate N             UDP: send at most N datagrams a second (the pieces of\n"
    "                       --send-file, the sends of --count)\n"
    "  --for SECONDS        end the run after SECONDS\n"
    "  --until-bytes N      end the run once N bytes have been received\n"
    "  --stats              at the end, print the counters, the time label and, for\n"
    "                       periodic sends that were answered, the reply times; on UDP,\n"
    "                       the datagrams sent and received\n"
    "  --quiet              print no events\n"
    "  --config FILE        the settings file of page (default ./config.ini)\n"
    "  --help, --version\n"
    "\n"
    "Received data goes to standard output; events, statistics and errors to standard error.\n"
    "Exit status: 0 done (also when the reader of standard output has gone), 1 network\n"
    "failure or a failed write of standard output or the capture, 2 usage error, 128+N after\n"
    "signal N: 130 SIGINT (Ctrl+C), 143 SIGTERM, 129 SIGHUP.\n";

bool ParseWhole(std::string_view text, unsigned long long max, unsigned long long& value) {
    if (text.empty() || text.size() > 20)
        return false;
    unsigned long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > max)
            return false;
    }
    value = v;
    return true;
}

bool ParseSeconds(const std::string& text, double& value) {
    if (text.empty() || text[0] == '-' || text[0] == '+' ||
        std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v <= 0 || v > 1e9)
        return false;
    value = v;
    return true;
}

class Parser {
public:
    Parser(int argc, char** argv, CliOptions& options, std::string& error)
        : m_args(argv + 1, argv + argc), m_o(options), m_error(error) {}

    CliParse Run() {
        for (const std::string& a : m_args) {
            if (a == "--help" || a == "-h")
                return CliParse::Help;
            if (a == "--version")
                return CliParse::Version;
        }
        if (!Command() || !Options() || !Check())
            return CliParse::UsageError;
        return CliParse::Run;
    }

private:
    bool Fail(std::string message) {
        m_error = std::move(message);
        return false;
    }

    bool Next(std::string& out) {
        if (m_pos >= m_args.size())
            return false;
        out = m_args[m_pos++];
        return true;
    }

    bool Port(const std::string& text) {
        unsigned long long v = 0;
        if (!ParseWhole(text, kMaxPort, v))
            return Fail("bad port '" + text + "': a number from 0 to 65535");
        m_o.port = static_cast<unsigned>(v);
        return true;
    }

    bool HostAndPort() {
        std::string host, port;
        if (!Next(host) || !Next(port))
            return Fail("missing HOST PORT");
        if (host.empty())
            return Fail("empty host");
        m_o.host = host;
        return Port(port);
    }

    bool OnlyPort() {
        std::string port;
        if (!Next(port))
            return Fail("missing PORT");
        return Port(port);
    }

    bool Command() {
        std::string family, verb;
        if (!Next(family))
            return Fail("missing command");
        if (!Next(verb))
            return Fail("missing command after '" + family + "'");
        if (family == "tcp" && verb == "connect") {
            m_o.command = CliCommand::TcpConnect;
            return HostAndPort();
        }
        if (family == "tcp" && verb == "listen") {
            m_o.command = CliCommand::TcpListen;
            return OnlyPort();
        }
        if (family == "udp" && verb == "bind") {
            m_o.command = CliCommand::UdpBind;
            return OnlyPort();
        }
        if (family == "udp" && verb == "send") {
            m_o.command = CliCommand::UdpSend;
            return HostAndPort();
        }
        if (family == "page" && (verb == "tcp" || verb == "udp"))
            return Page(verb == "tcp");
        return Fail("unknown command '" + family + " " + verb + "'");
    }

    // The settings come first, so that the options after them override what they name.
    bool Page(bool tcp) {
        m_isPage = true;
        for (std::size_t i = m_pos; i + 1 < m_args.size(); ++i)
            if (m_args[i] == "--config")
                m_o.configPath = m_args[i + 1];
        std::string reason;
        if (!LoadPageOptions(m_o.configPath, tcp, m_o, reason))
            return Fail(reason);
        return true;
    }

    bool Value(const std::string& name, std::string& value) {
        if (!Next(value))
            return Fail("option " + name + " needs a value");
        return true;
    }

    bool SetSend(const std::string& name, std::string text, bool hex) {
        if (m_sendGiven)
            return Fail("only one of --send, --hex-send and --send-file, once (" + name + ")");
        m_sendGiven = true;
        m_o.haveSend = true;
        m_o.hexSend = hex;
        m_o.textSend = !hex && name == "--send";
        m_o.sendText = std::move(text);
        return true;
    }

    bool Number(const std::string& name, const std::string& text, unsigned long long max,
                long long& out) {
        unsigned long long v = 0;
        if (!ParseWhole(text, max, v) || v == 0)
            return Fail("bad number for " + name + ": '" + text + "'");
        out = static_cast<long long>(v);
        return true;
    }

    bool Option(const std::string& a) {
        std::string v;
        if (a == "--send")
            return Value(a, v) && SetSend(a, v, false);
        if (a == "--hex-send")
            return Value(a, v) && SetSend(a, v, true);
        if (a == "--send-file") {
            // Opened once the signals are handled, when the run is prepared.
            if (!Value(a, v) || !SetSend(a, std::string(), false))
                return false;
            if (v.empty())
                return Fail("empty file name for --send-file");
            m_o.sendFilePath = v;
            return true;
        }
        if (a == "--rate")
            return Value(a, v) && Number(a, v, 1000000, m_o.rate);
        if (a == "--every") {
            long long ms = 0;
            if (!Value(a, v) || !Number(a, v, std::numeric_limits<int>::max(), ms))
                return false;
            m_o.everyMs = static_cast<int>(std::max<long long>(ms, kMinSendIntervalMs));
            return true;
        }
        if (a == "--count")
            return Value(a, v) && Number(a, v, std::numeric_limits<long long>::max(), m_o.count);
        if (a == "--until-bytes")
            return Value(a, v) &&
                   Number(a, v, std::numeric_limits<long long>::max(), m_o.untilBytes);
        if (a == "--for") {
            if (!Value(a, v))
                return false;
            return ParseSeconds(v, m_o.forSeconds) ||
                   Fail("bad number of seconds for --for: '" + v + "'");
        }
        if (a == "--view") {
            if (!Value(a, v))
                return false;
            if (v == "hex")
                m_o.view = CliView::Hex;
            else if (v == "text")
                m_o.view = CliView::Text;
            else if (v == "none")
                m_o.view = CliView::None;
            else if (v == "dump")
                m_o.view = CliView::Dump;
            else
                return Fail("bad view '" + v + "': hex, text, dump or none");
            return true;
        }
        if (a == "--encoding") {
            if (!Value(a, v))
                return false;
            if (v == "utf-8" || v == "UTF-8" || v == "utf8")
                m_o.encoding = TextEncoding::Utf8;
            else if (v == "gbk" || v == "GBK" || v == "gb18030")
                m_o.encoding = TextEncoding::Gbk;
            else if (v == "latin1" || v == "latin-1")
                m_o.encoding = TextEncoding::Latin1;
            else
                return Fail("bad encoding '" + v + "': utf-8, gbk or latin1");
            return true;
        }
        if (a == "--line-end") {
            if (!Value(a, v))
                return false;
            const struct {
                const char* name;
                LineEnd end;
            } ends[] = {{"none", LineEnd::None},
                        {"cr", LineEnd::Cr},
                        {"lf", LineEnd::Lf},
                        {"crlf", LineEnd::CrLf}};
            for (const auto& e : ends)
                if (v == e.name) {
                    m_o.send.lineEnd = e.end;
                    return true;
                }
            return Fail("bad line end '" + v + "': none, cr, lf or crlf");
        }
        if (a == "--crlf") {
            m_o.send.lineEnd = LineEnd::CrLf;
            return true;
        }
        if (a == "--escapes")
            return (m_o.send.escapes = true);
        if (a == "--capture")
            return Value(a, m_o.capturePath) &&
                   (!m_o.capturePath.empty() || Fail("empty file name for --capture"));
        if (a == "--config") {
            if (!m_isPage)
                return Fail("--config belongs to the page command");
            return Value(a, v);
        }
        if (a == "--echo")
            return (m_o.echo = true);
        if (a == "--timestamps")
            return (m_o.timestamps = true);
        if (a == "--stats")
            return (m_o.stats = true);
        if (a == "--quiet")
            return (m_o.quiet = true);
        return Fail("unknown option '" + a + "'");
    }

    bool Options() {
        std::string a;
        while (Next(a))
            if (!Option(a))
                return false;
        return true;
    }

    bool Check() {
        // A page's settings may give periodic sends of an empty text, which send nothing, as
        // on the page.
        if (!m_o.haveSend && (m_o.everyMs > 0 || m_o.count > 0) && !m_isPage)
            return Fail("--every and --count need something to send");
        if (m_o.rate > 0 && m_o.IsTcp())
            return Fail("--rate paces UDP datagrams: not for TCP");
        if (m_o.rate > 0 && m_o.everyMs > 0)
            return Fail("--rate and --every do not go together");
        return true;
    }

    std::vector<std::string> m_args;
    std::size_t m_pos = 0;
    CliOptions& m_o;
    std::string& m_error;
    bool m_sendGiven = false;
    bool m_isPage = false;
};

} // namespace

CliParse ParseCliOptions(int argc, char** argv, CliOptions& options, std::string& error) {
    return Parser(argc, argv, options, error).Run();
}

const char* CliUsageText() {
    return kUsage;
}

void ReportUsageError(const std::string& reason) {
    std::fprintf(stderr, "tarvex-cli: %s\nTry 'tarvex-cli --help' for more information.\n",
                 reason.c_str());
}
