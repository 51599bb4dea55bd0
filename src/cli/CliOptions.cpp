#include "cli/CliOptions.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "cli/CliOptionTable.h"
#include "cli/PageOptions.h"
#include "common/BindChoice.h"

namespace {

constexpr unsigned kMaxPort = 65535;

const char kUsageHead[] =
    "usage: tarvex-cli tcp connect HOST PORT [options]   client, as the TCP page in client mode\n"
    "       tarvex-cli tcp listen PORT [options]         server, one client at a time\n"
    "       tarvex-cli udp bind PORT [options]           bind and answer the latest sender\n"
    "       tarvex-cli udp send HOST PORT [options]      send direct\n"
    "       tarvex-cli page tcp|udp [--config FILE] [options]\n"
    "                                                    run a page from its saved settings\n"
    "       tarvex-cli --help | --version\n"
    "\n"
    "options (--name=VALUE works as well, a long name may be shortened while it stays\n"
    "unambiguous, and -- ends the options):\n";

const char kUsageTail[] =
    "\n"
    "Received data goes to standard output; events, statistics and errors to standard error.\n"
    "Exit status: 0 done (also when the reader of standard output has gone), 1 network\n"
    "failure or a failed write of standard output or the capture, 2 usage error, 3 the run\n"
    "ended without what --expect, --expect-hex or --until-bytes waited for, 128+N after\n"
    "signal N: 130 SIGINT (Ctrl+C), 143 SIGTERM, 129 SIGHUP.\n";

// Takes decimal digits only, without sign or space, and leaves value alone on failure. The limit
// is tested after each digit: with a maximum of 65535, "65536" passes 6553 and fails at the last
// 6. Leading zeros are accepted, so "080" gives 80.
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

// The first character is tested by hand because strtod would skip leading space and accept a sign.
// "1.5" passes; "2s" fails because the conversion stops before the end, and "inf" and "nan" fail
// the finite test.
bool ParseSeconds(const std::string& text, double& value) {
    if (text.empty() || text[0] == '-' || text[0] == '+' ||
        std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old value would look like a
    // failure.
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
        : m_argv(argv, argv + argc), m_o(options), m_error(error) {
        m_argv.push_back(nullptr);
    }

    CliParse Run() {
        for (int i = 1; i + 1 < static_cast<int>(m_argv.size()); ++i) {
            const std::string a = m_argv[static_cast<std::size_t>(i)];
            if (a == "--help" || a == "-h")
                return CliParse::Help;
            if (a == "--version")
                return CliParse::Version;
        }
        const bool collected = Collect();
        for (const Given& g : m_given) {
            if (g.row->name == std::string_view("help"))
                return CliParse::Help;
            if (g.row->name == std::string_view("version"))
                return CliParse::Version;
        }
        if (!collected || !Command() || !NoMoreArguments() || !Options() || !Check())
            return CliParse::UsageError;
        return CliParse::Run;
    }

private:
    struct Given {
        const CliOptionRow* row;
        std::string value;
    };

    // Reads the command line by getopt_long's rules into the options given, in order, and the
    // words of the command. Words are returned in place, so that the options need not follow
    // the command and no setting of the environment changes the order.
    bool Collect() {
        std::vector<option> longOptions;
        std::string shortOptions = "-:";
        for (const CliOptionRow& o : CliOptionRows()) {
            const int hasArg = o.valueName != nullptr ? required_argument : no_argument;
            longOptions.push_back(option{o.name, hasArg, nullptr,
                                         static_cast<int>(&o - CliOptionRows().data()) + 256});
            if (o.shortName != 0) {
                shortOptions += o.shortName;
                if (hasArg == required_argument)
                    shortOptions += ':';
            }
        }
        longOptions.push_back(option{nullptr, 0, nullptr, 0});
        const int argc = static_cast<int>(m_argv.size()) - 1;
        opterr = 0;
        optind = 0;
        for (;;) {
            const int before = optind == 0 ? 1 : optind;
            const int c = ::getopt_long(argc, m_argv.data(), shortOptions.c_str(),
                                        longOptions.data(), nullptr);
            if (c == -1)
                break;
            if (c == 1) {
                m_args.emplace_back(optarg);
                continue;
            }
            if (c == '?' || c == ':')
                return Fail(GetoptError(c, before));
            const CliOptionRow* row = RowOf(c);
            m_given.push_back(Given{row, optarg != nullptr ? optarg : ""});
        }
        // After "--": words only.
        for (int i = optind; i < argc; ++i)
            m_args.emplace_back(m_argv[static_cast<std::size_t>(i)]);
        return true;
    }

    static const CliOptionRow* RowOf(int c) {
        if (c >= 256)
            return &CliOptionRows()[static_cast<std::size_t>(c - 256)];
        for (const CliOptionRow& o : CliOptionRows())
            if (o.shortName == c)
                return &o;
        return nullptr;
    }

    std::string GetoptError(int c, int before) const {
        const std::size_t at = static_cast<std::size_t>(std::min(before, optind));
        const std::string word = at < m_argv.size() - 1 && m_argv[at] != nullptr ? m_argv[at] : "";
        if (optopt != 0 && optopt < 256 && word.rfind("--", 0) != 0) {
            const std::string name = std::string("-") + static_cast<char>(optopt);
            if (c == ':')
                return "option " + name + " needs a value";
            return "unknown option '" + name + "'";
        }
        const std::string name = word.substr(0, word.find('='));
        if (c == ':' || (optopt >= 256 && word.find('=') == std::string::npos))
            return "option " + name + " needs a value";
        if (optopt >= 256)
            return "option " + name + " takes no value";
        std::string matches;
        for (const CliOptionRow& o : CliOptionRows())
            if (std::string_view(o.name).starts_with(std::string_view(name).substr(2)))
                matches += (matches.empty() ? "" : ", ") + std::string("--") + o.name;
        if (name.size() > 2 && !matches.empty())
            return "ambiguous option '" + name + "': " + matches;
        return "unknown option '" + name + "'";
    }

    bool NoMoreArguments() {
        if (m_pos < m_args.size())
            return Fail("unexpected argument '" + m_args[m_pos] + "'");
        return true;
    }

    // Returns false so that a caller can store the reason and give up in one return statement.
    bool Fail(std::string message) {
        m_error = std::move(message);
        return false;
    }

    // The only place that moves the position, so each argument is consumed once; at the end, out
    // keeps its old value.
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
        // An empty argument, as from an unset shell variable in quotes, is refused here instead of
        // reaching the network code.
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
        // A family alone gets its own message: "page" ends in "missing command after 'page'".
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
        for (const Given& g : m_given)
            if (g.row->name == std::string_view("config"))
                m_o.configPath = g.value;
        std::string reason;
        if (!LoadPageOptions(m_o.configPath, tcp, m_o, reason))
            return Fail(reason);
        return true;
    }

    bool SetSend(const std::string& name, std::string text, bool hex) {
        if (m_sendGiven)
            return Fail("only one of --send, --hex-send, --send-file and --stdin, once (" + name +
                        ")");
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
        // Zero is refused because CliOptions uses 0 for "no interval" and "no limit"; those are
        // chosen by leaving the option out.
        if (!ParseWhole(text, max, v) || v == 0)
            return Fail("bad number for " + name + ": '" + text + "'");
        out = static_cast<long long>(v);
        return true;
    }

    bool Option(const std::string& a, const std::string& v) {
        if (a == "--send")
            return SetSend(a, v, false);
        if (a == "--hex-send")
            return SetSend(a, v, true);
        if (a == "--send-file") {
            // Opened once the signals are handled, when the run is prepared.
            if (!SetSend(a, std::string(), false))
                return false;
            if (v.empty())
                return Fail("empty file name for --send-file");
            m_o.sendFilePath = v;
            return true;
        }
        if (a == "--message")
            return !(m_o.messageName = v).empty() || Fail("--message needs a name");
        if (a == "--messages")
            return !(m_o.messagesPath = v).empty() || Fail("empty file name for --messages");
        if (a == "--rate")
            return Number(a, v, 1000000, m_o.rate);
        if (a == "--every") {
            long long ms = 0;
            if (!Number(a, v, std::numeric_limits<int>::max(), ms))
                return false;
            m_o.everyMs = static_cast<int>(std::max<long long>(ms, kMinSendIntervalMs));
            return true;
        }
        if (a == "--count")
            return Number(a, v, std::numeric_limits<long long>::max(), m_o.count);
        if (a == "--until-bytes")
            return Number(a, v, std::numeric_limits<long long>::max(), m_o.untilBytes);
        if (a == "--for") {
            return ParseSeconds(v, m_o.forSeconds) ||
                   Fail("bad number of seconds for --for: '" + v + "'");
        }
        if (a == "--view") {
            if (v == "hex")
                m_o.view = CliView::Hex;
            else if (v == "text")
                m_o.view = CliView::Text;
            else if (v == "none")
                m_o.view = CliView::None;
            else if (v == "dump")
                m_o.view = CliView::Dump;
            else if (v == "raw")
                m_o.view = CliView::Raw;
            else
                return Fail("bad view '" + v + "': hex, text, dump, raw or none");
            m_viewGiven = true;
            return true;
        }
        if (a == "--encoding") {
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
            return !(m_o.capturePath = v).empty() || Fail("empty file name for --capture");
        if (a == "--config") {
            if (!m_isPage)
                return Fail("--config belongs to the page command");
            return true;
        }
        if (a == "--expect" || a == "--expect-hex") {
            if (m_o.haveExpect)
                return Fail("only one of --expect and --expect-hex, once");
            if (v.empty())
                return Fail("an empty pattern for " + a);
            m_o.haveExpect = true;
            m_o.expectHex = a == "--expect-hex";
            m_o.expectText = v;
            return true;
        }
        if (a == "--idle")
            return ParseSeconds(v, m_o.idleSeconds) ||
                   Fail("bad number of seconds for --idle: '" + v + "'");
        if (a == "--bind") {
            std::string reason;
            m_bindGiven = true;
            return ParseBindChoice(v, m_o.bind, reason) ||
                   Fail("bad address for --bind: " + reason);
        }
        if (a == "--join") {
            m_o.bind.group = v;
            m_datagramGiven = a;
            return true;
        }
        if (a == "--multicast-if") {
            m_datagramGiven = a;
            return !(m_o.bind.interface = v).empty() || Fail("an empty interface for " + a);
        }
        if (a == "--ttl") {
            long long hops = 0;
            m_datagramGiven = a;
            if (!Number(a, v, 255, hops))
                return false;
            m_o.bind.hops = static_cast<int>(hops);
            return true;
        }
        if (a == "--broadcast") {
            m_datagramGiven = a;
            return (m_o.bind.broadcast = true);
        }
        if (a == "--multicast-loop") {
            m_datagramGiven = a;
            return (m_o.bind.multicastLoop = true);
        }
        if (a == "--stdin")
            return SetSend(a, std::string(), false) && (m_o.stdinBlocks = true);
        if (a == "--echo")
            return (m_o.echo = true);
        if (a == "--both-families")
            return (m_o.send.bothFamilies = true);
        if (a == "--timestamps")
            return (m_o.timestamps = true);
        if (a == "--stats")
            return (m_o.stats = true);
        if (a == "--quiet")
            return (m_o.quiet = true);
        return Fail("unknown option '" + a + "'");
    }

    bool Options() {
        for (const Given& g : m_given)
            if (!Option(std::string("--") + g.row->name, g.value))
                return false;
        return true;
    }

    bool Check() {
        // A page's settings may give periodic sends of an empty text, which send nothing, as
        // on the page.
        if (!m_o.messageName.empty() && m_sendGiven)
            return Fail("--message goes alone, without --send, --hex-send or --send-file");
        if (!m_o.messagesPath.empty() && m_o.messageName.empty())
            return Fail("--messages needs --message");
        if (!m_o.haveSend && m_o.messageName.empty() && (m_o.everyMs > 0 || m_o.count > 0) &&
            !m_isPage)
            return Fail("--every and --count need something to send");
        if (m_o.StdinSend() && (m_o.everyMs > 0 || m_o.count > 0))
            return Fail("standard input is sent once: not with --every or --count");
        if (m_o.capturePath == "-" && m_viewGiven && m_o.view != CliView::None)
            return Fail("--capture - writes standard output: not with a --view");
        if (m_o.capturePath == "-" && !m_viewGiven)
            m_o.view = CliView::None;
        if (m_bindGiven && m_o.IsClient())
            return Fail("--bind is for tcp listen and udp bind");
        if (!m_datagramGiven.empty() && m_o.IsTcp())
            return Fail(m_datagramGiven + " is for UDP");
        if (!m_o.bind.group.empty() && m_o.command != CliCommand::UdpBind)
            return Fail("--join is for udp bind");
        if (const std::string why = BindOptionsRefusal(m_o.bind); !why.empty())
            return Fail(why);
        if (m_o.rate > 0 && m_o.IsTcp())
            return Fail("--rate paces UDP datagrams: not for TCP");
        if (m_o.rate > 0 && m_o.everyMs > 0)
            return Fail("--rate and --every do not go together");
        return true;
    }

    std::vector<char*> m_argv;
    std::vector<std::string> m_args; // the words of the command
    std::vector<Given> m_given;
    std::size_t m_pos = 0;
    CliOptions& m_o;
    std::string& m_error;
    bool m_sendGiven = false;
    bool m_isPage = false;
    bool m_viewGiven = false;
    bool m_bindGiven = false;
    std::string m_datagramGiven; // the last UDP socket option given
};

} // namespace

// The options are filled in as the arguments are read, so after a usage error they may be half
// changed; use them only when the result is Run.
CliParse ParseCliOptions(int argc, char** argv, CliOptions& options, std::string& error) {
    return Parser(argc, argv, options, error).Run();
}

const char* CliUsageText() {
    static const std::string text = kUsageHead + CliOptionHelp() + kUsageTail;
    return text.c_str();
}

void ReportUsageError(const std::string& reason) {
    std::fprintf(stderr, "tarvex-cli: %s\nTry 'tarvex-cli --help' for more information.\n",
                 reason.c_str());
}
