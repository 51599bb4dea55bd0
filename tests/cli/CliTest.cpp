// tarvex-cli as a real child process against peers of the test on 127.0.0.1: its commands,
// sends, echo, views, page settings, statistics, signals, a closed standard output, send files
// and standard input as streams, failed writes, expectations, getopt_long's rules, and every
// usage error with its exit status. Names resolve from the test's own table only.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <numeric>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "LoopbackPeer.h"
#include "TempDir.h"
#include "common/BlockText.h"
#include "common/PersistedFields.h"

namespace {

using Args = std::vector<std::string>;

// The lines the receive log shows for one block, each ended for a terminal.
std::string ShownAs(const std::string& block, bool hex) {
    // The expected text comes from the same BlockLogText and LogLinesOf that the log uses, so
    // tests compare the child's output with the shared rendering, not with a copied literal. The
    // buffer is work space for one block; the lines are built into strings before it goes out of
    // scope.
    std::vector<char> display(204800);
    std::vector<std::string> lines;
    LogLinesOf(BlockLogText(reinterpret_cast<const unsigned char*>(block.data()),
                            static_cast<int>(block.size()), hex, display.data(),
                            static_cast<int>(display.size())),
               lines);
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// The datagrams a peer gets, up to count of them: their bytes joined, and each one's size.
struct Received {
    std::string bytes;
    std::vector<std::size_t> sizes;
};
// Waits for each datagram in turn and stops at the first that does not come, so a short transfer
// costs one wait, not count of them. Boundaries survive in sizes, while bytes lets a caller
// compare the whole content in one go.
Received ReceiveDatagrams(UdpPeer& peer, int count) {
    Received got;
    for (int i = 0; i < count; ++i) {
        auto d = peer.Receive();
        // A function that returns a value cannot use the ASSERT macros, so the failure is recorded
        // here and the loop is left by hand. The caller still gets what had arrived.
        EXPECT_TRUE(d.has_value()) << "datagram " << i;
        if (!d)
            break;
        got.bytes += d->bytes;
        got.sizes.push_back(d->bytes.size());
    }
    return got;
}

// ---- usage, help, version ------------------------------------------------------------

struct UsageCase {
    // The label printed when the case fails; the program never sees it.
    const char* what;
    // The whole argument list, command included, so a case can also leave the command out or
    // misspell it.
    Args args;
    // A fragment looked for anywhere in standard error, so a row pins the telling words and leaves
    // the rest of the message free.
    const char* message;
};

// All rows share one UDP peer, and the sending rows aim at its port. A single check at the end
// therefore covers them together: a datagram let out before an argument was refused would still be
// queued there.
TEST(CliUsage, EveryUsageErrorGivesAHintAndStatus2AndSendsNothing) {
    UdpPeer peer;
    const std::string p = Port(peer.Port());
    TempDir dir;
    // Neither end of this FIFO is ever opened by the test. A program that opened it in blocking
    // mode would hang, so the rows that name it also prove that the refusal comes without waiting.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    // A new usage error needs one row here. Where several options are at odds, the row holds
    // otherwise valid arguments, so the message can come from that one rule alone; "bad count" for
    // instance has a good host, port and text, and just "x" as its number.
    const std::vector<UsageCase> cases = {
        {"no command", {}, "missing command"},
        {"unknown command", {"tcp", "dial", "x", "1"}, "unknown command"},
        {"missing port", {"udp", "send", "127.0.0.1"}, "missing HOST PORT"},
        {"port too big", {"udp", "send", "127.0.0.1", "65536", "--send", "x"}, "bad port"},
        {"port not a number", {"udp", "send", "127.0.0.1", "12a", "--send", "x"}, "bad port"},
        // An argument that starts with "-" is an option, as for every getopt program.
        {"negative port", {"udp", "bind", "-1"}, "unknown option '-1'"},
        {"negative port after --", {"udp", "bind", "--", "-1"}, "bad port"},
        {"bad interval",
         {"udp", "send", "127.0.0.1", p, "--send", "x", "--every", "0"},
         "bad number for --every"},
        {"bad count",
         {"udp", "send", "127.0.0.1", p, "--send", "x", "--count", "x"},
         "bad number for --count"},
        {"bad seconds",
         {"udp", "send", "127.0.0.1", p, "--send", "x", "--for", "-1"},
         "bad number of seconds"},
        {"bad view", {"udp", "send", "127.0.0.1", p, "--send", "x", "--view", "octal"}, "bad view"},
        {"unknown encoding",
         {"udp", "send", "127.0.0.1", p, "--send", "x", "--encoding", "ebcdic"},
         "bad encoding"},
        {"a character without a code",
         {"udp", "send", "127.0.0.1", p, "--send", "a\xE4\xB8\xAD", "--encoding", "latin1"},
         "cannot encode"},
        {"unknown line end",
         {"udp", "send", "127.0.0.1", p, "--send", "x", "--line-end", "crcr"},
         "bad line end 'crcr': none, cr, lf or crlf"},
        {"a malformed escape",
         {"udp", "send", "127.0.0.1", p, "--send", R"(ab\x4)", "--escapes", "--crlf"},
         R"(cannot encode the text to send: the escape "\x4" at column 3 is not one of \r \n )"
         R"(\t \0 \\ \xHH)"},
        {"unreadable send file",
         {"udp", "send", "127.0.0.1", p, "--send-file", dir.File("none")},
         ": No such file or directory"},
        {"a directory to send",
         {"udp", "send", "127.0.0.1", p, "--send-file", dir.Path() + "/"},
         ": Is a directory"},
        {"a FIFO to send",
         {"tcp", "connect", "127.0.0.1", "9", "--send-file", dir.File("fifo")},
         "fifo: not a regular file"},
        {"a device to send",
         {"udp", "send", "127.0.0.1", p, "--send-file", "/dev/zero"},
         "/dev/zero: not a regular file"},
        {"an empty send file name",
         {"udp", "send", "127.0.0.1", p, "--send-file", ""},
         "empty file name for --send-file"},
        {"an empty capture name",
         {"udp", "send", "127.0.0.1", p, "--send", "x", "--capture", ""},
         "empty file name for --capture"},
        {"a capture FIFO without a reader",
         {"udp", "send", "127.0.0.1", p, "--send", "x", "--capture", dir.File("fifo")},
         "No such device or address"},
        {"a rate on TCP",
         {"tcp", "connect", "127.0.0.1", "9", "--send", "x", "--rate", "10"},
         "--rate paces UDP datagrams"},
        {"a rate with periodic sends",
         {"udp", "send", "127.0.0.1", p, "--send", "x", "--every", "10", "--rate", "10"},
         "--rate and --every"},
        {"a rate of 0", {"udp", "send", "127.0.0.1", p, "--send", "x", "--rate", "0"}, "--rate"},
        {"two patterns",
         {"udp", "send", "127.0.0.1", p, "--expect", "a", "--expect-hex", "41"},
         "only one of --expect"},
        {"an empty pattern", {"udp", "bind", "0", "--expect", ""}, "an empty pattern"},
        {"a hex pattern without bytes",
         {"udp", "bind", "0", "--expect-hex", "zz"},
         "the pattern to expect has no bytes"},
        {"bad idle seconds", {"udp", "bind", "0", "--idle", "0"}, "bad number of seconds"},
        {"standard input and a text",
         {"udp", "send", "127.0.0.1", p, "--stdin", "--send", "x"},
         "only one of"},
        {"standard input twice",
         {"udp", "send", "127.0.0.1", p, "--send-file", "-", "--count", "2"},
         "standard input is sent once"},
        {"standard input periodically",
         {"udp", "send", "127.0.0.1", p, "--stdin", "--every", "10"},
         "standard input is sent once"},
        {"a capture on standard output with a view",
         {"udp", "send", "127.0.0.1", p, "--send", "x", "--capture", "-", "--view", "hex"},
         "--capture - writes standard output"},
        {"two sends",
         {"udp", "send", "127.0.0.1", p, "--send", "x", "--hex-send", "41"},
         "only one of"},
        {"periodic without data",
         {"udp", "send", "127.0.0.1", p, "--every", "10"},
         "need something to send"},
        {"unknown option",
         {"udp", "send", "127.0.0.1", p, "--send", "x", "--fast"},
         "unknown option"},
        {"missing value", {"udp", "send", "127.0.0.1", p, "--send"}, "needs a value"},
        {"unreadable config", {"page", "udp", "--config", dir.File("none.ini")}, "cannot read"},
        {"config outside page", {"udp", "bind", "0", "--config", "x"}, "page command"},
        {"a message with a send",
         {"udp", "send", "127.0.0.1", p, "--message", "x", "--send", "x"},
         "--message goes alone, without --send, --hex-send or --send-file"},
        {"a message with a hex send",
         {"udp", "send", "127.0.0.1", p, "--hex-send", "41", "--message", "x"},
         "--message goes alone"},
        {"a message with a send file",
         {"udp", "send", "127.0.0.1", p, "--message", "x", "--send-file", "/dev/null"},
         "--message goes alone"},
        {"a messages file alone",
         {"udp", "send", "127.0.0.1", p, "--send", "x", "--messages", dir.File("m.jsonl")},
         "--messages needs --message"},
        {"a message without a name",
         {"udp", "send", "127.0.0.1", p, "--message", ""},
         "--message needs a name"},
        {"a messages file that is a folder",
         {"udp", "send", "127.0.0.1", p, "--message", "x", "--messages", dir.Path()},
         "cannot read the messages file"},
        {"capture not writable",
         {"udp", "send", "127.0.0.1", p, "--send", "x", "--capture", dir.File("no/such/file")},
         "cannot write capture"},
    };
    // The children run one after another, each waited for before the next starts, so by the end of
    // the loop no run can still be about to send.
    for (const UsageCase& c : cases) {
        CliProcess cli(CliPath(), c.args);
        EXPECT_EQ(cli.WaitExit(), 2) << c.what << ": " << cli.Err();
        // WaitExit gives -1 while the child still runs, and a limit of 0 just polls. A case that
        // is wrongly accepted, such as a bind that starts to listen, is killed here so that it
        // does not outlive its row.
        if (cli.WaitExit(0) == -1)
            cli.Signal(SIGKILL);
        EXPECT_NE(cli.Err().find(c.message), std::string::npos) << c.what << ": " << cli.Err();
        // The hint is required of the rows that name a tcp or udp command. The row without
        // arguments must be kept out before c.args[0] is read, since indexing an empty vector is
        // undefined; the page rows are checked for their message alone.
        if (!c.args.empty() && c.args[0] != "page") {
            EXPECT_NE(cli.Err().find("--help"), std::string::npos) << c.what;
        }
        // Usage errors belong on standard error. A script that reads the program's output as data
        // must get nothing from a run that never started.
        EXPECT_EQ(cli.Out(), "") << c.what;
    }
    // A short wait is enough here: the children have ended, and on the loopback anything they sent
    // would already be in the peer's queue.
    EXPECT_FALSE(peer.Receive(50).has_value()) << "nothing was sent";
}

TEST(CliUsage, HelpAndVersionOfBothProgramsGoToStandardOutput) {
    // Each row gives the start that the output must have. The version rows stop after "1." so that
    // a minor release does not break them.
    const struct {
        std::string program;
        const char* arg;
        const char* text;
    } cases[] = {
        {CliPath(), "--help", "usage: tarvex-cli tcp connect HOST PORT"},
        {CliPath(), "--version", "tarvex-cli 1."},
        {AppPath(), "--help", "usage: tarvex"},
        {AppPath(), "--version", "tarvex 1."},
    };
    for (const auto& c : cases) {
        // No display at all: the window program answers before it would need one.
        CliProcess p(c.program, {c.arg}, "", {"-DISPLAY", "-WAYLAND_DISPLAY", "-QT_QPA_PLATFORM"});
        EXPECT_EQ(p.WaitExit(), 0) << c.program << " " << c.arg << ": " << p.Err();
        // rfind with position 0 tries a match at the very start and nowhere else, so 0 means the
        // output begins with the text. A warning printed ahead of it would fail the case even
        // though the text is there.
        EXPECT_EQ(p.Out().rfind(c.text, 0), 0u) << p.Out();
    }
    CliProcess help(CliPath(), {"--help"});
    help.WaitExit();
    EXPECT_NE(help.Out().find("--encoding utf-8|gbk|latin1"), std::string::npos);
    // The hex rule as it is: a digit pairs with the character after it, whatever that is.
    EXPECT_NE(help.Out().find("\"0x41\" sends 00 41"), std::string::npos) << help.Out();
    EXPECT_EQ(help.Out().find("all work"), std::string::npos) << help.Out();
}

// The options the help lists: each long name with its short form ('\0' for none).
std::vector<std::pair<std::string, char>> HelpOptions() {
    // The list is read from the running program, so the test that compares it with the manual page
    // needs no list of long names of its own.
    CliProcess help(CliPath(), {"--help"});
    EXPECT_EQ(help.WaitExit(), 0);
    std::vector<std::pair<std::string, char>> options;
    // Both alternatives are four characters wide after the two-space indent, so long names start
    // in the same column with or without a short form. "  -s, --send" gives send with 's'; six
    // spaces and "--view" give view with group 1 unmatched, which becomes '\0'. An option
    // mentioned inside a description stands elsewhere in its line and is not taken.
    const std::regex line(R"(^  (?:-([a-zA-Z]), |    )--([a-z-]+))");
    std::istringstream in(help.Out());
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_search(l, m, line))
            options.emplace_back(m[2].str(), m[1].matched ? m[1].str()[0] : '\0');
    }
    return options;
}

// A name as the manual page's source writes it: every '-' escaped.
std::string InRoff(const std::string& text) {
    // For example "--send-file" becomes "\-\-send\-file". In roff a bare '-' is a hyphen and "\-"
    // a minus sign, so a search for the plain name would miss the page's entries.
    std::string out;
    for (char c : text)
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

TEST(CliUsage, TheHelpAndTheManualPageListTheSameOptionsAndShortForms) {
    const auto options = HelpOptions();
    // The full set of short forms, compared for equality: a new letter in the help, a dropped one
    // or one moved to another option fails until this list is changed too.
    const std::set<std::pair<std::string, char>> shorts = {
        {"send", 's'},  {"hex-send", 'x'}, {"send-file", 'f'}, {"echo", 'e'},
        {"quiet", 'q'}, {"for", 'w'},      {"help", 'h'}};
    std::set<std::pair<std::string, char>> given;
    for (const auto& o : options)
        if (o.second != '\0')
            given.insert(o);
    EXPECT_EQ(given, shorts);
    // The seven short forms could all be found while the options without one were missed, and the
    // loop below would then check just those seven. The lower bound catches a help layout that the
    // pattern no longer reads.
    EXPECT_GE(options.size(), 20u);
    // The page is searched as source, not as rendered text, so the entries below must carry the
    // escapes and font changes exactly as the page has them.
    const std::string man = ReadWholeFile(TARVEX_CLI_MAN_PAGE);
    for (const auto& [name, letter] : options) {
        // With a letter the entry is the whole pair in bold, such as "\fB\-s\fR, \fB\-\-send\fR",
        // so a wrong or missing short form in the page fails as well. Without a letter just the
        // escaped long name is looked for.
        const std::string entry = letter != '\0' ? "\\fB" + InRoff(std::string("-") + letter) +
                                                       "\\fR, \\fB" + InRoff("--" + name) + "\\fR"
                                                 : InRoff("--" + name);
        EXPECT_NE(man.find(entry), std::string::npos) << entry << " in the manual page";
    }
}

// Argument lines as scripts write them, each with its exit status and the datagram it sends.
TEST(CliUsage, OptionsFollowGetoptLongsRules) {
    TempDir dir;
    WriteWholeFile(dir.File("f.bin"), "file!");
    // The accepted rows cover a value attached to its letter or set off by "=", grouped letters,
    // and unambiguous prefixes such as "--hex". "--send" is an exact name and so wins over
    // "--send-file", while "--se" and "--s" fit several options and are refused. A value is taken
    // as it stands: "--send -q" sends "-q". After "--" the same "-q" is an operand, and one too
    // many.
    const struct {
        Args args; // after "udp send 127.0.0.1 PORT", unless a case puts words of its own
        int status;
        const char* datagram; // nullptr: none
    } cases[] = {
        {{"-s", "hi"}, 0, "hi"},
        {{"-shi"}, 0, "hi"},
        {{"--send=hi"}, 0, "hi"},
        {{"--send", "-q"}, 0, "-q"},
        {{"--hex=41 42"}, 0, "AB"},
        {{"-x", "4142"}, 0, "AB"},
        {{"-f", dir.File("f.bin")}, 0, "file!"},
        {{"--send-f=" + dir.File("f.bin")}, 0, "file!"},
        {{"-qs", "grouped"}, 0, "grouped"},
        {{"-s", "x", "-w", "0.05"}, 0, "x"},
        {{"-s", "x", "--for=0.05", "--quiet"}, 0, "x"},
        {{"--se", "x"}, 2, nullptr},
        {{"--s=x"}, 2, nullptr},
        {{"--echo=1", "-s", "x"}, 2, nullptr},
        {{"-s"}, 2, nullptr},
        {{"-z", "-s", "x"}, 2, nullptr},
        {{"-s", "x", "--", "-q"}, 2, nullptr},
        {{"-s", "x", "--", "--stats"}, 2, nullptr},
    };
    for (const auto& c : cases) {
        // A new peer for each row gives it a queue of its own, so a datagram that one row should
        // not have sent cannot be taken for the answer of the next.
        UdpPeer peer;
        Args args = {"udp", "send", "127.0.0.1", Port(peer.Port())};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliProcess cli(CliPath(), args);
        // The row's arguments joined by spaces serve as its label in failures, as these rows have
        // no description of their own.
        const std::string line = std::accumulate(
            c.args.begin(), c.args.end(), std::string(),
            [](std::string a, const std::string& b) { return std::move(a) + " " + b; });
        EXPECT_EQ(cli.WaitExit(), c.status) << line << ": " << cli.Err();
        // The child has already exited, so a row that expects silence needs a brief look and no
        // more. The long limit applies where a datagram is due, and is used up just when one is
        // missing.
        auto d = peer.Receive(c.datagram != nullptr ? 5000 : 50);
        EXPECT_EQ(d.has_value(), c.datagram != nullptr) << line;
        // The line above has already recorded a wrong presence or absence. The bytes are compared
        // when both sides exist, which keeps a missing datagram or a null expectation from being
        // dereferenced.
        if (d && c.datagram) {
            EXPECT_EQ(d->bytes, c.datagram) << line;
        }
        if (c.status == 2) {
            EXPECT_NE(cli.Err().find("--help"), std::string::npos) << line << ": " << cli.Err();
        }
    }
}

TEST(CliUsage, OptionsMayComeBeforeTheCommandAndShortOnesWorkOnTcp) {
    LoopbackListener listener;
    // The options stand on both sides of the command words: -q, -s and -w with their values before
    // "tcp", and -e after the port. "-w 5" also bounds the run should the peer's close go
    // unnoticed.
    CliProcess cli(CliPath(), {"-q", "-s", "ping", "-w", "5", "tcp", "connect", "127.0.0.1",
                               Port(listener.Port()), "-e"});
    UniqueFd conn = listener.Accept();
    ASSERT_TRUE(conn.Valid());
    EXPECT_EQ(ReadCount(conn.Get(), 4), "ping");
    // -e: the answer comes back.
    ASSERT_TRUE(SendAll(conn.Get(), "pong"));
    EXPECT_EQ(ReadCount(conn.Get(), 4), "pong");
    // Closing the peer's side is what ends this run, well inside the five seconds, and a close by
    // the peer counts as success when nothing was expected.
    conn.Reset();
    EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
    EXPECT_EQ(cli.Err(), "") << "-q";
}

TEST(CliUsage, TheProgramLinksNoQtAndNoWindowLibrary) {
    CliProcess ldd("/usr/bin/ldd", {CliPath()});
    // This has to be fatal: if ldd fails its output may be empty, and the searches below, which
    // want nothing found, would then all pass without having looked at the program.
    ASSERT_EQ(ldd.WaitExit(), 0) << ldd.Err();
    // ldd lists the libraries that the program's own libraries pull in too, so an indirect
    // dependency on one of these is caught as well. The names carry no version suffix, which makes
    // any version match.
    for (const char* library : {"libQt6", "libX11", "libxcb", "libGL"})
        EXPECT_EQ(ldd.Out().find(library), std::string::npos) << library << " in\n" << ldd.Out();
}

// ---- network failures ------------------------------------------------------------------

TEST(CliFailures, NetworkFailuresGiveThePagesTextTheReasonAndStatus1) {
    // These two hold their ports for the whole test, so the "port taken" rows fail in bind. The
    // "name not found" row for TCP uses the listener's port as well: its failure can then come
    // from the name and not from a port nobody serves.
    LoopbackListener busy;
    UdpPeer udpBusy;
    // The first row needs the opposite, a port with no listener, which FreePort supplies. Each
    // message pairs the text of the page with the reason, so both halves must be there in this
    // order.
    const struct {
        const char* what;
        Args args;
        const char* message;
    } cases[] = {
        {"refused",
         {"tcp", "connect", "127.0.0.1", Port(FreePort()), "--send", "x"},
         "connect wrong: Connection refused"},
        {"name not found",
         {"tcp", "connect", "nowhere", Port(busy.Port())},
         "connect wrong: host not found"},
        {"udp name not found",
         {"udp", "send", "nowhere", "9", "--send", "x"},
         "SEND error: host not found"},
        {"port taken",
         {"tcp", "listen", Port(busy.Port())},
         "create wrong: Address already in use"},
        {"udp port taken",
         {"udp", "bind", Port(udpBusy.Port())},
         "create wrong: Address already in use"},
    };
    for (const auto& c : cases) {
        // The third argument is the child's table of names. It holds "peer" and nothing else, so
        // "nowhere" fails at once and in the same way on every machine, whatever its DNS would
        // say.
        CliProcess cli(CliPath(), c.args, "peer=127.0.0.1");
        EXPECT_EQ(cli.WaitExit(), 1) << c.what << ": " << cli.Err();
        EXPECT_NE(cli.Err().find(c.message), std::string::npos) << c.what << ": " << cli.Err();
    }
}

TEST(CliFailures, ANameFromTheResolverTableConnects) {
    LoopbackListener listener;
    CliProcess cli(CliPath(), {"tcp", "connect", "peer", Port(listener.Port()), "--send", "hi"},
                   "peer=127.0.0.1");
    UniqueFd conn = listener.Accept();
    ASSERT_TRUE(conn.Valid());
    // The bytes reaching this listener prove that the table's address was used; exit status 0
    // alone would not show where the connection went.
    EXPECT_EQ(ReadCount(conn.Get(), 2), "hi");
    EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
}

// ---- TCP -----------------------------------------------------------------------------------

TEST(CliTcp, ConnectSendsTextAndHexAndShowsTheAnswerInEachView) {
    // In the hex row a digit pairs with the character after it, and a character that is no digit
    // counts as 0. "1 " therefore gives 10, "23" gives 23, "0x" gives 00 and "41" gives 41. The
    // explicit length 4 keeps the zero byte inside the expected string.
    const struct {
        Args send;
        std::string wire;
        const char* view;
    } cases[] = {
        {{"--send", "hello"}, "hello", "text"},
        {{"--hex-send", "1 23 0x41"}, std::string("\x10\x23\x00\x41", 4), "hex"},
    };
    for (const auto& c : cases) {
        LoopbackListener listener;
        // Five bytes chosen to be awkward for a view: a CR LF in the middle and a last byte that
        // is not valid UTF-8. Their number goes to --until-bytes, so the client ends by itself
        // once the whole answer is in.
        const std::string answer = "A\r\nB\xFF";
        Args args = {"tcp",    "connect", "127.0.0.1",     Port(listener.Port()),
                     "--view", c.view,    "--until-bytes", std::to_string(answer.size())};
        args.insert(args.end(), c.send.begin(), c.send.end());
        CliProcess cli(CliPath(), args);
        UniqueFd conn = listener.Accept();
        ASSERT_TRUE(conn.Valid());
        EXPECT_EQ(ReadCount(conn.Get(), c.wire.size()), c.wire);
        ASSERT_TRUE(SendAll(conn.Get(), answer));
        EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
        // The expected lines are made for the same view as the child was given. For text, the flag
        // passed to ShownAs is false.
        EXPECT_EQ(cli.Out(), ShownAs(answer, std::string(c.view) == "hex"));
        EXPECT_NE(cli.Err().find("Status: 1 已连接：127.0.0.1:" + Port(listener.Port())),
                  std::string::npos)
            << cli.Err();
    }
}

TEST(CliTcp, TheEncodingEncodesTheSendAndDecodesTheTextView) {
    // wire is what the text must become, and shown is what answer must become. In the gbk row C4
    // E3 and BA C3 are two characters, while the last byte, 81, starts a pair that never ends and
    // shows as U+FFFD (EF BF BD). In the latin1 row one byte is one character: FF is U+00FF.
    const struct {
        const char* encoding;
        std::string text, wire, answer, shown;
    } cases[] = {
        {"gbk", "中文", "\xD6\xD0\xCE\xC4", "\xC4\xE3\xBA\xC3\x81", "你好\xEF\xBF\xBD\n"},
        {"latin1", "é", "\xE9", "\xFF", "ÿ\n"},
    };
    for (const auto& c : cases) {
        LoopbackListener listener;
        CliProcess cli(CliPath(), {"tcp", "connect", "127.0.0.1", Port(listener.Port()), "--send",
                                   c.text, "--encoding", c.encoding, "--view", "text",
                                   "--until-bytes", std::to_string(c.answer.size())});
        UniqueFd conn = listener.Accept();
        ASSERT_TRUE(conn.Valid());
        EXPECT_EQ(ReadCount(conn.Get(), c.wire.size()), c.wire) << c.encoding;
        ASSERT_TRUE(SendAll(conn.Get(), c.answer));
        EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
        EXPECT_EQ(cli.Out(), c.shown) << c.encoding;
    }
}

TEST(CliTcp, ListenEchoesOneClientAtATimeAndServesTheNext) {
    // Port 0 lets the system choose, so parallel tests do not collide. StartedPort then gives the
    // number the child really got, and returns once the child is ready for connections.
    CliProcess cli(CliPath(), {"tcp", "listen", "0", "--echo", "--view", "hex", "--stats"});
    const unsigned port = StartedPort(cli);
    UniqueFd first = ConnectLoopback(static_cast<std::uint16_t>(port));
    // The kernel completes this connection from the accept queue, so connecting succeeds although
    // the program is still busy with the first client.
    UniqueFd second = ConnectLoopback(static_cast<std::uint16_t>(port));
    ASSERT_TRUE(cli.WaitForErr("Status: 3"));
    ASSERT_TRUE(SendAll(first.Get(), "ping"));
    EXPECT_EQ(ReadCount(first.Get(), 4), "ping");
    // The first block has to be shown before that client leaves; the exact order of the two blocks
    // is compared at the end.
    ASSERT_TRUE(cli.WaitForOut(ShownAs("ping", true)));
    first.Reset();
    // The queued client is served once the first has gone.
    ASSERT_TRUE(SendAll(second.Get(), "pong!"));
    EXPECT_EQ(ReadCount(second.Get(), 5), "pong!");
    cli.Signal(SIGTERM);
    // A run ended by a signal exits with 128 plus its number, as a shell reports it: 128 + 15 =
    // 143 for SIGTERM.
    EXPECT_EQ(cli.WaitExit(), 143);
    EXPECT_EQ(cli.Out(), ShownAs("ping", true) + ShownAs("pong!", true));
    // The counters run over both clients: 4 bytes of "ping" and 5 of "pong!" make 9 received, and
    // the echo sent the same 9 back.
    EXPECT_NE(cli.Err().find("RX:9, TX:9"), std::string::npos) << cli.Err();
}

TEST(CliTcp, PeriodicSendsWithCountAndReplyTimes) {
    LoopbackListener listener;
    // Four sends of 3 bytes give TX 12 and four answers of 2 bytes give RX 8. For the last two of
    // those 8 the client must still take the reply to its final send before it ends.
    CliProcess cli(CliPath(),
                   {"tcp", "connect", "127.0.0.1", Port(listener.Port()), "--send", "abc",
                    "--every", "20", "--count", "4", "--stats", "--view", "none"});
    UniqueFd conn = listener.Accept();
    ASSERT_TRUE(conn.Valid());
    // Each answer goes out after its own send has been read in full and before the next is read.
    // That pairs replies with sends one to one, so the statistics must report none unanswered.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(ReadCount(conn.Get(), 3), "abc") << "send " << i;
        ASSERT_TRUE(SendAll(conn.Get(), "ok"));
    }
    EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
    EXPECT_EQ(cli.Out(), "");
    EXPECT_NE(cli.Err().find("RX:8, TX:12"), std::string::npos) << cli.Err();
    EXPECT_NE(cli.Err().find("unanswered 0"), std::string::npos) << cli.Err();
    EXPECT_NE(cli.Err().find("ms\n"), std::string::npos) << "the time label: " << cli.Err();
}

TEST(CliTcp, TheLineEndAndTheEscapesGoWithTextSendsOnly) {
    // A repeated --line-end replaces the earlier one, so "crlf" then "none" adds nothing. In the
    // latin1 row the typed character is encoded to E9, while the escape gives the byte E9
    // directly. Without --escapes a backslash and an "r" are sent as two characters, and a hex
    // send takes neither option: "41" stays one byte.
    const struct {
        Args options;
        std::string wire;
    } cases[] = {
        {{"--send", "AT", "--crlf"}, "AT\r\n"},
        {{"--send", "AT", "--line-end", "lf"}, "AT\n"},
        {{"--send", "AT", "--line-end", "cr"}, "AT\r"},
        {{"--send", "AT", "--line-end", "crlf", "--line-end", "none"}, "AT"},
        {{"--send", R"(A\tB\x00\\)", "--escapes"}, std::string("A\tB\0\\", 5)},
        {{"--send", R"(é\xE9)", "--escapes", "--encoding", "latin1", "--crlf"}, "\xE9\xE9\r\n"},
        {{"--send", R"(\r)"}, R"(\r)"},
        {{"--hex-send", "41", "--crlf", "--escapes"}, "A"},
    };
    for (const auto& c : cases) {
        LoopbackListener listener;
        // Two sends show that the line end goes after each of them and not once at the close,
        // which is why the expected bytes are the wire text twice.
        Args args = {"tcp", "connect", "127.0.0.1", Port(listener.Port()), "--count", "2"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        CliProcess cli(CliPath(), args);
        UniqueFd conn = listener.Accept();
        ASSERT_TRUE(conn.Valid());
        EXPECT_EQ(ReadCount(conn.Get(), 2 * c.wire.size()), c.wire + c.wire) << c.options[1];
        EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
    }
}

// A saved message goes out with its own hex flag, line end and escapes, from the file --messages
// names or the user's own (found from XDG_CONFIG_HOME, as the window program finds it); an
// unknown name is a usage error that lists the names.
TEST(CliTcp, ASavedMessageIsSentAsTheMessagesMenuSendsIt) {
    TempDir dir;
    const std::string file = dir.File("mine.jsonl");
    // The text of "tab" passes three readers. The four backslashes here are two in the file, JSON
    // makes them one, and the message's escapes turn that backslash and "t" into a tab. "frame" is
    // hex with a line end set, which must not be added. The damaged fourth line must leave the
    // three before it usable.
    WriteWholeFile(file, "{\"name\":\"login\",\"text\":\"user 管理员\",\"line_end\":\"crlf\"}\n"
                         "{\"name\":\"frame\",\"text\":\"41 00 42\",\"hex\":true,"
                         "\"line_end\":\"lf\"}\n"
                         "{\"name\":\"tab\",\"text\":\"a\\\\tb\",\"escapes\":true}\n"
                         "not a message\n");
    // The folder below XDG_CONFIG_HOME in which the program looks for the user's own messages when
    // --messages is not given. Name and file name must match the program's exactly, or the "own"
    // row finds no message.
    const std::string profile = dir.File("config/Local AppWizard-Generated Applications");
    std::filesystem::create_directories(profile);
    WriteWholeFile(profile + "/tarvex-messages.jsonl", "{\"name\":\"own\",\"text\":\"mine\"}\n");
    const struct {
        Args options;
        std::string wire;
    } cases[] = {
        {{"--message", "login", "--messages", file}, "user 管理员\r\n"},
        {{"--messages", file, "--message", "frame", "--crlf"}, std::string("A\0B", 3)},
        {{"--message", "tab", "--messages", file}, "a\tb"},
        {{"--message", "own"}, "mine"},
    };
    // Each child gets an XDG_CONFIG_HOME inside the temporary folder, also where --messages names
    // a file, so the messages of whoever runs the tests play no part.
    for (const auto& c : cases) {
        LoopbackListener listener;
        Args args = {"tcp", "connect", "127.0.0.1", Port(listener.Port())};
        args.insert(args.end(), c.options.begin(), c.options.end());
        CliProcess cli(CliPath(), args, "",
                       {"-XDG_CONFIG_HOME", "XDG_CONFIG_HOME=" + dir.File("config")});
        UniqueFd conn = listener.Accept();
        ASSERT_TRUE(conn.Valid()) << cli.Err();
        EXPECT_EQ(ReadCount(conn.Get(), c.wire.size()), c.wire) << c.options[1];
        EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
    }

    // Both refused runs below name this peer's port, so one look at its queue at the end answers
    // for the two of them.
    UdpPeer peer;
    CliProcess unknown(CliPath(), {"udp", "send", "127.0.0.1", Port(peer.Port()), "--message",
                                   "logout", "--messages", file});
    EXPECT_EQ(unknown.WaitExit(), 2);
    // The names must come in the order of the file, one to a line, and without the damaged entry,
    // which is reported by its line number instead.
    EXPECT_NE(unknown.Err().find("no saved message named 'logout' in " + file +
                                 "; the saved messages:\n  login\n  frame\n  tab\n"),
              std::string::npos)
        << unknown.Err();
    EXPECT_NE(unknown.Err().find(file + ":4: left out: not JSON"), std::string::npos)
        << "the damaged line is named";
    // The folder "empty" is never created. A missing messages file therefore reads as a list
    // without entries, and the message says so instead of complaining about the file.
    CliProcess none(CliPath(), {"udp", "send", "127.0.0.1", Port(peer.Port()), "--message", "x"},
                    "", {"-XDG_CONFIG_HOME", "XDG_CONFIG_HOME=" + dir.File("empty")});
    EXPECT_EQ(none.WaitExit(), 2);
    EXPECT_NE(none.Err().find("(it has none)"), std::string::npos) << none.Err();
    EXPECT_FALSE(peer.Receive(50).has_value()) << "nothing was sent";
}

// ---- UDP -----------------------------------------------------------------------------------

TEST(CliUdp, SendDirectInTextAndHex) {
    // A hex text without a single digit still sends a datagram, one of length 0. A last digit left
    // alone gets a low half of 0, so "414" is 41 40. In "0x41" the "0" pairs with the "x" and
    // gives 00 first.
    const struct {
        Args send;
        std::string datagram;
    } cases[] = {
        {{"--send", "text"}, "text"},
        {{"--hex-send", "41 42 43"}, "ABC"},
        {{"--hex-send", "xyz, ;"}, ""},
        // As the help says.
        {{"--hex-send", "0x41"}, std::string("\x00\x41", 2)},
        {{"--hex-send", "414"}, "\x41\x40"},
    };
    for (const auto& c : cases) {
        UdpPeer peer;
        Args args = {"udp", "send", "127.0.0.1", Port(peer.Port())};
        args.insert(args.end(), c.send.begin(), c.send.end());
        CliProcess cli(CliPath(), args);
        EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
        auto d = peer.Receive();
        // An empty datagram differs from none: has_value must be true even for the row whose bytes
        // are empty.
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->bytes, c.datagram);
    }
}

// A text of one datagram stays one with its line end; a longer one is split as before, the line
// end riding with the last piece.
TEST(CliUdp, ALineEndRidesWithTheLastDatagramOfAText) {
    // 60000 bytes is the size of a full piece. A text of exactly that size takes CR LF along and
    // goes as one datagram of 60002, which still fits the 65507 bytes UDP can carry over IPv4. One
    // character more and the text is cut: 60000 first, then the last character with CR LF, 3
    // bytes.
    const std::string full(60000, 'a');
    const struct {
        std::string text;
        std::vector<std::size_t> sizes;
    } cases[] = {
        {full, {60002}},
        {full + "b", {60000, 3}},
    };
    for (const auto& c : cases) {
        UdpPeer peer;
        CliProcess cli(CliPath(),
                       {"udp", "send", "127.0.0.1", Port(peer.Port()), "--send", c.text, "--crlf"});
        EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
        std::string got;
        for (std::size_t size : c.sizes) {
            auto d = peer.Receive();
            ASSERT_TRUE(d.has_value());
            EXPECT_EQ(d->bytes.size(), size);
            got += d->bytes;
        }
        EXPECT_EQ(got, c.text + "\r\n");
        // The sizes above are checked one by one, so an extra datagram, for instance the line end
        // sent by itself, would show up here.
        EXPECT_FALSE(peer.Receive(50).has_value());
    }
}

TEST(CliUdp, TheViewsAreTheLogsLinesForTheSameBlocks) {
    // The blocks cover what a line renderer can trip over: a CR LF inside, a zero byte, a valid
    // character followed by a cut one, an empty datagram, and a lone CR at the end.
    const std::vector<std::string> blocks = {
        "plain", "two\r\nlines", std::string("zero\0cut", 8), "\xE4\xB8\xAD bad \xC3", "", "end\r",
    };
    for (const char* view : {"text", "hex"}) {
        CliProcess cli(CliPath(), {"udp", "bind", "0", "--view", view});
        const unsigned port = StartedPort(cli);
        UdpPeer peer;
        std::string expected;
        for (const std::string& b : blocks) {
            ASSERT_TRUE(peer.SendTo(static_cast<std::uint16_t>(port), b));
            expected += ShownAs(b, std::string(view) == "hex");
            // Waiting for each block to be shown before the next is sent keeps a slow child from
            // falling behind. The length is compared here and the content after the exit, so wrong
            // text of the right length is reported once, as a full difference.
            ASSERT_TRUE(cli.WaitFor([&] { return cli.Out().size() >= expected.size(); }))
                << view << ": " << cli.Out();
        }
        cli.Signal(SIGINT);
        EXPECT_EQ(cli.WaitExit(), 130);
        EXPECT_EQ(cli.Out(), expected) << view;
    }
}

// With --timestamps every line a block makes starts with its time, as in the pages' logs.
TEST(CliUdp, TheDumpViewIsTheLogsDumpLines) {
    // Eighteen bytes: sixteen fill the first row, and CR and LF are left for a second.
    const std::string datagram = "0123456789abcdef\r\n";
    CliProcess cli(CliPath(), {"udp", "bind", "0", "--view", "dump", "--until-bytes",
                               std::to_string(datagram.size())});
    const unsigned port = StartedPort(cli);
    UdpPeer peer;
    ASSERT_TRUE(peer.SendTo(static_cast<std::uint16_t>(port), datagram));
    EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
    // The second row has 14 of 16 cells free at 3 columns each, 42 in all, and two blanks before
    // the character column. One of the two is the "+ 1" and the other opens the last literal.
    // Control characters show as dots.
    EXPECT_EQ(cli.Out(), "0000  30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66  0123456789abcdef\n"
                         "0010  0D 0A" +
                             std::string(3 * 14 + 1, ' ') + " ..\n");
}

TEST(CliUdp, TimestampsStartEveryLineOfABlock) {
    CliProcess cli(CliPath(), {"udp", "bind", "0", "--view", "text", "--timestamps"});
    const unsigned port = StartedPort(cli);
    UdpPeer peer;
    ASSERT_TRUE(peer.SendTo(static_cast<std::uint16_t>(port), "line1\r\nline2\r\n"));
    // The text ends with CR LF, so it makes three lines, the last one empty. Waiting for three
    // line ends ensures that the signal does not cut the block short.
    ASSERT_TRUE(cli.WaitFor([&] {
        const std::string out = cli.Out();
        return std::count(out.begin(), out.end(), '\n') >= 3;
    })) << cli.Out();
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.WaitExit(), 130);
    // Hours, minutes, seconds and milliseconds with one blank after them. regex_match must cover
    // the whole output, so a line without its time, or anything extra, fails; the third line is a
    // time and nothing else.
    const std::string time = R"(\d\d:\d\d:\d\d\.\d{3} )";
    EXPECT_TRUE(
        std::regex_match(cli.Out(), std::regex(time + "line1\n" + time + "line2\n" + time + "\n")))
        << cli.Out();
}

TEST(CliUdp, BindEchoesToTheLatestSenderAndCounts) {
    CliProcess cli(CliPath(), {"udp", "bind", "0", "--echo", "--view", "none", "--stats"});
    const unsigned port = StartedPort(cli);
    // The first peer has its echo before the second one sends, so which of them is the latest
    // sender is settled at each step.
    UdpPeer a, b;
    ASSERT_TRUE(a.SendTo(static_cast<std::uint16_t>(port), "from a"));
    auto ea = a.Receive();
    ASSERT_TRUE(ea.has_value());
    EXPECT_EQ(ea->bytes, "from a");
    ASSERT_TRUE(b.SendTo(static_cast<std::uint16_t>(port), "b"));
    auto eb = b.Receive();
    ASSERT_TRUE(eb.has_value());
    EXPECT_EQ(eb->bytes, "b");
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.WaitExit(), 130);
    // The status line must name the second peer's port, which shows that the connected address
    // moved on from the first sender.
    EXPECT_NE(cli.Err().find("Status: 2 已连接：127.0.0.1:" + Port(b.Port())), std::string::npos)
        << cli.Err();
    // 6 bytes of "from a" and 1 of "b", each sent back once, give 7 in both directions.
    EXPECT_NE(cli.Err().find("RX:7, TX:7"), std::string::npos) << cli.Err();
}

// ---- page settings -------------------------------------------------------------------------

void WritePageSettings(const std::string& path, const char* section, const char* typeKey, int type,
                       unsigned port, const char* send, int hexSend, int autoAck, int continuous,
                       int interval) {
    // A PersistedField holds a pointer to an int or to a CString with the other one null, so each
    // value needs a variable of its own to point to. Hex view and automatic clearing are fixed at
    // 1 for every caller; tests that check the output must expect hex.
    int t = type, p = static_cast<int>(port), hexView = 1, autoClear = 1, cont = continuous,
        iv = interval, ack = autoAck, hs = hexSend, noView = 0;
    CString ip = "127.0.0.1", data = send;
    const PersistedField fields[] = {
        {typeKey, &t, nullptr},
        {"m_nPort", &p, nullptr},
        {"m_bHexView", &hexView, nullptr},
        {"m_bAutoClear", &autoClear, nullptr},
        {"m_bContinuous", &cont, nullptr},
        {"m_nSendInterval", &iv, nullptr},
        {"m_bAutoAck", &ack, nullptr},
        {"m_bHexSend", &hs, nullptr},
        {"m_bNoView", &noView, nullptr},
        {"m_remoteIp", nullptr, &ip},
        {"m_sendData", nullptr, &data},
    };
    // The last argument is the number of entries in fields. Adding or removing a setting above
    // means changing it too: too large a count reads past the array, and too small a one leaves
    // the last settings out.
    SavePersistedFields(path.c_str(), section, fields, 11);
}

TEST(CliPage, UdpPageSendsDirectOnItsTimerFromItsSettings) {
    ScopedWorkDir work;
    UdpPeer peer;
    // Type 1 with hex send on, automatic answer off and a 20 ms timer on. Read as hex, "41 42;x"
    // gives 41 and 42, and the rest holds no digit, so each send is "AB". The file goes where the
    // child looks without --config, hence the work folder made first.
    WritePageSettings(kConfigFile, "UdpSettings", "m_nUdpType", 1, peer.Port(), "41 42;x", 1, 0, 1,
                      20);
    CliProcess cli(CliPath(), {"page", "udp", "--count", "3", "--stats"});
    for (int i = 0; i < 3; ++i) {
        auto d = peer.Receive();
        ASSERT_TRUE(d.has_value()) << "send " << i << ": " << cli.Err();
        // The send text comes back exactly as the page stored it, ";" included.
        EXPECT_EQ(d->bytes, "AB");
    }
    EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
    // Three sends of two bytes; the peer never answers.
    EXPECT_NE(cli.Err().find("RX:0, TX:6"), std::string::npos) << cli.Err();
}

TEST(CliPage, TcpPageListensAndEchoesFromAConfigFileNamedByOption) {
    TempDir dir;
    // The port has to be a real number here, not 0, because it is written to the settings before
    // the child starts and the test connects to that same number.
    const unsigned port = FreePort();
    WritePageSettings(dir.File("saved.ini"), "TcpClientSettings", "m_TcpType", 1, port, "", 0, 1, 0,
                      100);
    CliProcess cli(CliPath(), {"page", "tcp", "--config", dir.File("saved.ini")});
    // Connecting before the child listens would be refused, so the test waits for the status that
    // a listening page prints.
    ASSERT_TRUE(cli.WaitForErr("Status: 2")) << cli.Err();
    UniqueFd conn = ConnectLoopback(static_cast<std::uint16_t>(port));
    ASSERT_TRUE(SendAll(conn.Get(), "echo me"));
    EXPECT_EQ(ReadCount(conn.Get(), 7), "echo me");
    // The view is hex because WritePageSettings stores it so; no option on the command line asks
    // for it.
    ASSERT_TRUE(cli.WaitForOut(ShownAs("echo me", true)));
    cli.Signal(SIGTERM);
    EXPECT_EQ(cli.WaitExit(), 143);
}

TEST(CliPage, AHandEditedConfigFileReadsAsTheWindowProgramReadsIt) {
    // The same store as the window program's: a byte order mark, lone CRs or CR LFs as line
    // ends, comments after values.
    for (const char* end : {"\r", "\r\n"}) {
        // For "\r" the character after it is the terminator, for "\r\n" it is the LF, so this one
        // test tells the two line ends apart for the trace.
        SCOPED_TRACE(end[1] != '\0' ? "CR LF" : "lone CR");
        TempDir dir;
        const unsigned port = FreePort();
        const std::string e = end;
        // Written by hand and not through SavePersistedFields, so the reader meets spaces around
        // "=", comments after the numbers and a mark in front of the first section name. If any of
        // these spoiled a line, the page would not listen on this port or would not echo, and the
        // steps below would fail.
        WriteWholeFile(dir.File("edited.ini"),
                       "\xEF\xBB\xBF[TcpClientSettings]" + e + "m_TcpType = 1 ; server" + e +
                           "m_nPort = " + Port(port) + "   ; mine" + e + "m_bAutoAck=1" + e);
        CliProcess cli(CliPath(), {"page", "tcp", "--config", dir.File("edited.ini")});
        ASSERT_TRUE(cli.WaitForErr("Status: 2")) << cli.Err();
        UniqueFd conn = ConnectLoopback(static_cast<std::uint16_t>(port));
        ASSERT_TRUE(SendAll(conn.Get(), "echo me"));
        EXPECT_EQ(ReadCount(conn.Get(), 7), "echo me");
        cli.Signal(SIGTERM);
        EXPECT_EQ(cli.WaitExit(), 143);
    }
}

TEST(CliPage, AConfigFileThatIsNotARegularFileCannotBeRead) {
    // As the settings store takes it; a FIFO opened to look at it would block for good.
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe.ini").c_str(), 0600), 0);
    // A FIFO, a folder and a device: three kinds of path that exist and yet hold no settings file.
    // Each must be refused by name and not taken as an empty file, which would start a page with
    // default settings.
    for (const std::string& path : {dir.File("pipe.ini"), dir.Path(), std::string("/dev/null")}) {
        CliProcess cli(CliPath(), {"page", "udp", "--config", path});
        EXPECT_EQ(cli.WaitExit(), 2) << path << ": " << cli.Err();
        EXPECT_NE(cli.Err().find("cannot read '" + path + "'"), std::string::npos) << cli.Err();
        EXPECT_EQ(cli.Out(), "") << "nothing on standard output";
        EXPECT_EQ(cli.Err().find("Status"), std::string::npos) << "no page ran: " << cli.Err();
    }
}

// True while the process has a TCP socket that is still connecting (SYN_SENT).
bool IsConnecting(pid_t pid) {
    std::set<std::string> inodes;
    const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(
             fdDir, std::filesystem::directory_options::skip_permission_denied)) {
        // The child may close a descriptor between the listing and this read. The error code makes
        // that entry be skipped instead of throwing out of the poll.
        std::error_code ec;
        const std::string link = std::filesystem::read_symlink(entry.path(), ec).string();
        // A socket's link reads "socket:[12345]". Eight characters stand before the number and one
        // after it, so for this link of 14 characters substr(8, 5) is "12345".
        if (!ec && link.rfind("socket:[", 0) == 0)
            inodes.insert(link.substr(8, link.size() - 9));
    }
    std::istringstream table(ReadWholeFile("/proc/net/tcp"));
    std::string line;
    // The first line holds the column titles and has to be dropped before rows are read.
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        const std::vector<std::string> f{std::istream_iterator<std::string>(fields),
                                         std::istream_iterator<std::string>()};
        // Split at blanks, a row has its state in column 3 and its inode in column 9, counted from
        // 0; "02" is SYN_SENT. The size is tested first so that a short row is never indexed past
        // its end.
        if (f.size() > 9 && f[3] == "02" && inodes.count(f[9]) != 0)
            return true;
    }
    return false;
}

// ---- ending a run --------------------------------------------------------------------------

TEST(CliEnd, SigintEndsCleanlyWithTheCaptureCompleteAndStatsPrinted) {
    TempDir dir;
    const std::string capture = dir.File("capture.bin");
    CliProcess cli(CliPath(), {"udp", "bind", "0", "--capture", capture, "--stats"});
    const unsigned port = StartedPort(cli);
    UdpPeer peer;
    // The zero byte in the middle shows that the capture goes by length and does not stop at a
    // terminator.
    ASSERT_TRUE(peer.SendTo(static_cast<std::uint16_t>(port), std::string("\x01\x00\x02", 3)));
    ASSERT_TRUE(peer.SendTo(static_cast<std::uint16_t>(port), "xyz"));
    // Waiting for the second datagram's line means both have been handled before the signal comes,
    // so the capture and the counters have fixed expected values.
    ASSERT_TRUE(cli.WaitForOut("78 79 7A \n"));
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.WaitExit(), 130);
    // The capture holds the received bytes back to back, with no mark between the two datagrams.
    EXPECT_EQ(ReadWholeFile(capture), std::string("\x01\x00\x02xyz", 6));
    EXPECT_NE(cli.Err().find("RX:6, TX:0"), std::string::npos) << cli.Err();
}

TEST(CliEnd, SigintCutsAWaitingConnectShort) {
    // A listener whose accept queue is full drops new handshakes: the connect waits.
    LoopbackListener full(0);
    // These sockets must stay open until the child has ended. Dropping one could free a place in
    // the accept queue, and the child's connect would then succeed instead of waiting.
    std::vector<UniqueFd> queued;
    for (int i = 0; i < 4; ++i)
        queued.push_back(ConnectLoopbackNonBlocking(full.Port()));
    CliProcess cli(CliPath(), {"tcp", "connect", "127.0.0.1", Port(full.Port()), "--stats"});
    // The signal is held back until the kernel shows the socket in SYN_SENT; sent sooner, it could
    // arrive before the connect had begun and would test something else.
    ASSERT_TRUE(cli.WaitFor([&] { return IsConnecting(cli.Pid()); })) << cli.Err();
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.WaitExit(5000), 130) << "well before the connect bound: " << cli.Err();
    // An interrupted connect is reported as the user's choice and not as a network failure, and
    // the statistics are still printed, with both counters at zero.
    EXPECT_EQ(cli.Err().find("connect wrong"), std::string::npos) << cli.Err();
    EXPECT_NE(cli.Err().find("RX:0, TX:0"), std::string::npos) << cli.Err();
}

TEST(CliEnd, AClosedStandardOutputEndsTheRunQuietly) {
    CliProcess cli(CliPath(), {"udp", "bind", "0", "--view", "hex"});
    const unsigned port = StartedPort(cli);
    // The reader goes away after the start, so the child first learns of it when it writes a
    // received block. The start itself is followed on standard error, which stays open.
    cli.CloseOut();
    UdpPeer peer;
    // Bounded: a few datagrams are enough for the write that finds no reader.
    for (int i = 0; i < 200 && cli.WaitExit(20) == -1; ++i)
        peer.SendTo(static_cast<std::uint16_t>(port), "data");
    // A reader that has had enough, as in a pipe to head, is a normal end with status 0. Other
    // failures to write, such as a full device, exit with 1.
    EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
    EXPECT_EQ(cli.TermSignal(), 0) << "no SIGPIPE";
}

TEST(CliEnd, ForAndUntilBytesEndTheRun) {
    CliProcess timed(CliPath(), {"udp", "bind", "0", "--for", "0.2"});
    EXPECT_EQ(timed.WaitExit(), 0);
    // The byte count runs across datagrams: "abc" leaves the run at 3 of 5, which the -1 below
    // confirms, and "de" brings it to exactly 5.
    CliProcess counted(CliPath(), {"udp", "bind", "0", "--until-bytes", "5"});
    const unsigned port = StartedPort(counted);
    UdpPeer peer;
    ASSERT_TRUE(peer.SendTo(static_cast<std::uint16_t>(port), "abc"));
    ASSERT_TRUE(counted.WaitForOut("61 62 63"));
    EXPECT_EQ(counted.WaitExit(100), -1) << "3 bytes of 5";
    ASSERT_TRUE(peer.SendTo(static_cast<std::uint16_t>(port), "de"));
    EXPECT_EQ(counted.WaitExit(), 0);
}

// ---- send files, sinks and signals ---------------------------------------------------------

// A file of size bytes that takes no room: its bytes read as zeros.
std::string SparseFile(const TempDir& dir, const std::string& name, off_t size) {
    // truncate works on an existing file, so an empty one is written first and then lengthened.
    const std::string path = dir.File(name);
    WriteWholeFile(path, "");
    EXPECT_EQ(::truncate(path.c_str(), size), 0);
    return path;
}

// The number after "TX:" in the counters line --stats printed.
long long StatsTx(const std::string& err) {
    std::smatch m;
    // -1 stands for a missing counters line. No real total can be mistaken for it, and the
    // comparisons with a lower bound fail as they should.
    if (!std::regex_search(err, m, std::regex("RX:-?[0-9]+, TX:(-?[0-9]+)")))
        return -1;
    return std::stoll(m[1].str());
}

TEST(CliSendFile, ATcpFileGoesWholeInPiecesAndByteExact) {
    TempDir dir;
    // Counting numbers never repeat in a cycle, so a piece that is lost, doubled or out of order
    // changes the bytes. The total is a little over three times 256 KiB, which leaves a short last
    // piece.
    std::string content;
    for (int i = 0; content.size() < 3 * 256 * 1024 + 1000; ++i)
        content += std::to_string(i) + ",";
    WriteWholeFile(dir.File("data.bin"), content);
    LoopbackListener listener;
    CliProcess cli(CliPath(), {"tcp", "connect", "127.0.0.1", Port(listener.Port()), "--send-file",
                               dir.File("data.bin"), "--count", "2", "--stats"});
    UniqueFd conn = listener.Accept();
    ASSERT_TRUE(conn.Valid());
    // A plain comparison inside EXPECT_TRUE keeps a failure from printing more than a megabyte of
    // content, which EXPECT_EQ would do.
    EXPECT_TRUE(ReadCount(conn.Get(), 2 * content.size()) == content + content);
    EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
    EXPECT_EQ(StatsTx(cli.Err()), static_cast<long long>(2 * content.size())) << cli.Err();
}

TEST(CliSendFile, AFileOfAnySizeStreamsAndForEndsItsSend) {
    // A terabyte that would never fit in memory: the run sends what the peer takes and ends
    // at --for with what the system took counted.
    TempDir dir;
    // The shift is done in off_t because 1 << 40 does not fit an int. The file is sparse, so it
    // needs next to no room on the disk.
    const std::string huge = SparseFile(dir, "huge.bin", off_t{1} << 40);
    LoopbackListener listener;
    CliProcess cli(CliPath(), {"tcp", "connect", "127.0.0.1", Port(listener.Port()), "--send-file",
                               huge, "--for", "0.3", "--stats"});
    UniqueFd conn = listener.Accept();
    ASSERT_TRUE(conn.Valid());
    // The peer takes 1 MiB and then stops reading while it keeps the connection open. The socket
    // buffers fill and the child's send is stuck part way, which is the state --for has to end.
    const std::string got = ReadCount(conn.Get(), 1 << 20);
    EXPECT_GE(got.size(), 1u << 20);
    EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](char c) { return c == '\0'; }));
    EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
    // The system must have taken at least what the peer read. Anything still in the buffers comes
    // on top, so there is no exact figure to expect.
    EXPECT_GE(StatsTx(cli.Err()), 1 << 20) << cli.Err();
}

TEST(CliSendFile, StatsCountWhatTheSystemTookBeforeASendFailedPartWay) {
    TempDir dir;
    // 64 MiB is far more than socket buffers normally hold, so the child is still in the middle of
    // its send when the peer breaks off.
    const std::string file = SparseFile(dir, "big.bin", 64 << 20);
    LoopbackListener listener;
    CliProcess cli(CliPath(), {"tcp", "connect", "127.0.0.1", Port(listener.Port()), "--send-file",
                               file, "--stats"});
    UniqueFd conn = listener.Accept();
    ASSERT_TRUE(conn.Valid());
    ASSERT_GE(ReadCount(conn.Get(), 200000).size(), 200000u);
    // A reset, unlike an orderly close, makes the child's send fail with the reason checked below,
    // and the run ends as a network failure with status 1.
    CloseWithReset(conn);
    EXPECT_EQ(cli.WaitExit(), 1) << cli.Err();
    EXPECT_NE(cli.Err().find("Connection reset by peer"), std::string::npos) << cli.Err();
    // The two bounds enclose a partial count: at least the 200000 bytes the peer had read, and
    // less than the whole file.
    EXPECT_GE(StatsTx(cli.Err()), 200000) << cli.Err();
    EXPECT_LT(StatsTx(cli.Err()), 64 << 20) << cli.Err();
}

TEST(CliSendFile, AUdpFileGoesInDatagramsOf60000BytesAtTheRateAndStatsCountThem) {
    TempDir dir;
    // The letters repeat every 26 bytes, and 60000 is not a multiple of 26: it leaves 18, so the
    // second piece starts with "s" and not "a". Exchanged pieces therefore change the content.
    std::string content;
    for (int i = 0; content.size() < 2 * 60000 + 123; ++i)
        content += static_cast<char>('a' + i % 26);
    content.resize(2 * 60000 + 123);
    WriteWholeFile(dir.File("data.bin"), content);
    // The same file once unpaced and once at 50 datagrams a second. Pacing may alter when the
    // pieces leave, but neither their sizes nor their order.
    for (const Args& pace : {Args{}, Args{"--rate", "50"}}) {
        UdpPeer peer;
        Args args = {
            "udp",    "send", "127.0.0.1", Port(peer.Port()), "--send-file", dir.File("data.bin"),
            "--stats"};
        args.insert(args.end(), pace.begin(), pace.end());
        CliProcess cli(CliPath(), args);
        const Received got = ReceiveDatagrams(peer, 3);
        EXPECT_EQ(got.sizes, (std::vector<std::size_t>{60000, 60000, 123}));
        EXPECT_TRUE(got.bytes == content);
        EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
        EXPECT_NE(cli.Err().find("Datagrams: 3 sent, 0 received"), std::string::npos) << cli.Err();
    }
}

TEST(CliSendFile, ARateSpacesASeriesOfSends) {
    // Ten datagrams at 20 a second are spread over nine intervals: the run cannot end before
    // the last one's time, and the peer gets every one.
    UdpPeer peer;
    // 20 a second is one send every 50 ms, so nine intervals take 450 ms.
    CliProcess cli(CliPath(), {"udp", "send", "127.0.0.1", Port(peer.Port()), "--send", "tick",
                               "--count", "10", "--rate", "20", "--stats"});
    for (int i = 0; i < 10; ++i) {
        auto d = peer.Receive();
        ASSERT_TRUE(d.has_value()) << i;
        EXPECT_EQ(d->bytes, "tick");
    }
    EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
    EXPECT_NE(cli.Err().find("Datagrams: 10 sent"), std::string::npos) << cli.Err();
}

TEST(CliSinks, AFailedWriteOtherThanAClosedPipeSaysWhyAndExits1) {
    // Writes to /dev/full fail with "No space left on device" on Linux. The first row meets that
    // in the capture with the view off, the second in the view itself, and each message must name
    // the output that failed.
    const struct {
        const char* what;
        std::string command;
        const char* message;
    } cases[] = {
        {"capture", "exec \"$0\" udp bind 0 --capture /dev/full --until-bytes 3 --view none",
         "cannot write capture '/dev/full': No space left on device"},
        {"standard output", "exec \"$0\" udp bind 0 --until-bytes 3 >/dev/full",
         "cannot write standard output: No space left on device"},
    };
    for (const auto& c : cases) {
        // The shell is needed for the redirection. It puts the argument after the script into
        // "$0", and exec replaces the shell with the program, so the exit status and the streams
        // seen here belong to the program.
        CliProcess cli("/bin/sh", {"-c", c.command, CliPath()});
        const unsigned port = StartedPort(cli);
        UdpPeer peer;
        ASSERT_TRUE(peer.SendTo(static_cast<std::uint16_t>(port), "abc"));
        EXPECT_EQ(cli.WaitExit(), 1) << c.what << ": " << cli.Err();
        EXPECT_NE(cli.Err().find(c.message), std::string::npos) << c.what << ": " << cli.Err();
    }
}

TEST(CliSignals, EachSignalEndsWithItsShellStatusAfterTheStats) {
    // The statuses are 128 plus the signal: 2 gives 130, 15 gives 143 and 1 gives 129.
    const struct {
        int signal;
        int status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        CliProcess cli(CliPath(), {"udp", "bind", "0", "--stats"});
        const unsigned port = StartedPort(cli);
        UdpPeer peer;
        ASSERT_TRUE(peer.SendTo(static_cast<std::uint16_t>(port), "ab"));
        // Once the block is shown, the child has counted it, so the totals printed after the
        // signal are known: 2 bytes in one datagram.
        ASSERT_TRUE(cli.WaitForOut("61 62"));
        cli.Signal(c.signal);
        EXPECT_EQ(cli.WaitExit(), c.status) << c.signal << ": " << cli.Err();
        // The child must leave through its normal exit after catching the signal. Being killed by
        // it would look the same to a shell but would lose the statistics.
        EXPECT_EQ(cli.TermSignal(), 0);
        EXPECT_NE(cli.Err().find("RX:2, TX:0"), std::string::npos) << cli.Err();
        EXPECT_NE(cli.Err().find("Datagrams: 0 sent, 1 received"), std::string::npos) << cli.Err();
    }
}

TEST(CliSignals, ASignalTheParentIgnoredStaysIgnored) {
    // A signal ignored by trap '' stays ignored across exec, as nohup relies on. The program has
    // to notice this at the start and must not install its own handlers over it.
    CliProcess cli("/bin/sh", {"-c", "trap '' INT HUP; exec \"$0\" udp bind 0 --stats", CliPath()});
    const unsigned port = StartedPort(cli);
    cli.Signal(SIGINT);
    cli.Signal(SIGHUP);
    // Still bound and reading: a datagram sent after the signals is shown.
    UdpPeer peer;
    ASSERT_TRUE(peer.SendTo(static_cast<std::uint16_t>(port), "after"));
    ASSERT_TRUE(cli.WaitForOut("61 66 74 65 72")) << cli.Err();
    // SIGTERM is not in the trap, so it still works and ends the run in the usual way.
    cli.Signal(SIGTERM);
    EXPECT_EQ(cli.WaitExit(), 143) << cli.Err();
}

TEST(CliSendFile, AFifoIsRefusedAtOnceWhereverItIsNamed) {
    // Nothing waits on a FIFO (open() would block for a writer or a reader for good): each is
    // refused at once with status 2.
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    // The same FIFO is given once as input, once as output and once as settings, because each is
    // opened for a different purpose and has to be checked on its own.
    const Args cases[] = {
        {"udp", "bind", "0", "--send-file", dir.File("fifo")},
        {"udp", "bind", "0", "--capture", dir.File("fifo")},
        {"page", "udp", "--config", dir.File("fifo")},
    };
    for (const Args& args : cases) {
        CliProcess cli(CliPath(), args);
        EXPECT_EQ(cli.WaitExit(), 2) << args[3] << ": " << cli.Err();
        // A child that did block on the FIFO is killed here once the failure above is recorded.
        if (cli.WaitExit(0) == -1)
            cli.Signal(SIGKILL);
    }
}

// ---- standard input and output as streams ----------------------------------------------

TEST(CliStdin, EachBlockGoesAsItComesAndItsEndHalfClosesTcp) {
    LoopbackListener listener;
    // The last argument gives the child a pipe as its standard input, which WriteIn fills and
    // CloseIn ends.
    CliProcess cli(CliPath(),
                   {"tcp", "connect", "127.0.0.1", Port(listener.Port()), "--stdin", "--view",
                    "raw", "--stats"},
                   "", {}, true);
    UniqueFd conn = listener.Accept();
    ASSERT_TRUE(conn.Valid());
    ASSERT_TRUE(cli.WriteIn("hel"));
    // "lo" is written after "hel" has reached the peer. A client that collected its input until
    // the end would fail here instead of passing by sending it all at the close.
    EXPECT_EQ(ReadCount(conn.Get(), 3), "hel");
    ASSERT_TRUE(cli.WriteIn("lo"));
    EXPECT_EQ(ReadCount(conn.Get(), 2), "lo");
    cli.CloseIn();
    // The end of the stream, while the connection still carries the answer.
    EXPECT_EQ(ReadCount(conn.Get(), 1, 5000), "");
    ASSERT_TRUE(SendAll(conn.Get(), std::string("answer\0\xFF", 8)));
    ASSERT_TRUE(cli.WaitForOut("\xFF")) << cli.Err();
    EXPECT_EQ(cli.WaitExit(100), -1) << "waits for the peer's close";
    conn.Reset();
    EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
    EXPECT_EQ(cli.Out(), std::string("answer\0\xFF", 8));
    // "answer" with a zero byte and FF is 8 bytes received; "hel" and "lo" are 5 sent.
    EXPECT_NE(cli.Err().find("RX:8, TX:5"), std::string::npos) << cli.Err();
}

TEST(CliStdin, OnUdpEachReadIsOneDatagram) {
    UdpPeer peer;
    CliProcess cli(CliPath(), {"udp", "send", "127.0.0.1", Port(peer.Port()), "--stdin", "--stats"},
                   "", {}, true);
    // The last block, 65507 bytes, is the largest payload UDP carries over IPv4: 65535 less 20 for
    // the IP header and 8 for the UDP header. It must leave in one datagram and not be cut at
    // 60000 as a send file is.
    for (const std::string& block :
         {std::string("one"), std::string("two!"), std::string(65507, 'z')}) {
        ASSERT_TRUE(cli.WriteIn(block));
        // Taking each datagram before the next write keeps two blocks from meeting in the pipe,
        // where one read could join them.
        auto d = peer.Receive();
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->bytes.size(), block.size());
        EXPECT_TRUE(d->bytes == block);
    }
    cli.CloseIn();
    EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
    EXPECT_NE(cli.Err().find("Datagrams: 3 sent"), std::string::npos) << cli.Err();
}

TEST(CliStdin, SendFileDashSendsStandardInputToItsEndAsAFile) {
    // The numbers make each stretch of the content different, and 130000 bytes are more than two
    // datagrams of 60000.
    std::string content;
    for (int i = 0; content.size() < 130000; ++i)
        content += std::to_string(i) + " ";
    content.resize(130000);
    {
        // The inner scope ends the TCP client and its listener before the same content is sent
        // over UDP.
        LoopbackListener listener;
        CliProcess cli(CliPath(), {"tcp", "connect", "127.0.0.1", Port(listener.Port()), "-f", "-"},
                       "", {}, true);
        UniqueFd conn = listener.Accept();
        ASSERT_TRUE(conn.Valid());
        ASSERT_TRUE(cli.WriteIn(content));
        cli.CloseIn();
        EXPECT_TRUE(ReadCount(conn.Get(), content.size()) == content);
        EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
    }
    UdpPeer peer;
    CliProcess cli(CliPath(), {"udp", "send", "127.0.0.1", Port(peer.Port()), "--send-file", "-"},
                   "", {}, true);
    ASSERT_TRUE(cli.WriteIn(content));
    cli.CloseIn();
    const Received got = ReceiveDatagrams(peer, 3);
    // With "-" as the file, the input is cut as a file is and not by its reads: two full pieces of
    // 60000 and the remaining 10000, however the pipe handed the bytes over.
    EXPECT_EQ(got.sizes, (std::vector<std::size_t>{60000, 60000, 10000}));
    EXPECT_TRUE(got.bytes == content);
    EXPECT_EQ(cli.WaitExit(), 0) << cli.Err();
}

TEST(CliStdin, RawViewAndCaptureToStandardOutputPassTheBytesUnchanged) {
    // Zero bytes, a CR LF and a byte that is not UTF-8 are what a view for people would change.
    // The length is given because the first byte is zero.
    const std::string bytes("\x00\x01raw\r\n\xFE", 8);
    for (const Args& out : {Args{"--view", "raw"}, Args{"--capture", "-"}}) {
        // 16 is twice the 8 bytes of the block, so the run ends by itself after the second
        // datagram.
        Args args = {"udp", "bind", "0", "--until-bytes", "16"};
        args.insert(args.end(), out.begin(), out.end());
        CliProcess cli(CliPath(), args);
        const unsigned port = StartedPort(cli);
        UdpPeer peer;
        ASSERT_TRUE(peer.SendTo(static_cast<std::uint16_t>(port), bytes));
        ASSERT_TRUE(peer.SendTo(static_cast<std::uint16_t>(port), bytes));
        EXPECT_EQ(cli.WaitExit(), 0) << out[0] << ": " << cli.Err();
        // Nothing may stand between the two datagrams or after them: the output must be fit to
        // pipe into another program.
        EXPECT_EQ(cli.Out(), bytes + bytes) << out[0];
    }
}

// ---- expectations -------------------------------------------------------------------------

// A TCP peer that sends its blocks one by one, each once the client has shown the one before,
// then closes; the client's run against it ends with the status of the case.
TEST(CliExpect, APatternEndsTheRunWith0AndItsAbsenceWith3) {
    // A pattern may be spread over several reads: "lo wo" needs three of the four blocks. With gbk
    // the pattern is encoded first, to D6 D0, and matched on raw bytes that come one at a time.
    // Status 3 is for something asked for and not met when the run ends by a close, a time limit
    // or silence. "--idle" alone asks for nothing and ends with 0, and with both a pattern and a
    // byte count the pattern alone is enough.
    const struct {
        Args options;
        std::vector<std::string> blocks;
        bool peerCloses;
        int status;
    } cases[] = {
        {{"--expect", "world"}, {"hello world"}, false, 0},
        {{"--expect", "lo wo"}, {"hel", "lo", " w", "orld"}, false, 0},
        {{"--expect-hex", "6C 6C"}, {"hel", "lo"}, false, 0},
        {{"--expect", "\xE4\xB8\xAD", "--encoding", "gbk"}, {"\xD6", "\xD0"}, false, 0},
        {{"--expect", "absent"}, {"hello"}, true, 3},
        {{"--expect", "absent", "-w", "0.2"}, {"hello"}, false, 3},
        {{"--expect", "absent", "--idle", "0.2"}, {"hello"}, false, 3},
        {{"--idle", "0.2"}, {"hello"}, false, 0},
        {{"--until-bytes", "100"}, {"hello"}, true, 3},
        {{"--until-bytes", "100", "--expect", "ll"}, {"hello"}, false, 0},
        {{"--until-bytes", "5"}, {"hel", "lo"}, false, 0},
        {{"-s", "ping", "--expect", "pong"}, {"pong"}, false, 0},
    };
    for (const auto& c : cases) {
        LoopbackListener listener;
        // The raw view adds nothing to the bytes, so the output can be compared directly with the
        // blocks sent so far.
        Args args = {"tcp", "connect", "127.0.0.1", Port(listener.Port()), "--view", "raw", "-q"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        CliProcess cli(CliPath(), args);
        UniqueFd conn = listener.Accept();
        ASSERT_TRUE(conn.Valid());
        std::string shown;
        for (const std::string& b : c.blocks) {
            shown += b;
            ASSERT_TRUE(SendAll(conn.Get(), b));
            // Each block is a read of its own: the client has shown it before the next goes.
            cli.WaitFor([&] { return cli.Out() == shown || cli.WaitExit(0) != -1; });
        }
        // Where the peer does not close, the connection stays open until the child has exited, so
        // the end of the run can only come from the row's options.
        if (c.peerCloses)
            conn.Reset();
        EXPECT_EQ(cli.WaitExit(), c.status)
            << c.options[0] << " " << c.options[1] << ": " << cli.Err();
    }
}

TEST(CliExpect, APatternIsMatchedAcrossDatagrams) {
    // Together the datagrams read "xabcdy", where "abcd" lies across the boundary and "abdc" does
    // not occur. For the second pattern the 0.3 s of silence end the run, with status 3.
    for (const auto& [pattern, status] : {std::pair{"abcd", 0}, std::pair{"abdc", 3}}) {
        CliProcess cli(CliPath(), {"udp", "bind", "0", "--expect", pattern, "--idle", "0.3"});
        const unsigned port = StartedPort(cli);
        UdpPeer peer;
        ASSERT_TRUE(peer.SendTo(static_cast<std::uint16_t>(port), "xab"));
        // The first datagram is shown before the second is sent, so the pattern's two halves come
        // in separate blocks.
        ASSERT_TRUE(cli.WaitForOut("78 61 62"));
        ASSERT_TRUE(peer.SendTo(static_cast<std::uint16_t>(port), "cdy"));
        EXPECT_EQ(cli.WaitExit(), status) << pattern << ": " << cli.Err();
    }
}

// The run that an expectation ends prints the time of the reply that met it: from the send to
// the block that held the pattern, never a time from before the send.
TEST(CliExpect, TheStatsOfARunAPatternEndedTimeTheReplyThatMetIt) {
    for (const char* proto : {"tcp", "udp"}) {
        const bool tcp = std::string(proto) == "tcp";
        LoopbackListener listener;
        UdpPeer peer;
        // Both kinds of peer are made in each round, but the client is given the port of the one
        // that fits the protocol.
        const std::string port = Port(tcp ? listener.Port() : peer.Port());
        CliProcess cli(CliPath(), {proto, tcp ? "connect" : "send", "127.0.0.1", port, "-s", "ping",
                                   "--expect", "pong", "--stats", "-q", "-w", "5"});
        if (tcp) {
            UniqueFd conn = listener.Accept();
            ASSERT_TRUE(conn.Valid());
            ASSERT_EQ(ReadCount(conn.Get(), 4), "ping");
            ASSERT_TRUE(SendAll(conn.Get(), "pong"));
            // The exit is awaited while the peer's socket is still in scope. Otherwise its close
            // could end the run and not the pattern.
            EXPECT_EQ(cli.WaitExit(), 0) << proto << ": " << cli.Err();
        } else {
            auto ping = peer.Receive(5000);
            ASSERT_TRUE(ping);
            // The client sends from a port the system chose, so the answer goes back to the port
            // the request came from.
            ASSERT_TRUE(peer.SendTo(ping->port, "pong"));
            EXPECT_EQ(cli.WaitExit(), 0) << proto << ": " << cli.Err();
        }
        const std::string err = cli.Err();
        const std::size_t ms = err.find("ms\n");
        ASSERT_NE(ms, std::string::npos) << proto << ": " << err;
        // Steps back from the first "ms" that ends a line to the line break before it, or to the
        // start of the text if there is none. stod then reads the number at the head of that line
        // and ignores the rest.
        const std::size_t start = err.rfind('\n', ms);
        const double time = std::stod(err.substr(start == std::string::npos ? 0 : start + 1));
        EXPECT_GE(time, 0.0) << proto << ": " << err;
        // "-w 5" ends the run after five seconds, so a reply time of 5000 ms or more cannot be a
        // real one.
        EXPECT_LT(time, 5000.0) << proto << ": " << err;
    }
}

TEST(CliExpect, TheHelpListsEveryExitStatus) {
    CliProcess help(CliPath(), {"--help"});
    ASSERT_EQ(help.WaitExit(), 0);
    for (const char* status :
         {"0 done", "1 network", "2 usage", "3 the run", "130 SIGINT", "143 SIGTERM", "129 SIGHUP"})
        EXPECT_NE(help.Out().find(status), std::string::npos) << status;
    const std::string man = ReadWholeFile(TARVEX_CLI_MAN_PAGE);
    // In the page's source ".TP" opens a tagged paragraph and the next line is its tag, so this
    // finds the entry for status 3 and not some other 3 in the text.
    EXPECT_NE(man.find(".TP\n3\n"), std::string::npos) << "exit status 3 in the manual page";
}

} // namespace
