#include "cli/TcpSession.h"

#include <cstdio>

#include "common/BindChoice.h"
#include "common/PageState.h"
#include "common/PageTexts.h"
#include "common/SocketReason.h"

namespace {
// Reads of one receive handling before the event loop gets its turn (timers, signals); data
// still waiting brings the next notification.
constexpr int kReadsPerHandling = 32;
// A send file goes in pieces of this size, the next once the system has taken the last.
constexpr std::size_t kFilePiece = 256 * 1024;
} // namespace

CTcpSession::CTcpSession(const CliOptions& options) : CSession(options) {
    m_data.onReceive = [this] { OnReceive(); };
    m_data.onClose = [this](int nErrorCode) { OnClose(nErrorCode); };
    m_listen.onAccept = [this] { OnAccept(); };
    m_data.onSent = [this](const SentBytes& sent) { Sent(sent); };
    m_data.onSendFailed = [this](int nErrorCode) { SendFailed(nErrorCode); };
    // The engine echoes each block as it reads it.
    m_data.SetEcho(options.echo);
    m_data.SetBothFamilies(options.send.bothFamilies);
    m_listen.SetBothFamilies(options.send.bothFamilies);
}

CTcpSession::~CTcpSession() {
    CloseSockets();
}

void CTcpSession::Open() {
    if (Options().command == CliCommand::TcpConnect)
        Connect();
    else
        Listen();
}

void CTcpSession::CloseSockets() {
    m_data.Close();
    m_listen.Close();
}

std::string CTcpSession::PeerLabel() {
    CString address;
    UINT port = 0;
    m_data.GetPeerName(address, port);
    return ConnectedLabel(address, port);
}

void CTcpSession::Connect() {
    if (!m_data.Create(0, SOCK_STREAM)) {
        Fail(kTextCreateWrong, CAsyncSocket::GetLastError());
        return;
    }
    if (!m_data.Connect(Options().host.c_str(), Options().port)) {
        const int error = CAsyncSocket::GetLastError();
        m_data.Close();
        Fail(kTextConnectWrong, error);
        return;
    }
    m_nState = kTcpConnected;
    State(m_nState, PeerLabel());
    SendingPossible();
}

void CTcpSession::Listen() {
    m_listen.SetBindOptions(ListenerPart(Options().bind));
    if (!m_listen.Create(Options().port, SOCK_STREAM)) {
        const int error = CAsyncSocket::GetLastError();
        m_listen.Close();
        Fail(kTextCreateWrong, error);
        return;
    }
    if (!m_listen.Listen(5)) {
        const int error = CAsyncSocket::GetLastError();
        m_listen.Close();
        Fail(kTextListenWrong, error);
        return;
    }
    CString address;
    UINT port = Options().port;
    m_listen.GetSockName(address, port);
    m_nState = kTcpListening;
    // The port, since port 0 takes any free one.
    State(m_nState,
          WithPlace(CString(std::string(kTextPeerListening) + " port " + std::to_string(port)),
                    ListenerPart(Options().bind), false)
              .Str());
}

void CTcpSession::OnAccept() {
    // One client at a time: a client that comes while one is served stays queued.
    if (m_nState == kTcpServing || Finished())
        return;
    if (!m_listen.Accept(m_data))
        return;
    m_nState = kTcpServing;
    State(m_nState, PeerLabel());
    SendingPossible();
}

void CTcpSession::OnReceive() {
    const int readSize = ReadSize();
    unsigned char* buffer = ReceiveBuffer();
    for (int i = 0; i < kReadsPerHandling && !Finished(); ++i) {
        const int n = m_data.Receive(buffer, readSize, 0);
        if (n < 0)
            break;
        Block(buffer, n);
        if (n != readSize)
            break;
    }
    if (!Finished())
        AfterReceive(m_data.GetLastReceiveTicks());
}

void CTcpSession::OnClose(int nErrorCode) {
    m_data.Close();
    if (m_nState != kTcpServing) {
        m_nState = kTcpIdle;
        State(m_nState, kTextPeerIdle);
        if (nErrorCode != 0)
            Fail("connection closed", nErrorCode);
        else
            Finish(kExitDone);
        return;
    }
    m_nState = kTcpListening;
    State(m_nState, kTextPeerListening);
    // A client that queued meanwhile is served now; the page would wait for the next arrival.
    OnAccept();
}

bool CTcpSession::SendOnce(const std::vector<unsigned char>& bytes, unsigned marks,
                           int& lastError) {
    if (m_data.SendMarked(bytes.data(), static_cast<int>(bytes.size()), marks) != SOCKET_ERROR)
        return true;
    lastError = CAsyncSocket::GetLastError();
    return false;
}

std::size_t CTcpSession::FilePieceSize() const {
    return kFilePiece;
}

void CTcpSession::SendsEnded() {
    // Everything queued has gone: the peer reads the end of the stream and may answer still.
    m_data.ShutDown(CAsyncSocket::sends);
}
