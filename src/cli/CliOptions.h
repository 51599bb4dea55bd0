#pragma once
// What one run of tarvex-cli is asked to do, read from its command line.
#include <string>

#include "common/PersistedFields.h"
#include "common/SendOptions.h"
#include "platform/net/BindOptions.h"
#include "text/TextEncoding.h"

// The page's timer cannot tick faster than this.
inline constexpr int kMinSendIntervalMs = 10;

enum class CliCommand { TcpConnect, TcpListen, UdpBind, UdpSend, PageTcp, PageUdp };
// Dump: the hex view with the text beside it, as the Log menu's hex lines with text.
// Raw: the received bytes themselves, unchanged.
enum class CliView { Hex, Text, None, Dump, Raw };

struct CliOptions {
    CliCommand command = CliCommand::TcpConnect;
    std::string host = "127.0.0.1";
    unsigned port = 2400;

    // What to send: nothing, a text's bytes, or hex digits turned into bytes.
    bool haveSend = false;
    bool hexSend = false;
    // The text of --send (or of a page's send box), which --encoding encodes; a file's bytes
    // go as they are.
    bool textSend = false;
    std::string sendText;
    // --send-file: the file whose bytes go as they are, read as they are sent; "-" is
    // standard input, sent once to its end.
    std::string sendFilePath;
    // --stdin: every block read from standard input goes as it comes (on UDP one datagram per
    // read); its end half-closes a TCP connection.
    bool stdinBlocks = false;
    int everyMs = 0;      // 0: the sends go at once, one after another
    long long count = -1; // number of sends; -1: 1 at once, without end with everyMs
    // Periodic sends start with one at once, as a click on Send before Auto; a page run from
    // its settings sends only on its timer.
    bool firstSendAtStart = true;
    // UDP datagrams per second of a file's pieces and a series' sends; 0: as fast as the
    // socket takes them.
    long long rate = 0;
    bool echo = false;
    CliView view = CliView::Hex;
    bool timestamps = false;
    // How the text view decodes received bytes and how --send encodes its text.
    TextEncoding encoding = TextEncoding::Utf8;
    // The line end and the escapes of a text send (--line-end, --crlf, --escapes), as the Send
    // menu's: for the text of --send or of a page's send box, never for hex or a file's bytes.
    SendOptions send;
    // --message NAME: the saved message to send, from --messages FILE or the user's messages
    // file; ApplySavedMessage makes it the send.
    std::string messageName;
    std::string messagesPath;
    std::string capturePath;
    double forSeconds = 0;    // 0: no time limit
    long long untilBytes = 0; // 0: no byte limit
    // --expect TEXT (encoded as --encoding says) or --expect-hex DIGITS: the run ends with 0
    // once the received bytes hold the pattern, with 3 when it ends without it.
    bool haveExpect = false;
    bool expectHex = false;
    std::string expectText;
    double idleSeconds = 0; // 0: no limit on a time with nothing received
    bool stats = false;
    bool quiet = false;
    // --bind, --broadcast, --join, --multicast-if, --ttl, --multicast-loop: where tcp listen and
    // udp bind take peers, and a UDP socket's broadcast and multicast options.
    BindOptions bind;
    std::string configPath = kConfigFile;

    bool IsTcp() const {
        return command == CliCommand::TcpConnect || command == CliCommand::TcpListen;
    }
    // A client run ends when its sends are done, unless something else keeps it waiting.
    bool IsClient() const {
        return command == CliCommand::TcpConnect || command == CliCommand::UdpSend;
    }
    // The run waits for something to come in before it can end as asked.
    bool WaitsToReceive() const { return haveExpect || untilBytes > 0 || idleSeconds > 0; }
    bool FileSend() const { return !sendFilePath.empty() && sendFilePath != "-"; }
    bool StdinSend() const { return stdinBlocks || sendFilePath == "-"; }
    long long SendCount() const { return count >= 0 ? count : (everyMs > 0 ? -1 : 1); }
};

enum class CliParse { Run, Help, Version, UsageError };

// Reads argv into options. A page command first takes the page's saved settings, so that the
// options given after it change only what they name. On a usage error, error holds a one-line
// reason.
CliParse ParseCliOptions(int argc, char** argv, CliOptions& options, std::string& error);

// The text of --help.
const char* CliUsageText();

// A run that cannot start as asked: the reason on standard error, with the hint of every usage
// error.
void ReportUsageError(const std::string& reason);
