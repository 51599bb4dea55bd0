#include <arpa/inet.h>

#include "cli/UdpSession.h"

#include <algorithm>
#include <cstdio>

#include "common/BindChoice.h"
#include "common/PageState.h"
#include "common/PageTexts.h"
#include "common/SendRules.h"
#include "platform/net/Resolver.h"
#include "platform/net/Socket.h"

namespace {
// Text sends go in datagrams of at most this many bytes.
constexpr int kTextDatagram = 60000;
// The largest datagram of IPv4: one read of standard input with --stdin.
constexpr std::size_t kMaxDatagram = 65507;
// Datagrams of one receive handling before the event loop gets its turn; those still waiting
// bring the next notification.
constexpr int kDatagramsPerHandling = 256;
} // namespace

CUdpSession::CUdpSession(const CliOptions& options) : CSession(options) {
    m_socket.onReceive = [this] { OnReceive(); };
    m_socket.onSent = [this](const SentBytes& sent) {
        // A datagram is taken whole: its one report is its first.
        if (sent.first)
            ++m_datagramsSent;
        Sent(sent);
    };
    m_socket.onSendFailed = [this](int nErrorCode) { SendFailed(nErrorCode); };
    // The engine echoes each datagram to its sender as it reads it.
    m_socket.SetEcho(options.echo);
    m_socket.SetBothFamilies(options.send.bothFamilies);
}

CUdpSession::~CUdpSession() {
    CloseSockets();
}

std::string CUdpSession::PeerLabel() const {
    return ConnectedLabel(m_peerIp, m_nPeerPort);
}

void CUdpSession::Open() {
    // The page's stopwatch starts at its initial update.
    Stopwatch().Start();
    const bool bind = Options().command == CliCommand::UdpBind;
    // The name is looked up once, before anything is sent: a host that does not resolve ends
    // the run at once, and periodic sends do not ask the resolver again and again. Its first
    // address is the peer; an IPv6 one takes an IPv6 socket.
    AddressList peer;
    if (!bind && !ResolveAddresses(Options().host,
                                   m_socket.GetBothFamilies() != FALSE ? AddressFamilies::Both
                                                                       : AddressFamilies::Ipv4,
                                   peer)) {
        Fail(kTextUdpSendError, WSAHOST_NOT_FOUND);
        return;
    }
    const std::string peerAddress = bind ? std::string() : peer.front().AddressText();
    // Options other than the defaults place the socket themselves, of the peer's family.
    const char* wildcard = WildcardToReach(peerAddress);
    const BindOptions bindOptions =
        bind ? Options().bind : SenderPart(Options().bind, wildcard != nullptr);
    m_socket.SetBindOptions(bindOptions);
    if (!m_socket.Create(bind ? Options().port : 0, SOCK_DGRAM, FD_ALL_EVENTS,
                         bindOptions.IsDefault() ? wildcard : nullptr)) {
        const int error = CAsyncSocket::GetLastError();
        m_socket.Close();
        Fail(kTextCreateWrong, error);
        return;
    }
    if (bind) {
        CString address;
        UINT port = Options().port;
        m_socket.GetSockName(address, port);
        m_nState = kUdpBound;
        State(m_nState, WithPlace(PeerListeningPortText(port), bindOptions, true).Str());
        return;
    }
    m_peerIp = peerAddress.c_str();
    m_nPeerPort = Options().port;
    m_nState = kUdpTalking;
    State(m_nState, PeerLabel());
    SendingPossible();
}

void CUdpSession::CloseSockets() {
    m_socket.Close();
}

void CUdpSession::OnReceive() {
    unsigned char* buffer = ReceiveBuffer();
    const int readSize = ReadSize();
    for (int i = 0; i < kDatagramsPerHandling && !Finished(); ++i) {
        const CString before = m_peerIp;
        const UINT beforePort = m_nPeerPort;
        const int n = m_socket.ReceiveFrom(buffer, readSize, m_peerIp, m_nPeerPort, 0);
        if (n < 0)
            break;
        ++m_datagramsReceived;
        if (m_nState != kUdpTalking || !(before == m_peerIp) || beforePort != m_nPeerPort) {
            m_nState = kUdpTalking;
            State(m_nState, PeerLabel());
        }
        Block(buffer, n);
        SendingPossible();
    }
    if (!Finished())
        AfterReceive(m_socket.GetLastReceiveTicks());
}

bool CUdpSession::SendDatagram(const unsigned char* bytes, int count, unsigned marks,
                               int& lastError) {
    if (m_socket.SendToMarked(bytes, count, m_nPeerPort, m_peerIp, marks) != SOCKET_ERROR)
        return true;
    lastError = CAsyncSocket::GetLastError();
    return false;
}

bool CUdpSession::SendOnce(const std::vector<unsigned char>& bytes, unsigned marks,
                           int& lastError) {
    // An empty send text sends nothing; hex digits that give no byte send an empty datagram.
    if (Options().hexSend ? Options().sendText.empty() : bytes.empty())
        return true;
    const int total = static_cast<int>(bytes.size());
    // Hex sends go as one datagram, text in pieces of at most 60000 bytes, the line end riding
    // with the last, so that a text of one datagram stays one; only the first starts the
    // stopwatch.
    const int piece = Options().hexSend || Options().stdinBlocks ? total : kTextDatagram;
    const int tail =
        Options().textSend ? static_cast<int>(LineEndBytes(Options().send.lineEnd).size()) : 0;
    int queued = 0;
    do {
        const int rest = total - queued;
        const int n = rest - tail > piece ? piece : rest;
        if (!SendDatagram(bytes.data() + queued, n, marks, lastError))
            return false;
        marks &= ~unsigned{kSendMarkStartsTimer};
        queued += n;
    } while (queued < total);
    return true;
}

std::size_t CUdpSession::FilePieceSize() const {
    return kTextDatagram;
}

std::string CUdpSession::MoreStats() const {
    return "Datagrams: " + std::to_string(m_datagramsSent) + " sent, " +
           std::to_string(m_datagramsReceived) + " received";
}

std::size_t CUdpSession::StdinBlockSize() const {
    return kMaxDatagram;
}
